// --json against the classic options, over every collection of package
// files the tests have (the bundled examples, a copy of real package files
// of a Debian system) and over seeded random collections: requirement
// cycles, packages requiring themselves, uninstalled variants, files
// shadowed in a later directory, missing and mismatched requirements,
// conflicts, system directories, broken Libs.private and Requires.private
// lines, a sysroot in either mode, --define-variable,
// QUARNIX_DISABLE_UNINSTALLED.
//
// For every view of both link modes: shell-escaping each argument as the
// classic output does and following each with a blank gives exactly what the
// classic option prints; the view is null exactly when the option fails.
// found and the status are those of --exists (with --static when given), and
// the messages of the errors that make --exists fail are what
// --print-errors --exists prints. --debug changes nothing on standard output.
//
// --cmake-answer, in both link modes, gives the status of --exists and, as
// the texts of the CMake package's result variables, what one question per
// run gives them: the words of each classic option's output, as a POSIX
// shell splits them, without the -I, -L or -l of their results, and the
// first request's --modversion; the files and the messages of the errors
// are those of --json.
#include <dirent.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_runner.h"
#include "flag_fields.h"
#include "json_reader.h"
#include "numbered.h"

namespace {

struct ClassicView {
  const char* key;
  const char* option;
};

constexpr ClassicView views[] = {
    {"cflags", "--cflags"},
    {"cflags_I", "--cflags-only-I"},
    {"cflags_other", "--cflags-only-other"},
    {"libs", "--libs"},
    {"libs_L", "--libs-only-L"},
    {"libs_l", "--libs-only-l"},
    {"libs_other", "--libs-only-other"},
};

// One query: its options besides the output options, the requested list,
// and where and with what environment it runs.
struct Query {
  Args options;
  Args requested;
  Env env;
  std::string cwd;
};

RunResult run(const Query& query, const Args& output_options) {
  Args args = query.options;
  args.insert(args.end(), output_options.begin(), output_options.end());
  args.insert(args.end(), query.requested.begin(), query.requested.end());
  return run_quarnix(args, query.env, query.cwd, RunOptions{0, 60, "", ""});
}

// The classic output of a view: each argument escaped for the shell and
// followed by a blank, then the line end.
std::string classic_text(const JsonValue& view) {
  std::string text;
  for (const JsonValue& item : view.items) text += strdup_escape_shell(item["arg"].text) + " ";
  return text + "\n";
}

bool fails(const JsonValue& error, const std::string& scope) {
  const std::vector<JsonValue>& scopes = error["fails"].items;
  return std::any_of(scopes.begin(), scopes.end(),
                     [&](const JsonValue& name) { return name.text == scope; });
}

// An error of a requested entry itself; any other ends a classic run.
bool is_request_error(const JsonValue& error) {
  const std::string& kind = error["kind"].text;
  return error["field"].is_null() && error["chain"].items.empty() &&
         (kind == "not_found" || kind == "unreadable_file" || kind == "version_mismatch");
}

// What --print-errors --exists prints: the messages of the errors it meets,
// up to the first that ends it.
std::string exists_messages(const JsonValue& document, const std::string& scope) {
  std::string text;
  for (const JsonValue& error : document["errors"].items) {
    if (!fails(error, scope)) continue;
    text += error["message"].text;
    if (!is_request_error(error)) break;
  }
  return text;
}

JsonValue parsed(const RunResult& result) {
  try {
    return parse_json(result.out);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what() << "\n" << result.out;
    return {};
  }
}

void expect_views_as_classic(const Query& query, const JsonValue& document, bool static_link) {
  const char* mode = static_link ? "static" : "shared";
  for (const ClassicView& view : views) {
    SCOPED_TRACE(std::string(mode) + " " + view.option);
    Args options = {view.option};
    if (static_link) options.insert(options.begin(), "--static");
    RunResult classic = run(query, options);
    const JsonValue& answer = document[mode][view.key];
    if (classic.status != 0) {
      EXPECT_TRUE(answer.is_null()) << classic.err;
      continue;
    }
    ASSERT_EQ(answer.type, JsonValue::Type::array) << classic.out;
    EXPECT_EQ(classic_text(answer), classic.out);
  }
}

// A CMake list's elements: it is split at each ';' outside brackets, and a
// "\\;" is read as ';'.
std::vector<std::string> cmake_list(const std::string& text) {
  std::vector<std::string> elements(1);
  int nesting = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char byte = text[i];
    if (byte == '\\' && i + 1 < text.size() && text[i + 1] == ';') {
      elements.back() += ';';
      ++i;
      continue;
    }
    if (byte == '[') ++nesting;
    if (byte == ']') --nesting;
    if (byte == ';' && nesting == 0) {
      elements.emplace_back();
      continue;
    }
    elements.back() += byte;
  }
  return elements;
}

