// The design being floorplanned: modules with their sizes and pins, the net
// table, and the figures of the current placement.
#pragma once

#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "errors/errors.h"
#include "errors/exit_status.h"
#include "shapes/soft_shape.h"


/// One terminal of a module. (x, y) is relative to the module's lower-left
/// corner as read; (ax, ay) is its position on the chip once placed.
struct Pin {
  int mod = 0;  // index of the owning entry of `modules`
  int net = 0;  // 0: no net reaches the pin
  int x = 0;
  int y = 0;
  int ax = 0;
  int ay = 0;
  Pin() = default;
  Pin(int px, int py) : x(px), y(py) {}
};
using Pins = std::vector<Pin>;

enum Module_Type { MT_Hard = 0, MT_Soft = 1 };

struct Module {
  std::string name;  // at most 19 characters as read; a front end may give a longer one back (set_module_name)
  int x = 0;         // smallest x of the outline as read
  int y = 0;         // smallest y of the outline as read
  int width = 0;
  int height = 0;
  std::int64_t area = 0;  // width * height, fixed when read
  Pins pins;
  Module_Type type = MT_Hard;
  int id = 0;  // position in `modules`
  bool rotated = false;  // turned a quarter turn from its outline as read; soft modules never turn
  // Mirrored as placed (after any turn): kMirrorX takes a pin's x across
  // the placed width (x -> width - x), kMirrorY its y across the placed
  // height. Size and packing stay; only the pins move.
  unsigned char mirror = 0;
};
inline constexpr unsigned char kMirrorX = 1;
inline constexpr unsigned char kMirrorY = 2;
using Modules = std::vector<Module>;

/// Placed rectangle of one module: lower-left (x, y), upper-right (rx, ry).
struct Module_Info {
  int x = 0;
  int y = 0;
  int rx = 0;
  int ry = 0;
  int width = 0;
  int height = 0;
  int degree = 0;  // number of pins of the module that lie on a net
};
using Modules_Info = std::vector<Module_Info>;

/// A pin of a net: entry `mod` of `modules`, pin `pin` of that module.
struct Pin_Ref {
  int mod;
  int pin;
};
using Net = std::vector<Pin_Ref>;
using Nets = std::vector<Net>;

class FloorPlan {
 public:
  FloorPlan() = default;
  // packing() is virtual: a design is safe to destroy through its base.
  virtual ~FloorPlan() = default;
  FloorPlan(const FloorPlan&) = default;
  FloorPlan& operator=(const FloorPlan&) = default;
  FloorPlan(FloorPlan&&) = default;
  FloorPlan& operator=(FloorPlan&&) = default;

  /// Reads the module file `file`; throws Read_Error on input it cannot
  /// take. Warnings about input it takes (extra nets on an instance line)
  /// go to `warnings`, a line each.
  void read(const std::string& file, std::ostream& warnings = std::cerr);
  /// Reads a module file from `in`; `file` names it in messages.
  void read(std::istream& in, const std::string& file, std::ostream& warnings = std::cerr);
  /// Throws Read_Error when a read design leaves nothing to place: no
  /// module but the parent, or every module with a zero width or height
  /// (such a chip can pack to a zero extent). `file` names it.
  void require_placeable(const std::string& file) const;

  /// Makes module number `index` (1-based) soft, of `area` (whole units),
  /// shapes of at most `max_area` (see soft_shape.h) and aspect (height /
  /// width) within [min_aspect, max_aspect]: it takes the legal shape nearest
  /// a square (squarest_width), its pins scaled from the outline as read, and
  /// `area` counts in the total module area. False, with `why` set and
  /// nothing changed, when no shape of whole units fits.
  bool make_soft(int index, std::int64_t area, std::int64_t max_area, double min_aspect, double max_aspect,
                 std::string& why);
  /// The same with shapes of at most 0.5 % above `area` (soft_area_limit).
  bool make_soft(int index, std::int64_t area, double min_aspect, double max_aspect, std::string& why);
  bool has_soft() const { return !soft_.empty(); }
  /// Units of the design's coordinates per design unit (1, 2, 4, 5 or 10,
  /// see units/design_units.h): every size, position and pin is held in
  /// them. 1 unless the reader set a finer grid for soft modules.
  int grid() const { return grid_; }
  void set_grid(int per_unit) { grid_ = per_unit; }
  /// Names modules[k] `name`: a front end that read a design through a
  /// module file, whose names are short, gives the modules their own.
  void set_module_name(std::size_t k, std::string name) { modules.at(k).name = std::move(name); }
  /// The shape range of modules[k]; null when it is a hard module.
  const Soft_Shape* soft_shape(std::size_t k) const {
    return k < soft_.size() && modules[k].type == MT_Soft ? &soft_[k] : nullptr;
  }

