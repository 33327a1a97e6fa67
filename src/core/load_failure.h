// Load failures: the conditions that end a run while packages load (a
// requirement that cannot be found, a line of a package file that cannot be
// read, a failed verification), each with what a report of it needs: its
// kind, the packages involved, the constraint, the version found, the file
// and line.
//
// A failure is raised where it is met. Without an observer, raising it is
// fatal: its message on its channel and status 1, as it always was. An
// observer (the structured query) takes it instead and loading goes on: the
// requirement is left out, the line changes nothing, verification goes on
// with its next check. Without an observer nothing here changes a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "package.h"

enum class FailureKind {
  not_found,         // no package file of that name, and no file of that path
  unreadable_file,   // a package file that cannot be opened
  bad_file,          // a line of a package file that cannot be read (see problem)
  missing_field,     // a package without Name, Version or Description
  version_mismatch,  // a version that does not meet a requirement's constraint
  conflict,          // a package of the closure that a Conflicts entry names
};

struct LoadFailure {
  FailureKind kind = FailureKind::bad_file;
  // For bad_file: what is wrong with the line (or the file); the kind of
  // the fatal condition a run without an observer ends with.
  FatalKind problem = FatalKind::other;
  // The package whose file or load it belongs to: the package read or
  // verified, or the one whose requirement it is; null for a request of the
  // command line.
  const Package* owner = nullptr;
  // Whether it is about a package that owner requires (a requirement not
  // found, or of the wrong version) rather than about owner itself.
  bool about_requirement = false;
  // The package it is about: the name not found, the package whose version
  // or file it is, the package that declares a conflict. Empty for a line of
  // a file being read: that package is owner, whose key is set once its file
  // is read.
  std::string package;
  // The requirement or Conflicts entry, when there is one.
  std::optional<Requirement> constraint;
  OptionalText version_found;  // of the package found, when one was
  std::string file;  // the package file it is in; empty for the command line
  int line = 0;      // the physical line in file; 0 when not known
  // The field it concerns: the keyword of a line that cannot be read, the
  // requirement field ("Requires", "Requires.private") of a requirement.
  std::string field;
  // What the run printed about it just before the message (the report of a
  // package not found, the reason a file cannot be opened).
  std::string preceding;
  std::string message;  // the message a run ends with, line end included
  FatalChannel channel = FatalChannel::verbose_error;
};

// Receives the failures, and the package files loading reads.
class LoadObserver {
 public:
  virtual ~LoadObserver() = default;
  // A failure; loading goes on once this returns. Printing it is up to the
  // observer.
  virtual void failed(LoadFailure failure) = 0;
  // Loading is about to read the package file at path.
  virtual void reading(const std::string& path) = 0;
};

// The observer installed, or null.
LoadObserver* load_observer();

// Installs observer for the scope's lifetime, then restores the one before.
class ScopedLoadObserver {
 public:
  explicit ScopedLoadObserver(LoadObserver& observer);
  ~ScopedLoadObserver();
  ScopedLoadObserver(const ScopedLoadObserver&) = delete;
  ScopedLoadObserver& operator=(const ScopedLoadObserver&) = delete;

 private:
  LoadObserver* previous_;
};

// Hands the failure to the observer, or, without one, ends the process with
// its message on its channel (fatal).
void raise_load_failure(LoadFailure failure);

// Tells the observer, if any, that the package file at path is read.
void note_package_file_read(const std::string& path);

// Removes the observer.
void reset_load_failure_state();
