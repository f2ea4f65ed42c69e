// The rectangle file: one block per qualifying run, appended whole.
#pragma once

#include <string>

#include "fplan/clo_red.h"

/// Appends ".out" to s, then appends to that file the block of fp's current
/// placement (time, area, wire, rectangles, pin positions of every net) in
/// one write, so parallel runs never interleave.
void save_rect_line(std::string& s, const Clo_Red_Graph& fp, double time);

/// The block save_rect_line writes.
std::string rect_block(const Clo_Red_Graph& fp, double time);

/// Appends text to the file `path` (created 0666 as the umask allows) in a
/// single write; false when the file cannot be opened or written whole.
bool append_whole(const std::string& path, const std::string& text);
