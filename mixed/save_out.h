// The rectangle file: one block per qualifying run, appended whole.
#pragma once

#include <string>

#include "fplan/clo_red.h"

/// Appends ".out" to s, then appends to that file the block of fp's current
/// placement (time, area, wire, rectangles, pin positions of every net),
/// whole or not at all (see append_whole). Returns 0 or the errno of the
/// failure.
int save_rect_line(std::string& s, const Clo_Red_Graph& fp, double time);

/// The block save_rect_line writes.
std::string rect_block(const Clo_Red_Graph& fp, double time);

/// Appends text to the file `path` (created 0666 as the umask allows) in a
/// single piece or not at all: when the disk fills or the write fails, the
/// file is cut back to its length before. Runs appending to the same file
/// take turns (an exclusive lock), so a cut never removes another run's
/// record. Returns 0, or the errno of the failure.
int append_whole(const std::string& path, const std::string& text);

/// Whether `path` could be appended to without writing to it: an existing
/// file must open for appending, a missing one needs a writable folder.
/// Creates nothing. Returns 0, or the errno that appending would meet.
int can_append(const std::string& path);
