// A first placement of rows filled to a given width: the modules, tallest
// first, go left to right into a row until the next would pass the width,
// then into a new row above. Rows of one height waste little, so the search
// starts from a compact chip of about the width asked for (a fixed outline's
// width, say) instead of one it must first fold into shape.
#include <algorithm>
#include <numeric>

#include "fplan/clo_red.h"

void Clo_Red_Graph::init_rows(double row_width) {
  const int N = static_cast<int>(modules.size()) - 1;
  if (N < 2) {
    init();
    return;
  }
  const auto module = [this](int label) -> const Module& { return modules[static_cast<std::size_t>(label - 1)]; };
  std::vector<int> by_height(static_cast<std::size_t>(N));
  std::iota(by_height.begin(), by_height.end(), 1);
  std::stable_sort(by_height.begin(), by_height.end(),
                   [&](int a, int b) { return module(a).height > module(b).height; });
  std::vector<int> row_of(static_cast<std::size_t>(N) + 1, 0);
  std::vector<int> place_of(row_of);  // place in its row, from the left
  int row = 0;
  int in_row = 0;
  double used = 0;
  for (int label : by_height) {
    const int w = module(label).width;
    if (in_row > 0 && used + w > row_width) {
      ++row;
      in_row = 0;
      used = 0;
    }
    row_of[static_cast<std::size_t>(label)] = row;
    place_of[static_cast<std::size_t>(label)] = in_row++;
    used += w;
  }
  std::vector<Edge_Type> relation;
  relation.reserve(static_cast<std::size_t>(N) * static_cast<std::size_t>(N - 1) / 2);
  for (int a = 1; a <= N; ++a) {
    const auto ua = static_cast<std::size_t>(a);
    for (int b = a + 1; b <= N; ++b) {
      const auto ub = static_cast<std::size_t>(b);
      if (row_of[ua] == row_of[ub])
        relation.push_back(place_of[ua] < place_of[ub] ? H : h);
      else
        relation.push_back(row_of[ua] < row_of[ub] ? V : v);
    }
  }
  build_from_relation(relation);
  // Rows read as module orders: kept from the start, the search's snapshots
  // copy the orders instead of four graphs of all pairs of modules.
  keep_orders();
}
