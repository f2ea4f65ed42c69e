// The independent checker against planted faults, and the engine's own
// consistency check and final report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#include "engine_failure.h"
#include "engine_access.h"

namespace {

// Plants defects in a small three-module placement and demands that two judges report them: the
// suite's checker through its failure message, and the engine's own Test through its printed text
// and exit status. Every planted case gets a fresh engine that is loaded, initialised and packed
// first, so no defect leaks into the next case. The defects go in through the helper A, which
// reaches the graphs, matrix and module data directly. The other tests use sound states: Test must
// stay silent on them, and list_information must keep a fixed line layout.
struct Fault {
  const char* name;
  // A plain function pointer works because the lambdas capture nothing; one with a capture would
  // not convert.
  void (*apply)(Clo_Red_Graph&);
  bool packing;        // judged by check_packing instead of check_engine
  const char* reason;  // part of the checker's message
};

void add(Graph& G, int s, int t, int len) { G.new_edge(G.node_at(s), G.node_at(t), len); }
// The edge must exist in G, since the result of find_edge is passed on unchecked.
void del(Graph& G, int s, int t) { G.del_edge(find_edge(G, s, t)); }

// The checker itself: each planted fault in the one-row placement of 4x2,
// 5x3, 6x1 is found and named.
TEST(Checker, FindsPlantedFaults) {
  // Node 0 is the source, 1 to 3 are the modules and 4 is the sink. The sound h_red is the chain
  // 0->1->2->3->4 with lengths 0, 4, 5, 6, and h_clo also holds <1, 3>. Module vectors count from
  // 0, so modules[1] is module 2.
  const Fault cases[] = {
      {"redundant reduction edge", [](Clo_Red_Graph& fp) { add(A::h_red(fp), 1, 3, 4); }, false,
       "h_red_G holds edge <1, 3>"},
      {"missing reduction edge",
       [](Clo_Red_Graph& fp) {
         // Without <2, 3>, module 2 has no module successor and module 3 no predecessor in the
         // reduction. The two added edges attach them to sink and source, so the attachment rules
         // still hold and the lost edge is what remains to be named.
         del(A::h_red(fp), 2, 3);
         add(A::h_red(fp), 2, 4, 5);
         add(A::h_red(fp), 0, 3, 0);
       },
       false, "h_red_G lacks edge <2, 3>"},
      {"closure not closed", [](Clo_Red_Graph& fp) { del(A::h_clo(fp), 1, 3); }, false, "1 reaches 3"},
      {"cycle", [](Clo_Red_Graph& fp) { add(A::h_clo(fp), 3, 1, 6); }, false, "cycle"},
      {"pair related twice", [](Clo_Red_Graph& fp) { add(A::v_clo(fp), 1, 2, 2); }, false, "related by 2"},
      {"parallel edges", [](Clo_Red_Graph& fp) { add(A::h_clo(fp), 1, 2, 4); }, false, "parallel edges <1, 2>"},
      {"needless source edge", [](Clo_Red_Graph& fp) { add(A::h_red(fp), 0, 2, 0); }, false,
       "module 2 has module predecessor but an edge from the source node"},
      {"missing sink edge", [](Clo_Red_Graph& fp) { del(A::v_red(fp), 1, 4); }, false,
       "module 1 has no module successor but no edge to the sink node"},
      {"length", [](Clo_Red_Graph& fp) { A::modules(fp)[1].width = 9; }, false, "edge <2, 3> has length 5"},
      {"matrix type", [](Clo_Red_Graph& fp) { A::matrix(fp).set_edge_type(1, 2, V); }, false, "cell (1, 2)"},
      {"matrix edge", [](Clo_Red_Graph& fp) { A::matrix(fp).set_edge(1, 2, find_edge(fp.h_clo(), 1, 3)); }, false,
       "cell (1, 2) of type H names edge <1, 3>"},
      {"stale width", [](Clo_Red_Graph& fp) { A::rotate(fp, 1); }, true, "Width x Height 15 x 3"},
      {"stale rectangle", [](Clo_Red_Graph& fp) { A::modules_info(fp)[2].rx += 1; }, true, "modules_info of module 3"},
      {"overlap",
       [](Clo_Red_Graph& fp) {
         // Modules 1 and 2 lose their horizontal relation and have no vertical one, so nothing
         // keeps them apart. Module 2 then needs a source edge.
         for (Graph* G : {&A::h_clo(fp), &A::h_red(fp)}) {
           del(*G, 1, 2);
           add(*G, 0, 2, 0);
         }
         // With 1->2 gone, no path through module 2 implies <1, 3> any more, so the reduction must
         // hold it itself; h_clo already does. Packing again puts modules 1 and 2 both at x = 0
         // and y = 0, and makes the stored coordinates current, so the overlap is not masked by
         // stale values.
         add(A::h_red(fp), 1, 3, 4);
         fp.packing();
       },
       true, "overlap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clo_Red_Graph fp;
    load(fp, {{4, 2}, {5, 3}, {6, 1}});
    fp.init();
    fp.packing();
    // Both checks must pass before the fault goes in; otherwise a later failure would prove
    // nothing about the fault.
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(check_packing(fp));
    c.apply(fp);
    const ::testing::AssertionResult r = c.packing ? check_packing(fp) : check_engine(fp);
    EXPECT_FALSE(r);
    // A failure alone is not enough: the message must contain the expected reason, or the checker
    // has tripped over something else.
    EXPECT_NE(std::string(r.message()).find(c.reason), std::string::npos) << r.message();
  }
}

// ---------------------------------------------------------------------------
// The engine's own check and report.

TEST(EngineTest, SilentOnConsistentStates) {
  // Zero moves covers the state straight from init, 200 a state well mixed by random moves.
  for (int moves : {0, 200}) {
    Clo_Red_Graph fp;
    seed_all(fp, 7);
    fp.read(examples("small.yal"));
    fp.init();
    for (int i = 0; i < moves; ++i) fp.permutate();
    const Engine_Failure r = engine_failure([&] { fp.Test(); });
    EXPECT_FALSE(r.thrown) << moves;
    EXPECT_EQ(r.said, "") << moves;
  }
}

struct Corruption {
  // Node numbers in these messages are one higher than the graph's labels: the edge from module 1
  // to module 2 prints as <2, 3>, and source to module 1 as <1, 2>.
  const char* first_lines;
  void (*apply)(Clo_Red_Graph&);
};

// Three modules 4x2, 5x3, 6x1 in one row; the first violation in pass order
// (h_clo, h_red, v_clo, v_red; type before length) is reported, then the
// whole report, taken before the error leaves Test.
TEST(EngineTest, ReportsFirstViolationWithTheFullReport) {
  const Corruption cases[] = {
      {"Length Error of h_clo_G edge <2, 3>!!!\n", [](Clo_Red_Graph& fp) { A::modules(fp)[0].width = 9; }},
      {"Length Error of h_red_G edge <1, 2>!!!\n",
       [](Clo_Red_Graph& fp) { A::h_red(fp).label(find_edge(fp.h_red(), 0, 1)) = 7; }},
      {"type error of h_clo_G in clo_red!!!\n<2, 3>\n",
       [](Clo_Red_Graph& fp) {
         // Two violations at once pin the order: the wrong length 99 and the wrong type both
         // concern edge <1, 2>, and the type error must win.
         A::h_clo(fp).label(find_edge(fp.h_clo(), 1, 2)) = 99;
         A::matrix(fp).set_edge_type(1, 2, V);
       }},
      {"Length Error of v_clo_G edge <4, 5>!!!\n", [](Clo_Red_Graph& fp) { A::modules(fp)[2].height = 5; }},
      {"Length Error of v_red_G edge <1, 3>!!!\n",
       [](Clo_Red_Graph& fp) { A::v_red(fp).label(find_edge(fp.v_red(), 0, 2)) = 3; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_lines);
    Clo_Red_Graph fp;
    load(fp, {{4, 2}, {5, 3}, {6, 1}});
    fp.init();
    fp.packing();
    c.apply(fp);
    std::ostringstream report;
    // Taken after the corruption and before Test runs, so the expected text describes the same
    // damaged state that Test will print.
    fp.list_information(report);
    const Engine_Failure r = engine_failure([&] { fp.Test(); });
    EXPECT_TRUE(r.thrown);
    EXPECT_EQ(r.status, EXIT_ENGINE);
    EXPECT_EQ(r.printed, c.first_lines + report.str());
    EXPECT_EQ(r.said, "");
  }
}

using test_files::lines_of;

// Reads the report line by line with a cursor, so a missing or extra line shifts everything after
// it and shows up as a mismatch.
TEST(EngineReport, ListInformationLayout) {
  const std::string stars(43, '*');
  for (const char* file : {"tiny.yal", "gen30.yal"}) {
    SCOPED_TRACE(file);
    Clo_Red_Graph fp;
    seed_all(fp, 3);
    fp.read(examples(file));
    fp.init();
    for (int i = 0; i < 50; ++i) fp.permutate();
    fp.packing();
    std::ostringstream os;
    fp.list_information(os);
    ASSERT_EQ(os.str().back(), '\n');
    const std::vector<std::string> L = lines_of(os.str());
    const int N = fp.size();
    std::size_t at = 0;
    // Past the end it yields a marker text instead of indexing out of range, so a report that is
    // too short fails by comparison.
    auto next = [&]() -> std::string { return at < L.size() ? L[at++] : std::string("<end of report>"); };
    const std::pair<const char*, const Graph*> sections[] = {
        {"transitive closure horizontal graph", &fp.h_clo()},
        {"transitive reduction horizontal graph", &fp.h_red()},
        {"transitive closure vertical graph", &fp.v_clo()},
        {"transitive reduction vertical graph", &fp.v_red()},
    };
    for (const auto& [title, G] : sections) {
      EXPECT_EQ(next(), stars);
      EXPECT_EQ(next(), title);
      EXPECT_EQ(next(), "LEDA.GRAPH");
      next();
      next();  // label type names
      EXPECT_EQ(next(), std::to_string(N + 2));
      // Every node is listed, source and sink included, hence N + 2 lines with labels 0 to N + 1.
      for (int k = 0; k < N + 2; ++k) EXPECT_EQ(next(), "|{" + std::to_string(k) + "}|");
      EXPECT_EQ(next(), std::to_string(G->number_of_edges()));
      // Edge lines are only counted off here, not compared; the cursor must still pass them to
      // reach the next section.
      for (int k = 0; k < G->number_of_edges(); ++k) next();
    }
    EXPECT_EQ(next(), stars);
    // One line for each unordered pair, again with numbers one higher than the module's, and the
    // relation as its numeric value.
    for (int a = 1; a <= N; ++a)
      for (int b = a + 1; b <= N; ++b)
        EXPECT_EQ(next(), std::string("<").append(std::to_string(a + 1)) + ", " + std::to_string(b + 1) + ">=" +
                              std::to_string(fp.matrix().get_edge_type(a, b)));
    EXPECT_EQ(next(), stars);
    EXPECT_EQ(next(), "Best Area=" + std::to_string(fp.getArea()));
    // The cursor must end exactly at the last line, which rules out trailing output.
    EXPECT_EQ(at, L.size());
    // Four rows open the graph sections, one opens the pair list and one the area line.
    EXPECT_EQ(std::count(L.begin(), L.end(), stars), 6);
  }
}

}  // namespace