// The text of a result variable from the classic output of its option, as
// the package takes one: the words as a POSIX shell splits them, each
// without the front its result drops, joined by ';' with each ';' in one
// written "\\;".
std::string one_question_result(const std::string& output, std::string_view dropped) {
  gchar** words = nullptr;
  std::string text;
  if (!g_shell_parse_argv(output.c_str(), nullptr, &words, nullptr)) return text;
  for (gchar** word = words; *word; ++word) {
    std::string_view element = *word;
    if (element.starts_with(dropped)) element.remove_prefix(dropped.size());
    if (word != words) text += ';';
    for (char byte : element) {
      if (byte == ';') text += '\\';
      text += byte;
    }
  }
  g_strfreev(words);
  return text;
}

// The options behind the results in the answer's order, with what each
// result drops from the front of its words.
struct CmakeResult {
  const char* option;
  std::string_view dropped;
};

constexpr CmakeResult cmake_results[] = {
    {"--cflags", ""}, {"--cflags-only-I", "-I"}, {"--cflags-only-other", ""}, {"--libs", ""},
    {"--libs-only-L", "-L"}, {"--libs-only-l", "-l"}, {"--libs-only-other", ""}};

// The fields of --cmake-answer by their places.
enum CmakeField : std::size_t {
  stamp_field,
  version_field,
  first_result_field,
  files_field = first_result_field + std::size(cmake_results),
  digested_field,
  errors_field,
  document_field,
  field_count,
};

std::string joined_strings(const JsonValue& array) {
  std::string text;
  for (const JsonValue& item : array.items) {
    if (!text.empty()) text += ';';
    text += item.text;
  }
  return text;
}

void expect_cmake_answer_as_classic(const Query& query, const JsonValue& document,
                                    bool static_link) {
  SCOPED_TRACE(static_link ? "--cmake-answer --static" : "--cmake-answer");
  Args mode = static_link ? Args{"--static"} : Args{};
  Args options = mode;
  options.push_back("--cmake-answer");
  RunResult answer = run(query, options);
  Args exists = mode;
  exists.push_back("--exists");
  EXPECT_EQ(answer.status, run(query, exists).status);
  // Brackets that would keep the fields from being a list: --json answers.
  if (answer.out == "json\n") return;
  std::vector<std::string> fields = cmake_list(answer.out);
  ASSERT_EQ(fields.size(), field_count) << answer.out;
  std::string scope = static_link ? "static" : "shared_cflags";
  std::string messages;
  for (const JsonValue& error : document["errors"].items) {
    if (fails(error, scope)) messages += error["message"].text;
  }
  EXPECT_EQ(fields[errors_field], messages);
  EXPECT_EQ(parse_json(fields[document_field])["query"].items.size(),
            document["query"].items.size());
  if (answer.status != 0) return;
  Query first = query;
  first.requested.resize(1);
  std::string version = run(first, {"--modversion"}).out;
  EXPECT_EQ(fields[version_field], version.substr(0, version.find('\n')));
  for (std::size_t i = 0; i < std::size(cmake_results); ++i) {
    SCOPED_TRACE(cmake_results[i].option);
    Args classic = mode;
    classic.push_back(cmake_results[i].option);
    // A classic option that fails (the shared linker flags can, where the
    // compiler flags do not) prints no word.
    RunResult output = run(query, classic);
    EXPECT_EQ(fields[first_result_field + i],
              output.status == 0 ? one_question_result(output.out, cmake_results[i].dropped)
                                 : std::string());
  }
  EXPECT_EQ(fields[files_field], joined_strings(document["files"]));
  EXPECT_EQ(fields[stamp_field].size(), 64u);
}

