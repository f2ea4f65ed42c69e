#include "input/start_placement.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bookshelf/banner.h"
#include "errors/errors.h"
#include "input/orientation.h"
#include "orders/placement_orders.h"
#include "units/design_units.h"

namespace {

// Corners beyond this are refused: every sum of corner and size stays far
// within the engine's int.
constexpr double kCoordinateLimit = 1e9;

bool number(const std::string& t, double& d) {
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, d);
  return ec == std::errc() && p == end && std::isfinite(d);
}

// A coordinate in design units onto the design's grid: exactly when it lies
// on it, else rounded to the nearest grid unit (only the modules' order
// counts).
bool coordinate(const std::string& t, int grid, std::int64_t& v) {
  double d = 0;
  if (!number(t, d) || std::fabs(d) > kCoordinateLimit) return false;
  if (!grid_value(t, grid, v)) v = std::llround(d * grid);
  return true;
}

// The size "W x H" that fplan writes after a soft module's line, in design
// units: false when the comment holds no such size.
bool comment_size(std::string comment, std::string& w, std::string& h) {
  const std::size_t x = comment.find('x');
  if (x == std::string::npos) return false;
  comment.replace(x, 1, " x ");
  std::istringstream words(comment);
  std::string times;
  double d = 0;
  return words >> w >> times >> h && number(w, d) && number(h, d);
}

}  // namespace

Start_Placement read_start(std::istream& in, const std::string& file, const FloorPlan& fp,
                           const std::set<std::string>& pads, const std::set<std::string>* fixed_taken) {
  const int N = fp.size();
  const int grid = fp.grid();
  std::map<std::string, int> index;
  for (int k = 0; k < N; ++k) index.emplace(fp.get_modules()[static_cast<std::size_t>(k)].name, k);
  Start_Placement s;
  s.x.assign(static_cast<std::size_t>(N), 0);
  s.y.assign(static_cast<std::size_t>(N), 0);
  s.turned.assign(static_cast<std::size_t>(N), 0);
  s.mirror.assign(static_cast<std::size_t>(N), 0);
  s.width.assign(static_cast<std::size_t>(N), 0);
  std::vector<int> line_of(static_cast<std::size_t>(N), 0);
  std::string line;
  int line_no = 0;
  bool banner_possible = true;
  const auto fail = [&](const std::string& problem) { throw Read_Error(file, line_no, problem); };
  while (std::getline(in, line)) {
    ++line_no;
    std::string comment;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
      comment = line.substr(hash + 1);
      line.erase(hash);
    }
    std::istringstream words(line);
    std::vector<std::string> t;
    for (std::string w; words >> w;) t.push_back(w);
    if (t.empty()) continue;
    if (banner_possible) {
      banner_possible = false;
      // GSRC's own placement files carry the blocks file's banner.
      if (is_banner(t)) continue;
    }
    // name x y, then ": ORIENT" or nothing, then "/FIXED" or nothing.
    std::string fixed;
    if (t.size() == 4 || t.size() == 6) {
      if (t.back() == "/FIXED" || t.back() == "/FIXED_NI") {
        fixed = t.back();
        t.pop_back();
      }
    }
    if (!(t.size() == 3 || (t.size() == 5 && t[3] == ":")))
      fail("expected 'NAME X Y [: ORIENTATION]', found '" + line + "'");
    std::int64_t x = 0, y = 0;
    if (!coordinate(t[1], grid, x) || !coordinate(t[2], grid, y))
      fail("bad coordinates '" + t[1] + " " + t[2] + "'");
    bool turned = false;
    unsigned char mirror = 0;
    if (t.size() == 5 && !parse_orientation(t[4], turned, mirror))
      fail("unknown orientation '" + t[4] + "' (N, S, E, W, FN, FS, FE or FW)");
    const auto it = index.find(t[0]);
    if (it == index.end()) {
      if (pads.count(t[0])) continue;
      fail("unknown block '" + t[0] + "'");
    }
    // The search moves every block but those the constraints fix; one that
    // must stay it would move.
    if (!fixed.empty() && fixed_taken == nullptr)
      fail("block '" + t[0] + "' is " + fixed + "; fixed blocks are not supported yet");
    if (!fixed.empty() && !fixed_taken->count(t[0]))
      fail("block '" + t[0] + "' is " + fixed + ", but the constraints do not fix it");
    const auto k = static_cast<std::size_t>(it->second);
    if (line_of[k] != 0) fail("block '" + t[0] + "' placed again (first on line " + std::to_string(line_of[k]) + ")");
    line_of[k] = line_no;
    s.x[k] = x;
    s.y[k] = y;
    s.mirror[k] = mirror;
    if (const Soft_Shape* shape = fp.soft_shape(k); shape != nullptr) {
      std::string w_text, h_text;
      if (comment_size(comment, w_text, h_text)) {
        std::int64_t w = 0, h = 0;
        if (!grid_value(w_text, grid, w) || !grid_value(h_text, grid, h) || !soft_shape_fits(*shape, w, h)) {
          std::string why = "soft block '" + t[0] + "': shape ";
          why += w_text;
          why += " x ";
          why += h_text;
          why += " is not one of its shapes (" + std::to_string(shape->count()) + " widths from ";
          why += exact_decimal(shape->narrowest(), grid);
          why += " to ";
          why += exact_decimal(shape->widest(), grid);
          why += ")";
          fail(why);
        }
        s.width[k] = static_cast<int>(w);
      }
    } else {
      s.turned[k] = turned ? 1 : 0;
    }
  }
  if (in.bad()) throw Read_Error(file, 0, "read error");
  for (int k = 0; k < N; ++k)
    if (line_of[static_cast<std::size_t>(k)] == 0)
      throw Read_Error(file, 0, "block '" + fp.get_modules()[static_cast<std::size_t>(k)].name + "' is not placed");
  return s;
}

