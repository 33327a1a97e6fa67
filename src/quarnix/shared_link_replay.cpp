#include "shared_link_replay.h"

#include <utility>

#include "diagnostics.h"
#include "verify.h"

namespace {

// One package whose replayed load is in progress, and the next of its
// public requirements to load.
struct Frame {
  Package* package;
  std::size_t next;
};

// Keeps the failures verification hands over, with the chain of the loads
// replayed at that moment.
class ReplayObserver : public LoadObserver {
 public:
  ReplayObserver(const std::vector<Frame>& loads, SharedLinkReplay& replay)
      : loads_(loads), replay_(replay) {}

  void failed(LoadFailure failure) override {
    std::vector<std::string> chain;
    for (const Frame& frame : loads_) chain.push_back(frame.package->key.str());
    // The failure is about the innermost package itself unless it is about
    // one of its requirements.
    if (!failure.about_requirement && !chain.empty()) chain.pop_back();
    replay_.failures.push_back({std::move(failure), std::move(chain)});
  }

  void reading(const std::string&) override {}

 private:
  const std::vector<Frame>& loads_;
  SharedLinkReplay& replay_;
};

// A package's lists as the load with every field read left them.
struct SavedLists {
  Package* package;
  ArenaList<Package*> requires_private;
  ArenaList<Requirement> requires_private_specs;
};

class Replay {
 public:
  SharedLinkReplay run(const std::vector<Package*>& requested) {
    {
      ReplayObserver observer(loads_, replay_);
      ScopedLoadObserver observing(observer);
      ScopedTraceOff quiet;  // verification checks again what the load traced
      for (Package* package : requested) load(package);
    }
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
      saved->package->requires_private = std::move(saved->requires_private);
      saved->package->requires_private_specs = std::move(saved->requires_private_specs);
    }
    return std::move(replay_);
  }

 private:
  // A package loaded once: its lists start empty, as those of a package
  // whose load is in progress.
  void start(Package* package) {
    if (!replay_.loaded.insert(package).second) return;
    saved_.push_back({package, std::exchange(package->requires_private, {}),
                      std::exchange(package->requires_private_specs, {})});
    loads_.push_back({package, 0});
  }

  // Without its private entries, verification finds each requirement's
  // entry among the public ones, the last of a name winning.
  void finish(Package& package) {
    package.requires_private = package.requires_;
    check_requirement_versions(package);
    check_conflicts(package);
  }

  void load(Package* requested) {
    start(requested);
    while (!loads_.empty()) {
      Frame& innermost = loads_.back();
      if (innermost.next < innermost.package->requires_.size()) {
        start(innermost.package->requires_[innermost.next++]);
        continue;
      }
      finish(*innermost.package);
      loads_.pop_back();
    }
  }

  SharedLinkReplay replay_;
  std::vector<Frame> loads_;
  std::vector<SavedLists> saved_;
};

}  // namespace

SharedLinkReplay replay_shared_link_load(const std::vector<Package*>& requested) {
  return Replay().run(requested);
}
