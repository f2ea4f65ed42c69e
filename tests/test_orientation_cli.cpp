// fplan keeps every block to its orientation policy: random policies (most
// blocks flip or none) on hard and soft designs, in every mode, with and
// without an outline and from a start that turns and mirrors blocks. The
// test reads the orientations from the .pl itself and has fplan-check
// judge the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "user_run.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using test_files::lines_of;
using test_files::slurp;
using test_files::write_file;

namespace {

program_run::Result run(const char* exe, const Work_Dir& dir, const std::vector<std::string>& args) {
  return program_run::run(exe, args, program_run::in_dir(dir.path()));
}

// Block name -> orientation, by the test's own reading of a .pl fplan wrote
// (blocks come before the terminals).
std::map<std::string, std::string> orientations(const std::string& pl) {
  std::map<std::string, std::string> out;
  for (std::string line : lines_of(pl)) {
    if (line.starts_with("# Terminals")) break;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string name, colon, orientation;
    double x = 0, y = 0;
    if (in >> name >> x >> y >> colon >> orientation && colon == ":") out[name] = orientation;
  }
  return out;
}

bool allowed(const std::string& policy, const std::string& orientation) {
  static const std::set<std::string> flips = {"N", "S", "FN", "FS"};
  if (policy == "none") return orientation == "N";
  if (policy == "flip") return flips.count(orientation) > 0;
  return true;
}

struct Design {
  const char* name;
  std::string input;
  std::string present;  // a file that must exist, else the design is skipped
  double seconds;       // per run
};

TEST(FplanOrientations, EveryRunKeepsEveryBlockToItsPolicy) {
  const Design designs[] = {
      {"gen30", test_files::examples("gen30.yal"), test_files::examples("gen30.yal"), 0.3},
      {"soft30", test_files::examples("soft30"), test_files::examples("soft30.blocks"), 0.3},
      {"n100", test_files::benchmark("gsrc/n100"), test_files::benchmark("gsrc/n100.blocks"), 0.5},
  };
  int ran = 0;
  for (const Design& d : designs) {
    SCOPED_TRACE(d.name);
    if (!fs::exists(d.present)) continue;
    ++ran;
    Work_Dir dir;
    // A placement without constraints: the block names, and a start that
    // turns and mirrors blocks (the wire mode mirrors).
    const program_run::Result free_run =
        run(test_files::fplan_exe(), dir, {"-q", "-s", "1", "-m", "wire", "-t", "0.2", "-o", "free", d.input});
    ASSERT_EQ(free_run.status, 0) << free_run.err;
    const std::map<std::string, std::string> free = orientations(slurp(dir / "free.pl"));
    ASSERT_GT(free.size(), 10u);
    int moved = 0;
    for (const auto& [name, o] : free) moved += o != "N" ? 1 : 0;
    EXPECT_GT(moved, 0) << "the start turns or mirrors no block";

    // Flip by default; of the rest about half none, a few any.
    std::mt19937 pick(7);
    std::map<std::string, std::string> policy;
    nlohmann::json blocks = nlohmann::json::object();
    for (const auto& [name, o] : free) {
      const unsigned r = pick() % 10;
      policy[name] = r < 1 ? "any" : r < 5 ? "none" : "flip";
      if (policy[name] != "flip") blocks[name] = policy[name];
    }
    write_file(dir / "c.json", nlohmann::json{{"orientation", {{"default", "flip"}, {"blocks", blocks}}}}.dump());

    struct Run_Case {
      const char* name;
      std::vector<std::string> options;
      bool outlined;
    };
    const Run_Case cases[] = {
        {"area", {"-m", "area"}, false},
        {"wire", {"-m", "wire"}, false},
        {"scaled", {"-m", "scaled"}, false},
        {"wire_outline", {"-m", "wire", "--whitespace", "20"}, true},
        {"area_outline", {"-m", "area", "--whitespace", "20"}, true},
        {"start", {"-m", "scaled", "--start", "free.pl"}, false},
    };
    for (const Run_Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::string> args{"-q", "-s", "3", "-n", "2", "-j", "2", "-t", std::to_string(d.seconds),
                                    "--constraints", "c.json", "-o", "out", "--json", "s.json"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(d.input);
      const program_run::Result r = run(test_files::fplan_exe(), dir, args);
      ASSERT_TRUE(r.status == 0 || (c.outlined && r.status == 5)) << r.status << ": " << r.err;

      // Our own reading of the best placement.
      const std::map<std::string, std::string> placed = orientations(slurp(dir / "out.pl"));
      ASSERT_EQ(placed.size(), free.size());
      for (const auto& [name, o] : placed) EXPECT_TRUE(allowed(policy[name], o)) << name << " " << o << " under " << policy[name];

      // Every run, as fplan judged it: no orientation among what it misses
      // (without an outline, nothing at all).
      const nlohmann::json j = nlohmann::json::parse(slurp(dir / "s.json"));
      ASSERT_EQ(j["runs"].size(), 2u);
      for (const auto& one : j["runs"]) {
        if (!c.outlined) {
          EXPECT_TRUE(one["meets_constraints"].get<bool>()) << one["violations"].dump();
        }
        for (const std::string v : one["violations"]) EXPECT_EQ(v.find(": orientation "), std::string::npos) << v;
      }

      // fplan-check on the same file.
      std::vector<std::string> check_args{d.input, "out.pl", "--constraints", "c.json"};
      const program_run::Result checked = run(test_files::fplan_check_exe(), dir, check_args);
      if (!c.outlined) {
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
      }
      EXPECT_EQ(checked.out.find(": orientation "), std::string::npos) << checked.out;
    }
  }
  ASSERT_GE(ran, 2);
}

}  // namespace
