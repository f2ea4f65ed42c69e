#include "plot/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <utility>

namespace {

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML text.
        out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
  }
  return out;
}

// Hue h in [0, 1), saturation and lightness in [0, 1], as #rrggbb.
std::string hsl(double h, double s, double l) {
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
  char buf[8];
  auto byte = [&](double v) { return static_cast<int>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(r), byte(g), byte(b));
  return buf;
}

// Golden-ratio hue steps keep neighbouring indices far apart on the wheel.
double hue(std::size_t k) { return std::fmod(static_cast<double>(k) * 0.6180339887498949, 1.0); }

struct Pad {
  std::string name;
  Point at;
  bool operator<(const Pad& o) const {
    return std::tie(name, at.x, at.y) < std::tie(o.name, o.at.x, o.at.y);
  }
};

constexpr double kCharWidth = 0.6;   // of the font size, for a sans-serif face
constexpr double kPadLabelFont = 9;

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
    const double dist[4] = {static_cast<double>(p.at.x), static_cast<double>(pl.width - p.at.x),
                            static_cast<double>(p.at.y), static_cast<double>(pl.height - p.at.y)};
    const int side = static_cast<int>(std::min_element(dist, dist + 4) - dist);
    const double len = kPadLabelFont * kCharWidth * static_cast<double>(p.name.size());
    Label l{p.name, px, py, "middle", side, 0, 0};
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
  std::sort(all.begin(), all.end(),
            [](const Label& a, const Label& b) { return std::tie(a.side, a.from) < std::tie(b.side, b.from); });
  std::vector<Label> kept;
  for (const Label& l : all) {
    if (!kept.empty() && kept.back().side == l.side && l.from < kept.back().to + 2) continue;
    kept.push_back(l);
  }
  return kept;
}

}  // namespace

