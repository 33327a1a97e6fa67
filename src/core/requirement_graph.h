// The requirement graph that some packages reach, numbered: each package
// object a node (in the order a depth-first walk first meets them), its
// requirement list an array of nodes (list order, repeats kept), and the
// strongly connected sets of the graph (packages that require each other,
// directly or through others) as components.
//
// Components are numbered in the order Tarjan's algorithm completes them, so
// every requirement that leaves a component leads to one with a smaller
// number. A component is cyclic when it has more than one member or its one
// member requires itself: only there can a walk meet a package on its own
// chain. The graph is a snapshot: it reads the requirement lists once, when
// it is built. Neither the building nor the graph recurses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "package.h"

class RequirementGraph {
 public:
  using Node = std::uint32_t;
  using Component = std::uint32_t;

  // The graph of the packages that roots reach through requires_private
  // (include_private) or requires_. A package for which expand returns false
  // is a node without requirements (when expand is given).
  RequirementGraph(const std::vector<Package*>& roots, bool include_private,
                   bool (*expand)(const Package&) = nullptr);

  std::size_t size() const { return packages_.size(); }
  Package* package(Node node) const { return packages_[node]; }
  // The node of the i-th root.
  Node root(std::size_t i) const { return roots_[i]; }

  std::span<const Node> requirements(Node node) const {
    return {targets_.data() + first_target_[node], targets_.data() + first_target_[node + 1]};
  }

  std::size_t component_count() const { return first_member_.size() - 1; }
  Component component(Node node) const { return component_[node]; }
  bool cyclic(Component component) const { return cyclic_[component] != 0; }
  // The members of a component, in node order.
  std::span<const Node> members(Component component) const {
    return {members_.data() + first_member_[component],
            members_.data() + first_member_[component + 1]};
  }

 private:
  void number(const std::vector<Package*>& roots, bool include_private,
              bool (*expand)(const Package&));
  void find_components();

  std::vector<Package*> packages_;
  std::vector<Node> roots_;
  // The requirements of node n are targets_[first_target_[n] .. first_target_[n + 1]).
  std::vector<std::uint32_t> first_target_;
  std::vector<Node> targets_;
  std::vector<Component> component_;
  std::vector<std::uint8_t> cyclic_;
  // The members of component c are members_[first_member_[c] .. first_member_[c + 1]).
  std::vector<std::uint32_t> first_member_;
  std::vector<Node> members_;
};
