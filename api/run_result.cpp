/*
 * Carries a run's outcome between processes as text. take_placement copies the figures and
 * placement off the engine, encode_result writes them as R, O, B and E records, and decode_result
 * reads these back in the same order. Fields are known by position alone, so writer and reader
 * must change together.
 */
#include "api/run_result.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "mixed/save_out.h"

void take_placement(const Clo_Red_Graph& fp, Run_Result& r) {
  r.area = fp.getArea();
  r.width = fp.getWidth();
  r.height = fp.getHeight();
  r.wire = fp.getWire();
  r.perturbations = fp.perturbations();
  // Area 200 with modules of 150 gives 25 percent; an area of 0 gives 0 instead of a division by
  // zero.
  r.dead_space = r.area > 0 ? 100.0 * static_cast<double>(r.area - fp.getTotalArea()) / static_cast<double>(r.area) : 0;
  r.rotated.clear();
  r.mirror.clear();
  const Modules& modules = fp.get_modules();
  for (int k = 0; k < fp.size(); ++k) {
    r.rotated.push_back(modules[static_cast<std::size_t>(k)].rotated ? 1 : 0);
    r.mirror.push_back(modules[static_cast<std::size_t>(k)].mirror);
  }
  // The run time stays out of the block (it is in the summary), so that the
  // same seed gives the same file.
  r.rect = rect_block(fp, 0.0);
}

std::string encode_result(const Run_Result& r) {
  char head[256];
  // 17 significant digits bring a double back exactly.
  std::snprintf(head, sizeof head, "R %d %" PRIu32 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %.17g %.17g %d %d %" PRId64 "\n",
                r.run, r.seed, r.area, r.width, r.height, r.wire, r.dead_space, r.cpu_seconds, r.fits ? 1 : 0,
                r.stopped ? 1 : 0, r.perturbations);
  std::string out = head;
  // One digit per module: 1 when turned, plus 2 * its mirror bits.
  out += "O ";
  // A turned module with mirror 2 gives 1 + 4, the digit 5; a missing mirror entry counts as 0.
  for (std::size_t k = 0; k < r.rotated.size(); ++k)
    out += static_cast<char>('0' + (r.rotated[k] ? 1 : 0) + 2 * (k < r.mirror.size() ? r.mirror[k] & 3 : 0));
  out += '\n';
  // The byte count lets the block hold spaces and newlines.
  out += "B " + std::to_string(r.rect.size()) + '\n';
  out += r.rect;
  out += "E\n";
  return out;
}

// Fields are stored as they are read, so r may be partly overwritten when this returns false.
bool decode_result(const std::string& text, Run_Result& r, std::string& why) {
  std::istringstream in(text);
  std::string tag;
  int fits = 0, stopped = 0;
  if (!(in >> tag) || tag != "R" ||
      !(in >> r.run >> r.seed >> r.area >> r.width >> r.height >> r.wire >> r.dead_space >> r.cpu_seconds >> fits >>
        stopped >> r.perturbations)) {
    why = "no result line";
    return false;
  }
  r.fits = fits != 0;
  r.stopped = stopped != 0;
  std::string flags;
  if (!(in >> tag) || tag != "O") {
    why = "no orientation line";
    return false;
  }
  // Drops the space after the tag, so that getline takes only the digits.
  in.get();
  std::getline(in, flags);
  r.rotated.clear();
  r.mirror.clear();
  for (char c : flags) {
    const int d = c >= '0' && c <= '7' ? c - '0' : 0;
    r.rotated.push_back(static_cast<char>(d & 1));
    r.mirror.push_back(static_cast<unsigned char>(d >> 1));
  }
  std::size_t bytes = 0;
  if (!(in >> tag >> bytes) || tag != "B") {
    why = "no placement block";
    return false;
  }
  // Drops the newline after the count, which is not part of the block.
  in.get();
  r.rect.assign(bytes, '\0');
  if (!in.read(r.rect.data(), static_cast<std::streamsize>(bytes)) || !(in >> tag) || tag != "E") {
    why = "the placement block is cut short";
    return false;
  }
  return true;
}
