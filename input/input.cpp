#include "input/input.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "bookshelf/bookshelf.h"

namespace {

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The reader's warnings become notes.
void read_module_text(Clo_Red_Graph& fp, std::istream& in, const std::string& name,
                      std::vector<std::string>& notes) {
  std::ostringstream warnings;
  fp.read(in, name, warnings);
  std::istringstream lines(warnings.str());
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) notes.push_back(line);
}

std::string design_name(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

// BASE of a Bookshelf design BASE.blocks, or "" for a module file.
std::string bookshelf_base(const std::string& input) {
  if (input.ends_with(".blocks")) return input.substr(0, input.size() - 7);
  if (!is_file(input) && is_file(input + ".blocks")) return input;
  return "";
}

}  // namespace

Loaded_Design load_design(const std::string& input, Clo_Red_Graph& fp) {
  Loaded_Design loaded;
  const std::string base = bookshelf_base(input);
  if (base.empty()) {
    if (!is_file(input)) throw Read_Error(input, 0, "no such module file, nor a Bookshelf design " + input + ".blocks");
    std::ifstream in(input, std::ios::binary);
    if (!in) throw Read_Error(input, 0, "cannot be opened");
    read_module_text(fp, in, input, loaded.notes);
  } else {
    const std::string blocks = base + ".blocks", nets = base + ".nets", pl = base + ".pl";
    const Bookshelf design = read_bookshelf(blocks, nets, pl, true);
    const std::string text =
        to_module_file(design, design_name(blocks), "From " + blocks + ", " + nets + ", " + pl + ";", loaded.notes);
    std::istringstream in(text);
    read_module_text(fp, in, blocks, loaded.notes);
    // Modules follow the blocks in order.
    for (std::size_t i = 0; i < design.blocks.size(); ++i) {
      const Bookshelf_Block& b = design.blocks[i];
      std::string why;
      if (b.soft && !fp.make_soft(static_cast<int>(i) + 1, static_cast<std::int64_t>(std::ceil(b.area)), b.min_aspect,
                                  b.max_aspect, why))
        throw Read_Error(blocks, 0, "soft block '" + b.name + "': " + why);
    }
    for (const Bookshelf_Terminal& t : design.terminals) loaded.pads.insert(t.name);
  }
  if (fp.size() < 1) throw Read_Error(input, 0, "the design has no module to place");
  return loaded;
}
