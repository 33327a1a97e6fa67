#include "json_document.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "build_config.h"
#include "closure.h"
#include "diagnostics.h"
#include "flag_fields.h"
#include "flags.h"
#include "json_writer.h"
#include "package_file.h"
#include "registry.h"
#include "search_path.h"
#include "string_table.h"
#include "variables.h"
#include "version.h"

namespace {

using Layout = JsonWriter::Layout;

const char* kind_name(const LoadFailure& failure) {
  switch (failure.kind) {
    case FailureKind::not_found: return "not_found";
    case FailureKind::unreadable_file: return "unreadable_file";
    case FailureKind::bad_file: return failure.owner ? "bad_file" : "bad_request";
    case FailureKind::missing_field: return "missing_field";
    case FailureKind::version_mismatch: return "version_mismatch";
    case FailureKind::conflict: return "conflict";
  }
  return "other";
}

const char* problem_name(FatalKind kind) {
  switch (kind) {
    case FatalKind::undefined_variable: return "undefined_variable";
    case FatalKind::duplicate_variable: return "duplicate_variable";
    case FatalKind::repeated_field: return "repeated_field";
    case FatalKind::bad_requirement_list: return "bad_requirement_list";
    case FatalKind::bad_flag_field: return "bad_flag_field";
    case FatalKind::too_large: return "too_large";
    case FatalKind::other: break;
  }
  return "other";
}

// "name", "operator", "version": no operator and no version for an entry
// without a constraint.
void write_requirement_members(JsonWriter& json, const Requirement& entry) {
  json.key("name");
  json.string(entry.name);
  json.key("operator");
  if (entry.comparison == CMP_ANY) {
    json.null();
  } else {
    json.string(comparison_to_str(entry.comparison));
  }
  json.key("version");
  json.optional_string(entry.version);
}

void write_requirement(JsonWriter& json, const Requirement& entry) {
  json.begin_object(Layout::one_line);
  write_requirement_members(json, entry);
  json.end_object();
}

void write_requirements(JsonWriter& json, const std::vector<Requirement>& entries) {
  json.begin_array();
  for (const Requirement& entry : entries) write_requirement(json, entry);
  json.end_array();
}

void write_query(JsonWriter& json, const JsonAnswer& answer) {
  json.begin_array();
  for (const JsonAnswer::Request& request : answer.query) {
    json.begin_object(Layout::one_line);
    write_requirement_members(json, request.entry);
    const Package* package = request.package;
    json.key("package");
    json.string_or_null(package ? std::string_view(package->key) : std::string_view());
    json.key("version_found");
    json.optional_string(package ? package->version : OptionalText());
    json.end_object();
  }
  json.end_array();
}

void write_scopes(JsonWriter& json, unsigned scopes) {
  std::vector<std::string> names;
  if (scopes & shared_cflags_scope) names.push_back("shared_cflags");
  if (scopes & shared_libs_scope) names.push_back("shared_libs");
  if (scopes & static_scope) names.push_back("static");
  json.strings(names);
}

void write_error(JsonWriter& json, const JsonAnswer::Error& error) {
  const LoadFailure& failure = error.failure;
  json.begin_object();
  json.key("kind");
  json.string(kind_name(failure));
  json.key("problem");
  if (failure.kind == FailureKind::bad_file) {
    json.string(problem_name(failure.problem));
  } else {
    json.null();
  }
  json.key("package");
  // A line of a file being read belongs to the package read from it.
  json.string_or_null(failure.package.empty() && failure.owner ? failure.owner->key
                                                               : failure.package);
  json.key("chain");
  json.strings(error.chain);
  json.key("constraint");
  if (failure.constraint) {
    write_requirement(json, *failure.constraint);
  } else {
    json.null();
  }
  json.key("version_found");
  json.optional_string(failure.version_found);
  json.key("file");
  json.string_or_null(failure.file);
  json.key("line");
  if (failure.line > 0) {
    json.number(failure.line);
  } else {
    json.null();
  }
  json.key("field");
  json.string_or_null(failure.field);
  json.key("fails");
  write_scopes(json, error.scopes);
  json.key("message");
  json.string(failure.preceding + failure.message);
  json.end_object();
}

void write_variables(JsonWriter& json, const StringTable* variables) {
  json.begin_object();
  if (variables) {
    variables->for_each_in_order([&](std::string_view name, std::string_view value) {
      json.key(name);
      json.string(value);
    });
  }
  json.end_object();
}

// The later files of each stem that its first file shadows.
std::map<std::string_view, std::vector<std::string>> shadowed_by_stem() {
  std::map<std::string_view, std::vector<std::string>> shadowed;
  for (const PackageIndex::Shadowed& file : package_locations().shadowed_files()) {
    shadowed[file.stem].push_back(file.path);
  }
  return shadowed;
}

void write_package(JsonWriter& json, const Package& package,
                   const std::map<std::string_view, std::vector<std::string>>& shadowed) {
  json.begin_object();
  json.key("key");
  json.string(package.key);
  json.key("name");
  json.optional_string(package.name);
  json.key("version");
  json.optional_string(package.version);
  json.key("description");
  json.optional_string(package.description);
  json.key("url");
  json.optional_string(package.url);
  json.key("file");
  json.string_or_null(package.path);
  json.key("search_position");
  json.number(package.path_position);
  json.key("uninstalled");
  json.boolean(package.uninstalled);
  // Only a file the index gives for the key shadows others.
  json.key("shadows");
  const char* indexed = package_locations().lookup(package.key);
  auto later = shadowed.find(package.key);
  json.strings(indexed && package.path == indexed && later != shadowed.end()
                   ? later->second
                   : std::vector<std::string>{});
  json.key("requires");
  write_requirements(json, package.requires_specs);
  json.key("requires_private");
  write_requirements(json, package.requires_private_specs);
  json.key("conflicts");
  write_requirements(json, package.conflicts);
  json.key("variables");
  write_variables(json, package.variables.get());
  json.end_object();
}

// The packages found for the requested modules, in the order requested,
// once each.
std::vector<const Package*> requested_packages(const JsonAnswer& answer) {
  std::vector<const Package*> packages;
  for (const JsonAnswer::Request& request : answer.query) {
    if (request.package &&
        std::find(packages.begin(), packages.end(), request.package) == packages.end()) {
      packages.push_back(request.package);
    }
  }
  return packages;
}

void write_packages(JsonWriter& json, const JsonAnswer& answer, bool requested_only) {
  std::map<std::string_view, std::vector<std::string>> shadowed = shadowed_by_stem();
  json.begin_array();
  if (requested_only) {
    for (const Package* package : requested_packages(answer)) {
      write_package(json, *package, shadowed);
    }
  } else {
    for (const Package* package : packages_closure(answer.loaded, true)) {
      write_package(json, *package, shadowed);
    }
  }
  json.end_array();
}

// One argument of a flag list: {"arg": ..., "package": KEY}.
void write_argument(JsonWriter& json, std::string_view argument, const Package& package) {
  json.begin_object(Layout::one_line);
  json.key("arg");
  json.string(argument);
  json.key("package");
  json.string(package.key);
  json.end_object();
}

// How a link mode's arguments are written: {"arg", "package"} objects, a
// line each, or their texts alone, on one line.
enum class ArgumentForm { objects, texts };

void begin_arguments(JsonWriter& json, ArgumentForm form) {
  json.begin_array(form == ArgumentForm::texts ? Layout::one_line : Layout::lines);
}

void write_argument(JsonWriter& json, std::string_view argument, const Package& package,
                    ArgumentForm form) {
  if (form == ArgumentForm::texts) {
    json.string(argument);
  } else {
    write_argument(json, argument, package);
  }
}

// Calls take(argument, package) for each argument of the flags, in order.
template <typename Take>
void for_each_argument(const std::vector<PlacedFlag>& flags, Take take) {
  for (const PlacedFlag& placed : flags) {
    const Flag& flag = *placed.flag;
    // Most flags are one argument as they are written: no escape, no blank.
    if (!takes_sysroot(flag) && flag.text.view().find_first_of("\\' ") == std::string_view::npos) {
      take(flag.text.view(), *placed.package);
      continue;
    }
    for (const std::string& argument : flag_arguments(flag)) take(argument, *placed.package);
  }
}

void write_flag_list(JsonWriter& json, const std::vector<PlacedFlag>& flags, ArgumentForm form) {
  begin_arguments(json, form);
  for_each_argument(flags, [&](std::string_view argument, const Package& package) {
    write_argument(json, argument, package, form);
  });
  json.end_array();
}

struct View {
  const char* name;
  std::uint8_t mask;
};

constexpr View cflags_views[] = {
    {"cflags", CFLAGS_ANY}, {"cflags_I", CFLAGS_I}, {"cflags_other", CFLAGS_OTHER}};
constexpr View libs_views[] = {
    {"libs", LIBS_ANY}, {"libs_L", LIBS_L}, {"libs_l", LIBS_l}, {"libs_other", LIBS_OTHER}};
constexpr std::uint8_t view_masks[] = {CFLAGS_ANY, CFLAGS_I, CFLAGS_OTHER, LIBS_ANY,
                                       LIBS_L,     LIBS_l,   LIBS_OTHER};

// The flag lists of the views, each assembled once: the compiler flags are
// the same in both link modes. The list of all compiler flags is its
// sections, the other flags' and the -I flags', one after the other, as
// the list of all linker flags is the -L flags' and the rest's: those are
// put together from the sections the narrower views have assembled.
class FlagLists {
 public:
  explicit FlagLists(const std::vector<Package*>& packages) : packages_(packages) {}

