/*
 * Decides whether an input names a Bookshelf design, by its suffix or by a .blocks file beside it,
 * and reads that design with soft and fixed blocks allowed.
 */
#include "bookshelf/design_files.h"

#include <filesystem>
#include <system_error>

std::string bookshelf_base(const std::string& input) {
  if (input.ends_with(".blocks")) return input.substr(0, input.size() - 7);
  std::error_code ec;
  // An input that is itself a regular file is not taken as a base name.
  if (!std::filesystem::is_regular_file(input, ec) && std::filesystem::is_regular_file(input + ".blocks", ec))
    return input;
  return "";
}

std::optional<Bookshelf_Input> read_bookshelf_input(const std::string& input) {
  const std::string base = bookshelf_base(input);
  if (base.empty()) return std::nullopt;
  Bookshelf_Input in;
  in.blocks_file = base + ".blocks";
  in.pl_file = base + ".pl";
  in.design = read_bookshelf(in.blocks_file, base + ".nets", in.pl_file, true, true);
  if (in.design.blocks.empty()) throw Read_Error(input, 0, "the design has no module to place");
  return in;
}
