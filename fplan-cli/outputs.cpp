#include "fplan-cli/outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "errors/errors.h"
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
  return draw_svg(out.fp, best_placement(out), opt);
}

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
