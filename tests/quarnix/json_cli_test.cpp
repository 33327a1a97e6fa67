// The document of --json, piece by piece, on small collections: its members,
// the structure of each kind of error (what it is about, the chain that led
// to it, the constraint, the version found, file and line, the answers it
// spoils, the classic message), a requirement cycle, an uninstalled variant,
// a shadowed file, bytes that are not UTF-8, a sysroot, the request log, and
// the command lines --json refuses.
#include <glib.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "json_reader.h"
#include "messages.h"

namespace {

using Strings = std::vector<std::string>;

// One collection in a scratch directory: one/ and two/ are searched, in
// this order.
class Collection {
 public:
  // Tests call this again with the same path to swap a file's text between two runs, as
  // RequirementNotFoundPublicOrPrivate does with one/mid.qx, so a second write has to replace the
  // first.
  void add(const std::string& relative, const std::string& text) const {
    dir_.write(relative, text);
  }
  const TempDir& dir() const { return dir_; }

  // Both directories are made on each run, so a collection with files in only one of them still
  // has two real search path entries. A test may call run() many times, so mkdir must accept a
  // directory that is already there.
  RunResult run(const Args& args, const Env& extra = {}) const {
    dir_.mkdir("one");
    dir_.mkdir("two");
    // The order of the two entries decides which file wins when both directories hold the same
    // name, and it gives the search_position values 1 and 2 that the tests expect.
    return run_quarnix(args, search_path_env(dir_ / "one" + ":" + dir_ / "two", extra),
                       dir_.path());
  }

  // The document of a --json run with these arguments.
  JsonValue json(Args args, const Env& extra = {}, int status = 0) const {
    // args is a copy, so the caller's list keeps its contents. Putting --json first leaves the
    // rest in the caller's order, options such as --static included.
    args.insert(args.begin(), "--json");
    RunResult result = run(args, extra);
    // ASSERT_EQ cannot be used in a function that returns a value. A wrong status is recorded and
    // the output is still parsed, so the checks in the caller run too.
    EXPECT_EQ(result.status, status) << result.err;
    try {
      return parse_json(result.out);
    } catch (const std::exception& error) {
      // A document that does not parse becomes a test failure that shows the raw output, and the
      // caller goes on with an empty value instead of an exception.
      ADD_FAILURE() << error.what() << "\n" << result.out;
      return {};
    }
  }

  std::string path(const std::string& relative) const { return dir_ / relative; }