Start_Placement read_start_file(const std::string& path, const FloorPlan& fp, const std::set<std::string>& pads,
                                const std::set<std::string>* fixed_taken) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Read_Error(path, 0, "is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Read_Error(path, 0, "cannot be opened");
  return read_start(in, path, fp, pads, fixed_taken);
}

int set_start(Clo_Red_Graph& fp, const Start_Placement& start) {
  const Modules& modules = fp.get_modules();
  std::vector<Placed_Rect> rects;
  // A module the search may not turn (or mirror) keeps the turn it has (as
  // read, or as a fixed place or a region holds it): it could never be
  // turned back.
  std::vector<char> turned = start.turned;
  for (std::size_t i = 0; i < turned.size(); ++i)
    if (!fp.may_turn(i)) turned[i] = modules[i].rotated ? 1 : 0;
  for (int k = 0; k < fp.size(); ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Module& m = modules[i];
    // Sizes as read: the module is not turned yet.
    int across = m.rotated ? m.height : m.width, up = m.rotated ? m.width : m.height;
    if (const Soft_Shape* shape = fp.soft_shape(i); shape != nullptr && start.width[i] > 0) {
      across = start.width[i];
      up = soft_height(shape->area, across);
    }
    rects.push_back({start.x[i], start.y[i], turned[i] ? up : across, turned[i] ? across : up});
  }
  int overlaps = 0;
  const Module_Orders orders = orders_of_placement(rects, overlaps);
  fp.set_placement(orders, turned, start.width);
  for (int k = 0; k < fp.size(); ++k)
    if (k < static_cast<int>(start.mirror.size()) && start.mirror[static_cast<std::size_t>(k)] != 0 &&
        fp.may_mirror(static_cast<std::size_t>(k)))
      fp.set_mirror(k + 1, start.mirror[static_cast<std::size_t>(k)]);
  return overlaps;
}