  const std::vector<PlacedFlag>& get(std::uint8_t mask, bool private_libs) {
    if (!(mask & LIBS_ANY)) private_libs = false;
    auto [list, added] = lists_.try_emplace({mask, private_libs});
    if (!added) return list->second;
    if (mask == CFLAGS_ANY) {
      list->second = joined(get(CFLAGS_OTHER, false), get(CFLAGS_I, false));
    } else if (mask == LIBS_ANY) {
      list->second = joined(get(LIBS_L, private_libs), get(LIBS_OTHER | LIBS_l, private_libs));
    } else {
      list->second = packages_get_flag_list(packages_, mask, private_libs);
    }
    return list->second;
  }

 private:
  static std::vector<PlacedFlag> joined(const std::vector<PlacedFlag>& first,
                                        const std::vector<PlacedFlag>& second) {
    std::vector<PlacedFlag> both = first;
    both.insert(both.end(), second.begin(), second.end());
    return both;
  }

  const std::vector<Package*>& packages_;
  std::map<std::pair<std::uint8_t, bool>, std::vector<PlacedFlag>> lists_;
};

template <std::size_t N>
void write_views(JsonWriter& json, const View (&views)[N], FlagLists& lists, bool private_libs,
                 bool spoiled, ArgumentForm form) {
  for (const View& view : views) {
    json.key(view.name);
    if (spoiled) {
      json.null();
    } else {
      write_flag_list(json, lists.get(view.mask, private_libs), form);
    }
  }
}

// The -I flags verification dropped from the packages of the compiler
// flags' closure, then the -L flags from those of the linker flags' closure.
void write_dropped(JsonWriter& json, const JsonAnswer& answer, bool private_libs,
                   ArgumentForm form) {
  begin_arguments(json, form);
  auto write_kind = [&](const std::vector<Package*>& closure, FlagKind kind) {
    for (const Package* package : closure) {
      for (const Flag& flag : package->dropped_flags) {
        if (flag.kind != kind || (flag.from_libs_private && !private_libs)) continue;
        write_argument(json, unescape_shell_words(flag.text).front(), *package, form);
      }
    }
  };
  // The compiler flags' closure holds the linker flags' one: most hold no
  // package with a flag dropped, and the other closure is not needed.
  std::vector<Package*> closure = packages_closure(answer.result, true);
  if (std::any_of(closure.begin(), closure.end(),
                  [](const Package* package) { return !package->dropped_flags.empty(); })) {
    write_kind(closure, CFLAGS_I);
    write_kind(private_libs ? closure : packages_closure(answer.result, false), LIBS_L);
  }
  json.end_array();
}

// The seven classic views of one link mode; null where a failure spoils the
// answer of the classic option.
void write_link_mode(JsonWriter& json, const JsonAnswer& answer, FlagLists& lists,
                     bool private_libs, unsigned cflags_scope, unsigned libs_scope,
                     ArgumentForm form) {
  unsigned failed = failed_scopes(answer);
  json.begin_object();
  write_views(json, cflags_views, lists, private_libs, failed & cflags_scope, form);
  write_views(json, libs_views, lists, private_libs, failed & libs_scope, form);
  json.key("dropped");
  write_dropped(json, answer, private_libs, form);
  json.end_object();
}

void write_files(JsonWriter& json, const std::vector<std::string>& files) {
  json.begin_array();
  for (const std::string& file : files) json.string(file);
  json.end_array();
}

// Nothing for a file that cannot be read again (gone, not regular, too long).
std::optional<std::string> file_digest(const std::string& path) {
  std::optional<std::string> bytes = reread_package_file(path);
  if (!bytes) return std::nullopt;
  return sha256_text(*bytes);
}

// Each file read and the digest of its bytes, for a reader that checks later
// whether they changed.
void write_file_digests(JsonWriter& json, const std::vector<std::string>& files) {
  json.begin_object();
  for (const std::string& file : files) {
    json.key(file);
    json.optional_string(file_digest(file));
  }
  json.end_object();
}

// The stamp of each file read, in the order of files, for a reader that
// checks later whether they changed: a file not settled has its digest too
// (take_stamp_digests).
void write_file_stamps(JsonWriter& json, const JsonAnswer& answer) {
  json.begin_array();
  for (std::size_t i = 0; i < answer.files.size(); ++i) {
    FileStamp stamp = i < answer.stamps.size() ? answer.stamps[i] : FileStamp{};
    const std::optional<std::string>& digest = stamp.digest;
    if (!stamp.regular || (!stamp.settled && !digest)) {
      json.null();
      continue;
    }
    json.begin_object(Layout::one_line);
    json.key("size");
    json.number(stamp.size);
    json.key("mtime");
    json.number(stamp.mtime);
    if (digest) {
      json.key("sha256");
      json.string(*digest);
    }
    json.end_object();
  }
  json.end_array();
}

}  // namespace

