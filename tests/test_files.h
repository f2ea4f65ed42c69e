// File helpers shared by the tests: where the examples, the shared
// benchmarks and the programs are, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_files {

// Set by the build in test_paths.cpp alone, so that a changed path
// rebuilds one object rather than every test.
const char* examples_dir();
const char* benchmark_dir();  // may be absent: the tests that need it skip
const char* source_dir();
const char* morvane_exe();
const char* quenlix_exe();
const char* fplan_exe();
const char* fplan_summary_exe();
const char* fplan_plot_exe();
const char* fplan_check_exe();
const char* bookshelf2yal_exe();

inline std::string examples(const std::string& name) { return std::string(examples_dir()) + "/" + name; }
inline std::string benchmark(const std::string& name) { return std::string(benchmark_dir()) + "/" + name; }

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

}  // namespace test_files
