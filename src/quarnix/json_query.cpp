#include "json_query.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli.h"
#include "cmake_answer.h"
#include "diagnostics.h"
#include "json_document.h"
#include "load_failure.h"
#include "loader.h"
#include "module_list.h"
#include "output.h"
#include "query.h"
#include "registry.h"
#include "shared_link_replay.h"

namespace {

bool same_failure(const LoadFailure& a, const LoadFailure& b) {
  return a.kind == b.kind && a.owner == b.owner && a.message == b.message;
}

// Takes every failure of the load: prints it as a run that ends with it
// would (what came before it, the report of a package not found or of a file
// that cannot be opened, was printed where it arose), and keeps it with the
// chain of loads that led to it; and keeps the files read.
class QueryObserver : public LoadObserver {
 public:
  explicit QueryObserver(JsonAnswer& answer) : answer_(answer) {}

  // A failure of a package met again (the version of a package required
  // twice) is kept once.
  void failed(LoadFailure failure) override {
    if (failure.owner && known(failure)) return;
    if (failure.channel == FatalChannel::standard_error) {
      fputs(failure.message.c_str(), stderr);
    } else {
      verbose_error("%s", failure.message.c_str());
    }
    std::vector<std::string> chain = loads_in_progress();
    if (!failure.about_requirement && !chain.empty()) chain.pop_back();
    answer_.errors.push_back({std::move(failure), std::move(chain), 0});
  }

  // A file's stamp is taken before it is read: a change while it is read
  // changes the stamp of the next look.
  void reading(const std::string& path) override {
    if (!seen_.insert(path).second) return;
    answer_.files.push_back(path);
    if (cli.json_members & file_stamps_member) answer_.stamps.push_back(file_stamp(path));
  }

 private:
  bool known(const LoadFailure& failure) const {
    return std::any_of(
        answer_.errors.begin(), answer_.errors.end(),
        [&](const JsonAnswer::Error& error) { return same_failure(error.failure, failure); });
  }

  JsonAnswer& answer_;
  std::unordered_set<std::string> seen_;
};

// The requested list; a list that does not parse is an error of the request.
std::vector<Requirement> parse_request(const std::string& text) {
  try {
    ScopedFatalThrow throw_on_fatal;
    return parse_module_list(nullptr, text, "(command line arguments)");
  } catch (const FatalError& error) {
    LoadFailure failure;
    failure.problem = error.kind();
    failure.file = "(command line arguments)";
    failure.message = error.what();
    raise_load_failure(std::move(failure));
    return {};
  }
}

void raise_requested_failure(FailureKind kind, const Requirement& entry, const Package* package,
                             std::string preceding, std::string message) {
  LoadFailure failure;
  failure.kind = kind;
  failure.package = package ? package->key : entry.name;
  failure.constraint = entry;
  if (package) failure.version_found = package->version;
  failure.preceding = std::move(preceding);
  failure.message = std::move(message);
  raise_load_failure(std::move(failure));
}

// Loads each requested entry as --exists does, logging it.
void load_requested(const std::vector<Requirement>& requested, LogFile* log, JsonAnswer& answer) {
  for (const Requirement& entry : requested) {
    MissingPackage missing;
    Package* package = load_package(entry.name, !cli.want_short_errors, missing);
    log_request(log, entry, package);
    answer.query.push_back({entry, package});
    if (!package) {
      raise_requested_failure(
          missing.unreadable ? FailureKind::unreadable_file : FailureKind::not_found, entry,
          nullptr, std::move(missing.report), requested_not_found_message(entry.name));
      continue;
    }
    answer.loaded.push_back(package);
    if (std::optional<std::string> message = requested_version_message(entry, *package)) {
      raise_requested_failure(FailureKind::version_mismatch, entry, package, "", *message);
    } else {
      answer.result.push_back(package);
    }
  }
}

// What a failure met by the load spoils. Without Requires.private and
// Libs.private a run meets the failures of the packages it loads, apart from
// those of these two fields; its own verification is replayed.
unsigned scopes_of(const LoadFailure& failure, const SharedLinkReplay& replay) {
  if (!failure.owner) return every_scope;
  if (failure.kind == FailureKind::bad_file && failure.field == "Libs.private") return static_scope;
  unsigned scopes = shared_cflags_scope | static_scope;
  if (failure.kind == FailureKind::version_mismatch || failure.kind == FailureKind::conflict) {
    return scopes;
  }
  if (failure.field != "Requires.private" && replay.loaded.count(failure.owner)) {
    scopes |= shared_libs_scope;
  }
  return scopes;
}

// Gives each error its scopes; a failure of the replayed shared load is the
// error met already, or one of the shared linker flags alone.
void settle_scopes(JsonAnswer& answer) {
  SharedLinkReplay replay = replay_shared_link_load(answer.loaded);
  for (JsonAnswer::Error& error : answer.errors) error.scopes = scopes_of(error.failure, replay);
  for (SharedLinkReplay::Failure& replayed : replay.failures) {
    bool known = false;
    for (JsonAnswer::Error& error : answer.errors) {
      if (!same_failure(error.failure, replayed.failure)) continue;
      error.scopes |= shared_libs_scope;
      known = true;
    }
    if (!known) {
      answer.errors.push_back(
          {std::move(replayed.failure), std::move(replayed.chain), shared_libs_scope});
    }
  }
}

}  // namespace

int run_json_query(const std::string& package_args) {
  package_init();
  JsonAnswer answer;
  QueryObserver observer(answer);
  std::unique_ptr<LogFile> log = open_log();
  {
    ScopedLoadObserver observing(observer);
    std::vector<Requirement> requested = parse_request(package_args);
    if (requested.empty() && answer.errors.empty()) {
      fprintf(stderr, "Must specify package names on the command line\n");
      return EXIT_FAILURE;
    }
    load_requested(requested, log.get(), answer);
  }
  bool logged = !log || log->close();
  settle_scopes(answer);
  unsigned scope = cli.want_static_lib_list ? static_scope : shared_cflags_scope;
  answer.found = !(failed_scopes(answer) & scope);
  if (cli.json_members & file_stamps_member) take_stamp_digests(answer);
  if (cli.json_members & cmake_answer_member) {
    output_write(cmake_answer(answer, cli.want_static_lib_list, scope));
  } else {
    output_write(json_document(answer, cli.json_members ? cli.json_members : every_member));
  }
  return answer.found && logged ? EXIT_SUCCESS : EXIT_FAILURE;
}
