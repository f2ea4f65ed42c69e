#include "exact/exact_outline.h"

#include <algorithm>
#include <numeric>

namespace {

// Every non-overlapping placement separates each pair one of four ways; the
// least positions meeting the chosen separations fit wherever that
// placement does, so trying every choice (with every turn) is complete.
class Pair_Search {
 public:
  Pair_Search(std::vector<Exact_Block> blocks, std::int64_t width, std::int64_t height, std::int64_t limit)
      : b_(std::move(blocks)), width_(width), height_(height), limit_(limit) {
    const std::size_t n = b_.size();
    turned_.assign(n, false);
    x_.assign(n, 0);
    y_.assign(n, 0);
    right_of_.assign(n, {});
    above_of_.assign(n, {});
    twin_.assign(n, false);
    lifting_.assign(n, false);
    for (std::size_t k = 1; k < n; ++k)
      twin_[k] = b_[k].width == b_[k - 1].width && b_[k].height == b_[k - 1].height;
  }

  Exact_Verdict run() {
    if (start(0)) return Exact_Verdict::fits;
    return nodes_ > limit_ ? Exact_Verdict::undecided : Exact_Verdict::no_fit;
  }
  std::int64_t nodes() const { return nodes_; }
  std::vector<Exact_Place> places() const {
    std::vector<Exact_Place> p(b_.size());
    for (std::size_t k = 0; k < b_.size(); ++k) p[k] = {x_[k], y_[k], turned_[k]};
    return p;
  }

 private:
  std::int64_t w(std::size_t k) const { return turned_[k] ? b_[k].height : b_[k].width; }
  std::int64_t h(std::size_t k) const { return turned_[k] ? b_[k].width : b_[k].height; }

  // Lifts block k in one direction to at least `at` and everything that
  // must follow it; false when something leaves the outline or the lift
  // comes back to a block it is lifting (a cycle of separations: no
  // placement meets it).
  bool lift(bool horizontal, std::size_t k, std::int64_t at) {
    std::vector<std::int64_t>& pos = horizontal ? x_ : y_;
    if (pos[k] >= at) return true;
    const std::int64_t end = at + (horizontal ? w(k) : h(k));
    if (end > (horizontal ? width_ : height_) || lifting_[k]) return false;
    trail_.push_back({horizontal, k, pos[k]});
    pos[k] = at;
    lifting_[k] = true;
    bool ok = true;
    for (std::size_t next : (horizontal ? right_of_ : above_of_)[k])
      if (!(ok = lift(horizontal, next, end))) break;
    lifting_[k] = false;
    return ok;
  }
  void undo(std::size_t mark) {
    for (; trail_.size() > mark; trail_.pop_back()) {
      const Lifted& l = trail_.back();
      (l.horizontal ? x_ : y_)[l.block] = l.was;
    }
  }

  bool start(std::size_t k) {
    if (k == b_.size()) return true;
    const int turns = b_[k].width == b_[k].height ? 1 : 2;
    for (int t = 0; t < turns; ++t) {
      turned_[k] = t == 1;
      x_[k] = y_[k] = 0;
      if (w(k) > width_ || h(k) > height_) continue;
      if (separate(k, 0)) return true;
      if (nodes_ > limit_) return false;
    }
    return false;
  }

  // Separates block k from block i, then from the next one.
  bool separate(std::size_t k, std::size_t i) {
    if (i == k) return start(k + 1);
    for (int way = 0; way < 4; ++way) {
      // Equal blocks can be numbered by x, so a later one is never left of an earlier.
      if (way == 0 && twin_[k] && i == k - 1) continue;
      if (++nodes_ > limit_) return false;
      const std::size_t mark = trail_.size();
      std::size_t from = k, to = i;
      if (way == 1 || way == 3) std::swap(from, to);
      const bool horizontal = way < 2;
      (horizontal ? right_of_ : above_of_)[from].push_back(to);
      const bool ok = lift(horizontal, to, (horizontal ? x_[from] + w(from) : y_[from] + h(from)));
      if (ok && separate(k, i + 1)) return true;
      (horizontal ? right_of_ : above_of_)[from].pop_back();
      undo(mark);
      if (nodes_ > limit_) return false;
    }
    return false;
  }

  struct Lifted {
    bool horizontal;
    std::size_t block;
    std::int64_t was;
  };
  std::vector<Exact_Block> b_;
  std::int64_t width_, height_, limit_;
  std::vector<bool> turned_, twin_, lifting_;
  std::vector<std::int64_t> x_, y_;
  std::vector<std::vector<std::size_t>> right_of_, above_of_;  // separations chosen so far
  std::vector<Lifted> trail_;
  std::int64_t nodes_ = 0;
};

}  // namespace

Exact_Outline_Result exact_outline(const std::vector<Exact_Block>& blocks, std::int64_t width, std::int64_t height,
                                   std::int64_t node_limit) {
  // Longest blocks first: they decide most and fail soonest.
  std::vector<std::size_t> order(blocks.size());
  std::iota(order.begin(), order.end(), 0);
  auto longest = [&](std::size_t k) { return std::max(blocks[k].width, blocks[k].height); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (longest(a) != longest(b)) return longest(a) > longest(b);
    if (blocks[a].width * blocks[a].height != blocks[b].width * blocks[b].height)
      return blocks[a].width * blocks[a].height > blocks[b].width * blocks[b].height;
    return blocks[a].width != blocks[b].width ? blocks[a].width > blocks[b].width : a < b;
  });
  std::vector<Exact_Block> sorted;
  sorted.reserve(order.size());
  for (std::size_t k : order) sorted.push_back(blocks[k]);

  Pair_Search search(std::move(sorted), width, height, node_limit);
  Exact_Outline_Result result;
  result.verdict = search.run();
  result.nodes = search.nodes();
  if (result.verdict == Exact_Verdict::fits) {
    const std::vector<Exact_Place> p = search.places();
    result.places.resize(blocks.size());
    for (std::size_t j = 0; j < order.size(); ++j) result.places[order[j]] = p[j];
  }
  return result;
}
