/*
 * Turns a placement into one SVG document, built up as a string from top to bottom. The first half
 * only measures: it gathers the pads, grows a box around all that will be drawn, then derives from
 * it the scale, margin, labels, legend and canvas size. The second half writes elements using
 * those numbers, so a change to a font or text must be made in both halves. Coordinates stay in
 * grid units with y upward until the frame maps them to pixels. Texts instead go through the grid
 * divisor, so they read in design units.
 */
#include "plot/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "plot/constraint_drawing.h"
#include "plot/svg_frame.h"
#include "plot/svg_text.h"
#include "units/design_units.h"

namespace {

using svg_text::escaped;
using svg_text::num;

// Hue h in [0, 1), saturation and lightness in [0, 1], as #rrggbb.
std::string hsl(double h, double s, double l) {
  // The hue picks one of six sectors, c is the strongest channel and x the second, and m lifts all
  // three to the wanted lightness. For h 0, s 0.55, l 0.68: c is 0.352, x is 0 and m is 0.504, so
  // red is 0.856 and the others 0.504, giving #da8181.
  const double c = (1 - std::fabs(2 * l - 1)) * s;
  const double hp = h * 6;
  const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double m = l - c / 2;
  // Room for the hash sign, six digits and the terminating null. The clamp in byte keeps each
  // channel within 0 to 255, so none takes more than two digits.
  char buf[8];
  auto byte = [&](double v) { return static_cast<int>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(r), byte(g), byte(b));
  return buf;
}

// Golden-ratio hue steps keep neighbouring indices far apart on the wheel.
double hue(std::size_t k) { return std::fmod(static_cast<double>(k) * 0.6180339887498949, 1.0); }

// A pad carries the name of its net. The order compares name, then position, so a set drops
// repeats of one pad but keeps two pads of the same net at different places.
struct Pad {
  std::string name;
  Point at;
  bool operator<(const Pad& o) const {
    return std::tie(name, at.x, at.y) < std::tie(o.name, o.at.x, o.at.y);
  }
};

// Text is not measured here: widths are estimated as characters times font size times this factor.
constexpr double kCharWidth = 0.6;   // of the font size, for a sans-serif face
constexpr double kPadLabelFont = 9;

// A text ready to place, in pixels: x is where the anchor applies and y is the baseline. The
// extent runs vertically on the left and right sides and horizontally on the other two.
struct Label {
  std::string text;
  double x, y;
  const char* anchor;
  int side;            // 0 left, 1 right, 2 bottom, 3 top
  double from, to;     // extent along its side, in pixels
};

// Pad names set outward past the nearest chip edge; a label that would run
// into the one before it on the same side is left out (the pad keeps its
// tooltip).
template <class Fx, class Fy>
std::vector<Label> pad_labels(const std::vector<Pad>& pads, const Placement& pl, Fx X, Fy Y) {
  std::vector<Label> all;
  for (const Pad& p : pads) {
    const double px = X(static_cast<double>(p.at.x)), py = Y(static_cast<double>(p.at.y));
    // The order of these distances must match the numbering of Label::side. A pad beyond an edge
    // gets a negative distance, so that edge tends to win; on a tie the first is taken, so a pad
    // at (0, 0) is labelled on the left. On a 100 x 50 chip a pad at (90, 5) gives 90, 10, 5, 45:
    // the bottom.
    const double dist[4] = {static_cast<double>(p.at.x), static_cast<double>(pl.width - p.at.x),
                            static_cast<double>(p.at.y), static_cast<double>(pl.height - p.at.y)};
    const int side = static_cast<int>(std::min_element(dist, dist + 4) - dist);
    const double len = kPadLabelFont * kCharWidth * static_cast<double>(p.name.size());
    Label l{p.name, px, py, "middle", side, 0, 0};
    // Pixel y grows downward, so adding to y lowers the text. Bottom labels go down by a font
    // height more than top ones go up, because y is the baseline and the letters stand above it.
    if (side == 0) l.x -= 6, l.y += 3, l.anchor = "end";
    if (side == 1) l.x += 6, l.y += 3, l.anchor = "start";
    if (side == 2) l.y += 6 + kPadLabelFont;
    if (side == 3) l.y -= 6;
    if (side < 2) {
      l.from = l.y - kPadLabelFont;
      l.to = l.y;
    } else {
      l.from = l.x - len / 2;
      l.to = l.x + len / 2;
    }
    all.push_back(l);
  }
  // Sorting by side and then by start leaves only the last kept label to compare with in the loop
  // below.
  std::sort(all.begin(), all.end(),
            [](const Label& a, const Label& b) { return std::tie(a.side, a.from) < std::tie(b.side, b.from); });
  std::vector<Label> kept;
  for (const Label& l : all) {
    // Labels need a gap of 2 pixels. The test is against the last label kept, not the last one
    // seen: of the extents 0 to 20, 15 to 35 and 25 to 45, the second is dropped and the third
    // stays.
    if (!kept.empty() && kept.back().side == l.side && l.from < kept.back().to + 2) continue;
    kept.push_back(l);
  }
  return kept;
}

}  // namespace

