// The strongly connected parts of a directed graph, for the orders and cycle checks of a
// database's tables and queries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace zel {

// The number of the strongly connected part of each node of the graph whose node v has the
// edges `edges[v]` (indexes of other nodes). Tarjan's algorithm with a stack of its own, so that
// a chain of thousands of nodes is no recursion as deep. Parts are numbered from 0 in the order
// Tarjan's algorithm closes them: a part never reaches one of a greater number.
inline std::vector<size_t> StronglyConnectedComponents(
    const std::vector<std::vector<size_t>>& edges) {
  const size_t count = edges.size();
  constexpr size_t kUnseen = static_cast<size_t>(-1);
  std::vector<size_t> index(count, kUnseen), low(count, 0), component(count, kUnseen);
  std::vector<bool> on_stack(count, false);
  std::vector<size_t> stack;
  std::vector<std::pair<size_t, size_t>> calls;  // node, next edge
  size_t next_index = 0, components = 0;
  for (size_t root = 0; root < count; ++root) {
    if (index[root] != kUnseen) continue;
    calls.emplace_back(root, 0);
    while (!calls.empty()) {
      const size_t v = calls.back().first;
      size_t& edge = calls.back().second;
      if (edge == 0 && index[v] == kUnseen) {
        index[v] = low[v] = next_index++;
        stack.push_back(v);
        on_stack[v] = true;
      }
      if (edge < edges[v].size()) {
        const size_t w = edges[v][edge++];
        if (index[w] == kUnseen) {
          calls.emplace_back(w, 0);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      if (low[v] == index[v]) {
        size_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          component[w] = components;
        } while (w != v);
        ++components;
      }
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[v]);
    }
  }
  return component;
}

}  // namespace zel
