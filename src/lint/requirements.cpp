/*
 * Loads the packages that Requires and Requires.private name, links them into the package, and
 * then looks for unmet versions, conflicts, cycles and names given in both fields. Loading comes
 * first because it fills the requirement lists that the later checks depend on. Findings carry the
 * line of the whole field, found once at the start, so two bad entries of one field share a line
 * number.
 */
#include "requirements.h"

#include <set>

#include "closure.h"
#include "diagnostics.h"
#include "loader.h"
#include "verify.h"

namespace {

// The lines of the fields whose lists are in effect (0 when there is none).
struct FieldLines {
  int requires_line = 0;
  int requires_private_line = 0;
  int conflicts_line = 0;
};

int line_number(const ReadLine* line) { return line ? line->number : 0; }

FieldLines field_lines(const std::vector<ReadLine>& lines) {
  return {line_number(last_good_field_line(lines, {"Requires"})),
          line_number(last_good_field_line(lines, {"Requires.private"})),
          line_number(last_good_field_line(lines, {"Conflicts"}))};
}

// One requirement entry and the package that it loaded.
struct Loaded {
  const Requirement* entry;
  Package* package;
  int line;
};

// Loads one entry as the loader does; a failure becomes a finding.
Package* load_entry(const Package& package, const Requirement& entry, int line, FindingList& out) {
  // Two failures are told apart: a null result means that no such package was found, while a
  // FatalError means that loading it went wrong. Both end in a null return, so the caller skips
  // the entry and goes on with the next.
  try {
    ScopedFatalThrow throw_on_fatal;
    if (Package* required = get_package(entry.name)) return required;
    out.add(line, Check::missing_requirement,
            without_line_end(requirement_not_found_message(entry.name, package.key)));
  } catch (const FatalError& error) {
    out.add(line, Check::broken_requirement, without_line_end(error.what()));
  }
  return nullptr;
}

void load_entries(Package& package, const ArenaList<Requirement>& entries, bool is_public,
                  int line, ArenaList<Package*>& private_packages, std::vector<Loaded>& loaded,
                  FindingList& out) {
  for (const Requirement& entry : entries) {
    Package* required = load_entry(package, entry, line, out);
    if (!required) continue;
    // Reached only for entries that loaded, so neither the package's lists nor loaded ever receive
    // a null package.
    link_requirement(package, is_public, required, private_packages);
    loaded.push_back({&entry, required, line});
  }
}

// Public entries first, then private ones, as the loader links them; an
// entry that does not load is left out.
std::vector<Loaded> load_requirements(Package& package, const FieldLines& lines, FindingList& out) {
  std::vector<Loaded> loaded;
  ArenaList<Package*> private_packages;
  // The three steps belong together: reserve, link both fields, finish. Both load_entries calls
  // share private_packages, which is moved away at the end, so nothing can be linked after that.
  reserve_requirement_lists(package, private_packages);
  load_entries(package, package.requires_specs, true, lines.requires_line, private_packages,
               loaded, out);
  load_entries(package, package.requires_private_specs, false, lines.requires_private_line,
               private_packages, loaded, out);
  finish_requirement_lists(package, std::move(private_packages));
  return loaded;
}

void check_versions(const Package& package, const FieldLines& lines, FindingList& out) {
  std::set<const Requirement*> reported;
  for_each_version_mismatch(
      package, [&](const Requirement& entry, const Package&, const std::string& message) {
        // Keyed by the entry's address: one entry met several times gives one finding, while two
        // separate entries with the same text are each reported.
        if (!reported.insert(&entry).second) return;
        int line = package.is_public_requirement(entry) ? lines.requires_line
                                                        : lines.requires_private_line;
        out.add(line, Check::version_mismatch, without_line_end(message));
      });
}

void report_conflicts(Package& package, const FieldLines& lines, FindingList& out) {
  if (package.conflicts.empty()) return;
  // One conflict entry can match several packages and is reported once for each package key. Two
  // candidates with the same key give a single finding for that entry.
  std::set<std::pair<const Requirement*, std::string>> reported;
  for (const Package* candidate : closure_each_package_once(package, true)) {
    for (const Requirement& conflict : package.conflicts) {
      auto message = conflict_message(conflict, *candidate);
      // The message is tested first, so only pairs that really conflict enter the set.
      if (!message || !reported.insert({&conflict, candidate->key.str()}).second) continue;
      out.add(lines.conflicts_line, Check::conflict, without_line_end(*message));
    }
  }
}

// The packages that loaded, each with the line of its field, for the cycle
// check.
std::vector<CycleStart> cycle_starts(const std::vector<Loaded>& loaded) {
  std::vector<CycleStart> starts;
  starts.reserve(loaded.size());
  for (const Loaded& requirement : loaded)
    starts.push_back({requirement.package, requirement.line});
  return starts;
}

// Compares names alone and ignores versions. It works on the entries as written, so a name is
// reported even if its package did not load. With "a, b" in Requires and "b >= 2, b, c" in
// Requires.private, b is reported once; a name repeated within only one field is not.
void check_required_twice(const Package& package, const FieldLines& lines, FindingList& out) {
  std::set<std::string> public_names;
  for (const Requirement& entry : package.requires_specs) public_names.insert(entry.name.str());
  std::set<std::string> reported;
  for (const Requirement& entry : package.requires_private_specs) {
    std::string name = entry.name.str();
    if (!public_names.contains(name) || !reported.insert(name).second) continue;
    out.add(lines.requires_private_line, Check::required_twice,
            "'" + name + "' is named in both Requires and Requires.private");
  }
}

}  // namespace

void check_requirements(const std::vector<ReadLine>& lines, Package& package,
                        const std::string& path, RequirementCycles& cycles, FindingList& out) {
  FieldLines field_line = field_lines(lines);
  std::vector<Loaded> loaded = load_requirements(package, field_line, out);
  check_versions(package, field_line, out);
  report_conflicts(package, field_line, out);
  // The cycle findings are added to out later, when the cycles are reported, so out must stay at
  // its address until then.
  cycles.add(package, path, cycle_starts(loaded), out);
  check_required_twice(package, field_line, out);
}
