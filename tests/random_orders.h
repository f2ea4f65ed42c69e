// Random module sizes and a random pair of module orders, for tests that
// pack orders directly.
#pragma once

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "orders/module_orders.h"

/// n modules (labels 1..n; one spare entry after them) of widths and
/// heights 1 to 20, drawn width then height, module by module.
inline Modules random_modules(std::mt19937& rng, int n) {
  Modules modules(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k < n; ++k) {
    modules[static_cast<std::size_t>(k)].width = std::uniform_int_distribution<int>(1, 20)(rng);
    modules[static_cast<std::size_t>(k)].height = std::uniform_int_distribution<int>(1, 20)(rng);
  }
  return modules;
}

/// The labels 1..n shuffled once for the first order, then once for the
/// second.
inline Module_Orders random_orders(std::mt19937& rng, int n) {
  std::vector<int> first(static_cast<std::size_t>(n)), second(static_cast<std::size_t>(n));
  std::iota(first.begin(), first.end(), 1);
  std::iota(second.begin(), second.end(), 1);
  std::shuffle(first.begin(), first.end(), rng);
  std::shuffle(second.begin(), second.end(), rng);
  Module_Orders orders;
  orders.assign(first, second);
  return orders;
}
