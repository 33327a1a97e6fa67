#include "cycles.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "file_identity.h"
#include "registry.h"

namespace {

// The packages reachable from the checked ones, each a node of the file
// graph: one node per file (by identity), with an edge wherever a package of
// one file requires a package of the other; and the strongly connected set
// of each node.
class FileGraph {
 public:
  // A checked package's file is the one its path names (the checker reads
  // it without the loader).
  void add_checked(const Package* package, const std::string& path) {
    packages_.emplace(package, node_for_file(file_id(path.c_str())));
  }

  // Every package reachable from root gets a node, and its requirements
  // edges. No recursion: an explicit stack.
  void add_reachable(Package* root) {
    std::vector<Package*> pending{root};
    while (!pending.empty()) {
      Package* package = pending.back();
      pending.pop_back();
      if (!walked_.insert(package).second) continue;
      int from = node_of(package);
      for (Package* required : package->requires_private) {
        int to = node_of(required);  // may add a node, and so move edges_
        edges_[from].push_back(to);
        pending.push_back(required);
      }
    }
  }

  // Computes the strongly connected sets, once every package is added.
  void find_components();

  int node(const Package* package) const { return packages_.at(package); }
  int component(const Package* package) const { return components_[node(package)]; }

 private:
  int new_node() {
    edges_.emplace_back();
    return static_cast<int>(edges_.size()) - 1;
  }

  // A package without a file (the virtual one) is a node of its own.
  int node_for_file(const std::optional<FileId>& file) {
    if (!file) return new_node();
    auto [found, added] = by_file_.emplace(*file, 0);
    if (added) found->second = new_node();
    return found->second;
  }

  int node_of(const Package* package) {
    auto [found, added] = packages_.emplace(package, 0);
    if (added) found->second = node_for_file(package->file);
    return found->second;
  }

  std::unordered_map<const Package*, int> packages_;
  std::unordered_set<const Package*> walked_;
  std::unordered_map<FileId, int, FileIdHash> by_file_;
  std::vector<std::vector<int>> edges_;
  std::vector<int> components_;
};

// Tarjan's algorithm with an explicit stack of frames.
void FileGraph::find_components() {
  std::size_t count = edges_.size();
  std::vector<int> index(count, -1), low(count, 0);
  components_.assign(count, -1);
  std::vector<int> open;  // nodes whose set is not complete yet
  struct Frame {
    int node;
    std::size_t next;  // the next edge to follow
  };
  std::vector<Frame> frames;
  int visited = 0;
  int sets = 0;
  auto enter = [&](int node) {
    index[node] = low[node] = visited++;
    open.push_back(node);
    frames.push_back({node, 0});
  };
  for (int root = 0; root < static_cast<int>(count); ++root) {
    if (index[root] >= 0) continue;
    enter(root);
    while (!frames.empty()) {
      int node = frames.back().node;
      if (frames.back().next < edges_[node].size()) {
        int next = edges_[node][frames.back().next++];
        if (index[next] < 0) {
          enter(next);
        } else if (components_[next] < 0) {
          low[node] = std::min(low[node], index[next]);
        }
        continue;
      }
      frames.pop_back();
      if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[node]);
      if (low[node] != index[node]) continue;
      int member;
      do {
        member = open.back();
        open.pop_back();
        components_[member] = sets;
      } while (member != node);
      ++sets;
    }
  }
}

// The shortest chain of requirements from start to a package that is_end
// accepts, as keys, start first; empty when there is none. is_end accepts
// only packages of the checked package's file, so only packages of its
// strongly connected set can be on such a chain.
template <typename IsEnd>
std::vector<std::string> chain_back(Package* start, const FileGraph& graph, IsEnd is_end) {
  int component = graph.component(start);
  std::unordered_map<Package*, Package*> reached_from{{start, nullptr}};
  std::deque<Package*> queue{start};
  while (!queue.empty()) {
    Package* current = queue.front();
    queue.pop_front();
    if (is_end(current)) {
      std::vector<std::string> keys;
      for (Package* step = current; step; step = reached_from[step])
        keys.insert(keys.begin(), step->key.str());
      return keys;
    }
    for (Package* next : current->requires_private) {
      if (graph.component(next) != component) continue;
      if (reached_from.emplace(next, current).second) queue.push_back(next);
    }
  }
  return {};
}

std::string_view file_name_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The chain back to the checked package itself, or to its file loaded by
// its package name (the index's file of that name); failing that, to its
// file loaded by any other name, such as a file name that reaches it
// through a link or "./".
std::vector<std::string> chain_back_to(Package* start, const Package& package,
                                       const std::string& path, const FileGraph& graph) {
  int file = graph.node(&package);
  auto is_package = [&](const Package* member) {
    if (member == &package) return true;
    if (graph.node(member) != file) return false;
    const char* indexed = package_locations().lookup(member->key);
    return indexed && file_name_of(indexed) == file_name_of(path);
  };
  std::vector<std::string> chain = chain_back(start, graph, is_package);
  if (!chain.empty()) return chain;
  return chain_back(start, graph,
                    [&](const Package* member) { return graph.node(member) == file; });
}

}  // namespace

void RequirementCycles::add(Package& package, const std::string& path,
                            std::vector<CycleStart> starts, FindingList& out) {
  if (starts.empty()) return;
  checked_.push_back({&package, path, std::move(starts), &out, out.findings.size()});
}

void RequirementCycles::report() {
  FileGraph graph;
  for (const Checked& checked : checked_) graph.add_checked(checked.package, checked.path);
  for (const Checked& checked : checked_) graph.add_reachable(checked.package);
  graph.find_components();
  for (const Checked& checked : checked_) {
    FindingList found{checked.out->file, {}};
    std::set<Package*> reported;
    for (const CycleStart& start : checked.starts) {
      if (!reported.insert(start.package).second) continue;
      if (graph.component(start.package) != graph.component(checked.package)) continue;
      std::vector<std::string> chain =
          chain_back_to(start.package, *checked.package, checked.path, graph);
      if (chain.empty()) continue;
      std::string message = "requirement cycle: " + checked.package->key;
      for (const std::string& key : chain) message += " -> " + key;
      found.add(start.line, Check::requirement_cycle, message);
    }
    std::vector<Finding>& findings = checked.out->findings;
    findings.insert(findings.begin() + static_cast<std::ptrdiff_t>(checked.position),
                    std::make_move_iterator(found.findings.begin()),
                    std::make_move_iterator(found.findings.end()));
  }
  checked_.clear();
}
