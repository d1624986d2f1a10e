// The probing insertion sort by text length, whose tie order decides which candidate the
// body extractor takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "web/event_pump.h"

namespace plexaro {

// Reorders `items` into the order of a probing insertion sort by `keyOf(item)` (a size).
// Items are placed one by one in input order; with j placed, an item probes position
// ceil(j / 2) and walks from there to its place. The outcome is sorted; only the order
// among equal keys depends on the probe: descending, a new item goes behind the placed
// items of its key when the probed key is at least its own and in front of them
// otherwise; ascending, behind them when the probed key is smaller and in front of them
// otherwise. Runs in O(n log n), since that decision needs only the number of placed keys
// below the new one, which a counting tree keeps. Pumps events once per item.
template <typename T, typename KeyOf>
void SortByKeyProbing(std::vector<T>& items, bool descending, KeyOf keyOf) {
  const size_t n = items.size();
  if (n < 2) return;
  // Ranks of the keys, from one sort of (key, item) pairs.
  std::vector<std::pair<size_t, size_t>> byKey(n);
  for (size_t i = 0; i < n; ++i) byKey[i] = {size_t(keyOf(items[i])), i};
  std::sort(byKey.begin(), byKey.end());
  std::vector<size_t> ranks(n);
  size_t rankCount = 0;
  for (size_t j = 0; j < n; ++j) {
    if (j > 0 && byKey[j].first != byKey[j - 1].first) ++rankCount;
    ranks[byKey[j].second] = rankCount;
  }
  ++rankCount;
  // Fenwick tree over key ranks: how many placed items have a key of rank below r.
  std::vector<uint32_t> tree(rankCount + 1, 0);
  auto countBelow = [&](size_t rank) {
    size_t sum = 0;
    for (size_t r = rank; r > 0; r -= r & (~r + 1)) sum += tree[r];
    return sum;
  };
  auto place = [&](size_t rank) {
    for (size_t r = rank + 1; r < tree.size(); r += r & (~r + 1)) ++tree[r];
  };

  // Per item: its rank and whether it went to the front of its run (the latest front
  // comes first) or to its end. Laid out as one flat array, without a list per key.
  std::vector<size_t> fronts(rankCount, 0), backs(rankCount, 0);
  std::vector<bool> toFronts(n);
  for (size_t i = 0; i < n; ++i) {
    PumpEvents();
    const size_t rank = ranks[i];
    const size_t placed = i;
    const size_t probe = (placed + 1) / 2;  // 1-based; 0 when nothing is placed yet
    const size_t smaller = countBelow(rank);
    bool toFront;
    if (descending) {
      // The probed key is smaller exactly when the probe lies past every key >= ours.
      toFront = probe > placed - smaller;
    } else {
      // The probed key is smaller exactly when the probe lies among the smaller keys.
      toFront = !(probe >= 1 && probe <= smaller);
    }
    if (placed == 0) toFront = false;
    toFronts[i] = toFront;
    ++(toFront ? fronts : backs)[rank];
    place(rank);
  }
  // Where each run starts, then each item's place: fronts fill their part from its end.
  std::vector<size_t> nextFront(rankCount), nextBack(rankCount);
  size_t at = 0;
  for (size_t k = 0; k < rankCount; ++k) {
    const size_t r = descending ? rankCount - 1 - k : k;
    nextFront[r] = at + fronts[r];
    nextBack[r] = at + fronts[r];
    at += fronts[r] + backs[r];
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) {
    order[toFronts[i] ? --nextFront[ranks[i]] : nextBack[ranks[i]]++] = i;
  }
  std::vector<T> sorted;
  sorted.reserve(n);
  for (size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace plexaro
