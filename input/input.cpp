#include "input/input.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bookshelf/bookshelf.h"

namespace {

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The module reader reports on standard output and throws; its message
// becomes one line.
void read_module_text(Clo_Red_Graph& fp, std::istream& in, const std::string& name,
                      std::vector<std::string>& notes) {
  std::ostringstream said;
  std::streambuf* old = std::cout.rdbuf(said.rdbuf());
  bool failed = false;
  try {
    fp.read(in, name);
  } catch (int) {
    failed = true;
  }
  std::cout.rdbuf(old);
  std::string text = said.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (failed) {
    for (char& c : text)
      if (c == '\n') c = ' ';
    throw Input_Error(text.empty() ? name + ": cannot be read" : text);
  }
  std::istringstream lines(text);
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

void load_design(const std::string& input, Clo_Red_Graph& fp, std::vector<std::string>& notes) {
  const std::string base = bookshelf_base(input);
  if (base.empty()) {
    if (!is_file(input)) throw Input_Error(input + ": no such module file, nor a Bookshelf design " + input + ".blocks");
    std::ifstream in(input, std::ios::binary);
    if (!in) throw Input_Error(input + ": cannot be opened");
    read_module_text(fp, in, input, notes);
  } else {
    const std::string blocks = base + ".blocks", nets = base + ".nets", pl = base + ".pl";
    std::string text;
    Bookshelf design;
    try {
      design = read_bookshelf(blocks, nets, pl, true);
      text = to_module_file(design, design_name(blocks), "From " + blocks + ", " + nets + ", " + pl + ";", notes);
    } catch (const Convert_Error& e) {
      throw Input_Error(e.what());
    }
    std::istringstream in(text);
    read_module_text(fp, in, blocks, notes);
    // Modules follow the blocks in order.
    for (std::size_t i = 0; i < design.blocks.size(); ++i) {
      const Bookshelf_Block& b = design.blocks[i];
      std::string why;
      if (b.soft && !fp.make_soft(static_cast<int>(i) + 1, static_cast<std::int64_t>(std::ceil(b.area)), b.min_aspect,
                                  b.max_aspect, why)) {
        std::string message = blocks;
        message += ": soft block '" + b.name + "': ";
        message += why;
        throw Input_Error(message);
      }
    }
  }
  if (fp.size() < 1) throw Input_Error(input + ": the design has no module to place");
}

std::set<std::string> design_pads(const std::string& input) {
  std::set<std::string> pads;
  const std::string base = bookshelf_base(input);
  if (base.empty()) return pads;
  try {
    for (const Bookshelf_Terminal& t : read_bookshelf(base + ".blocks", base + ".nets", base + ".pl", true).terminals)
      pads.insert(t.name);
  } catch (const Convert_Error& e) {
    throw Input_Error(e.what());
  }
  return pads;
}
