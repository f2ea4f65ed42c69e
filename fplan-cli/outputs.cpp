#include "fplan-cli/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bookshelf/bookshelf.h"
#include "errors/errors.h"
#include "exchange/layout.h"
#include "input/orientation.h"
#include "io/write_all.h"
#include "plot/placement.h"
#include "plot/svg.h"

namespace {

const Run_Result& best_of(const Outcome& out) { return out.runs.at(static_cast<std::size_t>(out.best)); }

Placement best_placement(const Outcome& out) {
  std::istringstream in(best_of(out).rect);
  const std::vector<Rect_Block> blocks = read_rect_blocks(in, "the best run's placement");
  return placement_from_rect(out.fp, blocks.front());
}

bool outlined(const Outcome& out) { return out.outline_width > 0; }

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// BASE of a Bookshelf input, "" for a module file: the rule load_design reads by.
std::string bookshelf_base(const std::string& input) {
  if (input.ends_with(".blocks")) return input.substr(0, input.size() - 7);
  if (!is_file(input) && is_file(input + ".blocks")) return input;
  return "";
}

// By turned * 4 + mirror, as orientation_name names them.
constexpr Orient kOrients[8] = {Orient::N, Orient::FN, Orient::FS, Orient::S,
                                Orient::W, Orient::FW, Orient::FE, Orient::E};

// The pads of the design: a Bookshelf design's terminals on a net, named
// and placed as its files say; a module file's pads, named after their
// nets, where the best run's wire length counted them.
std::vector<Layout_Pad> pads_of(const Outcome& out, const Placement& pl) {
  std::vector<Layout_Pad> pads;
  if (const std::string base = bookshelf_base(out.o.input); !base.empty()) {
    const Bookshelf d = read_bookshelf(base + ".blocks", base + ".nets", base + ".pl", true);
    std::map<std::string, std::string> net_of;  // terminal -> its first net
    for (const Bookshelf_Net& n : d.nets)
      for (const Bookshelf_Pin& p : n.pins)
        if (!net_of.count(p.name)) net_of[p.name] = n.name.empty() ? p.name : n.name;
    for (const Bookshelf_Terminal& t : d.terminals)
      if (const auto n = net_of.find(t.name); n != net_of.end() && t.placed)
        pads.push_back({t.name, n->second, t.x, t.y});
    return pads;
  }
  std::map<std::string, int> seen;
  for (const Placed_Net& n : pl.nets)
    for (std::size_t k = 0; k < n.pins.size(); ++k) {
      if (!n.pad[k]) continue;
      // A second pad on one net is told apart by a suffix.
      const int count = ++seen[n.name];
      const std::string name = count == 1 ? n.name : n.name + "_" + std::to_string(count);
      pads.push_back({name, n.name, static_cast<double>(n.pins[k].x), static_cast<double>(n.pins[k].y)});
    }
  return pads;
}

// What DEF and LEF describe, from the best run.
Layout layout_of(const Outcome& out) {
  const Run_Result& r = best_of(out);
  const Placement pl = best_placement(out);
  const Modules& modules = out.fp.get_modules();
  Layout L;
  L.design = modules.back().name;
  L.die_x1 = outlined(out) ? out.outline_width : static_cast<double>(pl.width);
  L.die_y1 = outlined(out) ? out.outline_height : static_cast<double>(pl.height);
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const Module& m = modules[k];
    const Placed_Module& at = pl.modules[k];
    const bool turned = k < r.rotated.size() && r.rotated[k];
    const unsigned char mirror = k < r.mirror.size() ? r.mirror[k] : 0;
    Layout_Block b;
    b.name = m.name;
    b.x = at.x;
    b.y = at.y;
    b.width = turned ? at.h : at.w;
    b.height = turned ? at.w : at.h;
    b.orient = kOrients[(turned ? 4 : 0) + (mirror & (kMirrorX | kMirrorY))];
    const Soft_Shape* shape = out.fp.soft_shape(k);
    for (std::size_t p = 0; p < m.pins.size(); ++p) {
      // A soft block's pins follow its final shape, as the wire length took them.
      std::pair<int, int> xy{m.pins[p].x, m.pins[p].y};
      if (shape) xy = scaled_pin(*shape, shape->read_pins[p], static_cast<int>(b.width), static_cast<int>(b.height));
      std::string pin = "P";  // appended, not "P" + ...: GCC 12 warns falsely on that (-Wrestrict)
      pin += std::to_string(p + 1);
      b.pins.push_back({std::move(pin), static_cast<double>(xy.first), static_cast<double>(xy.second)});
    }
    L.blocks.push_back(std::move(b));
  }
  L.pads = pads_of(out, pl);
  return L;
}

}  // namespace

