/*
 * Numbers the packages reachable from the roots and stores their requirements in one flat array,
 * then groups the nodes into strongly connected components. number must run first, since
 * find_components walks only the arrays it fills. Both keep pending work in vectors instead of
 * recursing, so a long requirement chain cannot exhaust the call stack. Member lists use the same
 * offset scheme as requirement lists.
 */
#include "requirement_graph.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

RequirementGraph::RequirementGraph(const std::vector<Package*>& roots, bool include_private,
                                   bool (*expand)(const Package&)) {
  number(roots, include_private, expand);
  find_components();
}

// Breadth first: the packages met so far are the queue, so the requirements
// of each node are appended in node order and stay contiguous.
void RequirementGraph::number(const std::vector<Package*>& roots, bool include_private,
                              bool (*expand)(const Package&)) {
  std::unordered_map<const Package*, Node> numbers;
  auto node_of = [&](Package* package) {
    auto [entry, added] = numbers.try_emplace(package, static_cast<Node>(packages_.size()));
    if (added) packages_.push_back(package);
    return entry->second;
  };
  for (Package* root : roots) roots_.push_back(node_of(root));
  // A leading 0 and one end offset per node make each list the gap between neighbours: if node 0
  // requires 1 and 2 and those require nothing, the offsets are 0, 2, 2, 2.
  first_target_.push_back(0);
  // node_of may grow packages_ inside the loop, so the walk goes by index and rereads the size.
  for (std::size_t next = 0; next < packages_.size(); ++next) {
    const Package& package = *packages_[next];
    if (!expand || expand(package)) {
      for (Package* required : include_private ? package.requires_private : package.requires_) {
        targets_.push_back(node_of(required));
      }
    }
    first_target_.push_back(static_cast<std::uint32_t>(targets_.size()));
  }
}

// Tarjan's algorithm with an explicit stack of the nodes being searched.
void RequirementGraph::find_components() {
  constexpr std::uint32_t unvisited = std::numeric_limits<std::uint32_t>::max();
  std::size_t count = packages_.size();
  std::vector<std::uint32_t> index(count, unvisited);
  std::vector<std::uint32_t> low(count, 0);
  std::vector<std::uint8_t> on_stack(count, 0);
  std::vector<Node> stack;  // visited nodes not yet in a component
  struct Search {
    Node node;
    std::uint32_t next;  // position of the next requirement in targets_
  };
  std::vector<Search> searches;
  std::uint32_t counter = 0;
  component_.assign(count, 0);
  first_member_.push_back(0);
  auto visit = [&](Node node) {
    index[node] = low[node] = counter++;
    stack.push_back(node);
    on_stack[node] = 1;
    searches.push_back({node, first_target_[node]});
  };
  auto complete = [&](Node root) {
    // The root and the nodes above it, searched from the top: a component
    // costs its own size.
    auto start = stack.end();
    do --start;
    while (*start != root);
    std::size_t first = members_.size();
    for (auto it = start; it != stack.end(); ++it) {
      on_stack[*it] = 0;
      component_[*it] = static_cast<Component>(first_member_.size() - 1);
      members_.push_back(*it);
    }
    stack.erase(start, stack.end());
    std::sort(members_.begin() + static_cast<std::ptrdiff_t>(first), members_.end());
    std::span<const Node> required = requirements(root);
    bool self = std::find(required.begin(), required.end(), root) != required.end();
    cyclic_.push_back(members_.size() - first > 1 || self);
    first_member_.push_back(static_cast<std::uint32_t>(members_.size()));
  };
  for (Node start = 0; start < count; ++start) {
    if (index[start] != unvisited) continue;
    visit(start);
    while (!searches.empty()) {
      Search& search = searches.back();
      Node node = search.node;
      if (search.next < first_target_[node + 1]) {
        // The position is advanced before visit, whose push may move searches and leave search
        // dangling.
        Node required = targets_[search.next++];
        if (index[required] == unvisited) {
          // A visited node off the stack belongs to a finished component and must not lower low.
          visit(required);
        } else if (on_stack[required]) {
          low[node] = std::min(low[node], index[required]);
        }
        continue;
      }
      searches.pop_back();
      if (!searches.empty()) {
        Node parent = searches.back().node;
        low[parent] = std::min(low[parent], low[node]);
      }
      // For 0 -> 1 -> 0, low[1] drops to 0 and is passed up; node 1 stays on the stack until node
      // 0, whose low equals its index, completes both as one component.
      if (low[node] == index[node]) complete(node);
    }
  }
}