std::string sha256_text(std::string_view bytes) {
  gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text = digest;
  g_free(digest);
  return text;
}

void for_each_view_argument(
    const JsonAnswer& answer, bool private_libs,
    const std::function<void(std::size_t view, std::string_view argument)>& take) {
  ScopedTraceOff quiet;
  FlagLists lists(answer.result);
  for (std::size_t view = 0; view < std::size(view_masks); ++view) {
    for_each_argument(lists.get(view_masks[view], private_libs),
                      [&](std::string_view argument, const Package&) { take(view, argument); });
  }
}

FileStamp file_stamp(const std::string& path) {
  FileStamp stamp;
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return stamp;
  // The kernel stamps a change with its coarse clock (or a finer one, never
  // behind it): whatever changes the file from now on stamps it with this
  // second or a later one.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  stamp.regular = true;
  stamp.size = status.st_size;
  stamp.mtime = status.st_mtim.tv_sec;
  stamp.settled = status.st_mtim.tv_sec < now.tv_sec;
  return stamp;
}

void take_stamp_digests(JsonAnswer& answer) {
  for (std::size_t i = 0; i < answer.stamps.size(); ++i) {
    FileStamp& stamp = answer.stamps[i];
    if (stamp.regular && !stamp.settled) stamp.digest = file_digest(answer.files[i]);
  }
}