 private:
  TempDir dir_;
};

std::string package(const std::string& name, const std::string& version,
                    const std::string& extra = "") {
  return "prefix=/opt/" + name + "\nName: " + name + "\nVersion: " + version +
         "\nDescription: package " + name + "\n" + extra;
}

Strings texts(const JsonValue& array) {
  Strings all;
  for (const JsonValue& item : array.items) all.push_back(item.text);
  return all;
}

// For views whose items are objects with "arg" and "package". The shared:args and static:args
// forms hold plain strings instead, and texts() reads those.
Strings arguments(const JsonValue& view) {
  Strings all;
  for (const JsonValue& item : view.items) all.push_back(item["arg"].text);
  return all;
}

// The result points into the document passed in. Callers therefore keep the document in a named
// variable first; passing the temporary that json() returns and holding on to the result would
// leave a dangling reference.
const JsonValue& only_error(const JsonValue& document) {
  EXPECT_EQ(document["errors"].items.size(), 1u);
  return document["errors"][0];
}

// a lies in one/ and requires b, which lies in two/, so a single request fills the lists with two
// files from two search positions.
TEST(JsonDocument, MembersInOrder) {
  Collection packages;
  packages.add("one/a.qx", package("a", "1.0", "Requires: b\nCflags: -I/opt/a\nLibs: -la\n"));
  packages.add("two/b.qx", package("b", "2.0", "URL: https://b.example/\n"));
  JsonValue document = packages.json({"a >= 1"});
  // The keys are compared as a vector, so a member that moves fails here just as one that is added
  // or dropped does.
  EXPECT_EQ(document.keys(),
            (Strings{"quarnix", "query", "found", "errors", "global_variables", "search_path",
                     "files", "file_sha256", "shared", "static", "packages"}));
  // The version is a literal, so this line has to change together with the version the program
  // reports.
  EXPECT_EQ(document["quarnix"].text, "0.28");
  const JsonValue& request = document["query"][0];
  EXPECT_EQ(request.keys(), (Strings{"name", "operator", "version", "package", "version_found"}));
  EXPECT_EQ(request["operator"].text, ">=");
  EXPECT_EQ(request["package"].text, "a");
  EXPECT_EQ(request["version_found"].text, "1.0");
  EXPECT_TRUE(document["found"].boolean);
  EXPECT_TRUE(document["errors"].items.empty());
  const JsonValue& first = document["packages"][0];
  EXPECT_EQ(first.keys(), (Strings{"key", "name", "version", "description", "url", "file",
                                   "search_position", "uninstalled", "shadows", "requires",
                                   "requires_private", "conflicts", "variables"}));
  EXPECT_EQ(first["file"].text, packages.path("one/a.qx"));
  EXPECT_EQ(first["search_position"].number, 1);
  EXPECT_EQ(document["packages"][1]["url"].text, "https://b.example/");
  EXPECT_EQ(document["packages"][1]["search_position"].number, 2);
  EXPECT_EQ(first["requires"][0].keys(), (Strings{"name", "operator", "version"}));
  // A requirement without a version keeps its operator member with the value null, which is why
  // the key list above has three names even for a plain "b".
  EXPECT_TRUE(first["requires"][0]["operator"].is_null());
  EXPECT_EQ(first["variables"]["prefix"].text, "/opt/a");
  for (const char* mode : {"shared", "static"}) {
    EXPECT_EQ(document[mode].keys(), (Strings{"cflags", "cflags_I", "cflags_other", "libs",
                                              "libs_L", "libs_l", "libs_other", "dropped"}));
  }
  EXPECT_EQ(document["shared"]["libs"][0].keys(), (Strings{"arg", "package"}));
  // No sysroot is set in this run's environment by the test, and the variable then reads "/"
  // rather than being empty or absent.
  EXPECT_EQ(document["global_variables"]["qx_sysrootdir"].text, "/");
  EXPECT_EQ(texts(document["search_path"]), (Strings{packages.path("one"), packages.path("two")}));
  EXPECT_EQ(texts(document["files"]),
            (Strings{packages.path("one/a.qx"), packages.path("two/b.qx")}));
  // The digest of a file is its SHA-256.
  EXPECT_EQ(document["file_sha256"].keys(), texts(document["files"]));
  // The same text that add() wrote is built again and hashed here. The length -1 tells GLib to
  // read up to the terminating NUL, and the returned string belongs to the caller, hence the
  // g_free below.
  gchar* digest = g_compute_checksum_for_string(
      G_CHECKSUM_SHA256, package("b", "2.0", "URL: https://b.example/\n").c_str(), -1);
  EXPECT_EQ(document["file_sha256"][packages.path("two/b.qx")].text, digest);
  g_free(digest);
}

// The text of a top-level member of a document, from its line to the line
// of the next (without the ',' between them).
std::string member_text(const std::string& document, const std::string& key) {
  // Only top-level keys follow a line break and exactly two spaces, so a nested key of the same
  // name, which is indented deeper, is not taken for the member.
  std::size_t start = document.find("\n  \"" + key + "\": ");
  // Two documents that both lack the key would compare equal as "". The callers avoid that by
  // comparing keys() first or by naming the member themselves.
  if (start == std::string::npos) return "";
  // The search starts one past the match, or it would find the member's own line again.
  std::size_t end = document.find("\n  \"", start + 1);
  // The last member has no successor, so its text runs up to the closing brace of the document.
  if (end == std::string::npos) end = document.rfind("\n}");
  std::string text = document.substr(start, end - start);
  // Whether a comma follows depends on the member's place. "found" is followed by one in the whole
  // document but could be last in a selection; without this step equal members would differ by
  // that comma.
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

// --json-members: the members named, in the document's order, each as the
// whole document has it; packages:requested keeps the packages found for
// the requested modules, which the whole closure holds; shared:args and
// static:args the texts of a link mode's arguments.
TEST(JsonDocument, MembersSelected) {
  Collection packages;
  packages.add("one/a.qx", package("a", "1.0", "Requires: b\nCflags: -I/opt/a\nLibs: -la\n"));
  packages.add("two/b.qx", package("b", "2.0", "Libs: -lb\n"));
  // c gives the closure a shape that separates the two forms of packages: a and c are requested, b
  // is reached only through them, so the closure has three entries and the requested form two.
  packages.add("one/c.qx", package("c", "3.0", "Requires: b\n"));
  // The raw text is kept beside the parsed document because the selected members are compared with
  // it byte for byte.
  RunResult whole = packages.run({"--json", "a", "c"});
  // The closure's order is taken from the whole document instead of being spelled out. The size
  // check below makes sure that an empty list cannot satisfy the later comparisons.
  Strings closure;
  JsonValue whole_document = parse_json(whole.out);
  for (const JsonValue& item : whole_document["packages"].items) {
    closure.push_back(item["key"].text);
  }
  EXPECT_EQ(closure.size(), 3u);
  struct Case {
    Args members;
    Strings keys;
    Strings package_keys;  // of "packages", when selected
  };
  // The cases also cover names out of order, "files" named twice but written once, and a repeated
  // option whose names add up. In the last case packages:requested meets plain packages from the
  // second option, and the whole closure wins.
  const std::vector<Case> cases = {
      {{"--json-members=shared"}, {"shared"}, {}},
      {{"--json-members=packages,query,found"}, {"query", "found", "packages"}, closure},
      {{"--json-members=files,file_sha256,files"}, {"files", "file_sha256"}, {}},
      {{"--json-members=query,packages:requested"}, {"query", "packages"}, {"a", "c"}},
      {{"--json-members=packages:requested", "--json-members=static,packages"},
       {"static", "packages"},
       closure},
  };
  for (const Case& c : cases) {
    Args args = {"--json"};
    args.insert(args.end(), c.members.begin(), c.members.end());
    args.insert(args.end(), {"a", "c"});
    RunResult result = packages.run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    JsonValue document = parse_json(result.out);
    EXPECT_EQ(document.keys(), c.keys) << c.members[0];
    for (const std::string& key : c.keys) {
      // "packages" is left out of the byte comparison since packages:requested lists fewer entries
      // than the whole document. Its keys are checked separately below.
      if (key != "packages") {
        EXPECT_EQ(member_text(result.out, key), member_text(whole.out, key)) << key;
      }
    }
    if (document.has("packages")) {
      Strings keys;
      for (const JsonValue& item : document["packages"].items) keys.push_back(item["key"].text);
      EXPECT_EQ(keys, c.package_keys) << c.members[0];
      // Index 1 exists because both expected lists have at least two keys. With packages:requested
      // it is c, so the prefix must be /opt/c, which shows that a kept entry still carries its
      // variables.
      EXPECT_EQ(document["packages"][1]["variables"]["prefix"].text,
                "/opt/" + c.package_keys[1]);
    }
  }
  // shared:args and static:args: each view (and dropped) holds the texts of
  // the whole form's arguments; the whole form, when named too, wins.
  for (const char* mode : {"shared", "static"}) {
    RunResult texts_only =
        packages.run({"--json", "--json-members=" + std::string(mode) + ":args", "a", "c"});
    JsonValue document = parse_json(texts_only.out);
    EXPECT_EQ(document.keys(), (Strings{mode}));
    EXPECT_EQ(document[mode].keys(), whole_document[mode].keys());
    for (const std::string& view : whole_document[mode].keys()) {
      EXPECT_EQ(texts(document[mode][view]), arguments(whole_document[mode][view]))
          << mode << " " << view;
    }
    // These literals keep the loop above from passing on empty views. a and c both require b, yet
    // -lb comes once; c has no Libs of its own.
    EXPECT_EQ(arguments(whole_document[mode]["libs"]), (Strings{"-la", "-lb"}));
    // The short form is named first and the whole form second for the same mode. The result must
    // equal the whole form's text, so the first name does not settle the shape.
    RunResult both = packages.run(
        {"--json", "--json-members=" + std::string(mode) + ":args," + mode, "a", "c"});
    EXPECT_EQ(member_text(both.out, mode), member_text(whole.out, mode));
  }
  // Every member named, in any order: the whole document's bytes.
  RunResult named = packages.run(
      {"--json",
       "--json-members=packages,static,shared,file_sha256,files,search_path,global_variables,"
       "errors,found,query,quarnix",
       "a", "c"});
  // The list above names the eleven members in exactly the reverse of the document's order, so
  // equal bytes show that the order on the command line has no effect.
  EXPECT_EQ(named.out, whole.out);
  // A failed query keeps its status and its errors.
  RunResult missing = packages.run({"--json", "--json-members=errors", "a", "zzz"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(parse_json(missing.out)["errors"][0]["kind"].text, "not_found");
}

// file_stamps, only when named: for each file of files, its size and time
// of change; a file changed in the second of the answer or later (here: a
// time ahead of the clock) has its digest too, since a change within that
// second would leave both as they are.
TEST(JsonDocument, FileStamps) {
  Collection packages;
  // Both texts stay in variables because the expected size and digest are computed from them
  // later.
  const std::string a = package("a", "1.0", "Requires: b\n");
  const std::string b = package("b", "2.0");
  packages.add("one/a.qx", a);
  packages.add("two/b.qx", b);
  // Access and modification time are both set, with zero nanoseconds, so mtime is a whole number
  // of seconds. A failing ASSERT inside the lambda leaves only the lambda, not the test.
  auto set_time = [&](const std::string& relative, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, packages.path(relative).c_str(), times, 0), 0);
  };
  // This time lies far in the past, so size and time are enough for a.qx and its stamp must carry
  // no digest.
  set_time("one/a.qx", 1000000000);
  // An hour of lead keeps the file's time ahead of the clock even when the run itself is slow.
  time_t ahead = time(nullptr) + 3600;
  set_time("two/b.qx", ahead);
  RunResult result = packages.run({"--json", "--json-members=file_stamps,files", "a"});
  ASSERT_EQ(result.status, 0) << result.err;
  JsonValue document = parse_json(result.out);
  EXPECT_EQ(document.keys(), (Strings{"files", "file_stamps"}));
  const JsonValue& stamps = document["file_stamps"];
  // Stamps form a plain array matched to files by position: 0 is a.qx and 1 is b.qx. ASSERT is
  // used because the lines below index both.
  ASSERT_EQ(stamps.items.size(), 2u);
  EXPECT_EQ(stamps[0].keys(), (Strings{"size", "mtime"}));
  EXPECT_EQ(stamps[0]["size"].number, static_cast<double>(a.size()));
  EXPECT_EQ(stamps[0]["mtime"].number, 1000000000.0);
  EXPECT_EQ(stamps[1].keys(), (Strings{"size", "mtime", "sha256"}));
  EXPECT_EQ(stamps[1]["mtime"].number, static_cast<double>(ahead));
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, b.c_str(), -1);
  EXPECT_EQ(stamps[1]["sha256"].text, digest);
  g_free(digest);
  // One line each, as the module that reads them takes them.
  EXPECT_NE(result.out.find("\n    {\"size\": " + std::to_string(a.size()) +
                            ", \"mtime\": 1000000000},\n"),
            std::string::npos)
      << result.out;
  // The CMake answer names the file whose stamp has its digest (DIGESTED,
  // the eleventh field). Its fields end at a ';' without a backslash; in
  // this answer no text holds a ';' of its own.
  RunResult answer = packages.run({"--cmake-answer", "a"});
  // A failed run would give no fields to split, so the test stops here instead of reporting the
  // later checks as well.
  ASSERT_EQ(answer.status, 0) << answer.err;
  const std::string& text = answer.out;
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The index goes up to text.size() inclusive so that the last field, which no ';' ends, is
  // stored too. An escaped ';' does not split: "x\;y;z" gives the fields "x\;y" and "z", with the
  // backslash left in place.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    bool ends = at == text.size() || (text[at] == ';' && (at == 0 || text[at - 1] != '\\'));
    if (!ends) continue;
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // Indexes 9 and 10 are read next, so a shorter answer has to stop the test here.
  ASSERT_GE(fields.size(), 12u) << text;
  // The tenth field is itself a list, and the separators inside it are escaped so that it remains
  // one field of the outer list.
  EXPECT_EQ(fields[9], packages.path("one/a.qx") + "\\;" + packages.path("two/b.qx"));
  EXPECT_EQ(fields[10], packages.path("two/b.qx"));
  // Nothing read, nothing stamped.
  RunResult missing = packages.run({"--json", "--json-members=file_stamps", "zzz"});
  EXPECT_EQ(missing.status, 1);
  // The whole output is compared, so an empty array has to be written on one line and file_stamps
  // stays present although the query failed.
  EXPECT_EQ(missing.out, "{\n  \"file_stamps\": []\n}\n");
}

// A refused command line must end with status 1, print nothing on standard output and explain
// itself on standard error.
TEST(JsonDocument, OutputOptionsAreRefused) {
  Collection packages;
  packages.add("one/a.qx", package("a", "1.0"));
  struct Case {
    Args args;
    std::string err;
  };
  // --json is refused on either side of the output option. With --modversion and --libs together
  // the usual rule between output options runs first: --libs is reported as ignored, and the
  // refusal then names --modversion, the one that was kept.
  const std::vector<Case> cases = {
      {{"--json", "--libs", "a"}, "--json cannot be combined with the output option \"--libs\"\n"},
      {{"--cflags", "--json", "a"},
       "--json cannot be combined with the output option \"--cflags\"\n"},
      {{"--modversion", "--libs", "--json", "a"},
       "Ignoring incompatible output option \"--libs\"\n"
       "--json cannot be combined with the output option \"--modversion\"\n"},
      {{"--json", "--exists", "a"},
       "--json cannot be combined with the output option \"--exists\"\n"},
      {{"--json", "--atleast-version=1", "a"},
       "--json cannot be combined with the output option \"--atleast-version\"\n"},
      {{"--json", "--list-all"},
       "--json cannot be combined with the output option \"--list-all\"\n"},
      {{"--json", "--version"}, "--json cannot be combined with the output option \"--version\"\n"},
      {{"--json", "--atleast-quarnix-version=0.1", "a"},
       "--json cannot be combined with --atleast-quarnix-version\n"},
      {{"--json"}, "Must specify package names on the command line\n"},
      // What --json-members does not name, and the option without --json.
      {{"--json", "--json-members=query,pakages", "a"},
       "--json-members: \"pakages\" is not a member of the document\n"},
      {{"--json", "--json-members=", "a"}, "--json-members: \"\" is not a member of the document\n"},
      {{"--json", "--json-members=query,", "a"},
       "--json-members: \"\" is not a member of the document\n"},
      {{"--json", "--json-members=shared:requested", "a"},
       "--json-members: \"shared:requested\" is not a member of the document\n"},
      {{"--json", "--json-members=packages:args", "a"},
       "--json-members: \"packages:args\" is not a member of the document\n"},
      {{"--json-members=query", "a"}, "--json-members needs --json\n"},
      {{"--json-members=query", "--libs", "a"}, "--json-members needs --json\n"},
  };
  for (const Case& c : cases) {
    RunResult result = packages.run(c.args);
    EXPECT_EQ(result.status, 1) << c.err;
    // An empty standard output matters to programs that parse it: they get no document at all
    // rather than part of one.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  // The options that are not output options go with it.
  RunResult result = packages.run({"--static", "--short-errors", "--define-variable=x=1",
                                   "--print-errors", "--errors-to-stdout", "--json", "a"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The definition is split at its first '=', so x gets the value 1, and a variable given on the
  // command line appears among the global ones.
  EXPECT_EQ(parse_json(result.out)["global_variables"]["x"].text, "1");
}

TEST(JsonErrors, RequestedPackageNotFoundOrTooOld) {
  Collection packages;
  packages.add("one/a.qx", package("a", "1.0", "URL: https://a.example/\n"));
  // One request fails by name and the other by version: a is exactly 1.0, and '>' does not accept
  // an equal version. Both must be reported, so the first failure does not end the query.
  JsonValue document = packages.json({"nothing", "a > 1.0"}, {}, 1);
  EXPECT_FALSE(document["found"].boolean);
  ASSERT_EQ(document["errors"].items.size(), 2u);
  const JsonValue& missing = document["errors"][0];
  EXPECT_EQ(missing.keys(),
            (Strings{"kind", "problem", "package", "chain", "constraint", "version_found", "file",
                     "line", "field", "fails", "message"}));
  EXPECT_EQ(missing["kind"].text, "not_found");
  EXPECT_EQ(missing["package"].text, "nothing");
  // The chain lists the packages that led to the failing one. This name was asked for directly, so
  // nothing precedes it and no file states the requirement.
  EXPECT_TRUE(missing["chain"].items.empty());
  EXPECT_TRUE(missing["file"].is_null());
  EXPECT_EQ(texts(missing["fails"]), (Strings{"shared_cflags", "shared_libs", "static"}));
  EXPECT_EQ(missing["message"].text, not_found("nothing"));
  const JsonValue& old = document["errors"][1];
  EXPECT_EQ(old["kind"].text, "version_mismatch");
  EXPECT_EQ(old["constraint"]["operator"].text, ">");
  EXPECT_EQ(old["version_found"].text, "1.0");
  // The second sentence appears because a.qx has a URL field, and the address is taken from there.
  EXPECT_EQ(old["message"].text,
            "Requested 'a > 1.0' but version of a is 1.0\n"
            "You may find new versions of a at https://a.example/\n");
  EXPECT_TRUE(document["query"][0]["package"].is_null());
  // A failed view is null and not an empty array, so a reader can tell "could not be answered"
  // from "has no flags".
  EXPECT_TRUE(document["shared"]["cflags"].is_null());
  EXPECT_TRUE(document["static"]["libs"].is_null());
  // Short errors leave out the search-path report; errors are printed only
  // when asked for.
  JsonValue short_errors = packages.json({"--short-errors", "nothing"}, {}, 1);
  EXPECT_EQ(only_error(short_errors)["message"].text, "No package 'nothing' found\n");
  // The errors are part of the document, so standard error stays empty unless --print-errors is
  // given; then it carries the same text as the message member.
  EXPECT_EQ(packages.run({"--json", "nothing"}).err, "");
  EXPECT_EQ(packages.run({"--json", "--print-errors", "--short-errors", "nothing"}).err,
            "No package 'nothing' found\n");
}

// top leads to mid, and mid asks for one absent package publicly and another privately. The two
// errors differ in which answers they spoil.
TEST(JsonErrors, RequirementNotFoundPublicOrPrivate) {
  Collection packages;
  packages.add("one/top.qx", package("top", "1.0", "Requires: mid\nLibs: -ltop\n"));
  packages.add("one/mid.qx", package("mid", "1.0",
                                     "Requires: gone >= 2\nRequires.private: lost\n"
                                     "Libs: -lmid\n"));
  JsonValue document = packages.json({"top"}, {}, 1);
  ASSERT_EQ(document["errors"].items.size(), 2u);
  const JsonValue& gone = document["errors"][0];
  EXPECT_EQ(gone["kind"].text, "not_found");
  EXPECT_EQ(gone["package"].text, "gone");
  // The chain runs from the requested package down to the one that states the requirement. The
  // absent package itself is not in it but in "package".
  EXPECT_EQ(texts(gone["chain"]), (Strings{"top", "mid"}));
  EXPECT_EQ(gone["constraint"]["version"].text, "2");
  // File and field point to the place where the requirement is written, here mid.qx, and not to
  // the package asked for on the command line.
  EXPECT_EQ(gone["file"].text, packages.path("one/mid.qx"));
  EXPECT_EQ(gone["field"].text, "Requires");
  EXPECT_EQ(texts(gone["fails"]), (Strings{"shared_cflags", "shared_libs", "static"}));
  EXPECT_EQ(gone["message"].text,
            not_in_search_path("gone") + "Package 'gone', required by 'mid', not found\n");
  const JsonValue& lost = document["errors"][1];
  EXPECT_EQ(lost["field"].text, "Requires.private");
  // shared_libs is not listed: linking against shared libraries does not look at private
  // requirements, while compiler flags and static linking do.
  EXPECT_EQ(texts(lost["fails"]), (Strings{"shared_cflags", "static"}));

  // Without the public one, only the private requirement is missing: the
  // shared linker flags stand, as --libs prints them.
  packages.add("one/mid.qx", package("mid", "1.0", "Requires.private: lost\nLibs: -lmid\n"));
  // gone and lost refer into the value that is replaced here, so neither may be read after this
  // line.
  document = packages.json({"top"}, {}, 1);
  EXPECT_EQ(arguments(document["shared"]["libs"]), (Strings{"-ltop", "-lmid"}));
  EXPECT_TRUE(document["shared"]["cflags"].is_null());
  EXPECT_TRUE(document["static"]["libs"].is_null());
  // The space before the line break belongs to the classic output and has to be kept in the
  // expected text.
  EXPECT_EQ(packages.run({"--libs", "top"}).out, "-ltop -lmid \n");
}

TEST(JsonErrors, FileThatCannotBeOpened) {
  Collection packages;
  // A requirement written as a path is opened as a file and not looked up in the search path. That
  // is why the error has a kind of its own and a message with the system's reason in front.
  packages.add("one/top.qx", package("top", "1.0", "Requires: ./nowhere/x.qx\n"));
  JsonValue error_document = packages.json({"top"}, {}, 1);
  const JsonValue& error = only_error(error_document);
  EXPECT_EQ(error["kind"].text, "unreadable_file");
  EXPECT_EQ(error["package"].text, "./nowhere/x.qx");
  EXPECT_EQ(error["message"].text,
            "Failed to open './nowhere/x.qx': No such file or directory\n"
            "Package './nowhere/x.qx', required by 'top', not found\n");
}

TEST(JsonErrors, BadLinesWithTheirLines) {
  Collection packages;
  struct Case {
    std::string extra;  // from line 5 on
    std::string problem;
    int line;
    std::string field;
    std::string message;
  };
  // The path is only computed here. Each case then writes its own text to this same file,
  // replacing the previous one.
  const std::string file = packages.path("one/bad.qx");
  const std::vector<Case> cases = {
      {"Cflags: -I${nowhere}\n", "undefined_variable", 5, "Cflags",
       "Variable 'nowhere' not defined in '" + file + "'\n"},
      {"x=1\n# a comment\\\nx=2\n", "duplicate_variable", 7, "x",
       "Duplicate definition of variable 'x' in '" + file + "'\n"},
      {"Libs: \\\n -la\nLibs: -lb\n", "repeated_field", 7, "Libs",
       "Libs field occurs twice in '" + file + "'\n"},
      {"\r\n\r\nRequires: a >\n", "bad_requirement_list", 7, "Requires", ""},
      {"Libs: -l'oops\n", "bad_flag_field", 5, "Libs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    packages.add("one/bad.qx",
                 "prefix=/opt\nName: bad\nVersion: 1.0\nDescription: package bad\n" + c.extra);
    JsonValue error_document = packages.json({"bad"}, {}, 1);
    const JsonValue& error = only_error(error_document);
    EXPECT_EQ(error["kind"].text, "bad_file");
    EXPECT_EQ(error["problem"].text, c.problem);
    EXPECT_EQ(error["package"].text, "bad");
    EXPECT_EQ(error["file"].text, file);
    EXPECT_EQ(error["line"].number, c.line);
    // For a duplicate variable the field member holds the variable's name, "x", since no field is
    // involved.
    EXPECT_EQ(error["field"].text, c.field);
    EXPECT_EQ(texts(error["fails"]), (Strings{"shared_cflags", "shared_libs", "static"}));
    // An empty message in the table means that the wording is not spelled out there; it is still
    // held to the classic output below.
    if (!c.message.empty()) {
      EXPECT_EQ(error["message"].text, c.message);
    }
    // The message is what the classic run ends with.
    EXPECT_EQ(packages.run({"--print-errors", "--exists", "bad"}).err, error["message"].text);
  }
}

// The file gives only a version, so two fields are lacking. Each gets its own error, with Name
// before Description.
TEST(JsonErrors, MissingFieldsEachReported) {
  Collection packages;
  packages.add("one/bare.qx", "Version: 1\n");
  JsonValue document = packages.json({"bare"}, {}, 1);
  ASSERT_EQ(document["errors"].items.size(), 2u);
  EXPECT_EQ(document["errors"][0]["kind"].text, "missing_field");
  EXPECT_EQ(document["errors"][0]["field"].text, "Name");
  // With no Name field to quote, the message uses "bare", the name the file was found under.
  EXPECT_EQ(document["errors"][0]["message"].text, "Package 'bare' has no Name: field\n");
  EXPECT_EQ(document["errors"][1]["field"].text, "Description");
  // The package still has its entry in the document, with null for the name it could not supply.
  EXPECT_TRUE(document["packages"][0]["name"].is_null());
}

TEST(JsonErrors, RequirementVersionAndConflict) {
  Collection packages;
  packages.add("one/top.qx", package("top", "1.0", "Requires: low >= 2\n"));
  packages.add("one/low.qx", package("low", "1.5", "URL: https://low.example/\n"));
  JsonValue version_document = packages.json({"top"}, {}, 1);
  const JsonValue& version = only_error(version_document);
  EXPECT_EQ(version["kind"].text, "version_mismatch");
  EXPECT_EQ(version["package"].text, "low");
  EXPECT_EQ(texts(version["chain"]), (Strings{"top"}));
  EXPECT_EQ(version["version_found"].text, "1.5");
  // The file is the one that states the constraint, top.qx, although the version and the address
  // in the message come from low.qx.
  EXPECT_EQ(version["file"].text, packages.path("one/top.qx"));
  EXPECT_EQ(version["message"].text,
            "Package 'top' requires 'low >= 2' but version of low is 1.5\n"
            "You may find new versions of low at https://low.example/\n");

  // low.qx keeps version 1.5 from above. mid accepts any version in Requires but rules out
  // versions below 2 in Conflicts, so only the conflict can fail.
  packages.add("one/top.qx", package("top", "1.0", "Requires: mid\n"));
  packages.add("one/mid.qx", package("mid", "1.0", "Requires: low\nConflicts: low < 2\n"));
  JsonValue conflict_document = packages.json({"top"}, {}, 1);
  const JsonValue& conflict = only_error(conflict_document);
  EXPECT_EQ(conflict["kind"].text, "conflict");
  // "package" is the one that declares the conflict, mid, and the chain stops just before it. The
  // package it clashes with is named in the constraint, and version_found is that package's
  // version.
  EXPECT_EQ(conflict["package"].text, "mid");
  EXPECT_EQ(texts(conflict["chain"]), (Strings{"top"}));
  EXPECT_EQ(conflict["constraint"]["name"].text, "low");
  EXPECT_EQ(conflict["version_found"].text, "1.5");
  EXPECT_EQ(conflict["field"].text, "Conflicts");
  EXPECT_EQ(conflict["message"].text,
            "Version 1.5 of low creates a conflict.\n(low < 2 conflicts with mid 1.0)\n");
}

// An error does not always mean a failed run. The status and "found" depend on the answer the
// command line asks for, and "fails" tells which other answers are lost.
TEST(JsonErrors, WhatOnlySomeAnswersMeet) {
  Collection packages;
  // A Libs.private that cannot be split spoils the static answers alone.
  packages.add("one/a.qx", package("a", "1.0", "Libs: -la\nLibs.private: -l'x\n"));
  // The expected status is 0 although there is an error, because nothing in the shared answers
  // needs Libs.private.
  JsonValue document = packages.json({"a"});
  EXPECT_TRUE(document["found"].boolean);
  EXPECT_EQ(texts(only_error(document)["fails"]), (Strings{"static"}));
  EXPECT_EQ(arguments(document["shared"]["libs"]), (Strings{"-la"}));
  EXPECT_TRUE(document["static"]["libs"].is_null());
  // The same collection fails with --static: now the static answer decides, and that is the one
  // the broken field spoils.
  EXPECT_FALSE(packages.json({"--static", "a"}, {}, 1)["found"].boolean);

  // A Requires.private that cannot be read spoils all but the shared linker
  // flags.
  packages.add("one/a.qx", package("a", "1.0", "Libs: -la\nRequires.private: ${nothing}\n"));
  // The shared linker flags are intact, yet the run fails, since the compiler flags need the
  // private requirements.
  document = packages.json({"a"}, {}, 1);
  EXPECT_EQ(texts(only_error(document)["fails"]), (Strings{"shared_cflags", "static"}));
  EXPECT_EQ(arguments(document["shared"]["libs"]), (Strings{"-la"}));

  // Without Requires.private the public entry alone is checked: only the
  // shared linker flags fail, as --libs does.
  packages.add("one/a.qx", package("a", "1.0", "Requires: b >= 2\nRequires.private: b >= 1\n"));
  packages.add("one/b.qx", package("b", "1.5", "Libs: -lb\n"));
  // b is 1.5, so it meets the private "b >= 1" but not the public "b >= 2". The run succeeds, and
  // the mismatch shows only where the public entry is looked at alone.
  document = packages.json({"a"});
  EXPECT_TRUE(document["found"].boolean);
  const JsonValue& error = only_error(document);
  EXPECT_EQ(texts(error["fails"]), (Strings{"shared_libs"}));
  EXPECT_TRUE(document["shared"]["libs"].is_null());
  EXPECT_FALSE(document["shared"]["cflags"].is_null());
  RunResult classic = packages.run({"--libs", "a"});
  // The classic run fails where the --json run ends with 0, because it asks for exactly the one
  // answer that is spoiled.
  EXPECT_EQ(classic.status, 1);
  EXPECT_EQ(classic.err, error["message"].text);
}

TEST(JsonPackages, RequirementCycle) {
  Collection packages;
  packages.add("one/a.qx", package("a", "1.0", "Requires: b\nLibs: -la\n"));
  packages.add("one/b.qx", package("b", "1.0", "Requires: c\nLibs: -lb\n"));
  // c closes the cycle a, b, c and also requires itself, so the walk has to stop both at a package
  // further up the chain and at the current one.
  packages.add("one/c.qx", package("c", "1.0", "Requires: a, c\nLibs: -lc\n"));
  JsonValue document = packages.json({"a"});
  EXPECT_TRUE(document["errors"].items.empty());
  Strings keys;
  for (const JsonValue& entry : document["packages"].items) keys.push_back(entry["key"].text);
  // Each package is listed once, in the order in which the walk first reaches it from a.
  EXPECT_EQ(keys, (Strings{"a", "b", "c"}));
  EXPECT_EQ(arguments(document["shared"]["libs"]), (Strings{"-la", "-lb", "-lc"}));
  EXPECT_EQ(packages.run({"--libs", "a"}).out, "-la -lb -lc \n");
}

TEST(JsonPackages, UninstalledVariantAndShadowedFiles) {
  Collection packages;
  packages.add("one/a.qx", package("a", "1.0", "Requires: b\n"));
  packages.add("two/a.qx", package("a", "0.9"));
  packages.add("two/b.qx", package("b", "1.0", "Libs: -lb\n"));
  packages.add("two/b-uninstalled.qx", package("b", "1.1", "Libs: -lb-build\n"));
  // The same checks run with and without --debug, so whatever that option adds must not end up in
  // the document or change which files are chosen.
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "--debug" : "");
    JsonValue document = packages.json(debug ? Args{"--debug", "a"} : Args{"a"});
    const JsonValue& a = document["packages"][0];
    EXPECT_EQ(a["key"].text, "a");
    EXPECT_EQ(texts(a["shadows"]), (Strings{packages.path("two/a.qx")}));
    const JsonValue& b = document["packages"][1];
    // The key comes from the file that was chosen, b-uninstalled.qx, while the Name field inside
    // it is plain "b".
    EXPECT_EQ(b["key"].text, "b-uninstalled");
    EXPECT_TRUE(b["uninstalled"].boolean);
    EXPECT_EQ(b["file"].text, packages.path("two/b-uninstalled.qx"));
    // two/b.qx was passed over for the uninstalled variant in the same directory, and that does
    // not count as shadowing. For a, the file in the later directory does.
    EXPECT_TRUE(b["shadows"].items.empty());
    EXPECT_EQ(arguments(document["shared"]["libs"]), (Strings{"-lb-build"}));
  }
  // With the variable set the plain b.qx is taken, so the query refers to "b" again and its
  // uninstalled flag is false.
  JsonValue document = packages.json({"b", "a"}, {"QUARNIX_DISABLE_UNINSTALLED=1"});
  EXPECT_EQ(document["query"][0]["package"].text, "b");
  EXPECT_FALSE(document["packages"][1]["uninstalled"].boolean);
}

TEST(JsonPackages, BytesThatAreNotUtf8) {
  Collection packages;
  // A single byte e9 is not valid UTF-8, while the pair c3 a9 is. Both are placed in the same
  // Cflags line to show that they are treated differently.
  packages.add("one/caf\xe9.qx",
               package("caf\xe9", "1.0", "dir=/opt/caf\xe9\nCflags: -I${dir} -DX=\xc3\xa9\n"));
  RunResult result = packages.run({"--json", "caf\xe9"});
  EXPECT_EQ(result.status, 0);
  // The byte is written as a lone low surrogate; the document stays UTF-8.
  EXPECT_NE(result.out.find("\"/opt/caf\\udce9\""), std::string::npos) << result.out;
  // The valid pair is written unchanged and not as an escape.
  EXPECT_NE(result.out.find("-DX=\xc3\xa9"), std::string::npos);
  JsonValue document = parse_json(result.out);
  // Reading reverses the escape: dce9 less dc00 is e9, so the parsed text has the original byte
  // again.
  EXPECT_EQ(document["packages"][0]["key"].text, "caf\xe9");
  EXPECT_EQ(document["packages"][0]["variables"]["dir"].text, "/opt/caf\xe9");
  EXPECT_EQ(arguments(document["shared"]["cflags"]), (Strings{"-DX=\xc3\xa9", "-I/opt/caf\xe9"}));
  // The classic output works byte by byte and puts a backslash before each one above ASCII, so the
  // valid pair gets two backslashes.
  EXPECT_EQ(packages.run({"--cflags", "caf\xe9"}).out, "-DX=\\\xc3\\\xa9 -I/opt/caf\\\xe9 \n");
}

TEST(JsonFlags, ArgumentsSysrootAndDroppedDirectories) {
  Collection packages;
  // The fields mix system directories, a directory with a space, options whose value is a separate
  // word, and a private -L that only the static mode reads.
  packages.add("one/a.qx", package("a", "1.0",
                                   "Cflags: -I/usr/include -I\"/my dir\" -idirafter /after\n"
                                   "Libs: -L/usr/lib -L/opt/a/lib -framework 'Core Kit' -la\n"
                                   "Libs.private: -L/lib -lm\n"));
  JsonValue document = packages.json({"a"}, {"QUARNIX_SYSROOT_DIR=/s r"});
  // The arguments as the compiler gets them; the sysroot is put in front of
  // directories as given (the classic output does not escape it either).
  EXPECT_EQ(arguments(document["shared"]["cflags"]),
            (Strings{"-idirafter", "/after", "-I/s r/my dir"}));
  // -L/usr/lib is dropped, and the sysroot goes in front of the remaining -L. -framework takes two
  // entries, and 'Core Kit' loses its quotes but stays one argument, because the view holds
  // arguments and not shell text.
  EXPECT_EQ(arguments(document["shared"]["libs"]),
            (Strings{"-L/s r/opt/a/lib", "-framework", "Core Kit", "-la"}));
  EXPECT_EQ(packages.run({"--cflags", "a"}, {"QUARNIX_SYSROOT_DIR=/s r"}).out,
            "-idirafter /after -I/s r/my\\ dir \n");
  // Dropped arguments are listed as the file gives them, without the sysroot.
  EXPECT_EQ(arguments(document["shared"]["dropped"]), (Strings{"-I/usr/include", "-L/usr/lib"}));
  EXPECT_EQ(arguments(document["static"]["dropped"]),
            (Strings{"-I/usr/include", "-L/usr/lib", "-L/lib"}));
  // Index 2 is -L/lib, the entry that comes from Libs.private. Dropped entries name their package
  // just as kept ones do.
  EXPECT_EQ(document["static"]["dropped"][2]["package"].text, "a");
}

TEST(JsonQuery, LogsAsExistsAndBadRequests) {
  Collection packages;
  packages.add("one/a.qx", package("a", "1.0"));
  std::string log = packages.path("log");
  // The two runs ask the same thing through --json and --exists and add to one log, so it must
  // hold the same two lines twice. Their status is not checked here.
  packages.run({"--json", "a >= 1", "nothing"}, {"QUARNIX_LOG=" + log});
  packages.run({"--exists", "a >= 1", "nothing"}, {"QUARNIX_LOG=" + log});
  EXPECT_EQ(read_file(log), "a >= 1\nnothing NOT-FOUND\na >= 1\nnothing NOT-FOUND\n");

  // ">=" has no package name before it, so the list cannot be read as a whole. "a" alone would be
  // found, yet query stays empty.
  JsonValue document = packages.json({"a", ">="}, {}, 1);
  const JsonValue& error = only_error(document);
  EXPECT_EQ(error["kind"].text, "bad_request");
  // The request comes from no file, so this fixed text stands in the file member in place of a
  // path.
  EXPECT_EQ(error["file"].text, "(command line arguments)");
  EXPECT_EQ(error["message"].text, packages.run({"--print-errors", "--exists", "a", ">="}).err);
  EXPECT_TRUE(document["query"].items.empty());
}

}  // namespace
