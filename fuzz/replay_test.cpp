// Replays every saved fuzz input (the seed corpus and the reproducers of
// past findings) through the harnesses of its target, in every build: the
// module-file inputs (reader, engine) through both module-file harnesses,
// the Bookshelf, start placement and constraints inputs through their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"
#include "fuzz/input_harness.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

// The saved inputs of the targets named, from corpus/ and regressions/.
std::vector<fs::path> saved_inputs(const std::vector<std::string>& targets) {
  std::vector<fs::path> files;
  for (const char* set : {"corpus", "regressions"}) {
    for (const std::string& target : targets) {
      const fs::path root = fs::path(test_files::source_dir()) / "fuzz" / set / target;
      // A target may lack a folder in either set; skipping it matters because
      // recursive_directory_iterator throws on a missing directory. For {"reader", "engine"} up to
      // four folders are walked.
      if (!fs::is_directory(root)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  // Directory iteration order is unspecified, so sorting by path keeps the replay and its failure
  // output in a stable order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string bytes_of(const fs::path& file) {
  // Binary mode stops newline translation on Windows, which would alter the saved input.
  std::ifstream in(file, std::ios::binary);
  // istreambuf_iterator takes raw characters, whitespace included, where istream_iterator would
  // skip it.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointer borrows the string's buffer, so the string must outlive the call and stay unchanged;
// the tests hold it in a local.
const std::uint8_t* data_of(const std::string& bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }

}  // namespace

TEST(FuzzReplay, SavedInputsPassBothHarnesses) {
  const std::vector<fs::path> files = saved_inputs({"reader", "engine"});
  // Without this check an empty list would pass with nothing replayed. It looks at both targets
  // together, so files from one are enough.
  ASSERT_FALSE(files.empty()) << "no saved fuzz inputs under " << test_files::source_dir() << "/fuzz";
  for (const fs::path& file : files) {
    const std::string bytes = bytes_of(file);
    // EXPECT rather than ASSERT lets the loop go on, so one run reports each failing file with its
    // description and path.
    EXPECT_EQ(fplan_fuzz::read_module_file(data_of(bytes), bytes.size()), "") << file;
    EXPECT_EQ(fplan_fuzz::run_engine(data_of(bytes), bytes.size()), "") << file;
  }
}

TEST(FuzzReplay, SavedBookshelfInputsPass) {
  const std::vector<fs::path> files = saved_inputs({"bookshelf"});
  ASSERT_FALSE(files.empty()) << "no saved Bookshelf fuzz inputs under " << test_files::source_dir() << "/fuzz";
  for (const fs::path& file : files) {
    const std::string bytes = bytes_of(file);
    // The size is passed separately, so zero bytes inside an input do not cut it short.
    EXPECT_EQ(fplan_fuzz::read_bookshelf_design(data_of(bytes), bytes.size()), "") << file;
  }
}

TEST(FuzzReplay, SavedStartPlacementInputsPass) {
  const std::vector<fs::path> files = saved_inputs({"start"});
  ASSERT_FALSE(files.empty()) << "no saved start placement fuzz inputs under " << test_files::source_dir() << "/fuzz";
  for (const fs::path& file : files) {
    const std::string bytes = bytes_of(file);
    EXPECT_EQ(fplan_fuzz::read_start_placement(data_of(bytes), bytes.size()), "") << file;
  }
}

TEST(FuzzReplay, SavedConstraintsInputsPass) {
  const std::vector<fs::path> files = saved_inputs({"constraints"});
  // ASSERT ends only this test; the other targets are still replayed.
  ASSERT_FALSE(files.empty()) << "no saved constraints fuzz inputs under " << test_files::source_dir() << "/fuzz";
  for (const fs::path& file : files) {
    const std::string bytes = bytes_of(file);
    EXPECT_EQ(fplan_fuzz::read_constraints_input(data_of(bytes), bytes.size()), "") << file;
  }
}