// The whole comparison for one query.
void expect_as_classic(const Query& query, bool with_debug = false) {
  SCOPED_TRACE(run_description(query.requested, query.env));
  RunResult json = run(query, {"--json"});
  JsonValue document = parsed(json);
  if (document.is_null()) return;
  RunResult exists = run(query, {"--exists"});
  EXPECT_EQ(json.status, exists.status);
  EXPECT_EQ(document["found"].boolean, exists.status == 0);
  EXPECT_EQ(exists_messages(document, "shared_cflags"),
            run(query, {"--print-errors", "--exists"}).err);

  RunResult json_static = run(query, {"--json", "--static"});
  RunResult exists_static = run(query, {"--exists", "--static"});
  EXPECT_EQ(json_static.status, exists_static.status);
  JsonValue static_document = parsed(json_static);
  if (!static_document.is_null()) {
    EXPECT_EQ(static_document["found"].boolean, exists_static.status == 0);
    EXPECT_EQ(exists_messages(static_document, "static"),
              run(query, {"--print-errors", "--exists", "--static"}).err);
  }

  expect_views_as_classic(query, document, false);
  expect_views_as_classic(query, document, true);
  expect_cmake_answer_as_classic(query, document, false);
  if (!static_document.is_null()) expect_cmake_answer_as_classic(query, static_document, true);
  if (with_debug) {
    EXPECT_EQ(run(query, {"--debug", "--json"}).out, json.out);
  }
}

