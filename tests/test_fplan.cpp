// Tests of the floorplan model and the module-file reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fplan/fplan.h"
#include "random/search_random.h"
#include "test_files.h"

namespace {

// Opens the protected parts that the tests look at.
struct Probe : FloorPlan {
  using FloorPlan::rotate_module;
  // Leaves out the parent, so it is one less than the length of get_modules(), where the parent
  // comes last.
  int N() const { return modules_N; }
  const Module& root() const { return root_module; }
};

// After a read that succeeds, all fields but said keep these defaults. A line of 0 therefore means
// that no error named a line.
struct Outcome {
  bool threw = false;
  int status = 0;     // the exit status the error maps to
  std::string out;    // the error's text as morvane and quenlix print it
  std::string file;   // the file and line the error names
  int line = 0;
  std::string said;   // standard output during the read: nothing
};

// Runs one read from memory and turns a Read_Error into plain values that a test can compare. The
// model is the caller's, so it can be inspected afterwards. Standard output is captured before the
// try and released after the catch, so both outcomes end the capture. gtest allows one such
// capture at a time, so a caller must not have its own open.
Outcome try_read(FloorPlan& fp, const std::string& text, const std::string& name = "t.yal") {
  std::istringstream in(text);
  Outcome o;
  testing::internal::CaptureStdout();
  try {
    fp.read(in, name);
  } catch (const Read_Error& e) {
    o.threw = true;
    o.status = exit_status(e);
    o.out = e.printed();
    o.file = e.file();
    o.line = e.line();
  }
  o.said = testing::internal::GetCapturedStdout();
  return o;
}

void read_ok(FloorPlan& fp, const std::string& text) {
  // ASSERT_FALSE returns from this helper alone. The calling test is marked as failed but goes on
  // with its next statement.
  Outcome o = try_read(fp, text);
  ASSERT_FALSE(o.threw) << o.out;
}

std::string slurp(const std::string& path) {
  // Binary mode keeps line ends as stored, which matters to the test that turns them into CR LF. A
  // file that can't be opened gives an empty string, so callers check for that.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One placeable module; `io` holds its pin lines.
std::string block(const std::string& name_token, const std::string& corners, const std::string& io = "") {
  return "MODULE " + name_token + "\n TYPE GENERAL;\n DIMENSIONS " + corners + ";\n IOLIST;\n" + io +
         " ENDIOLIST;\nENDMODULE;\n";
}

// The module that closes a design, a 100 x 100 outline named top. Its io lines are the pads, and
// each network line reads instance, module name, then nets in pin order, the last ending in ';'.
// Both may be empty, and then the other modules' pins keep net 0.
std::string parent(const std::string& io = "", const std::string& network = "") {
  return "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 100 100 100 100 0;\n IOLIST;\n" + io +
         " ENDIOLIST;\n NETWORK;\n" + network + " ENDNETWORK;\nENDMODULE;\n";
}

// A module of `n` pins, all at its lower-left corner.
std::string pins_block(const std::string& name, int n) {
  std::string io;
  // One line for each pin, so the whole module takes 6 + n lines. Expected line numbers further
  // down are worked out from this.
  for (int i = 0; i < n; ++i) io += "  P_" + std::to_string(i) + " B 0 0 1 METAL2;\n";
  return block(name + ";", "0 0 0 10 10 10 10 0", io);
}

// Lists the nets in the order of the pin lines, with 0 for a pin on no net.
std::vector<int> nets_of(const Module& m) {
  std::vector<int> nets;
  for (const Pin& p : m.pins) nets.push_back(p.net);
  return nets;
}

// Re-derives what the reader builds beside the module list: ids, owners,
// the pins of each net and the degrees.
testing::AssertionResult consistent(const Probe& fp) {
  const Modules& mods = fp.get_modules();
  const auto& table = fp.get_net_table();
  std::set<int> ids;
  for (const auto& [name, id] : table) ids.insert(id);
  // A set drops repeats, so equal sizes prove that no two names share an id. With a smallest id of
  // 1 and a largest equal to the count, there can be no gap either. An empty table passes.
  if (ids.size() != table.size() || (!ids.empty() && (*ids.begin() != 1 || *ids.rbegin() != int(table.size()))))
    return testing::AssertionFailure() << "net ids are not 1.." << table.size();
  if (fp.N() != int(mods.size()) - 1 || fp.size() != fp.N()) return testing::AssertionFailure() << "modules_N";
  if (int(fp.get_modules_info().size()) != fp.N()) return testing::AssertionFailure() << "modules_info size";
  if (fp.root().name != mods.back().name) return testing::AssertionFailure() << "root_module";

  std::map<int, std::vector<std::pair<int, int>>> expected;  // net -> (module, pin), in module then pin order
  std::int64_t total = 0;
  for (int m = 0; m < int(mods.size()); ++m) {
    if (mods[m].id != m) return testing::AssertionFailure() << "id of module " << m;
    // The parent is left out of the total. One factor is widened before the multiplication,
    // because a side may be as large as 2147483647 and the product would overflow an int.
    if (m < fp.N()) total += std::int64_t{mods[m].width} * mods[m].height;
    int degree = 0;
    for (int p = 0; p < int(mods[m].pins.size()); ++p) {
      const Pin& pin = mods[m].pins[p];
      if (pin.mod != m) return testing::AssertionFailure() << "owner of pin " << p << " of module " << m;
      if (pin.net < 0 || pin.net > int(table.size())) return testing::AssertionFailure() << "net " << pin.net;
      // Net 0 stands for no net. Such a pin adds nothing to the degree and must not turn up in the
      // network.
      if (pin.net != 0) {
        ++degree;
        expected[pin.net].push_back({m, p});
      }
    }
    if (m < fp.N() && fp.get_modules_info()[m].degree != degree)
      return testing::AssertionFailure() << "degree of module " << m;
  }
  if (total != fp.getTotalArea()) return testing::AssertionFailure() << "TotalArea " << fp.getTotalArea();
  const Nets& network = fp.get_network();
  if (network.size() != table.size()) return testing::AssertionFailure() << "network size";
  // Ids start at 1 and the network's index at 0, hence id - 1. A net that has lost its pins is
  // still checked: expected[id] creates an empty list, which must match an empty entry. The
  // comparison also fixes the order of the pins, by module and then by pin.
  for (int id = 1; id <= int(network.size()); ++id) {
    std::vector<std::pair<int, int>> got;
    for (const Pin_Ref& r : network[id - 1]) got.push_back({r.mod, r.pin});
    if (got != expected[id]) return testing::AssertionFailure() << "pins of net " << id;
  }
  return testing::AssertionSuccess();
}

// Compares what a read takes from the text: names, outlines, pin places and nets. The sizes are
// asserted before the loops because both models are indexed with the same i and p.
void expect_same(const FloorPlan& a, const FloorPlan& b) {
  ASSERT_EQ(a.get_modules().size(), b.get_modules().size());
  EXPECT_EQ(a.get_net_table(), b.get_net_table());
  for (std::size_t i = 0; i < a.get_modules().size(); ++i) {
    const Module& x = a.get_modules()[i];
    const Module& y = b.get_modules()[i];
    SCOPED_TRACE(x.name);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(std::vector<int>({x.x, x.y, x.width, x.height}), std::vector<int>({y.x, y.y, y.width, y.height}));
    ASSERT_EQ(x.pins.size(), y.pins.size());
    for (std::size_t p = 0; p < x.pins.size(); ++p) {
      EXPECT_EQ(std::vector<int>({x.pins[p].x, x.pins[p].y, x.pins[p].net}),
                std::vector<int>({y.pins[p].x, y.pins[p].y, y.pins[p].net}));
    }
  }
}

// ---------------------------------------------------------------------------

TEST(Benchmarks, CountsAndTotalAreas) {
  const std::filesystem::path dir = test_files::benchmark_dir();
  // The benchmark folder is optional, so its absence skips the test and doesn't fail it.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no benchmark folder " << dir;
  struct Case {
    const char* file;
    int n;
    std::int64_t total;
  };
  const Case cases[] = {
      {"mcnc/apte.yal", 9, 46561628}, {"mcnc/xerox.yal", 10, 19350296}, {"mcnc/hp.yal", 11, 8830584},
      {"mcnc/ami33.yal", 33, 1156449}, {"gsrc/n10.yal", 10, 221679},     {"gsrc/n30.yal", 30, 208591},
      {"gsrc/n50.yal", 50, 198579},    {"gsrc/n100.yal", 100, 179501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Probe fp;
    testing::internal::CaptureStderr();
    fp.read((dir / c.file).string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fp.size(), c.n);
    EXPECT_EQ(fp.getTotalArea(), c.total);
    EXPECT_TRUE(consistent(fp));
  }
}

TEST(Reader, NameTokenLosesItsLastCharacter) {
  // The last character goes whatever it is: "m3;" gives m3, but "m3" gives m and "x" leaves an
  // empty name. The longest token here has 20 characters and leaves a name of 19.
  const std::pair<std::string, std::string> cases[] = {
      {"m3;", "m3"}, {"m3", "m"}, {"x", ""}, {"abcdefghijklmnopqrs;", "abcdefghijklmnopqrs"}};
  for (const auto& [token, name] : cases) {
    Probe fp;
    read_ok(fp, block(token, "0 0 0 1 1 1 1 0") + parent());
    EXPECT_EQ(fp.get_modules()[0].name, name) << token;
  }
}

TEST(Reader, OutlineIsTheBoundingBoxOfTheCorners) {
  struct Case {
    const char* corners;
    int x, y, w, h;
    std::int64_t area;
  };
  // The first three rows give the same four corners in different orders: x runs from 10 to 50 and
  // y from 20 to 45, so 40 x 25 = 1000. Outlines with no width or no height are accepted with area
  // 0. The last row has the largest possible sides, and its area is correct only in 64 bits.
  const Case cases[] = {
      {"10 20 10 45 50 45 50 20", 10, 20, 40, 25, 1000},
      {"50 45 10 20 50 20 10 45", 10, 20, 40, 25, 1000},
      {"50 20 10 45 10 20 50 45", 10, 20, 40, 25, 1000},
      {"-30 -10 -30 10 30 10 30 -10", -30, -10, 60, 20, 1200},
      {"7 3 7 3 7 9 7 9", 7, 3, 0, 6, 0},
      {"5 5 5 5 5 5 5 5", 5, 5, 0, 0, 0},
      {"+0 0 2147483647 2147483647 0 0 0 0", 0, 0, 2147483647, 2147483647, 4611686014132420609},
  };
  for (const Case& c : cases) {
    Probe fp;
    read_ok(fp, block("a;", c.corners) + parent());
    const Module& m = fp.get_modules()[0];
    EXPECT_EQ(std::vector<int>({m.x, m.y, m.width, m.height}), std::vector<int>({c.x, c.y, c.w, c.h})) << c.corners;
    EXPECT_EQ(m.area, c.area) << c.corners;
    EXPECT_EQ(fp.getTotalArea(), c.area);
  }
}

TEST(Reader, PinLinesAreScannedLikeNameSkipIntInt) {
  // Outline from (10, 20): positions are made relative to it; a field the
  // scan does not reach stays -1 before that.
  const std::string io =
      "  p1 B 30 40 2 PDIFF;\n"
      "\n"
      " \t \n"
      "  /* a note */\n"
      "  /* a note\n  on two lines */ p2 B +11 -20;\n"
      "  p3 B 30x 40\n"
      "  p4 B 30 40y\n"
      "  p5 B abc 40\n"
      "  p6\n";
  Probe fp;
  // Module a has no ENDMODULE. What follows its ENDIOLIST; is passed over up to the next MODULE,
  // even where it repeats the word ENDIOLIST;.
  read_ok(fp, "MODULE a;\n TYPE GENERAL;\n DIMENSIONS 10 20 10 45 50 45 50 20;\n IOLIST;\n" + io +
                  " ENDIOLIST;\n  anything at all, even ENDIOLIST;\n" + parent());
  std::vector<std::pair<int, int>> got;
  for (const Pin& p : fp.get_modules()[0].pins) got.push_back({p.x, p.y});
  // Each value is what the scan read less the corner (10, 20). p2 gives 11 - 10 = 1 and -20 - 20 =
  // -40. In p3 the scan stops at the x after 30, so y stays -1 and becomes -21. In p4 the 40 is
  // complete before the y. p5 and p6 yield no number, so both fields go from -1 to -11 and -21.
  // Blank lines and comments add no pin.
  const std::vector<std::pair<int, int>> want = {{20, 20}, {1, -40}, {20, -21}, {20, 20}, {-11, -21}, {-11, -21}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(nets_of(fp.get_modules()[0]), std::vector<int>(6, 0));
  EXPECT_EQ(fp.size(), 1);
}

TEST(Reader, NetIdsFollowFirstAppearancePadsFirst) {
  const std::string text = pins_block("a", 3) + pins_block("b", 2) + pins_block("c", 2) +
                           parent("  q PB 0 50 1 M;\n  p PB 100 50 1 M;\n",
                                  "  C_0 a z p y;\n"
                                  "  C_1 b y w;\n");
  Probe fp;
  read_ok(fp, text);
  // The pads q and p take 1 and 2 before any instance line is read. C_0 then brings z as 3, finds
  // p again as 2 and adds y as 4. C_1 reuses y and adds w as 5.
  const std::map<std::string, int> want = {{"q", 1}, {"p", 2}, {"z", 3}, {"y", 4}, {"w", 5}};
  EXPECT_EQ(fp.get_net_table(), want);
  const Modules& m = fp.get_modules();
  EXPECT_EQ(nets_of(m[0]), std::vector<int>({3, 2, 4}));
  EXPECT_EQ(nets_of(m[1]), std::vector<int>({4, 5}));
  EXPECT_EQ(nets_of(m[2]), std::vector<int>({0, 0}));  // no instance line reaches c
  EXPECT_EQ(nets_of(m[3]), std::vector<int>({1, 2}));
  // The parent's pads sit on their nets under the parent's index.
  ASSERT_EQ(fp.get_network().size(), 5u);
  // Index 1 holds the net with id 2, which is p. Its pins are the second pin of a (module 0) and
  // the parent's second pad (module 3, after a, b and c).
  const Net& p = fp.get_network()[1];
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(std::vector<int>({p[0].mod, p[0].pin, p[1].mod, p[1].pin}), std::vector<int>({0, 1, 3, 1}));
  EXPECT_EQ(fp.get_modules_info()[0].degree, 3);
  EXPECT_EQ(fp.get_modules_info()[2].degree, 0);
  EXPECT_TRUE(consistent(fp));
  EXPECT_EQ(query_map(fp.get_net_table(), 4), "y");
  EXPECT_EQ(query_map(fp.get_net_table(), 6), "");
}

TEST(Reader, LaterInstanceOverwritesTheNetsItReaches) {
  Probe fp;
  read_ok(fp, pins_block("a", 3) + parent("", "  C_0 a n1 n2 n3;\n  C_1 a n4 n5;\n"));
  // C_0 gives the three pins nets 1, 2 and 3. C_1 names two nets, so it replaces the first two
  // with 4 and 5 and leaves the third pin on 3.
  EXPECT_EQ(nets_of(fp.get_modules()[0]), std::vector<int>({4, 5, 3}));
  EXPECT_TRUE(fp.get_network()[0].empty());  // n1 no longer has a pin
  EXPECT_TRUE(consistent(fp));
}

TEST(Reader, LoneSemicolonIsTheEmptyNetName) {
  Probe fp;
  read_ok(fp, pins_block("a", 3) + parent("", "  C_0 a n1 n2 ;\n"));
  // A ';' standing alone is a token too. It loses its last character like any other, and the empty
  // name left over takes the next id and the third pin.
  EXPECT_EQ(fp.get_net_table().at(""), 3);
  EXPECT_EQ(nets_of(fp.get_modules()[0]), std::vector<int>({1, 2, 3}));
}

TEST(Reader, ExtraNetsAreIgnoredWithOneWarning) {
  Probe fp;
  std::istringstream in(pins_block("a", 2) + parent("", "  C_7 a n1 n2 n3 n4;\n  C_8 a n5 ;\n"));
  std::ostringstream warnings;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  fp.read(in, "t.yal", warnings);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // only the sink given hears of it
  const std::string err = warnings.str();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.starts_with("t.yal:15: warning: instance C_7")) << err;
  EXPECT_NE(err.find("C_7"), std::string::npos) << err;
  EXPECT_NE(err.find("module a "), std::string::npos) << err;
  // n1 and n2 took ids 1 and 2 through C_7, then C_8 put 3 and 4 in their place. The ignored n3
  // got no id, or these numbers would be higher.
  EXPECT_EQ(nets_of(fp.get_modules()[0]), std::vector<int>({3, 4}));  // n5 and ""
  EXPECT_EQ(fp.get_net_table().count("n3"), 0u);
  EXPECT_TRUE(consistent(fp));
}

TEST(Reader, OnlyParentGivesNoPlaceableModule) {
  Probe fp;
  read_ok(fp, parent("  p PB 0 0 1 M;\n"));
  EXPECT_EQ(fp.size(), 0);
  EXPECT_EQ(fp.getTotalArea(), 0);
  EXPECT_EQ(fp.root().name, "top");
  EXPECT_TRUE(consistent(fp));
}

TEST(Reader, NetworkCutOffByTheEndIsAccepted) {
  const std::string head = pins_block("a", 2) +
                           "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 9 9 9 9 0;\n IOLIST;\n ENDIOLIST;\n";
  // Once the parent's IO list is closed, the text may stop anywhere. Nets read up to then count,
  // even a last one without its ';', and pins not reached stay on net 0. A file that ends earlier
  // is an error, as the malformed cases show.
  const std::pair<std::string, std::vector<int>> cases[] = {
      {"", {0, 0}},
      {" NETWORK;\n", {0, 0}},
      {" NETWORK;\n  C_0", {0, 0}},
      {" NETWORK;\n  C_0 a", {0, 0}},
      {" NETWORK;\n  C_0 a n1", {1, 0}},
      {" NETWORK;\n  C_0 a n1 n2;\n", {1, 2}},
  };
  for (const auto& [rest, nets] : cases) {
    Probe fp;
    read_ok(fp, head + rest);
    EXPECT_EQ(nets_of(fp.get_modules()[0]), nets) << rest;
  }
}

TEST(Reader, NothingAfterTheParentIsRead) {
  Probe fp;
  // The tail would fail if it were read: nosuch is no module, and 80 characters are over the token
  // limit. Module b must not be added either, so the size stays 1.
  read_ok(fp, pins_block("a", 1) + parent("", "  C_0 a n1;\n") + "C_9 nosuch " + std::string(80, 'x') + "\n" +
                  pins_block("b", 1));
  EXPECT_EQ(fp.size(), 1);
  EXPECT_EQ(fp.get_modules().back().name, "top");
}

TEST(Reader, CommentsAndCarriageReturnsReadLikeWhiteSpace) {
  const std::string plain = slurp(test_files::examples("small.yal"));
  // Without this, a missing example would compare two empty texts.
  ASSERT_FALSE(plain.empty());
  Probe a;
  read_ok(a, plain);

  std::string crlf;
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Probe b;
  read_ok(b, crlf);
  expect_same(a, b);

  // Comments wherever token mode skips white space and before IO-list lines.
  const std::string plain2 = pins_block("a", 2) + parent("  p PB 0 0 1 M;\n", "  C_0 a p n;\n");
  const std::string noted =
      "/* head */MODULE /**/a; /* x\n */ TYPE GENERAL; DIMENSIONS 0/**/0 0 10 10 /*c*/ 10 10 0;\n IOLIST;\n"
      " /* first */ P_0 B 0 0 1 METAL2;\n/* */\n  P_1 B 0 0 1 METAL2;\n ENDIOLIST;\nENDMODULE;\n"
      "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 100 100 100 100 0;\n IOLIST; /* pads */\n"
      "  p PB 0 0 1 M;\n /* end */ ENDIOLIST;\n NETWORK;\n  C_0 /* inst */ a p\n /* n */ n;\n"
      " ENDNETWORK;\nENDMODULE;\n";
  Probe c, d;
  read_ok(c, plain2);
  read_ok(d, noted);
  expect_same(c, d);
}

TEST(Reader, LimitsAreInclusive) {
  const std::string name19(19, 'n');
  const std::string net39(39, 'w');
  std::string line99 = "  P_0 B 0 0 1 METAL2;";
  line99 += std::string(99 - line99.size(), ' ');
  Probe fp;
  // The name token has 20 characters with its ';', which leaves the 19 allowed. The net's ';'
  // stands apart so that its token is exactly 39 long. The first pin line has 99 characters before
  // its CR LF, so the carriage return doesn't count towards the limit.
  read_ok(fp, block(name19 + ";", "0 0 0 1 1 1 1 0", line99 + "\r\n  P_1 B 0 0 1 M;\n") +
                  parent("", "  C_0 " + name19 + " " + net39 + " ;\n"));
  EXPECT_EQ(fp.get_modules()[0].name, name19);
  EXPECT_EQ(query_map(fp.get_net_table(), 1), net39);
}

TEST(Reader, MalformedInputStopsWithOneLineNamingFileAndLine) {
  const std::string unit = block("a;", "0 0 0 10 10 10 10 0");  // 6 lines
  struct Case {
    const char* what;
    std::string text;
    // Looked for anywhere in the printed text, so a case may give just the part that matters.
    std::string message;
  };
  const Case cases[] = {
      {"empty", "", "t.yal:1: empty file"},
      {"blank", "/* nothing\n */\n\n", "t.yal:4: empty file"},
      {"no parent", unit, "t.yal:7: no PARENT module"},
      {"no parent, no final line end", unit.substr(0, unit.size() - 1), "no PARENT module"},
      {"ends before the name", "MODULE", "t.yal:1: file ends inside a module header"},
      {"ends in the header", "MODULE a;\n TYPE", "t.yal:2: file ends inside module 'a'"},
      {"ends in the outline", "MODULE a;\n TYPE GENERAL;\n DIMENSIONS 0 0 0 10\n",
       "t.yal:4: file ends inside module 'a'"},
      {"ends in the IO list", unit.substr(0, unit.find(" ENDIOLIST;")), "file ends inside module 'a' before its ENDIOLIST;"},
      {"ends in the parent's IO list", parent().substr(0, parent().find(" ENDIOLIST;")),
       "file ends inside module 'top'"},
      {"long token", "MODULE a;\n TYPE " + std::string(40, 't'), "t.yal:2: token longer than 39 characters"},
      {"long net name", pins_block("a", 1) + parent("", "  C_0 a " + std::string(40, 'n') + ";\n"),
       "t.yal:14: token longer than 39 characters"},
      {"long module name", block(std::string(21, 'n'), "0 0 0 1 1 1 1 0"),
       "t.yal:1: module name longer than 19 characters"},
      {"long IO-list line", block("a;", "0 0 0 1 1 1 1 0", "  P_0 B 0 0 1 M;" + std::string(84, ' ') + "\n"),
       "t.yal:5: IO-list line longer than 99 characters"},
      {"word as corner", block("a;", "0 0 0 x 10 10 10 0"), "t.yal:3: expected an integer corner of module 'a', found 'x'"},
      {"sign as corner", block("a;", "0 0 0 - 10 10 10 0"), "found '-'"},
      {"corner too large", block("a;", "0 0 0 2147483648 10 10 10 0"), "t.yal:3: corner of module 'a' out of the 32-bit range"},
      {"outline too wide", block("a;", "-2147483648 0 -2147483648 1 2147483647 1 2147483647 0"),
       "t.yal:3: outline of module 'a' is wider or taller than the int range"},
      {"pin too far", block("a;", "0 0 0 1 1 1 1 0", "  P_0 B 1 999999999999999999999999999999 1 M;\n"), "t.yal:5: pin coordinate"},
      {"pin position overflows", block("a;", "-10 0 -10 1 1 1 1 0", "  P_0 B 2147483647 0 1 M;\n"),
       "t.yal:5: pin position"},
      {"open comment", "/* MODULE a;\n", "t.yal:1: comment not closed"},
      {"open comment in IO list", block("a;", "0 0 0 1 1 1 1 0", "  /* P_0 B 0 0 1 M;\n"), "t.yal:5: comment not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloorPlan fp;
    const Outcome o = try_read(fp, c.text);
    EXPECT_TRUE(o.threw);
    EXPECT_EQ(o.status, EXIT_INPUT);
    EXPECT_EQ(o.said, "");
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
    // The error carries the place its text names.
    EXPECT_EQ(o.file, "t.yal");
    // Ties the line stored in the error to the line printed, which also covers the cases whose
    // expected message leaves the number out.
    EXPECT_TRUE(o.out.starts_with("t.yal:" + std::to_string(o.line) + ": ")) << o.line << ": " << o.out;
  }
}

TEST(Reader, UnknownModuleAndUnopenableFileUseTheirOwnMessages) {
  FloorPlan fp;
  const std::string text = pins_block("a", 1) + parent("", "  C_0 b n1;\n");
  Outcome o = try_read(fp, text);
  EXPECT_TRUE(o.threw);
  EXPECT_EQ(o.said, "");
  // Counts the line ends before the instance, then adds 1. Here that gives 14: seven lines for a,
  // six for the parent up to NETWORK;, then C_0.
  const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(text.find("C_0 b")), '\n');
  EXPECT_EQ(o.out, "can't find suitable module name!\nt.yal:" + std::to_string(line) + ": unknown module 'b'\n");
  EXPECT_EQ(o.line, line);

  testing::internal::CaptureStdout();
  try {
    // The %s in the name must come out unchanged, which shows that the name isn't used as a format
    // string.
    fp.read("/nonexistent/x%s.yal");
    ADD_FAILURE() << "read a file that does not exist";
  } catch (const Read_Error& e) {
    EXPECT_EQ(e.printed(),
              "unable to open file: /nonexistent/x%s.yal\n/nonexistent/x%s.yal: No such file or directory\n");
    // what() puts a space where printed() has a line end and drops the final one, so the message
    // fits on one line.
    EXPECT_STREQ(e.what(), "unable to open file: /nonexistent/x%s.yal /nonexistent/x%s.yal: No such file or directory");
    EXPECT_EQ(e.file(), "/nonexistent/x%s.yal");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Examples, ReadWithoutWarnings) {
  const std::pair<const char*, int> cases[] = {{"tiny.yal", 3}, {"small.yal", 10}, {"gen30.yal", 30}};
  for (const auto& [file, n] : cases) {
    SCOPED_TRACE(file);
    Probe fp;
    testing::internal::CaptureStderr();
    fp.read(test_files::examples(file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fp.size(), n);
    EXPECT_TRUE(consistent(fp));
    // A module with degree 0 would mean that the example's network doesn't reach it.
    for (int m = 0; m < n; ++m) EXPECT_GT(fp.get_modules_info()[m].degree, 0) << m;
  }
}

// ---------------------------------------------------------------------------

TEST(Model, ShowModulesListsEveryEntryParentLast) {
  Probe fp;
  read_ok(fp, block("m3;", "10 20 10 45 50 45 50 20") + parent());
  testing::internal::CaptureStdout();
  fp.show_modules();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Module: m3\n  Width = 40  Height= 25\n  Area  = 1000\n"
            "Module: top\n  Width = 100  Height= 100\n  Area  = 10000\n");
}

TEST(Model, RotatingTwiceRestoresTheModule) {
  Probe fp;
  read_ok(fp, block("a;", "10 20 10 45 50 45 50 20", "  p B 30 40;\n") + parent());
  // A copy, because the rotation changes the module in place. The reference m below, by contrast,
  // shows the state after each of the two calls.
  const Module before = fp.get_modules()[0];
  int w = 0, h = 0;
  fp.rotate_module(1, w, h);
  const Module& m = fp.get_modules()[0];
  EXPECT_EQ(std::vector<int>({w, h, m.width, m.height}), std::vector<int>({25, 40, 25, 40}));
  EXPECT_EQ(m.area, 1000);
  // Rotation swaps width and height and leaves the rest alone: the corner stays at (10, 20) and
  // the pin keeps its offset of 30 - 10, 40 - 20.
  EXPECT_EQ(std::vector<int>({m.x, m.y, m.pins[0].x, m.pins[0].y}), std::vector<int>({10, 20, 20, 20}));
  fp.rotate_module(1, w, h);
  EXPECT_EQ(std::vector<int>({w, h, m.width, m.height}), std::vector<int>({before.width, before.height, 40, 25}));
}

// The programs print printed() (morvane, quenlix) or what() (fplan and the
// tools): texts are taken as they are, whatever they hold ("%s" included).
TEST(Errors, TextsAsTheProgramsPrintThem) {
  struct Case {
    Read_Error e;
    const char* printed;
    const char* what;
  };
  // A line of 0 leaves out the number, and the fourth argument is a heading put before the rest.
  // With a heading and no message, the heading stands alone. An error built from one text names no
  // file, so it has no colon prefix.
  const Case cases[] = {
      {Read_Error("t.yal", 3, "a problem"), "t.yal:3: a problem\n", "t.yal:3: a problem"},
      {Read_Error("t.yal", 0, "nothing to place"), "t.yal: nothing to place\n", "t.yal: nothing to place"},
      {Read_Error("", 2, "p"), ":2: p\n", ":2: p"},  // an empty file name is still a name
      {Read_Error("x%s.yal", 0, "No such file", "unable to open file: x%s.yal"),
       "unable to open file: x%s.yal\nx%s.yal: No such file\n", "unable to open file: x%s.yal x%s.yal: No such file"},
      {Read_Error("x.yal", 0, "", "unable to read file: x.yal"), "unable to read file: x.yal\n", "unable to read file: x.yal"},
      {Read_Error("a pin lies too far out"), "a pin lies too far out\n", "a pin lies too far out"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.e.printed(), c.printed);
    EXPECT_STREQ(c.e.what(), c.what);
    EXPECT_EQ(exit_status(c.e), EXIT_INPUT);
  }
  // printed() ends the message with a line end and then adds the report, which brings its own.
  const Engine_Error engine("type error\n<2, 3>", "report\n");
  EXPECT_EQ(engine.printed(), "type error\n<2, 3>\nreport\n");
  EXPECT_EQ(exit_status(engine), EXIT_ENGINE);
  EXPECT_EQ(Engine_Error("Error!!!").printed(), "Error!!!\n");
  const Output_Error output("out.pl", "write failed (No space left on device)");
  EXPECT_STREQ(output.what(), "out.pl: write failed (No space left on device)");
  EXPECT_EQ(exit_status(output), EXIT_OUTPUT);
}

TEST(Model, Rand01GivesThousandthsBelowOne) {
  Search_Random random;
  for (int i = 0; i < 20000; ++i) {
    const float v = rand_01(random);
    // The float is rounded to the nearest thousandth k. The check below then demands the very
    // float that k / 1000 gives, so exact equality is meant.
    const long k = std::lround(v * 1000.0);
    ASSERT_TRUE(k >= 0 && k <= 999) << v;
    ASSERT_EQ(v, static_cast<float>(k) / 1000.0f) << v;
  }
}

TEST(Model, TailAndQueryMap) {
  std::string s = "m3;";
  EXPECT_EQ(tail(s), "m3");
  // tail shortens the string it is given and hands it back. The line above has already cut s to
  // "m3", so two more cuts go through "m" to nothing.
  EXPECT_EQ(tail(tail(s)), "");
  const std::map<std::string, int> table = {{"b", 1}, {"a", 1}, {"c", 2}};
  // Two names share id 1, and the answer is the first in the map's alphabetical order, not the
  // first one listed.
  EXPECT_EQ(query_map(table, 1), "a");
  EXPECT_EQ(query_map(table, 3), "");
}

}  // namespace

// The search's generator stands in for the C library's rand(): on the GNU C
// library a seed must give the same sequence, so seeded runs repeat theirs.
// Seeds past 2^31 and 0 (read as 1) included, and a generator reseeded
// after draws; unseeded, it draws seed 1's sequence. rand_01 keeps its three
// decimals below 1.
TEST(Model, SearchRandomRepeatsTheLibrarySequence) {
#ifdef __GLIBC__
  for (const unsigned seed : {0u, 1u, 2u, 12345u, 2147483647u, 2147483648u, 3000000000u, 4294967295u}) {
    // The library's generator has a single state for the whole process, so it is seeded again
    // before each comparison. Each step draws once from both sides, which keeps them in step.
    std::srand(seed);
    Search_Random random(seed);
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(random.next(), std::rand()) << "seed " << seed << ", draw " << k;
    std::srand(seed);
    // The generator has made 2000 draws by now, so this shows that reseeding leaves nothing of the
    // earlier state behind.
    random.reseed(seed);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(random.next(), std::rand()) << "reseeded " << seed << ", draw " << k;
  }
  // Standard C has rand() behave as if seeded with 1 when srand was not called, and a
  // default-built Search_Random must do the same.
  std::srand(1);
  Search_Random unseeded;
  for (int k = 0; k < 2000; ++k) ASSERT_EQ(unseeded.next(), std::rand()) << "unseeded, draw " << k;
#endif
  // Outside the #ifdef because it compares nothing with rand(), so it holds with other C libraries
  // too.
  Search_Random random(5);
  for (int k = 0; k < 2000; ++k) {
    const float u = rand_01(random);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    ASSERT_EQ(std::lround(u * 1000) / 1000.0f, u);
  }
}
