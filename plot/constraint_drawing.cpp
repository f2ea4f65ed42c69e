/*
 * Turns a run's constraints and a finished placement into SVG fragments and legend lines. The
 * constructor does the matching once: it scales design units to grid units, pairs constraints with
 * blocks by index and files them in one list per kind. The const methods then only read those
 * lists and may be called in any order: extent gives the room the shapes need, behind and over the
 * markup, notes the legend. Pixels come in only with a Svg_Frame, whose X, Y and scale map grid
 * boxes onto the drawing. A kind with an empty list yields neither markup nor a legend line.
 */
#include "plot/constraint_drawing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "plot/svg_text.h"

using svg_text::escaped;
using svg_text::num;

namespace {

using Box = Constraint_Drawing::Box;

Box on_grid(const Rect& r, double g) { return {r.x0 * g, r.y0 * g, r.x1 * g, r.y1 * g}; }

// A placed module is already in grid units, so its box is not scaled the way on_grid scales a
// constraint.
Box box_of(const Placed_Module& m) {
  return {static_cast<double>(m.x), static_cast<double>(m.y), static_cast<double>(m.x + m.w),
          static_cast<double>(m.y + m.h)};
}

// The attributes of a rectangle drawn for b.
std::string rect_attributes(const Box& b, const Svg_Frame& f) {
  // SVG measures y downward and places a rectangle by its upper edge, hence y1 here; with y0 the
  // shape would sit its own height too low.
  return "x=\"" + num(f.X(b.x0)) + "\" y=\"" + num(f.Y(b.y1)) + "\" width=\"" + num((b.x1 - b.x0) * f.scale) +
         "\" height=\"" + num((b.y1 - b.y0) * f.scale) + "\"";
}

std::string edge_text(Boundary b) {
  // A corner takes one side from each axis: left alone is an edge, left with bottom a corner.
  const bool corner = (boundary_left(b) || boundary_right(b)) && (boundary_bottom(b) || boundary_top(b));
  return std::string("at the ") + boundary_name(b) + (corner ? " corner" : " edge");
}

// A padlock of size k pixels with its upper-left corner at (x, y).
std::string lock(double x, double y, double k) {
  // With k = 10 the body spans y + 4.5 to y + 10, and the shackle stands on it from x + 2.2 to x +
  // 7.8. The arc's radius of 2.8 is half that gap, so it closes as a half circle. Fill and stroke
  // colour come from the enclosing group.
  const double shackle_top = y + 0.3 * k, body_top = y + 0.45 * k;
  return "<rect x=\"" + num(x) + "\" y=\"" + num(body_top) + "\" width=\"" + num(k) + "\" height=\"" +
         num(0.55 * k) + "\" stroke=\"none\"/><path d=\"M " + num(x + 0.22 * k) + " " + num(body_top) + " V " +
         num(shackle_top) + " A " + num(0.28 * k) + " " + num(0.28 * k) + " 0 0 1 " + num(x + 0.78 * k) + " " +
         num(shackle_top) + " V " + num(body_top) + "\" fill=\"none\" stroke-width=\"" +
         num(std::max(1.0, k / 7)) + "\"/>";
}

}  // namespace

