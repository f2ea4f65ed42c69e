#include "input/input.h"

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>

#include "input/keyword_check.h"
#include "shapes/soft_shape.h"
#include "units/design_units.h"

namespace {

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The reader's warnings become notes. A refusal loses the lead line the
// other programs print before it ("can't find suitable module name!"):
// fplan says it in one line.
void read_module_text(Clo_Red_Graph& fp, const std::string& text, const std::string& name,
                      std::vector<std::string>& notes) {
  std::ostringstream warnings;
  std::istringstream in(text);
  try {
    fp.read(in, name, warnings);
  } catch (const Read_Error& e) {
    if (e.lead().empty() || e.problem().empty()) throw;
    throw Read_Error(e.file(), e.line(), e.problem());
  }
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

// The other two files of a Bookshelf design are no design to read.
void refuse_design_part(const std::string& input) {
  for (const auto& [suffix, what] : {std::pair{".pl", "a placement file"}, std::pair{".nets", "a net file"}}) {
    const std::string s = suffix;
    if (!input.ends_with(s)) continue;
    const std::string base = input.substr(0, input.size() - s.size());
    if (is_file(input) || is_file(base + ".blocks"))
      throw Read_Error(input, 0, std::string(what) + ", not a design (give BASE or BASE.blocks)");
  }
}

void read_module_file(const std::string& input, Clo_Red_Graph& fp, Loaded_Design& loaded) {
  if (is_folder(input)) throw Read_Error(input, 0, "is a directory");
  refuse_design_part(input);
  if (!is_file(input)) throw Read_Error(input, 0, "no such module file, nor a Bookshelf design " + input + ".blocks");
  std::ifstream in(input, std::ios::binary);
  if (!in) throw Read_Error(input, 0, "cannot be opened");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw Read_Error(input, 0, "read error");

  // The reader takes keywords by position; a word out of place is said
  // once, and with a refusal it may explain.
  const Keyword_Report keywords = check_keywords(text);
  try {
    read_module_text(fp, text, input, loaded.notes);
  } catch (const Read_Error& e) {
    if (keywords.line == 0 || keywords.line > e.line() || e.line() == 0) throw;
    throw Read_Error(e.file(), e.line(),
                     e.problem() + " (line " + std::to_string(keywords.line) + ": " + keywords.problem() + ")");
  }
  if (keywords.line != 0)
    loaded.notes.push_back(input + ":" + std::to_string(keywords.line) + ": warning: " + keywords.problem() +
                           "; read on by position");

  // A flat module would leave the engine a chip it cannot pack.
  const Modules& modules = fp.get_modules();
  for (std::size_t k = 0; k < static_cast<std::size_t>(fp.size()); ++k) {
    const Module& m = modules[k];
    if (m.width > 0 && m.height > 0) continue;
    const int line = k < keywords.outline_lines.size() ? keywords.outline_lines[k] : 0;
    throw Read_Error(input, line, "module '" + m.name + "' is " + std::to_string(m.width) + " x " +
                                      std::to_string(m.height) + ": a module needs a width and a height above 0");
  }
}

// The coarsest grid (units per design unit) on which every soft block has
// a shape within 0.5 % of its area and its aspect range. Throws Read_Error
// naming a block that has none on the finest.
int soft_grid(const Bookshelf& design, const std::string& blocks_file) {
  const Bookshelf_Block* shapeless = nullptr;
  for (const int grid : kGridSteps) {
    shapeless = nullptr;
    for (const Bookshelf_Block& b : design.blocks) {
      Soft_Shape shape;
      std::string why;
      if (b.soft && !make_soft_shape(soft_grid_area(b.area, grid), soft_area_limit(b.area, grid), b.min_aspect,
                                     b.max_aspect, shape, why)) {
        shapeless = &b;
        break;
      }
    }
    if (shapeless == nullptr) return grid;
  }
  std::ostringstream os;
  os << "soft block '" << shapeless->name << "': no shape keeps its area " << shapeless->area
     << " within 0.5 % with an aspect (height/width) within [" << shapeless->min_aspect << ", "
     << shapeless->max_aspect << "], even on a grid of 1/" << std::end(kGridSteps)[-1] << " unit";
  throw Read_Error(blocks_file, 0, os.str());
}

}  // namespace

Loaded_Design load_bookshelf(const Bookshelf& design, const std::string& blocks_file, Clo_Red_Graph& fp) {
  Loaded_Design loaded;
  loaded.notes = design.warnings;
  // The module file names the modules B1, B2, ... whatever the blocks'
  // names; they get their own back once read.
  const int grid = soft_grid(design, blocks_file);
  const std::string text = to_module_file(design, design_name(blocks_file), "From " + blocks_file + ";", loaded.notes,
                                          Block_Names::numbered, grid);
  try {
    read_module_text(fp, text, blocks_file, loaded.notes);
  } catch (const Read_Error& e) {
    // Lines of the text made here mean nothing to the user.
    throw Read_Error(blocks_file, 0, e.problem().empty() ? e.what() : e.problem());
  }
  fp.set_grid(grid);
  if (grid > 1)
    loaded.notes.push_back("soft blocks shaped on a grid of 1/" + std::to_string(grid) +
                           " unit, each within 0.5 % of its area");
  // Modules follow the blocks in order.
  for (std::size_t i = 0; i < design.blocks.size(); ++i) {
    const Bookshelf_Block& b = design.blocks[i];
    std::string why;
    if (b.soft && !fp.make_soft(static_cast<int>(i) + 1, soft_grid_area(b.area, grid), soft_area_limit(b.area, grid),
                                b.min_aspect, b.max_aspect, why))
      throw Read_Error(blocks_file, 0, "soft block '" + b.name + "': " + why);
    fp.set_module_name(i, b.name);
  }
  std::map<std::string, std::string> net_of;  // terminal -> its first net
  for (const Bookshelf_Net& n : design.nets)
    for (const Bookshelf_Pin& p : n.pins) net_of.try_emplace(p.name, n.name.empty() ? p.name : n.name);
  for (const Bookshelf_Terminal& t : design.terminals) {
    loaded.pads.insert(t.name);
    const auto n = net_of.find(t.name);
    loaded.terminals.push_back({t.name, t.placed, t.x, t.y, n == net_of.end() ? "" : n->second});
  }
  return loaded;
}

Loaded_Design load_design(const std::string& input, Clo_Red_Graph& fp) {
  Loaded_Design loaded;
  if (const std::string base = bookshelf_base(input); base.empty())
    read_module_file(input, fp, loaded);
  else
    loaded = load_bookshelf(read_bookshelf(base + ".blocks", base + ".nets", base + ".pl", true), base + ".blocks", fp);
  if (fp.size() < 1) throw Read_Error(input, 0, "the design has no module to place");
  return loaded;
}
