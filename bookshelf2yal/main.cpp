// bookshelf2yal: a GSRC Bookshelf hard-block design as a module file.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bookshelf/bookshelf.h"
#include "errors/exit_status.h"

namespace {

void usage(std::ostream& os) {
  os << "Usage: bookshelf2yal [-o FILE] BASE\n"
        "       bookshelf2yal [-o FILE] FILE.blocks FILE.nets FILE.pl\n"
        "Reads BASE.blocks, BASE.nets and BASE.pl and writes the design as a module file\n"
        "to standard output or to FILE.\n";
}

// Every failure, an output file's too, ends with the input-error status.
int fail(const std::string& message) {
  std::cerr << "bookshelf2yal: " << message << std::endl;
  return EXIT_INPUT;
}

// The file name without folders and without its last suffix.
std::string design_name(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  std::string base = path.substr(path.find_last_of('/') + 1);
  // Only the last suffix goes: chips/a.v2.blocks gives a.v2. A dot in first place stays, or
  // .blocks would give an empty name.
  if (std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string out_path;
  try {
    // Thrown inside the try so that a bare call takes the same way out as --help.
    if (argc == 1) throw CLI::CallForHelp();
    CLI::App app{"Writes a GSRC Bookshelf design as a module file.", "bookshelf2yal"};
    app.add_option("FILES", files);
    app.add_option("-o", out_path)->take_last();
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Caught ahead of CLI::Error, from which CallForHelp derives; the other way round a request
    // for help would end as a failure.
    usage(std::cout);
    return EXIT_DONE;
  } catch (const CLI::Error& e) {
    return fail(std::string(e.what()) + " (try --help)");
  }
  std::string blocks, nets, pl;
  if (files.size() == 1) {
    std::string base = files[0];
    // 7 is the length of .blocks: chip.blocks and chip both give chip, while any other suffix
    // stays part of the base.
    if (base.ends_with(".blocks")) base.erase(base.size() - 7);
    blocks = base + ".blocks";
    nets = base + ".nets";
    pl = base + ".pl";
  } else if (files.size() == 3) {
    blocks = files[0];
    nets = files[1];
    pl = files[2];
  } else {
    return fail("give one base name or the .blocks, .nets and .pl files (try --help)");
  }

  // Built in full before the output is opened, so a design that cannot be read leaves an existing
  // output file as it was.
  std::string text;
  try {
    const Bookshelf design = read_bookshelf(blocks, nets, pl);
    for (const std::string& w : design.warnings) std::cerr << "bookshelf2yal: " << w << '\n';
    std::vector<std::string> notes;
    text = to_module_file(design, design_name(blocks), "From " + blocks + ", " + nets + ", " + pl + ";", notes);
    for (const std::string& n : notes) std::cerr << "bookshelf2yal: note: " << n << '\n';
  } catch (const Read_Error& e) {
    return fail(e.what());
  }

  if (out_path.empty() || out_path == "-") {
    // Flushed here so that a failed write shows in the stream's state before it is tested.
    std::cout << text << std::flush;
    if (!std::cout) return fail("cannot write to standard output");
    return EXIT_DONE;
  }
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out) return fail(out_path + ": cannot open for writing");
  out << text;
  // Closing writes out what is still buffered, so the test for failure has to come after it.
  out.close();
  if (!out) return fail(out_path + ": write failed");
  return EXIT_DONE;
}