Constraint_Drawing::Constraint_Drawing(const Constraints& c, const Placement& pl, int grid) {
  const double g = grid;
  // The lists are matched by index, so the loops stop at the shorter one; is_fixed_ still has an
  // entry for every placed block, false where no constraint reaches it.
  const std::size_t n = std::min(pl.modules.size(), static_cast<std::size_t>(c.size()));
  is_fixed_.assign(pl.modules.size(), false);

  for (std::size_t j = 0; j < c.blockages.size(); ++j)
    blockages_.push_back({on_grid(c.blockages[j], g),
                          "blockage " + std::to_string(j + 1) + " " + rect_text(c.blockages[j])});

  // Blocks that share a region share its rectangle, named after them all.
  std::map<std::tuple<double, double, double, double>, std::size_t> region_at;
  for (std::size_t k = 0; k < n; ++k) {
    if (!c.region[k]) continue;
    const Rect& r = *c.region[k];
    const auto key = std::make_tuple(r.x0, r.y0, r.x1, r.y1);
    // The value offered is the index the next region will get, so a new key must be followed at
    // once by the push_back below. A known key keeps its old index and only gains a name. Keys
    // compare exactly, so regions differing by the least amount stay separate.
    const auto [at, added] = region_at.try_emplace(key, regions_.size());
    if (added) {
      regions_.push_back({on_grid(r, g), "region " + rect_text(r) + " of " + c.names[k], c.names[k]});
    } else {
      regions_[at->second].title += ", " + c.names[k];
      regions_[at->second].label += ", " + c.names[k];
    }
  }

  for (std::size_t k = 0; k < n; ++k) {
    const Placed_Module& m = pl.modules[k];
    const Box block = box_of(m);
    const Halo h = c.halo[k];
    // A halo on one axis alone still counts; the band then has no width on the other axis.
    if (h.x > 0 || h.y > 0)
      halos_.push_back({{block.x0 - h.x * g, block.y0 - h.y * g, block.x1 + h.x * g, block.y1 + h.y * g},
                        "halo of " + c.names[k] + ": " + length_text(h.x) + " left and right, " + length_text(h.y) +
                            " below and above"});

    if (const Fixed_Block* f = c.fixed_of(static_cast<int>(k))) {
      is_fixed_[k] = true;
      Fixed mark{block, std::nullopt, c.names[k] + ": fixed at " + point_text(f->x, f->y) + ", " + f->orientation};
      // The corner alone decides whether a block is in place, within kSlack design units on each
      // axis.
      const bool there = std::abs(f->x * g - block.x0) <= kSlack * g && std::abs(f->y * g - block.y0) <= kSlack * g;
      if (!there) {
        // Its size as fixed: turned as the fixed orientation says, a soft
        // block's shape when given.
        double w = block.x1 - block.x0, hh = block.y1 - block.y0;
        // The placed size already reflects m.rotated, so the sides swap only when the fixed
        // orientation disagrees: a block placed upright as 4 x 2 but fixed turned is due as 2 x 4.
        if (orientation_turns(f->orientation) != m.rotated) std::swap(w, hh);
        // An explicit shape replaces both sides, so it must come after the swap.
        if (f->width > 0) w = f->width * g, hh = f->height * g;
        mark.due = Box{f->x * g, f->y * g, f->x * g + w, f->y * g + hh};
        mark.title += ", placed at " + point_text(block.x0 / g, block.y0 / g);
      }
      fixed_.push_back(std::move(mark));
    }

    if (c.boundary[k]) edges_.push_back({block, *c.boundary[k], c.names[k] + ": " + edge_text(*c.boundary[k])});
  }
}

// Grows a box from the first shape met. The blocks' own boxes are not part of it, so fixed blocks
// in place and edge blocks alone give an empty result.
std::optional<Constraint_Drawing::Box> Constraint_Drawing::extent() const {
  std::optional<Box> e;
  const auto cover = [&e](const Box& b) {
    if (!e) {
      e = b;
      return;
    }
    e->x0 = std::min(e->x0, b.x0);
    e->y0 = std::min(e->y0, b.y0);
    e->x1 = std::max(e->x1, b.x1);
    e->y1 = std::max(e->y1, b.y1);
  };
  for (const Shape& s : blockages_) cover(s.box);
  for (const Shape& s : halos_) cover(s.box);
  for (const Region& r : regions_) cover(r.box);
  for (const Fixed& f : fixed_)
    if (f.due) cover(*f.due);
  return e;
}

bool Constraint_Drawing::fixed(std::size_t k) const { return k < is_fixed_.size() && is_fixed_[k]; }

std::vector<std::string> Constraint_Drawing::notes(bool outlined) const {
  std::vector<std::string> out;
  if (!blockages_.empty()) out.emplace_back("Grey hatching: a blockage, where no block may lie");
  if (!regions_.empty()) out.emplace_back("Dashed blue rectangle: a region, named after the blocks that must lie in it");
  if (!halos_.empty()) out.emplace_back("Pale blue band around a block: its halo, which no other block or halo may overlap");
  if (!fixed_.empty()) {
    // Only a block with a due box gets a dotted outline, so the legend mentions one just when it
    // is drawn.
    const bool astray = std::any_of(fixed_.begin(), fixed_.end(), [](const Fixed& f) { return f.due.has_value(); });
    out.emplace_back(std::string("Thick border and lock: a block fixed in place") +
                     (astray ? "; a dotted outline where one is fixed but not placed" : ""));
  }
  if (!edges_.empty())
    out.emplace_back(std::string("Orange bar inside a block's side: the edge of the ") +
                     (outlined ? "outline" : "chip") + " it must touch");
  return out;
}