// Module k of the placement is taken to be module k of the design, so both lists must be in the
// same order.
std::string draw_svg(const FloorPlan& fp, const Placement& pl, const Svg_Options& opt) {
  const Modules& modules = fp.get_modules();
  const bool with_nets = opt.nets != Net_Style::none;
  const bool outlined = opt.outline_width > 0 && opt.outline_height > 0;

  std::set<Pad> pad_set;
  for (const Placed_Net& n : pl.nets)
    for (std::size_t k = 0; k < n.pins.size(); ++k)
      if (n.pad[k]) pad_set.insert({n.name, n.pins[k]});
  const std::vector<Pad> pads(pad_set.begin(), pad_set.end());

  // Drawing extent: the chip, the outline, its pads and (when drawn) every pin.
  std::int64_t x0 = 0, y0 = 0, x1 = std::max<std::int64_t>(pl.width, 1), y1 = std::max<std::int64_t>(pl.height, 1);
  // The box starts at least 1 x 1 and only grows, so the division that gives the scale is safe
  // from zero even for an empty chip.
  auto cover = [&](const Point& p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  if (outlined)
    cover({static_cast<std::int64_t>(std::ceil(opt.outline_width)), static_cast<std::int64_t>(std::ceil(opt.outline_height))});
  for (const Pad& p : pads) cover(p.at);
  // Pins count only when nets are drawn; otherwise a pin outside the chip would shrink the picture
  // for nothing visible.
  if (with_nets)
    for (const Placed_Net& n : pl.nets)
      for (const Point& p : n.pins) cover(p);
  // The constraints' drawing: halos, blockages, regions and fixed places too.
  std::optional<Constraint_Drawing> marks;
  if (opt.constraints != nullptr) marks.emplace(*opt.constraints, pl, fp.grid());
  // Low corners round down and high corners up, so the integer box still encloses fractional
  // marks.
  if (const auto e = marks ? marks->extent() : std::nullopt) {
    cover({static_cast<std::int64_t>(std::floor(e->x0)), static_cast<std::int64_t>(std::floor(e->y0))});
    cover({static_cast<std::int64_t>(std::ceil(e->x1)), static_cast<std::int64_t>(std::ceil(e->y1))});
  }

  // Computed from the sides, not read from pl.area, which is what the file states. A 10 x 10 chip
  // with modules of total area 90 has 10 percent dead space.
  const std::int64_t area = pl.width * pl.height;
  const std::int64_t total = fp.getTotalArea();
  std::string dead = "n/a";
  if (area > 0) dead = num(100.0 * static_cast<double>(area - total) / static_cast<double>(area)) + "%";
  // Texts in design units; the drawing in the design's grid units.
  const int g = fp.grid();
  // Lengths are divided by the grid, areas by its square: on a grid of 10, a length of 25 reads
  // 2.5 and an area of 250 also reads 2.5. The factor is widened first so that the square is
  // computed in 64 bits.
  const auto length = [g](std::int64_t v) { return exact_decimal(v, g); };
  const auto area_text = [g](std::int64_t v) { return exact_decimal(v, std::int64_t{g} * g); };
  const std::string line1 = opt.title + ": width " + length(pl.width) + ", height " + length(pl.height) + ", area " +
                            area_text(area) + ", dead space " + dead;
  std::string line2 = std::to_string(fp.size()) + " modules of total area " + area_text(total);
  if (pl.wire) line2 += ", wire " + length(*pl.wire);
  if (pl.time) line2 += ", " + num(*pl.time) + " s";
  if (!opt.note.empty()) line2 += "; " + opt.note;

  // Which modules cross the outline, which are soft, which get a number.
  std::vector<bool> outside(pl.modules.size(), false), soft(pl.modules.size(), false), fixed(pl.modules.size(), false);
  bool any_outside = false, any_soft = false;
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const Placed_Module& m = pl.modules[k];
    // The outline is in grid units here, like the modules. The comparison is strict, so a module
    // that ends exactly on the outline does not cross it.
    outside[k] = outlined && (static_cast<double>(m.x + m.w) > opt.outline_width ||
                              static_cast<double>(m.y + m.h) > opt.outline_height);
    soft[k] = fp.soft_shape(k) != nullptr;
    fixed[k] = marks && marks->fixed(k);
    any_outside = any_outside || outside[k];
    any_soft = any_soft || soft[k];
  }

  std::size_t longest_pad = 0;
  for (const Pad& p : pads) longest_pad = std::max(longest_pad, p.name.size());
  // Leaves room beside the chip for the longest pad name plus its offset: ten characters need 14 +
  // 54 = 68 pixels.
  const double margin = std::max(30.0, 14 + kPadLabelFont * kCharWidth * static_cast<double>(longest_pad));
  const double heading = 56;
  // One scale serves both axes, which keeps proportions; the longer side of the box becomes
  // opt.size pixels.
  const double scale = opt.size / static_cast<double>(std::max(x1 - x0, y1 - y0));
  const Svg_Frame frame{margin, heading + margin, scale, static_cast<double>(x0), static_cast<double>(y1)};
  auto X = [&](double x) { return frame.X(x); };
  auto Y = [&](double y) { return frame.Y(y); };

  // Module labels: the name where it fits at a legible size, else the number.
  struct Module_Label {
    std::string text;
    double font;
  };
  std::vector<Module_Label> labels;
  std::vector<std::size_t> numbered;
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const Placed_Module& m = pl.modules[k];
    const double w = static_cast<double>(m.w) * scale, h = static_cast<double>(m.h) * scale;
    // The largest font that fits, limited by 14, by 0.7 of the height and by the width less 4
    // pixels. A module of 64 x 20 pixels with a ten-letter name gives the least of 14, 14 and 10,
    // so 10. Counting at least one character avoids dividing by zero for an empty name.
    auto fitting = [&](const std::string& text) {
      return std::min({14.0, 0.7 * h, (w - 4) / (kCharWidth * static_cast<double>(std::max<std::size_t>(text.size(), 1)))});
    };
    const std::string& name = modules[k].name;
    if (fitting(name) >= 6) {
      labels.push_back({name, fitting(name)});
      continue;
    }
    // A number too large for its module is still drawn, small, so that
    // every module can be looked up.
    const std::string number = std::to_string(k + 1);
    // Both paths through the loop add exactly one label, since labels[k] is later read by module
    // index. The lower bound also replaces the negative size that a module under 4 pixels wide
    // would give.
    labels.push_back({number, std::max(4.0, fitting(number))});
    numbered.push_back(k);
  }

  // The legend below the drawing: what the styles mean, then the numbers.
  constexpr double kLegendFont = 11;
  std::vector<std::string> notes;
  if (outlined) {
    char size[96];
    std::snprintf(size, sizeof size, "%.6g x %.6g", opt.outline_width / g, opt.outline_height / g);
    notes.emplace_back(std::string("Dashed red line: the fixed outline ") + size +
                       (any_outside ? "; blocks with a red border cross it" : ""));
  }
  if (any_soft) notes.emplace_back("Dashed border, paler fill: a soft block (its shape chosen by the search)");
  if (marks)
    for (std::string& n : marks->notes(outlined)) notes.push_back(std::move(n));
  // This must stay the last note, because the numbered entries are placed straight below it. It
  // also makes notes non-empty whenever there are numbers, and the legend is sized and drawn only
  // if notes is non-empty.
  if (!numbered.empty()) notes.emplace_back("Blocks too small for their name are numbered:");
  std::size_t longest_entry = 0;
  for (std::size_t k : numbered)
    longest_entry = std::max(longest_entry, std::to_string(k + 1).size() + 1 + modules[k].name.size());

  // Whole pixels, so a renderer gives exactly this size; wide enough for the
  // heading (bold glyphs at most 0.7 of the font size wide on average), the
  // notes and one column of numbers.
  constexpr double kBoldWidth = 0.7, kTextWidth = 0.64;
  double text_w = std::max(16 * kBoldWidth * static_cast<double>(line1.size()),
                           12 * kTextWidth * static_cast<double>(line2.size()));
  for (const std::string& n : notes) text_w = std::max(text_w, kLegendFont * kTextWidth * static_cast<double>(n.size()));
  // The three extra characters separate the columns and keep the width above zero when nothing is
  // numbered.
  const double column_w = kLegendFont * kTextWidth * static_cast<double>(longest_entry + 3);
  text_w = std::max(text_w, column_w);
  const double canvas_w =
      std::ceil(std::max({560.0, static_cast<double>(x1 - x0) * scale + 2 * margin, text_w + 2 * margin}));
  const double line_h = kLegendFont * 1.5;
  const auto columns = static_cast<std::size_t>(std::max(1.0, std::floor((canvas_w - 2 * margin) / column_w)));
  // Division rounded up: 7 entries in 3 columns take 3 rows. With no entries it is 0, and the loop
  // that divides by rows then does not run.
  const std::size_t rows = (numbered.size() + columns - 1) / columns;
  const double drawing_bottom = heading + 2 * margin + static_cast<double>(y1 - y0) * scale;
  // Below its last line the legend keeps room for descenders.
  const double legend_h = notes.empty() ? 0 : 10 + static_cast<double>(notes.size() + rows) * line_h + 8;
  const double canvas_h = std::ceil(drawing_bottom + legend_h);

  // SVG paints in document order, so the order of the blocks below decides what covers what: chip,
  // modules, outline, nets, then pads.
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string cw = std::to_string(static_cast<long>(canvas_w)), ch = std::to_string(static_cast<long>(canvas_h));
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + cw + "\" height=\"" + ch + "\" viewBox=\"0 0 " + cw +
       " " + ch +
       "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  s += "<title>" + escaped(line1) + "</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  s += "<text class=\"title\" x=\"" + num(margin) + "\" y=\"22\" font-size=\"16\" font-weight=\"bold\">" +
       escaped(line1) + "</text>\n";
  s += "<text class=\"subtitle\" x=\"" + num(margin) + "\" y=\"42\" font-size=\"12\" fill=\"#333333\">" +
       escaped(line2) + "</text>\n";

  // An SVG rectangle is placed by its upper left corner, hence Y of the top edge here and for the
  // modules.
  s += "<rect class=\"chip\" x=\"" + num(X(0)) + "\" y=\"" + num(Y(static_cast<double>(pl.height))) +
       "\" width=\"" + num(static_cast<double>(pl.width) * scale) + "\" height=\"" +
       num(static_cast<double>(pl.height) * scale) + "\" fill=\"#f2f2f2\" stroke=\"#000000\" stroke-width=\"2\"/>\n";
  if (marks) s += marks->behind(frame);

  // Borders follow the scale within limits: at 0.1 pixels per unit the width is 0.5, at 2 it is
  // 1.2.
  const double stroke = std::clamp(scale * 2, 0.5, 1.2);
  s += "<g stroke=\"#1e1e1e\" stroke-width=\"" + num(stroke) + "\">\n";
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const Placed_Module& m = pl.modules[k];
    const std::string& name = modules[k].name;
    const double w = static_cast<double>(m.w) * scale, h = static_cast<double>(m.h) * scale;
    s += std::string("<g") + (outside[k] ? " class=\"outside\"" : "") + "><title>" + escaped(name) + ": " +
         length(m.w) + " x " + length(m.h) + " at (" + length(m.x) + ", " + length(m.y) + ")" +
         (m.rotated ? ", rotated" : "") + (soft[k] ? ", soft" : "") + (fixed[k] ? ", fixed" : "") +
         (outside[k] ? ", crosses the outline" : "") + "</title>";
    s += "<rect class=\"module\" x=\"" + num(X(static_cast<double>(m.x))) + "\" y=\"" +
         num(Y(static_cast<double>(m.y + m.h))) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"" +
         (soft[k] ? hsl(hue(k), 0.45, 0.86) : hsl(hue(k), 0.55, 0.68)) + "\"";
    if (soft[k]) s += " stroke-dasharray=\"" + num(std::max(2.0, 4 * stroke)) + " " + num(std::max(1.5, 2.5 * stroke)) + "\"";
    // Red takes precedence: a fixed module that crosses the outline shows no black border, though
    // its tooltip still says fixed.
    if (outside[k]) s += " stroke=\"#d00000\" stroke-width=\"" + num(std::max(2.0, 2.5 * stroke)) + "\"";
    else if (fixed[k]) s += " stroke=\"#000000\" stroke-width=\"" + num(std::max(2.0, 2.5 * stroke)) + "\"";
    s += "/>";
    const Module_Label& l = labels[k];
    // The baseline is moved down by 0.35 of the font size so the letters look centred. The stroke
    // is switched off because the text would inherit the group's border.
    s += "<text x=\"" + num(X(static_cast<double>(m.x) + static_cast<double>(m.w) / 2)) + "\" y=\"" +
         num(Y(static_cast<double>(m.y) + static_cast<double>(m.h) / 2) + 0.35 * l.font) + "\" font-size=\"" +
         num(l.font) + "\" text-anchor=\"middle\" stroke=\"none\" fill=\"#111111\">" + escaped(l.text) + "</text>";
    s += "</g>\n";
  }
  s += "</g>\n";
  if (marks) s += marks->over(frame);

  if (outlined) {
    s += "<rect class=\"outline\" x=\"" + num(X(0)) + "\" y=\"" + num(Y(opt.outline_height)) + "\" width=\"" +
         num(opt.outline_width * scale) + "\" height=\"" + num(opt.outline_height * scale) +
         "\" fill=\"none\" stroke=\"#d00000\" stroke-width=\"2\" stroke-dasharray=\"8 4\"><title>fixed outline " +
         num(opt.outline_width / g) + " x " + num(opt.outline_height / g) + "</title></rect>\n";
  }

  if (with_nets) {
    s += "<g fill=\"none\" stroke-opacity=\"0.6\" stroke-width=\"1\">\n";
    for (std::size_t i = 0; i < pl.nets.size(); ++i) {
      const Placed_Net& n = pl.nets[i];
      // The first pin seeds the bounds and the pin count is a divisor below, so a net without pins
      // has to be skipped.
      if (n.pins.empty()) continue;
      const std::string colour = hsl(hue(i), 0.75, 0.35);
      // (a, b) and (c, d) become the lower-left and upper-right corners, (cx, cy) the mean of the
      // pins. Pins (0, 0), (6, 0) and (0, 3) give a 6 x 3 box and the centre (2, 1).
      std::int64_t a = n.pins[0].x, b = n.pins[0].y, c = a, d = b;
      double cx = 0, cy = 0;
      for (const Point& p : n.pins) {
        a = std::min(a, p.x), b = std::min(b, p.y), c = std::max(c, p.x), d = std::max(d, p.y);
        cx += static_cast<double>(p.x), cy += static_cast<double>(p.y);
      }
      cx /= static_cast<double>(n.pins.size());
      cy /= static_cast<double>(n.pins.size());
      s += "<g class=\"net\" stroke=\"" + colour + "\"><title>net " + escaped(n.name) + ", " +
           std::to_string(n.pins.size()) + " pins</title>";
      if (opt.nets == Net_Style::bbox) {
        s += "<rect x=\"" + num(X(static_cast<double>(a))) + "\" y=\"" + num(Y(static_cast<double>(d))) +
             "\" width=\"" + num(static_cast<double>(c - a) * scale) + "\" height=\"" +
             num(static_cast<double>(d - b) * scale) + "\"/>";
      } else {
        // The other style is a star, with one line from each pin to the mean point.
        for (const Point& p : n.pins)
          s += "<line x1=\"" + num(X(static_cast<double>(p.x))) + "\" y1=\"" + num(Y(static_cast<double>(p.y))) +
               "\" x2=\"" + num(X(cx)) + "\" y2=\"" + num(Y(cy)) + "\"/>";
      }
      for (std::size_t k = 0; k < n.pins.size(); ++k) {
        // Pads get their own squares further down, drawn even when nets are not.
        if (n.pad[k]) continue;
        s += "<circle class=\"pin\" cx=\"" + num(X(static_cast<double>(n.pins[k].x))) + "\" cy=\"" +
             num(Y(static_cast<double>(n.pins[k].y))) + "\" r=\"1.8\" fill=\"" + colour + "\" stroke=\"none\"/>";
      }
      s += "</g>\n";
    }
    s += "</g>\n";
  }

  if (!pads.empty()) {
    s += "<g fill=\"#111111\">\n";
    const double half = 3.5;
    for (const Pad& p : pads) {
      s += "<rect class=\"pad\" x=\"" + num(X(static_cast<double>(p.at.x)) - half) + "\" y=\"" +
           num(Y(static_cast<double>(p.at.y)) - half) + "\" width=\"" + num(2 * half) + "\" height=\"" +
           num(2 * half) + "\"><title>pad " + escaped(p.name) + "</title></rect>\n";
    }
    for (const Label& l : pad_labels(pads, pl, X, Y))
      s += "<text x=\"" + num(l.x) + "\" y=\"" + num(l.y) + "\" font-size=\"" + num(kPadLabelFont) +
           "\" text-anchor=\"" + l.anchor + "\" fill=\"#333333\">" + escaped(l.text) + "</text>\n";
    s += "</g>\n";
  }

  if (!notes.empty()) {
    s += "<g class=\"legend\" font-size=\"" + num(kLegendFont) + "\" fill=\"#222222\">\n";
    // y advances before each note, so after the loop it holds the last note's baseline, from which
    // the entries continue. The steps must agree with the legend height computed above.
    double y = drawing_bottom + 10;
    for (const std::string& n : notes) {
      y += line_h;
      s += "<text x=\"" + num(margin) + "\" y=\"" + num(y) + "\">" + escaped(n) + "</text>\n";
    }
    for (std::size_t i = 0; i < numbered.size(); ++i) {
      const std::size_t k = numbered[i];
      // Entries run down a column before starting the next: with 3 rows, entry 4 (counted from 0)
      // lands in the second column, second line.
      const std::size_t column = i / rows;
      const double ex = margin + static_cast<double>(column) * column_w;
      const double ey = y + static_cast<double>(i % rows + 1) * line_h;
      s += "<text class=\"legend-entry\" x=\"" + num(ex) + "\" y=\"" + num(ey) + "\">" + std::to_string(k + 1) + " " +
           escaped(modules[k].name) + "</text>\n";
    }
    s += "</g>\n";
  }
  s += "</svg>\n";
  return s;
}
