/*
 * Maps a quarter turn and mirror bits to a name and back through one table, so the two directions
 * agree.
 */
#include "input/orientation.h"

#include "fplan/fplan.h"

namespace {
// By turned * 4 + mirror.
constexpr const char* kNames[8] = {"N", "FN", "FS", "S", "W", "FW", "FE", "E"};
}  // namespace

const char* orientation_name(bool turned, unsigned char mirror) {
  // Turned with mirror 1 gives index 4 + 1, "FW".
  return kNames[(turned ? 4 : 0) + (mirror & (kMirrorX | kMirrorY))];
}

bool parse_orientation(const std::string& name, bool& turned, unsigned char& mirror) {
  for (unsigned char k = 0; k < 8; ++k) {
    if (name != kNames[k]) continue;
    turned = k >= 4;
    mirror = k & (kMirrorX | kMirrorY);
    return true;
  }
  return false;
}
