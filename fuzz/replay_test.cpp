// Replays every saved fuzz input (the seed corpus and the reproducers of
// past findings) through both harnesses, in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> saved_inputs() {
  std::vector<fs::path> files;
  for (const char* set : {"corpus", "regressions"}) {
    const fs::path root = fs::path(test_files::source_dir()) / "fuzz" / set;
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(FuzzReplay, SavedInputsPassBothHarnesses) {
  const std::vector<fs::path> files = saved_inputs();
  ASSERT_FALSE(files.empty()) << "no saved fuzz inputs under " << test_files::source_dir() << "/fuzz";
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(fplan_fuzz::read_module_file(data, bytes.size()), "") << file;
    EXPECT_EQ(fplan_fuzz::run_engine(data, bytes.size()), "") << file;
  }
}
