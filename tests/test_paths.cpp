// The folders and programs the tests use, passed by the build to this file
// only (see tests/CMakeLists.txt).
#include "test_files.h"

namespace test_files {

const char* examples_dir() { return FPLAN_EXAMPLES_DIR; }
const char* benchmark_dir() { return FPLAN_BENCHMARK_DIR; }
const char* source_dir() { return FPLAN_SOURCE_DIR; }
const char* morvane_exe() { return MORVANE_EXE; }
const char* quenlix_exe() { return QUENLIX_EXE; }
const char* fplan_exe() { return FPLAN_EXE; }
const char* fplan_summary_exe() { return FPLAN_SUMMARY_EXE; }
const char* fplan_plot_exe() { return FPLAN_PLOT_EXE; }
const char* fplan_check_exe() { return FPLAN_CHECK_EXE; }
const char* bookshelf2yal_exe() { return BOOKSHELF2YAL_EXE; }

}  // namespace test_files
