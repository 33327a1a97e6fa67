/*
 * Holds the one observer pointer that decides whether a load failure is fatal.
 */
#include "load_failure.h"

#include <utility>

namespace {

LoadObserver* observer = nullptr;

}  // namespace

LoadObserver* load_observer() { return observer; }

ScopedLoadObserver::ScopedLoadObserver(LoadObserver& installed)
    : previous_(std::exchange(observer, &installed)) {}

// Nested scopes must end innermost first, or previous_ brings back the wrong observer.
ScopedLoadObserver::~ScopedLoadObserver() { observer = previous_; }

void raise_load_failure(LoadFailure failure) {
  // fatal does not return, so observer is set below.
  if (!observer) fatal(failure.problem, failure.channel, "%s", failure.message.c_str());
  observer->failed(std::move(failure));
}

void note_package_file_read(const std::string& path) {
  if (observer) observer->reading(path);
}

void reset_load_failure_state() { observer = nullptr; }