unsigned failed_scopes(const JsonAnswer& answer) {
  unsigned failed = 0;
  for (const JsonAnswer::Error& error : answer.errors) failed |= error.scopes;
  return failed;
}

std::optional<unsigned> parse_json_members(std::string_view list, std::string& bad) {
  static constexpr std::pair<std::string_view, unsigned> names[] = {
      {"quarnix", quarnix_member},
      {"query", query_member},
      {"found", found_member},
      {"errors", errors_member},
      {"global_variables", global_variables_member},
      {"search_path", search_path_member},
      {"files", files_member},
      {"file_sha256", file_sha256_member},
      {"file_stamps", file_stamps_member},
      {"shared", shared_member},
      {"static", static_member},
      {"packages", packages_member},
      {"packages:requested", requested_packages_member},
      {"shared:args", shared_args_member},
      {"static:args", static_args_member},
  };
  unsigned members = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = std::min(list.find(',', start), list.size());
    std::string_view item = list.substr(start, end - start);
    auto named = std::find_if(std::begin(names), std::end(names),
                              [&](const auto& name) { return name.first == item; });
    if (named == std::end(names)) {
      bad = item;
      return std::nullopt;
    }
    members |= named->second;
    if (end == list.size()) return members;
    start = end + 1;
  }
}

// The flags are assembled many times over, from the closures the load's
// trace has shown: the trace stays off. Only the selected members are built.
std::string json_document(const JsonAnswer& answer, unsigned members) {
  ScopedTraceOff quiet;
  JsonWriter json;
  // Starts the member when it is selected.
  auto member = [&](unsigned bits, const char* name) {
    if (!(members & bits)) return false;
    json.key(name);
    return true;
  };
  json.begin_object();
  if (member(quarnix_member, "quarnix")) json.string(QUARNIX_VERSION);
  if (member(query_member, "query")) write_query(json, answer);
  if (member(found_member, "found")) json.boolean(answer.found);
  if (member(errors_member, "errors")) {
    json.begin_array();
    for (const JsonAnswer::Error& error : answer.errors) write_error(json, error);
    json.end_array();
  }
  if (member(global_variables_member, "global_variables")) {
    write_variables(json, &global_variables());
  }
  if (member(search_path_member, "search_path")) write_files(json, search_dirs());
  if (member(files_member, "files")) write_files(json, answer.files);
  if (member(file_sha256_member, "file_sha256")) write_file_digests(json, answer.files);
  if (member(file_stamps_member, "file_stamps")) write_file_stamps(json, answer);
  // A member's whole form holds its part.
  auto form = [&](unsigned whole) {
    return members & whole ? ArgumentForm::objects : ArgumentForm::texts;
  };
  FlagLists lists(answer.result);
  if (member(shared_member | shared_args_member, "shared")) {
    write_link_mode(json, answer, lists, false, shared_cflags_scope, shared_libs_scope,
                    form(shared_member));
  }
  if (member(static_member | static_args_member, "static")) {
    write_link_mode(json, answer, lists, true, static_scope, static_scope, form(static_member));
  }
  // The largest member last, so that a reader that needs only the others
  // can stop before it.
  if (member(packages_member | requested_packages_member, "packages")) {
    write_packages(json, answer, !(members & packages_member));
  }
  json.end_object();
  return json.finish();
}