  /// Limits the orientations module k (0-based) may take from its outline
  /// as read: a quarter turn when `turn`, a mirror when `mirror`. Every
  /// module may take all eight until limited; the search keeps the limits
  /// (a placement given from outside, a start, is the caller's to fit).
  void limit_orientations(std::size_t k, bool turn, bool mirror);
  /// Fixes module k (0-based) in one shape and orientation for good: a
  /// hard module turned a quarter from its outline as read when `turned`,
  /// a soft one given the legal width `soft_width` (0: the one it has) and
  /// never reshaped from then on; mirrored `mirror` (kMirrorX | kMirrorY).
  /// It may then neither turn nor mirror. For modules a placement fixes in
  /// place.
  void freeze(std::size_t k, bool turned, unsigned char mirror, int soft_width);
  /// Turns hard module k (0-based) a quarter from its outline as read when
  /// `turned`, else keeps it as read, and keeps it so: it may no longer
  /// turn (its mirror stays free as it was).
  void keep_turn(std::size_t k, bool turned);
  bool frozen(std::size_t k) const { return k < frozen_.size() && frozen_[k] != 0; }
  bool may_turn(std::size_t k) const { return k >= no_turn_.size() || no_turn_[k] == 0; }
  bool may_mirror(std::size_t k) const { return k >= no_mirror_.size() || no_mirror_[k] == 0; }

  /// Lists every entry of `modules`, the parent record last.
  void show_modules() const;

  virtual void packing() {}

  int size() const { return static_cast<int>(modules.size()) - 1; }
  std::int64_t getTotalArea() const { return TotalArea; }
  std::int64_t getArea() const { return Area; }
  int getWidth() const { return Width; }
  int getHeight() const { return Height; }
  std::int64_t getWire() const { return Wire; }

  /// Puts the pads (the parent's pins) at fixed places on the chip, pad k
  /// at places[k], instead of scaling them from the parent outline onto
  /// the chip's extent: a fixed outline's pads stay where it has them. The
  /// places the design gave stay readable (pads_as_read).
  void fix_pads(const std::vector<std::pair<int, int>>& places);
  bool pads_fixed() const { return pads_fixed_; }
  /// Where the design put its pads: pad k's pin as read, on the design's
  /// own coordinates (the parent's corner added).
  std::vector<std::pair<int, int>> pads_as_read() const;
  /// The extent pads are scaled onto from the parent outline: the chip's,
  /// or the parent's own once the pads are fixed, so that they stay put.
  int pad_width() const { return pads_fixed_ ? modules[static_cast<std::size_t>(modules_N)].width : Width; }
  int pad_height() const { return pads_fixed_ ? modules[static_cast<std::size_t>(modules_N)].height : Height; }

  const Modules& get_modules() const { return modules; }
  const Modules_Info& get_modules_info() const { return modules_info; }
  const Nets& get_network() const { return network; }
  const std::map<std::string, int>& get_net_table() const { return net_table; }

 protected:
  /// Turns module number `index` (1-based) by a quarter turn.
  void rotate_module(int index, int& new_width, int& new_height);
  /// Gives soft module number `index` (1-based) the legal width `width`; its
  /// height and its pins follow.
  void reshape_module(int index, int width);

  std::map<std::string, int> net_table;
  Modules modules;
  Modules_Info modules_info;
  std::int64_t Area = 0;
  int Width = 0;
  int Height = 0;
  std::int64_t TotalArea = 0;
  int modules_N = 0;

  // By position in `modules`; empty when no module is soft.
  std::vector<Soft_Shape> soft_;
  std::vector<int> soft_labels_;  // the soft modules' numbers (1-based), ascending
  int grid_ = 1;
  // By position in `modules`; empty while every module may take every
  // orientation.
  std::vector<char> no_turn_;
  std::vector<char> no_mirror_;
  std::vector<char> frozen_;  // by position; empty while none is

  Module root_module;  // copy of the parent record
  // Pads fixed on the chip (fix_pads), and their places as read before.
  bool pads_fixed_ = false;
  std::vector<std::pair<int, int>> pads_read_;
  Nets network;        // network[id - 1]: the pins of net id
  // Figures of the area-and-wire search.
  std::int64_t Wire = 0;
  double Cost = 0;

 private:
  class Reader;
  void read_text(std::string text, const std::string& file, std::ostream& warnings);
};


/// Removes the last character of a non-empty string and returns it.
std::string& tail(std::string& str);

/// The first name (in name order) whose id in M is `value`; "" when none.
std::string query_map(const std::map<std::string, int>& M, int value);
