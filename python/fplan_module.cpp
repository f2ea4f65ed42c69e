// The Python module fplan: read a design, place it, read the result.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/fplan_api.h"

namespace py = pybind11;

namespace {

// A length, area or wire in design units: an int when whole (every design
// without soft blocks on a finer grid), else a float.
py::object number(double v) {
  // The range test comes first because casting a double beyond long long is undefined; NaN fails
  // it too and goes out as a float. The bound lies just under 2^53, up to which whole numbers are
  // exact in a double. So 12.0 becomes 12, while 12.5 stays 12.5.
  if (v > -9e15 && v < 9e15 && v == static_cast<double>(static_cast<long long>(v)))
    return py::int_(static_cast<long long>(v));
  return py::float_(v);
}

py::tuple rect_tuple(const fplan::Rect& r) { return py::make_tuple(r.name, r.x, r.y, r.width, r.height, r.orientation); }

py::list rects_of(const fplan::Run& run) {
  py::list out;
  for (const fplan::Rect& r : run.rects) out.append(rect_tuple(r));
  return out;
}

// x, y, width, height per block: a numpy array of n x 4 where numpy is
// present, else a list of tuples.
py::object boxes_of(const fplan::Run& run) {
  // The rows are built before numpy is tried, so the same list serves as the array's input and as
  // the fallback.
  py::list rows;
  for (const fplan::Rect& r : run.rects) rows.append(py::make_tuple(r.x, r.y, r.width, r.height));
  try {
    // Importing at call time keeps numpy optional: the module itself loads without it.
    py::module_ numpy = py::module_::import("numpy");
    // The reshape matters for a run without rects: an empty list makes an array of shape (0,),
    // which becomes (0, 4) and keeps its four columns.
    return numpy.attr("array")(rows, py::arg("dtype") = "float64").attr("reshape")(run.rects.size(), 4);
  } catch (const py::error_already_set&) {
    // Reached on any Python exception from the try block, not only a failed import; the exception
    // is swallowed and the caller sees a normal return.
    return rows;
  }
}

}  // namespace

