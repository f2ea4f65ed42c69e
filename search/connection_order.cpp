/*
 * Grows the order greedily: nets become lists of distinct modules with a reverse index, then each
 * round scans the untaken modules and adds the chosen one's net weights to its neighbours' ties.
 */
#include "search/connection_order.h"

#include <algorithm>

std::vector<int> connection_order(const FloorPlan& fp) {
  const auto N = static_cast<std::size_t>(fp.size());
  const Modules& modules = fp.get_modules();
  // The nets of each module, each net as its distinct modules (pads left out).
  std::vector<std::vector<int>> net_modules;
  std::vector<std::vector<int>> nets_of(N);
  for (const Net& net : fp.get_network()) {
    std::vector<int> members;
    for (const Pin_Ref& r : net)
      if (r.mod >= 0 && static_cast<std::size_t>(r.mod) < N) members.push_back(r.mod);
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    // Fewer than two modules tie nothing, and a single one would make the weight's divisor zero.
    if (members.size() < 2) continue;
    // The size before the push below is this net's index, so this must come first.
    for (const int m : members) nets_of[static_cast<std::size_t>(m)].push_back(static_cast<int>(net_modules.size()));
    net_modules.push_back(std::move(members));
  }
  std::vector<double> tie(N, 0.0);
  std::vector<char> taken(N, 0);
  std::vector<int> order;
  order.reserve(N);
  const auto area = [&](std::size_t k) { return modules[k].area; };
  while (order.size() < N) {
    std::size_t next = N;
    for (std::size_t k = 0; k < N; ++k) {
      if (taken[k]) continue;
      // Strict comparisons leave a full draw with the lowest index.
      if (next == N || tie[k] > tie[next] || (tie[k] == tie[next] && area(k) > area(next))) next = k;
    }
    taken[next] = 1;
    order.push_back(static_cast<int>(next));
    for (const int n : nets_of[next]) {
      const std::vector<int>& members = net_modules[static_cast<std::size_t>(n)];
      // A net of 3 adds 0.5 per member taken.
      const double w = 1.0 / static_cast<double>(members.size() - 1);
      for (const int m : members) tie[static_cast<std::size_t>(m)] += w;
    }
  }
  return order;
}