std::string draw_svg(const FloorPlan& fp, const Placement& pl, const Svg_Options& opt) {
  const Modules& modules = fp.get_modules();
  const bool with_nets = opt.nets != Net_Style::none;

  std::set<Pad> pad_set;
  for (const Placed_Net& n : pl.nets)
    for (std::size_t k = 0; k < n.pins.size(); ++k)
      if (n.pad[k]) pad_set.insert({n.name, n.pins[k]});
  const std::vector<Pad> pads(pad_set.begin(), pad_set.end());

  // Drawing extent: the chip, its pads and (when drawn) every pin.
  std::int64_t x0 = 0, y0 = 0, x1 = std::max<std::int64_t>(pl.width, 1), y1 = std::max<std::int64_t>(pl.height, 1);
  auto cover = [&](const Point& p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  for (const Pad& p : pads) cover(p.at);
  if (with_nets)
    for (const Placed_Net& n : pl.nets)
      for (const Point& p : n.pins) cover(p);

  std::size_t longest_pad = 0;
  for (const Pad& p : pads) longest_pad = std::max(longest_pad, p.name.size());
  const double margin = std::max(30.0, 14 + kPadLabelFont * kCharWidth * static_cast<double>(longest_pad));
  const double heading = 56;
  const double scale = opt.size / static_cast<double>(std::max(x1 - x0, y1 - y0));
  // Whole pixels, so a renderer gives exactly this size.
  const double canvas_w = std::ceil(std::max(560.0, static_cast<double>(x1 - x0) * scale + 2 * margin));
  const double canvas_h = std::ceil(static_cast<double>(y1 - y0) * scale + 2 * margin + heading);
  auto X = [&](double x) { return margin + (x - static_cast<double>(x0)) * scale; };
  auto Y = [&](double y) { return heading + margin + (static_cast<double>(y1) - y) * scale; };

  const std::int64_t area = pl.width * pl.height;
  const std::int64_t total = fp.getTotalArea();
  std::string dead = "n/a";
  if (area > 0) dead = num(100.0 * static_cast<double>(area - total) / static_cast<double>(area)) + "%";
  const std::string line1 = opt.title + ": width " + std::to_string(pl.width) + ", height " +
                            std::to_string(pl.height) + ", area " + std::to_string(area) + ", dead space " + dead;
  std::string line2 = std::to_string(fp.size()) + " modules of total area " + std::to_string(total);
  if (pl.wire) line2 += ", wire " + std::to_string(*pl.wire);
  if (pl.time) line2 += ", " + num(*pl.time) + " s";
  if (!opt.note.empty()) line2 += "; " + opt.note;

  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string cw = std::to_string(static_cast<long>(canvas_w)), ch = std::to_string(static_cast<long>(canvas_h));
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + cw + "\" height=\"" + ch + "\" viewBox=\"0 0 " + cw +
       " " + ch +
       "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  s += "<title>" + escaped(line1) + "</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  s += "<text x=\"" + num(margin) + "\" y=\"22\" font-size=\"16\" font-weight=\"bold\">" + escaped(line1) + "</text>\n";
  s += "<text x=\"" + num(margin) + "\" y=\"42\" font-size=\"12\" fill=\"#333333\">" + escaped(line2) + "</text>\n";

  s += "<rect class=\"chip\" x=\"" + num(X(0)) + "\" y=\"" + num(Y(static_cast<double>(pl.height))) +
       "\" width=\"" + num(static_cast<double>(pl.width) * scale) + "\" height=\"" +
       num(static_cast<double>(pl.height) * scale) + "\" fill=\"#f2f2f2\" stroke=\"#000000\" stroke-width=\"2\"/>\n";

  s += "<g stroke=\"#1e1e1e\" stroke-width=\"" + num(std::clamp(scale * 2, 0.5, 1.2)) + "\">\n";
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const Placed_Module& m = pl.modules[k];
    const std::string& name = modules[k].name;
    const double w = static_cast<double>(m.w) * scale, h = static_cast<double>(m.h) * scale;
    s += "<g><title>" + escaped(name) + ": " + std::to_string(m.w) + " x " + std::to_string(m.h) + " at (" +
         std::to_string(m.x) + ", " + std::to_string(m.y) + ")" + (m.rotated ? ", rotated" : "") + "</title>";
    s += "<rect class=\"module\" x=\"" + num(X(static_cast<double>(m.x))) + "\" y=\"" +
         num(Y(static_cast<double>(m.y + m.h))) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"" +
         hsl(hue(k), 0.55, 0.68) + "\"/>";
    // The label shrinks to fit its module and is left out below a legible size.
    const double font = std::min({14.0, 0.7 * h, (w - 4) / (kCharWidth * static_cast<double>(std::max<std::size_t>(name.size(), 1)))});
    if (font >= 6) {
      s += "<text x=\"" + num(X(static_cast<double>(m.x) + static_cast<double>(m.w) / 2)) + "\" y=\"" +
           num(Y(static_cast<double>(m.y) + static_cast<double>(m.h) / 2) + 0.35 * font) +
           "\" font-size=\"" + num(font) + "\" text-anchor=\"middle\" stroke=\"none\" fill=\"#111111\">" +
           escaped(name) + "</text>";
    }
    s += "</g>\n";
  }
  s += "</g>\n";

  if (with_nets) {
    s += "<g fill=\"none\" stroke-opacity=\"0.6\" stroke-width=\"1\">\n";
    for (std::size_t i = 0; i < pl.nets.size(); ++i) {
      const Placed_Net& n = pl.nets[i];
      if (n.pins.empty()) continue;
      const std::string colour = hsl(hue(i), 0.75, 0.35);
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
        for (const Point& p : n.pins)
          s += "<line x1=\"" + num(X(static_cast<double>(p.x))) + "\" y1=\"" + num(Y(static_cast<double>(p.y))) +
               "\" x2=\"" + num(X(cx)) + "\" y2=\"" + num(Y(cy)) + "\"/>";
      }
      for (std::size_t k = 0; k < n.pins.size(); ++k) {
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
  s += "</svg>\n";
  return s;
}