PYBIND11_MODULE(fplan, m) {
  m.doc() = "Floorplanning by simulated annealing over constraint graphs: read a design, place it, read the result.";
  m.attr("__version__") = fplan::version();
  // An fplan::Error leaving a bound call arrives in Python as fplan.Error; with RuntimeError as
  // its base, a plain "except RuntimeError" catches it as well.
  py::register_exception<fplan::Error>(m, "Error", PyExc_RuntimeError);

  // No constructor is bound, so Python gets a Design only from read() or build(), and its
  // properties have no setters.
  py::class_<fplan::Design>(m, "Design")
      .def_property_readonly("blocks", &fplan::Design::block_count, "number of blocks")
      .def_property_readonly("names", &fplan::Design::block_names, "the blocks' names, in the design's order")
      .def_property_readonly("block_area", [](const fplan::Design& d) { return number(d.block_area()); },
                             "sum of the blocks' areas")
      .def_property_readonly("source", &fplan::Design::source, "the path it was read from")
      .def_property_readonly("notes", &fplan::Design::notes, "the reader's warnings")
      .def("__len__", &fplan::Design::block_count)
      .def("__repr__", [](const fplan::Design& d) {
        return "<fplan.Design " + (d.source().empty() ? std::string("built in memory") : d.source()) + ", " +
               std::to_string(d.block_count()) + " blocks>";
      });

  // Values passed through number() may be int in one run and float in another. rects and boxes
  // build a new object on each access, so a loop should read them once and keep the value.
  py::class_<fplan::Run>(m, "Run")
      .def_readonly("run", &fplan::Run::run)
      .def_readonly("seed", &fplan::Run::seed)
      .def_property_readonly("area", [](const fplan::Run& r) { return number(r.area); })
      .def_property_readonly("width", [](const fplan::Run& r) { return number(r.width); })
      .def_property_readonly("height", [](const fplan::Run& r) { return number(r.height); })
      .def_property_readonly("wire", [](const fplan::Run& r) { return number(r.wire); })
      .def_readonly("dead_space", &fplan::Run::dead_space)
      .def_readonly("cost", &fplan::Run::cost)
      .def_readonly("cpu_seconds", &fplan::Run::cpu_seconds)
      .def_readonly("fits_outline", &fplan::Run::fits_outline)
      .def_property_readonly("rects", &rects_of, "(name, x, y, w, h, orientation) per block")
      .def_property_readonly("boxes", &boxes_of, "x, y, w, h per block (numpy array where numpy is present)");

  // The result reads as its best run.
  py::class_<fplan::Result>(m, "Result")
      .def_readonly("runs", &fplan::Result::runs)
      .def_property_readonly("best", [](const fplan::Result& r) { return r.best_run(); })
      .def_property_readonly("area", [](const fplan::Result& r) { return number(r.best_run().area); })
      .def_property_readonly("width", [](const fplan::Result& r) { return number(r.best_run().width); })
      .def_property_readonly("height", [](const fplan::Result& r) { return number(r.best_run().height); })
      .def_property_readonly("wire", [](const fplan::Result& r) { return number(r.best_run().wire); })
      .def_property_readonly("dead_space", [](const fplan::Result& r) { return r.best_run().dead_space; })
      .def_property_readonly("cost", [](const fplan::Result& r) { return r.best_run().cost; })
      .def_property_readonly("seed", [](const fplan::Result& r) { return r.best_run().seed; })
      .def_property_readonly("cpu_seconds", [](const fplan::Result& r) { return r.best_run().cpu_seconds; })
      .def_property_readonly("fits_outline", [](const fplan::Result& r) { return r.best_run().fits_outline; })
      .def_property_readonly("rects", [](const fplan::Result& r) { return rects_of(r.best_run()); })
      .def_property_readonly("boxes", [](const fplan::Result& r) { return boxes_of(r.best_run()); })
      .def_property_readonly("outline",
                             [](const fplan::Result& r) -> py::object {
                               // The width alone decides: 0 or less reads as None, whatever the
                               // height.
                               if (r.outline_width <= 0) return py::none();
                               return py::make_tuple(r.outline_width, r.outline_height);
                             })
      .def("pl_text", &fplan::Result::pl_text, "the best placement as fplan -o writes BASE.pl")
      .def("to_pl", &fplan::Result::write_pl, py::arg("path"), "writes pl_text() to path, whole or not at all");

  m.def("read", &fplan::Design::read, py::arg("path"),
        "Reads a module file, or a Bookshelf design BASE (or BASE.blocks, with BASE.nets and BASE.pl).");

  // The blocks come as a raw list because an entry's second item is either a size pair or a dict;
  // nets and pads have one shape each and arrive already copied into C++ containers.
  m.def(
      "build",
      [](const py::list& blocks, const std::vector<std::vector<std::string>>& nets,
         const std::vector<std::pair<std::string, std::pair<double, double>>>& pads, const std::string& name) {
        std::vector<fplan::Block> b;
        for (const py::handle& item : blocks) {
          // An entry that is not a two-item sequence raises here, before any design is built.
          const auto entry = item.cast<std::pair<std::string, py::object>>();
          fplan::Block block;
          block.name = entry.first;
          if (py::isinstance<py::dict>(entry.second)) {
            const auto soft = entry.second.cast<py::dict>();
            block.soft = true;
            // The area is required: a dict without it raises KeyError.
            block.area = soft["area"].cast<double>();
            // The pair is lowest and highest height / width. At ratio 3 an area of 12 stands 6
            // high and 2 wide; at 1/3 it is 2 high and 6 wide.
            const auto range = soft.contains("aspect") ? soft["aspect"].cast<std::pair<double, double>>()
                                                       : std::pair<double, double>{1.0 / 3, 3.0};
            block.min_aspect = range.first;
            block.max_aspect = range.second;
          } else {
            // The integer cast refuses Python floats, so (10, 20) is taken while (10.5, 20) raises
            // an error instead of being rounded.
            const auto size = entry.second.cast<std::pair<std::int64_t, std::int64_t>>();
            block.width = size.first;
            block.height = size.second;
          }
          b.push_back(std::move(block));
        }
        std::vector<fplan::Net> ns;
        ns.reserve(nets.size());
        for (const auto& pins : nets) ns.push_back({pins});
        std::vector<fplan::Pad> ps;
        ps.reserve(pads.size());
        for (const auto& [n, at] : pads) ps.push_back({n, at.first, at.second});
        // From here on only C++ data is touched, so other Python threads may run during the build.
        // The release cannot come earlier, as the loop above handles Python objects. The lock is
        // taken back on leaving the scope, before pybind11 converts the returned design.
        py::gil_scoped_release unlocked;
        return fplan::Design::build(b, ns, ps, name);
      },
      py::arg("blocks"), py::arg("nets") = std::vector<std::vector<std::string>>{},
      py::arg("pads") = std::vector<std::pair<std::string, std::pair<double, double>>>{}, py::arg("name") = "design",
      "A design of blocks [(name, (w, h))] or soft [(name, {'area': A, 'aspect': (lo, hi)})] (height / width; "
      "default (1/3, 3)), nets [[pin names]] and pads [(name, (x, y))].");

  // The call guard drops the interpreter lock after the arguments are converted and takes it back
  // before the result is, so the body must not touch Python objects. The py::arg list matches the
  // lambda's parameters by position: a new option needs both in the same place, plus its
  // assignment to o.
  m.def(
      "place",
      [](const fplan::Design& d, const std::string& mode, std::uint32_t seed, std::optional<int> effort,
         std::optional<double> time_limit, std::optional<std::pair<double, double>> outline, int runs, int jobs,
         std::optional<double> alpha, std::optional<double> beta, std::optional<double> aspect,
         std::optional<double> whitespace, bool mirror, const std::string& pads) {
        fplan::Options o;
        o.mode = mode;
        o.seed = seed;
        // None arrives as an empty optional and is handed on empty, so an option left out stays
        // distinct from one set to 0.
        o.effort = effort;
        o.time_limit = time_limit;
        o.outline = outline;
        o.runs = runs;
        o.jobs = jobs;
        o.alpha = alpha;
        o.beta = beta;
        o.aspect = aspect;
        o.whitespace = whitespace;
        o.mirror = mirror;
        o.pads = pads;
        return fplan::place(d, o);
      },
      py::arg("design"), py::arg("mode") = "area", py::arg("seed") = 1, py::arg("effort") = py::none(),
      py::arg("time_limit") = py::none(), py::arg("outline") = py::none(), py::arg("runs") = 1, py::arg("jobs") = 1,
      py::arg("alpha") = py::none(), py::arg("beta") = py::none(), py::arg("aspect") = py::none(),
      py::arg("whitespace") = py::none(), py::arg("mirror") = true, py::arg("pads") = "", py::call_guard<py::gil_scoped_release>(),
      "Places the design by `runs` seeded searches, `jobs` at once in threads, with the meanings of fplan's "
      "options; the result reads as the best run.");
}