std::string Constraint_Drawing::behind(const Svg_Frame& f) const {
  if (halos_.empty()) return "";
  std::string s = "<g class=\"halos\" fill=\"#6a9fd8\" fill-opacity=\"0.22\" stroke=\"#6a9fd8\" stroke-opacity=\"0.7\" "
                  "stroke-width=\"0.6\">\n";
  for (const Shape& h : halos_)
    s += "<rect class=\"halo\" " + rect_attributes(h.box, f) + "><title>" + escaped(h.title) + "</title></rect>\n";
  return s + "</g>\n";
}

// Later SVG elements paint over earlier ones, so the order here is the stacking order: hatching,
// regions, locks, then edge bars.
std::string Constraint_Drawing::over(const Svg_Frame& f) const {
  std::string s;
  if (!blockages_.empty()) {
    // The fill below refers to this pattern by its id, so the two must change together.
    // userSpaceOnUse keeps the tiles 6 units wide whatever the size of the blockage.
    s += "<defs><pattern id=\"blockage-hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#9e9e9e\" fill-opacity=\"0.45\"/>"
         "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#4d4d4d\" stroke-width=\"2\"/></pattern></defs>\n";
    s += "<g class=\"blockages\" fill=\"url(#blockage-hatch)\" stroke=\"#4d4d4d\" stroke-width=\"1.2\">\n";
    for (const Shape& b : blockages_)
      s += "<rect class=\"blockage\" " + rect_attributes(b.box, f) + "><title>" + escaped(b.title) + "</title></rect>\n";
    s += "</g>\n";
  }

  if (!regions_.empty()) {
    s += "<g class=\"regions\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\">\n";
    for (const Region& r : regions_) {
      s += "<g><title>" + escaped(r.title) + "</title><rect class=\"region\" " + rect_attributes(r.box, f) + "/>";
      // Text is placed by its baseline, so 11 below the top edge keeps the 10-pixel label inside
      // the region.
      s += "<text class=\"region-label\" x=\"" + num(f.X(r.box.x0) + 3) + "\" y=\"" + num(f.Y(r.box.y1) + 11) +
           "\" font-size=\"10\" stroke=\"none\" fill=\"#1f5fbf\">" + escaped(r.label) + "</text></g>\n";
    }
    s += "</g>\n";
  }

  if (!fixed_.empty()) {
    s += "<g class=\"fixed\" fill=\"#222222\" stroke=\"#222222\">\n";
    for (const Fixed& x : fixed_) {
      const Box& b = x.block;
      const double w = (b.x1 - b.x0) * f.scale, h = (b.y1 - b.y0) * f.scale;
      // The lock follows the shorter side within limits: 20 pixels give 7, 40 would give 14 and
      // are held to 11.
      const double k = std::clamp(0.35 * std::min(w, h), 4.0, 11.0);
      s += "<g class=\"fixed-mark\"><title>" + escaped(x.title) + "</title>" + lock(f.X(b.x0) + 2, f.Y(b.y1) + 2, k);
      if (x.due)
        s += "<rect class=\"fixed-place\" " + rect_attributes(*x.due, f) +
             " fill=\"none\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>";
      s += "</g>\n";
    }
    s += "</g>\n";
  }

  if (!edges_.empty()) {
    s += "<g class=\"edges\" stroke=\"#e06c00\" stroke-width=\"4\">\n";
    for (const Edge& e : edges_) {
      const Box& b = e.block;
      const double left = f.X(b.x0), right = f.X(b.x1), top = f.Y(b.y1), bottom = f.Y(b.y0);
      const double mx = (left + right) / 2, my = (top + bottom) / 2;
      // Half the bar's length: a side of 20 pixels gives 7, one of 100 stops at 15.
      const double half_x = std::min(15.0, 0.35 * (right - left)), half_y = std::min(15.0, 0.35 * (bottom - top));
      // From (x1, y1) to (x2, y2), inside the block by half the bar's width.
      const auto bar = [&](double x1, double y1, double x2, double y2) {
        return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\"/>";
      };
      s += "<g class=\"edge-mark\"><title>" + escaped(e.title) + "</title>";
      // The sides are tested one by one, so a corner block gets two bars. The inset of 2 is half
      // the group's stroke width of 4, which puts the bar's outer edge on the block's side.
      if (boundary_left(e.side)) s += bar(left + 2, my - half_y, left + 2, my + half_y);
      if (boundary_right(e.side)) s += bar(right - 2, my - half_y, right - 2, my + half_y);
      if (boundary_bottom(e.side)) s += bar(mx - half_x, bottom - 2, mx + half_x, bottom - 2);
      if (boundary_top(e.side)) s += bar(mx - half_x, top + 2, mx + half_x, top + 2);
      s += "</g>\n";
    }
    s += "</g>\n";
  }
  return s;
}
