/*
 * Answers a query in plain text, or hands it to run_json_query when JSON is wanted. run_query
 * resolves the requested modules through process_package_args, and print_output runs only if every
 * one was found and met its constraint. The log helpers and the message builders here also serve
 * the JSON query, which keeps the wording of both the same. The options are read from the shared
 * cli object throughout.
 */
#include "query.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli.h"
#include "closure.h"
#include "diagnostics.h"
#include "flags.h"
#include "json_query.h"
#include "loader.h"
#include "module_list.h"
#include "output.h"
#include "package.h"
#include "registry.h"
#include "requirement_entries.h"
#include "variables.h"
#include "version.h"

namespace {

// Puts the version given by an option in place of the entry's own constraint. An exact version
// wins over a minimum, and a minimum over a maximum; only one applies. With a required exact
// version of 2, a requested "foo >= 1" is tested as "foo = 2".
void apply_version_options(Requirement& entry) {
  const std::optional<std::string>* required = nullptr;
  Comparison comparison = CMP_ANY;
  if (cli.required_exact_version) {
    required = &cli.required_exact_version;
    comparison = CMP_EQ;
  } else if (cli.required_atleast_version) {
    required = &cli.required_atleast_version;
    comparison = CMP_GE;
  } else if (cli.required_max_version) {
    required = &cli.required_max_version;
    comparison = CMP_LE;
  }
  // Without such an option the entry keeps the constraint written in the request.
  if (!required) return;
  entry.comparison = comparison;
  entry.version = **required;
}

// Reports a mismatch as well as testing for it, so a caller needs no message of its own.
bool check_version(const Requirement& entry, const Package& package) {
  std::optional<std::string> message = requested_version_message(entry, package);
  if (message) verbose_error("%s", message->c_str());
  return !message;
}

// "--print-variables": the names each package's file defines; an empty line
// between packages.
void print_variable_names(const std::vector<Package*>& packages) {
  for (std::size_t i = 0; i < packages.size(); ++i) {
    if (i > 0) output_printf("\n");
    if (packages[i]->variables) {
      packages[i]->variables->for_each(
          [](const char* key, const char* value) { print_hashtable_key(key, value); });
    }
  }
}

void print_provides(const std::vector<Package*>& packages) {
  for (const Package* package : packages) {
    // Leading slashes are left out of the printed name: "//foo" gives "foo". A key with nothing
    // but slashes has no name to print and is skipped.
    std::size_t start = package->key.view().find_first_not_of('/');
    if (start == std::string::npos) continue;
    output_printf("%s = %s\n", package->key.c_str() + start, package->version->c_str());
  }
}

// One requirement line: the key, with the operator and version written for it.
void print_requirement(const RequirementEntries& entries, const Package& required) {
  // The package alone doesn't tell which constraint was written for it, so the entry is looked up
  // by key. With no entry, or one that accepts any version, the key stands alone; any other
  // comparison must carry a version, as it is dereferenced here.
  const Requirement* entry = entries.find(required.key);
  if (entry && entry->comparison != CMP_ANY) {
    output_printf("%s %s %s\n", required.key.c_str(), comparison_to_str(entry->comparison),
                  entry->version->c_str());
  } else {
    output_printf("%s\n", required.key.c_str());
  }
}

void print_requires(const std::vector<Package*>& packages) {
  for (const Package* package : packages) {
    RequirementEntries entries(*package);
    for (const Package* required : package->requires_) print_requirement(entries, *required);
  }
}

// Private requirements that are not also public ones.
void print_requires_private(const std::vector<Package*>& packages) {
  for (const Package* package : packages) {
    RequirementEntries entries(*package);
    for (const Package* required : package->requires_private) {
      const ArenaList<Package*>& public_list = package->requires_;
      // Compares pointers, so a requirement is left out only when both lists hold the same Package
      // object.
      if (std::find(public_list.begin(), public_list.end(), required) != public_list.end()) {
        continue;
      }
      print_requirement(entries, *required);
    }
  }
}

// The order of output is fixed by this function, not by the order of the options, and several
// kinds of output can follow each other in one run.
int print_output(const std::vector<Package*>& packages) {
  if (cli.want_variable_list) print_variable_names(packages);
  if (cli.want_uninstalled) {
    // The answer to this option is the exit status alone: one requested package that passes the
    // test is enough for success. Returning here also skips every output below.
    bool any = std::any_of(packages.begin(), packages.end(),
                           [](Package* package) { return pkg_uninstalled(*package); });
    return any ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  if (cli.want_version) {
    for (const Package* package : packages) output_printf("%s\n", package->version->c_str());
  }
  if (cli.want_provides) print_provides(packages);
  if (cli.want_requires) print_requires(packages);
  if (cli.want_requires_private) print_requires_private(packages);
  // The variable's value and the flags share one line, so the line end is held back until both had
  // their turn and is written once.
  bool line_end_owed = false;
  if (cli.variable_name) {
    output_printf("%s", packages_get_var(packages, *cli.variable_name).c_str());
    line_end_owed = true;
  }
  if (cli.pkg_flags != 0) {
    write_package_flags(packages, cli.pkg_flags);
    line_end_owed = true;
  }
  if (line_end_owed) output_printf("\n");
  return EXIT_SUCCESS;
}

}  // namespace

// Gives null when QUARNIX_LOG is not set; log_request and the callers take null to mean that
// nothing is logged.
std::unique_ptr<LogFile> open_log() {
  const char* log_path = std::getenv("QUARNIX_LOG");
  if (!log_path) return nullptr;
  auto log = std::make_unique<LogFile>(log_path);
  // Tested before is_open() so that a FIFO without a reader gets its own message instead of the
  // general one.
  if (log->fifo_without_reader()) {
    fatal(FatalChannel::standard_error, "Cannot open log file: %s: a FIFO that no process reads\n",
          log_path);
  }
  if (!log->is_open()) fatal(FatalChannel::standard_error, "Cannot open log file: %s\n", log_path);
  return log;
}

// A package not found is logged by name only, without its constraint; a found one whose entry has
// no version gets "(null)" in its place.
void log_request(LogFile* log, const Requirement& entry, const Package* package) {
  if (!log) return;
  if (!package) {
    log->printf("%s NOT-FOUND\n", entry.name.c_str());
    return;
  }
  log->printf("%s %s %s\n", entry.name.c_str(), comparison_to_str(entry.comparison),
              entry.version ? entry.version->c_str() : "(null)");
}

std::string requested_not_found_message(std::string_view name) {
  std::string message = "No package '";
  message.append(name);
  message += "' found\n";
  return message;
}

// A package read without its Version (possible only while failures are
// observed) meets every constraint: its verification reports it.
std::optional<std::string> requested_version_message(const Requirement& entry,
                                                     const Package& package) {
  // The entry's version may be absent here and is then passed as null. Past this test it is
  // dereferenced unchecked, so an entry that can fail must have a version.
  if (!package.version || version_test(entry.comparison, package.version->c_str(),
                                       entry.version ? entry.version->c_str() : nullptr)) {
    return std::nullopt;
  }
  const char* name = package.name ? package.name->c_str() : "(null)";
  std::string message = format_message("Requested '%s %s %s' but version of %s is %s\n",
                                       entry.name.c_str(), comparison_to_str(entry.comparison),
                                       entry.version->c_str(), name, package.version->c_str());
  if (package.url) {
    message +=
        format_message("You may find new versions of %s at %s\n", name, package.url->c_str());
  }
  return message;
}

void print_hashtable_key(const char* key, const char*) { output_printf("%s\n", key); }

// True when at least one package in the closure is marked uninstalled, so a dependency can decide
// the answer for the package asked about.
bool pkg_uninstalled(Package& package) {
  std::vector<Package*> closure = closure_each_package_once(package, false);
  return std::any_of(closure.begin(), closure.end(),
                     [](const Package* member) { return member->uninstalled; });
}

// Goes on after a failure, so that one run reports and logs every bad entry. If "a" is missing and
// "b" is good, packages receives b and the result is still false; the caller must therefore check
// the result before using the list.
bool process_package_args(const std::string& text, std::vector<Package*>& packages, LogFile* log) {
  ArenaList<Requirement> requested = parse_module_list(nullptr, text, "(command line arguments)");
  if (requested.empty()) {
    fprintf(stderr, "Must specify package names on the command line\n");
    return false;
  }
  bool all_found = true;
  for (Requirement& entry : requested) {
    apply_version_options(entry);
    Package* package =
        cli.want_short_errors ? get_package_quiet(entry.name) : get_package(entry.name);
    // Stands after apply_version_options so that the log shows the constraint really tested, and
    // before the version check so that a mismatch is logged too.
    log_request(log, entry, package);
    if (!package) {
      verbose_error("%s", requested_not_found_message(entry.name).c_str());
      all_found = false;
    } else if (!check_version(entry, *package)) {
      all_found = false;
    } else {
      packages.push_back(package);
    }
  }
  return all_found;
}

int run_query(const std::string& package_args) {
  // Branches off before package_init() because run_json_query makes that call itself.
  if (cli.want_json) return run_json_query(package_args);
  package_init();
  // Listing needs no module names, so it ends before the log is opened and the arguments are
  // parsed.
  if (cli.want_list) {
    print_package_list();
    return EXIT_SUCCESS;
  }
  std::unique_ptr<LogFile> log = open_log();
  std::vector<Package*> packages;
  bool all_found = process_package_args(package_args, packages, log.get());
  // Closed before the results are looked at, so the log is finished on failing runs too. A log
  // that fails to close fails the run and holds back the output, even with every package found;
  // having no log counts as success.
  bool logged = !log || log->close();
  if (!all_found || !logged) return EXIT_FAILURE;
  // Failures have already returned, so reaching this point is itself the positive answer and
  // nothing is printed.
  if (cli.want_exists) return EXIT_SUCCESS;
  return print_output(packages);
}