// The package names of the .qx files in a directory, sorted.
std::vector<std::string> package_names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(dir.c_str())) {
    while (dirent* entry = readdir(listing)) {
      std::string name = entry->d_name;
      if (name.size() > 3 && name.ends_with(".qx"))
        names.push_back(name.substr(0, name.size() - 3));
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(JsonAsClassic, EveryExamplePackage) {
  TempDir dir;
  std::string examples = QUARNIX_SOURCE_DIR "/examples";
  std::vector<std::string> names = package_names(examples);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    expect_as_classic({{}, {name}, search_path_env(examples), dir.path()}, true);
  }
  expect_as_classic({{}, names, search_path_env(examples), dir.path()});
  expect_as_classic({{}, {"imagekit >= 5", "zlite"}, search_path_env(examples), dir.path()});
  expect_as_classic(
      {{}, {"thumbnailer"}, search_path_env(examples, {"QUARNIX_SYSROOT_DIR=/sr"}), dir.path()});
}

// The real package files, a slice of them per case, each package requested
// alone; then all of a slice together.
struct Slice {
  std::string label;
  std::size_t first;
  std::size_t count;
};

class RealPackages : public testing::TestWithParam<Slice> {};

const std::string kRealWorld = QUARNIX_SOURCE_DIR "/tests/quarnix/realworld";

TEST_P(RealPackages, AnswerAsTheClassicOptions) {
  TempDir dir;
  std::vector<std::string> names = package_names(kRealWorld);
  ASSERT_GT(names.size(), GetParam().first);
  std::size_t end = std::min(names.size(), GetParam().first + GetParam().count);
  std::vector<std::string> slice(names.begin() + GetParam().first, names.begin() + end);
  for (const std::string& name : slice) {
    expect_as_classic({{}, {name}, search_path_env(kRealWorld), dir.path()});
  }
  expect_as_classic({{}, slice, search_path_env(kRealWorld), dir.path()}, true);
}

std::vector<Slice> real_slices() {
  std::vector<Slice> slices;
  std::size_t total = package_names(kRealWorld).size();
  for (std::size_t first = 0; first < total; first += 16) {
    slices.push_back({numbered("From", static_cast<long long>(first)), first, 16});
  }
  return slices;
}

INSTANTIATE_TEST_SUITE_P(Debian, RealPackages, testing::ValuesIn(real_slices()), CaseLabel());

// ---------------------------------------------------------------------------
// Random collections.

// Seeded choices. Faults (a missing package, a constraint that may fail, a
// broken line) come at the rate of the collection: none in a clean one, so
// that most views are compared as flags, not only as failures.
class Generator {
 public:
  Generator(unsigned seed, bool faulty) : random_(seed), faulty_(faulty) {}

  bool chance(int percent) { return pick(100) < static_cast<std::size_t>(percent); }
  bool fault(int percent) { return faulty_ && chance(percent); }
  std::size_t pick(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }
  template <typename T>
  const T& one_of(const std::vector<T>& choices) {
    return choices[pick(choices.size())];
  }

 private:
  std::mt19937 random_;
  bool faulty_;
};

const std::vector<std::string> versions = {"1.0", "1.5", "2.0", "2.1"};
// Constraints every version meets, and ones that some fail.
const std::vector<std::string> kept_constraints = {"", "", "", " >= 1.0", " != 3", " < 9"};
const std::vector<std::string> failing_constraints = {" < 2", " = 1.5", " != 2.0", " >= 2"};

std::string constraint(Generator& random) {
  return random.fault(15) ? random.one_of(failing_constraints) : random.one_of(kept_constraints);
}

std::string name_of(std::size_t i) { return numbered("p", static_cast<long long>(i)); }

// A requirement list of a few packages of the collection (any of them: so
// cycles and packages that require themselves), with constraints, now and
// then one that is nowhere.
std::string requirement_list(Generator& random, std::size_t size) {
  std::string list;
  std::size_t count = random.pick(4);
  for (std::size_t n = 0; n < count; ++n) {
    std::string name = random.fault(5) ? "absent" : name_of(random.pick(size));
    list += (list.empty() ? "" : ", ") + name + constraint(random);
  }
  return list;
}

std::string flags_of(Generator& random, const std::string& name) {
  std::string text = "Cflags: -I${prefix}/include -DUSE_" + name;
  if (random.chance(30)) text += " -pthread";
  if (random.chance(10)) text += " -I/usr/include";
  if (random.chance(10)) text += " '-DMSG=\"a b\"' -idirafter /opt/after";
  text += "\nLibs: -L${prefix}/lib -l" + name;
  if (random.chance(30)) text += " -pthread";
  if (random.chance(10)) text += " -L/usr/lib";
  if (random.chance(10)) text += " -framework Core\\ Kit";
  text += "\n";
  if (random.chance(70)) text += "Libs.private: -l" + name + "_extra -lm -L/usr/lib\n";
  // A Libs.private that cannot be split spoils only static answers.
  if (random.fault(3)) text += "Libs.private: -l\"broken\n";
  return text;
}

std::string package_text(Generator& random, const std::string& name, std::size_t size,
                         bool use_global) {
  std::string text = "prefix=" + std::string(use_global ? "${root}" : "") + "/opt/" + name + "\n";
  text += "Name: " + name + "\nVersion: " + random.one_of(versions) + "\n";
  if (!random.fault(2)) text += "Description: package " + name + "\n";
  if (random.chance(30)) text += "URL: https://" + name + ".example/\n";
  std::string requires_ = requirement_list(random, size);
  if (!requires_.empty()) text += "Requires: " + requires_ + "\n";
  std::string private_list = requirement_list(random, size);
  // A Requires.private that cannot be read spoils all but shared linker flags.
  if (random.fault(3)) private_list += ", ${undefined}";
  if (!private_list.empty()) text += "Requires.private: " + private_list + "\n";
  if (random.chance(8)) {
    text +=
        "Conflicts: " + name_of(random.pick(size)) + (random.fault(50) ? " >= 2" : " > 5") + "\n";
  }
  return text + flags_of(random, name);
}

struct Collection {
  std::string label;
  unsigned seed;
};

class RandomCollections : public testing::TestWithParam<Collection> {};

TEST_P(RandomCollections, AnswerAsTheClassicOptions) {
  Generator random(GetParam().seed, GetParam().seed % 3 != 0);
  TempDir dir;
  std::size_t size = 3 + random.pick(10);
  bool use_global = random.chance(30);
  for (std::size_t i = 0; i < size; ++i) {
    std::string name = name_of(i);
    std::string where = random.chance(50) ? "one/" : "two/";
    dir.write(where + name + ".qx", package_text(random, name, size, use_global));
    // A later file of the same name, shadowed.
    if (random.chance(15))
      dir.write("two/" + name + ".qx", package_text(random, name, size, false));
    if (random.chance(15)) {
      dir.write("one/" + name + "-uninstalled.qx", package_text(random, name, size, use_global));
    }
  }
  dir.mkdir("one");
  dir.mkdir("two");
  Env extra;
  if (random.chance(30)) {
    extra.push_back("QUARNIX_SYSROOT_DIR=/sysroot");
    if (random.chance(50)) extra.push_back("QUARNIX_SYSROOT_MODE=paths");
  }
  if (random.chance(20)) extra.push_back("QUARNIX_DISABLE_UNINSTALLED=1");
  Query query{{}, {}, search_path_env(dir / "one" + ":" + dir / "two", extra), dir.path()};
  if (use_global && !random.fault(10)) query.options.push_back("--define-variable=root=/r");
  if (random.chance(15)) query.options.push_back("--short-errors");
  std::size_t requested = 1 + random.pick(3);
  for (std::size_t n = 0; n < requested; ++n) {
    std::string name = random.fault(5) ? "absent" : name_of(random.pick(size));
    query.requested.push_back(name + constraint(random));
  }
  expect_as_classic(query, random.chance(25));
}

std::vector<Collection> collections() {
  std::vector<Collection> all;
  for (unsigned seed = 1; seed <= 150; ++seed) all.push_back({numbered("Seed", seed), seed});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomCollections, testing::ValuesIn(collections()), CaseLabel());

}  // namespace