std::string pl_text(const Outcome& out) {
  const Run_Result& r = best_of(out);
  const Placement pl = best_placement(out);
  const Modules& modules = out.fp.get_modules();
  std::string s = "UCLA pl 1.0\n";
  char line[512];
  std::snprintf(line, sizeof line, "# %s: best of %zu runs on %s, seed %u, area %lld (%lld x %lld), wire %lld\n",
                kFplanVersion, out.runs.size(), out.o.input.c_str(), r.seed, static_cast<long long>(r.area),
                static_cast<long long>(r.width), static_cast<long long>(r.height), static_cast<long long>(r.wire));
  s += line;
  s += "# Lower-left corners; N: as read, W: turned a quarter turn anticlockwise.\n";
  bool mirrored = false;
  for (unsigned char m : r.mirror) mirrored = mirrored || m != 0;
  if (mirrored)
    s += "# Then mirrored as placed: FN across the width, FS across the height, S both;\n"
         "# turned then mirrored: FW across the width, FE across the height, E both.\n";
  if (out.fp.has_soft()) s += "# Soft blocks end in a comment giving their final width x height.\n";
  if (outlined(out)) {
    std::snprintf(line, sizeof line, "# Outline %.6g x %.6g: %s\n", out.outline_width, out.outline_height,
                  r.fits ? "fits" : "DOES NOT FIT");
    s += line;
  }
  s += '\n';
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const bool turned = k < r.rotated.size() && r.rotated[k];
    const unsigned char mirror = k < r.mirror.size() ? r.mirror[k] : 0;
    std::snprintf(line, sizeof line, "%s\t%lld\t%lld\t: %s", modules[k].name.c_str(),
                  static_cast<long long>(pl.modules[k].x), static_cast<long long>(pl.modules[k].y),
                  orientation_name(turned, mirror));
    s += line;
    if (out.fp.soft_shape(k)) {
      std::snprintf(line, sizeof line, "\t# %lld x %lld", static_cast<long long>(pl.modules[k].w),
                    static_cast<long long>(pl.modules[k].h));
      s += line;
    }
    s += '\n';
  }
  return s;
}

std::string rect_text(const Outcome& out) { return best_of(out).rect; }

std::string svg_text(const Outcome& out) {
  const Run_Result& r = best_of(out);
  Svg_Options opt;
  opt.title = out.o.input;
  char note[160];
  std::snprintf(note, sizeof note, "fplan, mode %s, seed %u: dead space %.2f%%, wire %lld", out.o.mode_name.c_str(),
                r.seed, r.dead_space, static_cast<long long>(r.wire));
  opt.note = note;
  opt.outline_width = out.outline_width;
  opt.outline_height = out.outline_height;
  Placement pl = best_placement(out);
  pl.time = r.cpu_seconds;  // the placement's own text holds no time
  return draw_svg(out.fp, pl, opt);
}

std::string def_text(const Outcome& out) { return def_document(layout_of(out)); }

std::string lef_text(const Outcome& out) { return lef_document(layout_of(out)); }

std::string json_text(const Outcome& out) {
  using nlohmann::json;
  const Fplan_Options& o = out.o;
  json options = {{"alpha", o.alpha},       {"beta", o.beta},  {"seed", o.seed},          {"seed_given", o.seed_given},
                  {"effort", o.effort},     {"runs", o.runs},  {"jobs", o.jobs},          {"out", o.out_base},
                  {"svg", o.svg}};
  options["time_limit"] = o.time_limit > 0 ? json(o.time_limit) : json(nullptr);
  options["outline"] = outlined(out) ? json{{"width", out.outline_width}, {"height", out.outline_height}} : json(nullptr);
  options["aspect"] = o.aspect ? json(*o.aspect) : json(nullptr);
  options["whitespace"] = o.whitespace ? json(*o.whitespace) : json(nullptr);
  json runs = json::array();
  int fit = 0;
  for (const Run_Result& r : out.runs) {
    runs.push_back({{"run", r.run + 1},
                    {"seed", r.seed},
                    {"area", r.area},
                    {"width", r.width},
                    {"height", r.height},
                    {"dead_space", r.dead_space},
                    {"wire", r.wire},
                    {"cpu_seconds", r.cpu_seconds},
                    {"perturbations", r.perturbations},
                    {"fits_outline", r.fits},
                    {"interrupted", r.stopped}});
    fit += r.fits ? 1 : 0;
  }
  json j = {{"program", kFplanVersion},
            {"input", o.input},
            {"modules", out.fp.size()},
            {"module_area", out.fp.getTotalArea()},
            {"mode", o.mode_name},
            {"options", options},
            {"runs", runs},
            {"fit_share", out.runs.empty() ? 0.0 : static_cast<double>(fit) / static_cast<double>(out.runs.size())},
            {"interrupted", out.signal != 0}};
  if (out.start) {
    j["options"]["start"] = o.start;
    j["options"]["start_temp"] = o.start_temp;
    const Run_Result& s = *out.start;
    j["start"] = {{"area", s.area},  {"width", s.width}, {"height", s.height}, {"dead_space", s.dead_space},
                  {"wire", s.wire},  {"fits_outline", s.fits}};
  }
  if (out.best >= 0) {
    const Run_Result& b = best_of(out);
    j["best"] = {{"run", b.run + 1}, {"seed", b.seed}, {"area", b.area}, {"dead_space", b.dead_space},
                 {"wire", b.wire}, {"fits_outline", b.fits}};
  } else {
    j["best"] = nullptr;
  }
  return j.dump(2) + '\n';
}

void write_whole(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> temps;
  const auto undo = [&](const std::string& path, const char* what, int err) {
    for (const std::string& t : temps) ::unlink(t.c_str());
    throw Output_Error(path, std::string(what) + " (" + std::strerror(err) + "); no output written");
  };
  for (const auto& [path, text] : files) {
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) undo(path, "cannot be written", errno);
    temps.push_back(temp);
    if (const int err = write_all(fd, text); err != 0) {
      ::close(fd);
      undo(path, "write failed", err);
    }
    if (::close(fd) != 0) undo(path, "write failed", errno);
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    if (std::rename(temps[i].c_str(), files[i].first.c_str()) != 0) undo(files[i].first, "cannot be replaced", errno);
}
