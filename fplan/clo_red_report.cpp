/*
 * Checks the graphs against the matrix and the module sizes, and prints them. A mismatch goes to
 * engine_error together with a callback that lists the graphs, the matrix and the cost, so the
 * message can come with the state that caused it.
 */
#include <iostream>
#include <string>

#include "fplan/clo_red.h"
#include "errors/engine_error.h"

namespace {
const char* const kStars = "*******************************************";

// One graph to check, with the name used in messages and the direction its edges must have in the
// matrix.
struct Pass {
  const Graph* G;
  const char* name;
  char d;
};
}  // namespace

void Clo_Red_Graph::Test() {
  ensure_graphs();
  const Pass passes[] = {
      {&h_clo_G, "h_clo_G", 'H'}, {&h_red_G, "h_red_G", 'H'}, {&v_clo_G, "v_clo_G", 'V'}, {&v_red_G, "v_red_G", 'V'}};
  const auto report = [this](std::ostream& os) { list_information(os); };
  for (const Pass& pass : passes) {
    const Graph& G = *pass.G;
    for (edge e : G.all_edges()) {
      const int s = G.label(G.source(e));
      const int t = G.label(G.target(e));
      const int length = G.label(e);
      // Edges at the first or last node have no pair in the matrix, so only their length is
      // checked. Messages add 1 to both labels: edge <3, 5> of a listing is reported as <4, 6>.
      if (s != 0 && t != modules_N + 1 && !triangle_matrix.equal_type(s, t, pass.d))
        engine_error("type error of " + std::string(pass.name) + " in clo_red!!!\n<" + std::to_string(s + 1) + ", " +
                         std::to_string(t + 1) + '>',
                     report);
      bool bad = false;
      // The first node takes no space, so its edges must have length 0.
      if (s == 0) {
        bad = length != 0;
      } else {
        const Module& m = modules[static_cast<std::size_t>(s - 1)];
        bad = length != (pass.d == 'H' ? m.width : m.height);
      }
      if (bad)
        engine_error("Length Error of " + std::string(pass.name) + " edge <" + std::to_string(s + 1) + ", " +
                         std::to_string(t + 1) + ">!!!",
                     report);
    }
  }
}

void Clo_Red_Graph::list_information() const { list_information(std::cout); }

void Clo_Red_Graph::list_information(std::ostream& os) const {
  // The module orders may be ahead of the graphs, which are brought up to date before printing.
  ensure_graphs();
  os << kStars << '\n' << "transitive closure horizontal graph\n";
  h_clo_G.write(os);
  os << kStars << '\n' << "transitive reduction horizontal graph\n";
  h_red_G.write(os);
  os << kStars << '\n' << "transitive closure vertical graph\n";
  v_clo_G.write(os);
  os << kStars << '\n' << "transitive reduction vertical graph\n";
  v_red_G.write(os);
  os << kStars << '\n' << triangle_matrix;
  os << kStars << '\n' << "Best Area=" << get_cost() << std::endl;
}

void print_message(const Graph& G, std::ostream& os) {
  for (edge e : G.all_edges())
    os << '<' << G.label(G.source(e)) << ", " << G.label(G.target(e)) << ", " << G.label(e) << ">\n";
}
