/*
 * Merges the positions a design's .pl fixes into the constraints, one block at a time. A fixed
 * block is looked up by name, then either compared with the entry already there or checked against
 * its orientation policy and appended as a new entry. A mismatch leaves through Read_Error with
 * the .pl's line, and entries added before it stay in the caller's object.
 */
#include "bookshelf/pl_fixed.h"

#include <cmath>
#include <map>

namespace {

// "(3, 4) N"
std::string place_text(double x, double y, const std::string& orientation) {
  return point_text(x, y) + " " + orientation;
}

}  // namespace

bool add_pl_fixed(const Bookshelf& d, const std::string& pl_file, const std::vector<Block_Shape>& blocks,
                  const std::string& constraints_file, std::optional<Constraints>& c) {
  bool any = false;
  std::map<std::string, int> index;
  for (std::size_t k = 0; k < blocks.size(); ++k) index.emplace(blocks[k].name, static_cast<int>(k));
  for (const Bookshelf_Block& b : d.blocks) {
    if (!b.fixed) continue;
    any = true;
    const Bookshelf_Fixed& f = *b.fixed;
    // Throws, so the code after a call runs only when the test before it passed; at->second below
    // relies on that.
    const auto fail = [&](const std::string& problem) { throw Read_Error(pl_file, f.line, problem); };
    const auto at = index.find(b.name);
    if (at == index.end()) fail("block '" + b.name + "' is not a block of the design");
    // Made at the first fixed block, so when the .pl fixes nothing an absent set stays absent.
    if (!c) {
      std::vector<std::string> names;
      names.reserve(blocks.size());
      for (const Block_Shape& s : blocks) names.push_back(s.name);
      c.emplace(std::move(names));
    }
    const auto k = static_cast<std::size_t>(at->second);
    std::string said = "block '" + b.name + "' is ";
    said += f.mark;
    said += " at ";
    said += place_text(f.x, f.y, f.orientation);
    said += ", but ";
    if (const Fixed_Block* given = c->fixed_of(at->second)) {
      if (std::fabs(given->x - f.x) > kSlack || std::fabs(given->y - f.y) > kSlack || given->orientation != f.orientation) {
        said += constraints_file;
        said += " fixes it at ";
        fail(said + place_text(given->x, given->y, given->orientation));
      }
      continue;  // the file's entry, which may fix a soft block's shape too
    }
    // A set made above starts with policy any, so a narrower policy can only come from the
    // caller's set.
    if (!policy_allows(c->policy[k], f.orientation)) {
      said += "its orientation policy in ";
      said += constraints_file;
      said += " is ";
      said += policy_name(c->policy[k]);
      fail(said + (c->policy[k] == Orientation_Policy::flip ? " (N, S, FN, FS)" : " (N only)"));
    }
    Fixed_Block fixed;
    fixed.block = at->second;
    fixed.x = f.x;
    fixed.y = f.y;
    fixed.orientation = f.orientation;
    // Taken before the push, while the size is still the new entry's position.
    c->fixed_at[k] = static_cast<int>(c->fixed.size());
    c->fixed.push_back(fixed);
  }
  return any;
}
