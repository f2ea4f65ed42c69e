// Result files written whole or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

/// Writes each (path, text). Regular files and new paths: first all into
/// temporary files beside their targets (a symbolic link's target), then
/// renamed over them; on a failure the temporary files are removed, every
/// target is left as it was and Output_Error names the problem. Then the
/// paths that are not regular files (devices, FIFOs, sockets), written in
/// place; Output_Error names the first that failed. A folder is refused.
void write_whole(const std::vector<std::pair<std::string, std::string>>& files);
