// The package registry through the built binary: the scan of the search
// directories into the package index, the preference for uninstalled
// variants, packages named by their file, the loading of requirements and
// --list-all.
//
// The --debug trace is the observable form of the scanning and loading
// decisions. The tests compare it from the virtual package on, without the
// package file reader's own lines, and with the entries of one directory
// listing sorted, since readdir returns them in no fixed order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_runner.h"
#include "messages.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;

// Matches the package file reader's chatter by its opening text. registry_trace tests this before
// anything else, so such a line is dropped wherever it falls and does not end a run of directory
// entries.
bool is_reader_line(const std::string& line) {
  return line.starts_with("  line>") || line.starts_with("Parsing package file '") ||
         line.starts_with(" Variable declaration, ") || line.starts_with("Unknown keyword '");
}

// The first line of the trace of one directory entry.
bool starts_entry(const std::string& line) {
  // Lines keep their line end, which is why the suffix tested here includes "\n". The prefix
  // "Ignoring file '" does not collide with the "Ignoring '" of continues_entry: the first rejects
  // a name by its ending, the second rejects a candidate that is not a regular file.
  return line.starts_with("Ignoring file '") || line.ends_with("' appears to be a .qx file\n");
}

// Recognises the second line of an entry, the verdict on a candidate. A candidate's own first line
// also begins with "File '", so that prefix is not enough and the phrase about an already known
// package has to be found too.
bool continues_entry(const std::string& line) {
  return line.starts_with("Will find package '") || line.starts_with("Ignoring '") ||
         (line.starts_with("File '") &&
          line.find("' ignored, we already know about package '") != std::string::npos);
}

// The trace from the registration of the virtual package on, without the
// reader's lines; the entries of each directory listing are sorted.
std::string registry_trace(const std::string& err) {
  // Run on both the actual and the expected text, so both sides are filtered and sorted by the
  // same rules. If the virtual package line is absent, first is the end of the vector and the
  // result is empty, which cannot match an expected trace built from kVirtual.
  std::vector<std::string> lines = lines_of(err);
  auto first = std::find(lines.begin(), lines.end(),
                         "Adding virtual 'quarnix' package to list of known packages\n");
  // The trace holds finished text, while entries holds the directory entries collected since the
  // last ordinary line. An entry is one string of one or two lines, so sorting cannot part a
  // candidate from its verdict.
  std::string trace;
  std::vector<std::string> entries;
  // Appends the pending entries in sorted order and empties the buffer. Since the next "Scanning
  // directory" line triggers it, entries are reordered within one listing and do not drift into
  // another directory's.
  auto flush_entries = [&] {
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) trace += entry;
    entries.clear();
  };
  for (auto it = first; it != lines.end(); ++it) {
    const std::string& line = *it;
    if (is_reader_line(line)) continue;
    if (starts_entry(line)) {
      entries.push_back(line);
    } else if (continues_entry(line) && !entries.empty()) {
      // A verdict is glued to the candidate just before it. For example, "File 'foo.qx' appears to
      // be a .qx file" and "Will find package 'foo' in file ..." become one sortable string. With
      // no pending entry, such a line is treated as ordinary and keeps its place.
      entries.back() += line;
    } else {
      // An ordinary line closes the listing, so the entries must go out before it. Appending the
      // line first would put the lookup ahead of the scan that precedes it.
      flush_entries();
      trace += line;
    }
  }
  // The trace may end inside a listing, with no ordinary line to trigger the flush.
  // VirtualPackageHidesAQuarnixFile ends that way, and its last entries would otherwise be lost
  // from the comparison.
  flush_entries();
  return trace;
}

// Pieces of the expected trace.
const char kVirtual[] = "Adding virtual 'quarnix' package to list of known packages\n";

// Includes the two entries that every directory listing has. Their place here is immaterial
// because registry_trace sorts them among the others. The directory is spelled as in the search
// path, so "{D}/b/" keeps its slash in this line even where the recorded file paths lose it.
std::string scanning(const std::string& dir) {
  return "Scanning directory '" + dir + "'\n" +
         "Ignoring file '.' in search directory; not a .qx file\n" +
         "Ignoring file '..' in search directory; not a .qx file\n";
}

// The reason is the system's text for a path that does not exist. It is also expected for an empty
// path, which names no directory.
std::string cannot_open(const std::string& dir) {
  return "Cannot open directory '" + dir + "' in package search path: No such file or directory\n";
}

std::string candidate(const std::string& file) {
  return "File '" + file + "' appears to be a .qx file\n";
}

std::string found(const std::string& file, const std::string& stem, const std::string& path) {
  return candidate(file) + "Will find package '" + stem + "' in file '" + path + "'\n";
}

// The verdict for a stem that an earlier directory, or an earlier scan of the same directory, has
// already put in the index. The first file found keeps the stem.
std::string known(const std::string& file, const std::string& stem) {
  return candidate(file) + "File '" + file + "' ignored, we already know about package '" + stem +
         "'\n";
}

// The verdict for a name with the right ending that is not a regular file once links are followed:
// a directory, a link to one, or a link whose target is missing.
std::string not_regular(const std::string& file, const std::string& stem, const std::string& path) {
  return candidate(file) + "Ignoring '" + stem + "' while looking for '" + path +
         "'; not a regular file.\n";
}

// The whole entry is this one line. No candidate line comes before it, because the name is
// rejected before the file itself is examined.
std::string not_qx(const std::string& file) {
  return "Ignoring file '" + file + "' in search directory; not a .qx file\n";
}

std::string looking(const std::string& name) { return "Looking for package '" + name + "'\n"; }

// A package name looked up, with the probe for its uninstalled variant.
std::string looking_for(const std::string& name) {
  // The variant is probed for even when no such file is indexed, so both lines are expected for an
  // ordinary package. Names that already end in "-uninstalled", file names, and runs with the
  // preference disabled give only the first line, and those cases use looking() directly.
  return looking(name) + looking(name + "-uninstalled");
}

// The expected lines of a successful load. The name is what was asked for, while the key is what
// the package is stored under, and the two differ for file names: "lib/foo.qx" is stored as "/foo"
// at position 0. A load that fails stops after the first line, so this helper does not fit it.
std::string reading(const std::string& name, const std::string& path, const std::string& key,
                    int position) {
  return "Reading '" + name + "' from file '" + path + "'\n" + "Path position of '" + key +
         "' is " + std::to_string(position) + "\n" + "Adding '" + key +
         "' to list of known packages\n";
}

// For packages found through the index, where the requested name and the key are the same.
std::string reading(const std::string& name, const std::string& path, int position) {
  return reading(name, path, name, position);
}

// The entries of a scratch directory layout.
FixtureEntry file(const std::string& path, const std::string& content) { return {path, content}; }
// The trailing slash is all that tells this entry from an empty file, so a path passed here must
// not already carry one.
FixtureEntry dir(const std::string& path) { return {path + "/", ""}; }
// The content slot holds the link's target and the third member marks the entry as a link. A
// relative target resolves from the directory that holds the link, hence "../elsewhere/real" for a
// link in a/.
FixtureEntry link(const std::string& path, const std::string& target) {
  return {path, target, true};
}

// One run of quarnix over a layout: QUARNIX_PATH is search_path, the
// built-in directories are kept out, and "{D}" stands for the scratch
// directory, which is also the current directory.
struct RunCase {
  // Identifies the case in failure messages through PrintTo. googletest wants generated test names
  // to be unique within a suite and made of letters, digits and underscores, so labels keep to
  // that form.
  std::string label;
  Files layout;
  // Colon-separated, in search order. The order decides which file wins a stem and which position
  // a directory gets.
  std::string search_path;
  Args args;
  // Settings for this run beyond the search path, as NAME=value strings.
  Env env;
  int status;
  std::string out;
  std::string err;  // the registry trace when args hold --debug, else all of stderr
};

// googletest finds this overload by argument type and prints the label instead of a dump of the
// object's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

// Builds the layout in a fresh directory, runs the binary there and compares status, output and
// error text. The expectations do not abort, so one failing case shows every mismatch at once.
void expect_case(const RunCase& c) {
  TempDir scratch;
  scratch.write_tree(c.layout);
  const std::string& d = scratch.path();
  Args args;
  // The scratch path is known only at run time, so "{D}" is replaced here in the arguments and
  // below in the search path and the two expected texts.
  for (const std::string& arg : c.args) args.push_back(in_dir(arg, d));
  // The scratch directory is the working directory, which is what lets relative names such as
  // "lib/foo.qx" resolve inside the layout.
  RunResult result = run_quarnix(args, search_path_env(in_dir(c.search_path, d), c.env), d);
  // The presence of --debug selects the comparison. Without it the error text has to match in full
  // and in order, with nothing filtered out.
  bool traced = std::find(args.begin(), args.end(), "--debug") != args.end();
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, in_dir(c.out, d));
  if (traced) {
    // The expected text goes through the same filter, so a case may list the entries of one
    // directory in whatever order reads best.
    EXPECT_EQ(registry_trace(result.err), registry_trace(in_dir(c.err, d)));
  } else {
    EXPECT_EQ(result.err, in_dir(c.err, d));
  }
}

// Carries no state of its own. The scan, uninstalled, file name and requirement suites all
// instantiate this one fixture and differ only in their case lists.
class RegistryRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(RegistryRun, StatusOutputAndTrace) { expect_case(GetParam()); }

// ---------------------------------------------------------------------------
// The directory scan and the positions of the search directories.

std::vector<RunCase> scan_cases() {
  // The file most cases look for. Where two candidates compete, the other one gets version 2.0, so
  // the printed version tells which file was read.
  const std::string foo = package_file("Foo", "1.0");
  // Positions count from 1 over the directories that could be opened. With "{D}/missing:{D}/b" the
  // first takes no number and b is 1, while with "{D}/a:{D}/a:{D}/b" both scans of a count and b
  // is 3. An entry rejected as not regular leaves its stem free, so a later directory can still
  // supply it. The ending is matched case-sensitively and only once: foo.qx.qx gives the stem
  // "foo.qx", and ".qx" alone is no package file. The virtual package answers for its name without
  // any lookup line, although a file with that stem is indexed.
  return {
      {"MissingDirectoryTakesNoPosition",
       {file("b/foo.qx", foo)},
       "{D}/missing:{D}/b",
       {"--debug", "--modversion", "foo"},
       {},
       0,
       "1.0\n",
       kVirtual + cannot_open("{D}/missing") + scanning("{D}/b") +
           found("foo.qx", "foo", "{D}/b/foo.qx") + looking_for("foo") +
           reading("foo", "{D}/b/foo.qx", 1)},
      {"DirectoryListedTwiceIsScannedTwice",
       {file("a/x.qx", package_file("X", "1")), file("b/foo.qx", foo)},
       "{D}/a:{D}/a:{D}/b",
       {"--debug", "--modversion", "foo"},
       {},
       0,
       "1.0\n",
       kVirtual + scanning("{D}/a") + found("x.qx", "x", "{D}/a/x.qx") + scanning("{D}/a") +
           known("x.qx", "x") + scanning("{D}/b") + found("foo.qx", "foo", "{D}/b/foo.qx") +
           looking_for("foo") + reading("foo", "{D}/b/foo.qx", 3)},
      {"TrailingSlashIsDroppedFromRecordedPaths",
       {file("b/foo.qx", foo)},
       "{D}/b/",
       {"--debug", "--modversion", "foo"},
       {},
       0,
       "1.0\n",
       kVirtual + scanning("{D}/b/") + found("foo.qx", "foo", "{D}/b/foo.qx") + looking_for("foo") +
           reading("foo", "{D}/b/foo.qx", 1)},
      {"OfTwoTrailingSlashesOneIsDropped",
       {file("b/foo.qx", foo)},
       "{D}/b//",
       {"--debug", "--modversion", "foo"},
       {},
       0,
       "1.0\n",
       kVirtual + scanning("{D}/b//") + found("foo.qx", "foo", "{D}/b//foo.qx") +
           looking_for("foo") + reading("foo", "{D}/b//foo.qx", 1)},
      {"FirstDirectoryWinsForAStem",
       {file("a/foo.qx", foo), file("b/foo.qx", package_file("Foo", "2.0"))},
       "{D}/a:{D}/b",
       {"--debug", "--modversion", "foo"},
       {},
       0,
       "1.0\n",
       kVirtual + scanning("{D}/a") + found("foo.qx", "foo", "{D}/a/foo.qx") + scanning("{D}/b") +
           known("foo.qx", "foo") + looking_for("foo") + reading("foo", "{D}/a/foo.qx", 1)},
      {"DirectoryNamedLikeAPackageFileIsSkipped",
       {dir("a/foo.qx"), file("b/foo.qx", package_file("Foo", "2.0"))},
       "{D}/a:{D}/b",
       {"--debug", "--modversion", "foo"},
       {},
       0,
       "2.0\n",
       kVirtual + scanning("{D}/a") + not_regular("foo.qx", "foo", "{D}/a/foo.qx") +
           scanning("{D}/b") + found("foo.qx", "foo", "{D}/b/foo.qx") + looking_for("foo") +
           reading("foo", "{D}/b/foo.qx", 2)},
      {"SymbolicLinksAreFollowed",
       {file("elsewhere/real", foo), link("a/foo.qx", "../elsewhere/real"),
        link("a/dangling.qx", "../elsewhere/none"), link("a/todir.qx", "../elsewhere"),
        file("b/dangling.qx", package_file("Dangling", "3"))},
       "{D}/a:{D}/b",
       {"--debug", "--modversion", "foo", "dangling"},
       {},
       0,
       "1.0\n3\n",
       kVirtual + scanning("{D}/a") + found("foo.qx", "foo", "{D}/a/foo.qx") +
           not_regular("dangling.qx", "dangling", "{D}/a/dangling.qx") +
           not_regular("todir.qx", "todir", "{D}/a/todir.qx") + scanning("{D}/b") +
           found("dangling.qx", "dangling", "{D}/b/dangling.qx") + looking_for("foo") +
           reading("foo", "{D}/a/foo.qx", 1) + looking_for("dangling") +
           reading("dangling", "{D}/b/dangling.qx", 2)},
      {"OnlyNamesEndingInDotQxAreStems",
       {file("d/FOO.QX", foo), file("d/.qx", foo), file("d/a.qx", package_file("A", "1")),
        file("d/foo.qx.qx", foo), file("d/foo.qxx", foo), file("d/qx", foo)},
       "{D}/d",
       {"--debug", "--modversion", "a"},
       {},
       0,
       "1\n",
       kVirtual + scanning("{D}/d") + not_qx("FOO.QX") + not_qx(".qx") + not_qx("foo.qxx") +
           not_qx("qx") + found("a.qx", "a", "{D}/d/a.qx") +
           found("foo.qx.qx", "foo.qx", "{D}/d/foo.qx.qx") + looking_for("a") +
           reading("a", "{D}/d/a.qx", 1)},
      {"EmptyPathElementIsAnUnopenableDirectory",
       {file("b/foo.qx", foo)},
       ":{D}/b",
       {"--debug", "--modversion", "foo"},
       {},
       0,
       "1.0\n",
       kVirtual + cannot_open("") + scanning("{D}/b") + found("foo.qx", "foo", "{D}/b/foo.qx") +
           looking_for("foo") + reading("foo", "{D}/b/foo.qx", 1)},
      {"UnknownStemIsNotFound",
       {file("d/FOO.QX", foo)},
       "{D}/d",
       {"--modversion", "FOO"},
       {},
       1,
       "",
       not_found("FOO")},
      {"VirtualPackageHidesAQuarnixFile",
       {file("d/quarnix.qx", package_file("Impostor", "9.9"))},
       "{D}/d",
       {"--debug", "--modversion", "quarnix"},
       {},
       0,
       "0.28\n",
       kVirtual + scanning("{D}/d") + found("quarnix.qx", "quarnix", "{D}/d/quarnix.qx")},
  };
}

// The first argument prefixes the test names, which keeps the suites sharing RegistryRun apart.
INSTANTIATE_TEST_SUITE_P(Scan, RegistryRun, ::testing::ValuesIn(scan_cases()), CaseLabel());

// ---------------------------------------------------------------------------
// The preference for an uninstalled variant.

std::vector<RunCase> uninstalled_cases() {
  // Both files declare the same Name but different versions, so the version and the printed key
  // show which one was chosen.
  const Files both = {
      file("d/foo.qx", package_file("Foo", "1.0")),
      file("d/foo-uninstalled.qx", package_file("Foo", "2.0-dev")),
  };
  // Both stems are indexed in the one directory, so either package is at position 1.
  const std::string indexed =
      kVirtual + scanning("{D}/d") + found("foo.qx", "foo", "{D}/d/foo.qx") +
      found("foo-uninstalled.qx", "foo-uninstalled", "{D}/d/foo-uninstalled.qx");
  // The variant is loaded under its own key, and foo.qx itself is not read. The "Preferring" line
  // follows only after the variant has loaded.
  const std::string preferred = looking_for("foo") +
                                reading("foo-uninstalled", "{D}/d/foo-uninstalled.qx", 1) +
                                "Preferring uninstalled version of package 'foo'\n";
  // A repeated request for foo goes through the lookup again, since nothing is stored under "foo",
  // but it finds the variant already loaded and neither probes nor reads a second time. The
  // --uninstalled cases answer by exit status alone, 0 for yes and 1 for no. The path counts as
  // well: bar is reported as uninstalled because its directory name contains "-uninstalled.qx". A
  // variant that loads but lacks a requirement ends the run; there is no return to the plain
  // package, unlike the unreadable variant tested further down.
  return {
      {"VariantIsPreferred",
       both,
       "{D}/d",
       {"--debug", "--print-provides", "foo"},
       {},
       0,
       "foo-uninstalled = 2.0-dev\n",
       indexed + preferred},
      {"VariantIsLookedUpAgainUnderThePlainName",
       both,
       "{D}/d",
       {"--debug", "--modversion", "foo", "foo"},
       {},
       0,
       "2.0-dev\n2.0-dev\n",
       indexed + preferred + looking("foo") + "Preferring uninstalled version of package 'foo'\n"},
      {"VariantRequestedByItsOwnNameHasNoVariant",
       both,
       "{D}/d",
       {"--debug", "--print-provides", "foo-uninstalled"},
       {},
       0,
       "foo-uninstalled = 2.0-dev\n",
       indexed + looking("foo-uninstalled") +
           reading("foo-uninstalled", "{D}/d/foo-uninstalled.qx", 1)},
      {"DisabledPreferenceGivesThePlainPackage",
       both,
       "{D}/d",
       {"--debug", "--print-provides", "foo"},
       {"QUARNIX_DISABLE_UNINSTALLED="},
       0,
       "foo = 1.0\n",
       indexed + looking("foo") + reading("foo", "{D}/d/foo.qx", 1)},
      {"UninstalledStatusOfThePreferredVariant",
       both,
       "{D}/d",
       {"--uninstalled", "foo"},
       {},
       0,
       "",
       ""},
      {"UninstalledStatusWithThePreferenceDisabled",
       both,
       "{D}/d",
       {"--uninstalled", "foo"},
       {"QUARNIX_DISABLE_UNINSTALLED=1"},
       1,
       "",
       ""},
      {"UninstalledStatusOfAVariantRequestedByName",
       both,
       "{D}/d",
       {"--uninstalled", "foo-uninstalled"},
       {"QUARNIX_DISABLE_UNINSTALLED=1"},
       0,
       "",
       ""},
      {"UninstalledStatusFromADirectoryName",
       {file("my-uninstalled.qx.d/bar.qx", package_file("Bar", "1"))},
       "{D}/my-uninstalled.qx.d",
       {"--uninstalled", "bar"},
       {},
       0,
       "",
       ""},
      {"UninstalledStatusOfAFileName",
       {file("bar-uninstalled.qx", package_file("Bar", "1")),
        file("bar.qx", package_file("Bar", "1"))},
       "",
       {"--uninstalled", "bar-uninstalled.qx"},
       {},
       0,
       "",
       ""},
      {"UninstalledStatusOfAnInstalledFileName",
       {file("bar.qx", package_file("Bar", "1"))},
       "",
       {"--uninstalled", "bar.qx"},
       {},
       1,
       "",
       ""},
      {"VariantWithAMissingRequirementIsFatal",
       {file("d/foo.qx", package_file("Foo", "1.0")),
        file("d/foo-uninstalled.qx", package_file("Foo", "2.0", "Requires: gone\n"))},
       "{D}/d",
       {"--cflags", "foo"},
       {},
       1,
       "",
       "Package 'gone', required by 'foo-uninstalled', not found\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(Uninstalled, RegistryRun, ::testing::ValuesIn(uninstalled_cases()),
                         CaseLabel());

// Runs quarnix as the user "nobody" when the tests run as root, so that
// file permissions hold for it; the result comes back through a pipe. None
// when the user cannot be switched.
std::optional<RunResult> run_unprivileged(const Args& args, const Env& env,
                                          const std::string& cwd) {
  // Permissions already apply to an ordinary user, so no second process is needed.
  if (geteuid() != 0) return run_quarnix(args, env, cwd);
  // The child writes to fds[1] and the parent reads from fds[0]. Each side closes the end it does
  // not use.
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Output still buffered here would be copied into the child by fork and could then be printed
  // twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group has to be changed first: once the user id is no longer root, the process may not
    // change its group. Exit code 2 reaches the caller as no result.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // Only the child has changed its user, so the test process keeps its own rights for the
    // remaining tests.
    RunResult result = run_quarnix(args, env, cwd);
    // The format is the status, the size of the standard output, then both texts back to back.
    // Status 0 with output "1.0\n" and no errors gives "0\n4\n1.0\n". The size is needed because
    // the output may itself contain line ends, so no separator could mark where the error text
    // begins.
    std::string blob = std::to_string(result.status) + "\n" + std::to_string(result.out.size()) +
                       "\n" + result.out + result.err;
    // A pipe may accept only part of the data in one call, so writing resumes at done until the
    // whole blob is out.
    for (std::size_t done = 0; done < blob.size();) {
      ssize_t n = write(fds[1], blob.data() + done, blob.size() - done);
      if (n <= 0) _exit(3);
      done += static_cast<std::size_t>(n);
    }
    // Leaves without returning into the test. The child holds copies of the test's objects, and a
    // normal return would run their cleanup and the rest of the test program a second time.
    _exit(0);
  }
  // The parent must give up its copy of the write end before reading. While any copy stays open,
  // read does not report the end of the data and the loop below would hang.
  close(fds[1]);
  std::string blob;
  char buffer[4096];
  // Reading comes before waitpid because a pipe holds a limited amount. A child blocked on a full
  // pipe could not exit, and a parent already waiting for it would not drain it.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    blob.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  // Covers the child's own codes 2 and 3 as well as death by a signal. Whatever came through the
  // pipe is then discarded.
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) return std::nullopt;
  RunResult result;
  // Undoes the child's format. For "0\n4\n1.0\n" the two line ends are at 1 and 3, so the status
  // is 0, the size is 4, the output starts at 4 and the error text starts at 8. That is the length
  // of the blob, for which substr gives an empty string.
  std::size_t first = blob.find('\n');
  std::size_t second = blob.find('\n', first + 1);
  result.status = std::stoi(blob.substr(0, first));
  std::size_t out_size = std::stoul(blob.substr(first + 1, second - first - 1));
  result.out = blob.substr(second + 1, out_size);
  result.err = blob.substr(second + 1 + out_size);
  return result;
}

// A variant that is indexed but cannot be opened is reported by the reader
// even though it is only probed for, and the plain package is used.
TEST(UnreadableVariant, FallsBackToThePlainPackage) {
  TempDir scratch;
  const std::string& d = scratch.path();
  scratch.write("d/foo.qx", package_file("Foo", "1.0"));
  std::string variant = scratch.write("d/foo-uninstalled.qx", package_file("Foo", "2.0"));
  // The other user has to list and enter the scratch directory and d, and the first is also its
  // working directory. Without these rights the scan itself would fail, and the test would not
  // reach the unreadable file.
  const fs::perms listable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(d, listable);
  fs::permissions(d + "/d", listable);
  // With no permission bits the file cannot be opened, yet its type can still be examined, since
  // that needs only access to the directory. It is therefore indexed like any other package file.
  fs::permissions(variant, fs::perms::none);

  // This first run is also the check of whether the test can work in this environment at all.
  std::optional<RunResult> plain =
      run_unprivileged({"--modversion", "foo"}, search_path_env(d + "/d"), d);
  if (!plain) GTEST_SKIP() << "cannot run as an unprivileged user";
  // Version 2.0 means the variant was read in spite of its permissions, so the situation under
  // test does not exist here. That is a skip and not a failure.
  if (plain->status == 0 && plain->out == "2.0\n") {
    GTEST_SKIP() << "file permissions do not apply to this user";
  }
  const std::string variant_path = d + "/d/foo-uninstalled.qx";
  // Expected in both runs, because the reader reports a failed open whether or not --debug is
  // given.
  const std::string open_failure = "Failed to open '" + variant_path + "': Permission denied\n";
  EXPECT_EQ(plain->status, 0);
  EXPECT_EQ(plain->out, "1.0\n");
  EXPECT_EQ(plain->err, open_failure);

  std::optional<RunResult> traced =
      run_unprivileged({"--debug", "--modversion", "foo"}, search_path_env(d + "/d"), d);
  // A fatal assertion, because the lines below dereference the optional.
  ASSERT_TRUE(traced);
  EXPECT_EQ(traced->status, 0);
  EXPECT_EQ(traced->out, "1.0\n");
  // The failed load is spelled out by hand: it has the "Reading" line but no position and no
  // addition to the known packages, so reading() would claim too much. The plain package is then
  // read as usual at position 1.
  EXPECT_EQ(registry_trace(traced->err),
            registry_trace(kVirtual + scanning(d + "/d") + found("foo.qx", "foo", d + "/d/foo.qx") +
                           found("foo-uninstalled.qx", "foo-uninstalled", variant_path) +
                           looking_for("foo") + "Reading 'foo-uninstalled' from file '" +
                           variant_path + "'\n" + open_failure + "Failed to parse '" +
                           variant_path + "'\n" + reading("foo", d + "/d/foo.qx", 1)));
}

// ---------------------------------------------------------------------------
// Packages named by their file.

std::string considering(const std::string& name) {
  // A name ending in .qx is first looked up as it stands and then treated as a path. No
  // "-uninstalled" probe takes place, so looking() is used and not looking_for().
  return looking(name) + "Considering '" + name + "' to be a filename rather than a package name\n";
}

std::vector<RunCase> file_name_cases() {
  // Each foo.qx has its own version, so the output identifies the file that was read. The copies
  // in the scratch directory itself and in lib are outside the search path and can be reached only
  // by file name.
  const Files indexed_foo = {
      file("a/other.qx", package_file("Other", "1")),
      file("b/foo.qx", package_file("Foo", "1.0-indexed")),
      file("foo.qx", package_file("Foo", "2.0-cwd")),
      file("lib/foo.qx", package_file("Foo", "3.0-lib")),
  };
  // The unrelated package in a/ pushes the indexed foo to position 2, which makes an inherited
  // position distinguishable from a default of 1 or 0.
  const std::string index = kVirtual + scanning("{D}/a") +
                            found("other.qx", "other", "{D}/a/other.qx") + scanning("{D}/b") +
                            found("foo.qx", "foo", "{D}/b/foo.qx");
  // The key is the part of the path from its last slash on, without the ending: "foo.qx" gives
  // "foo", while "lib/foo.qx" and "{D}/lib/foo.qx" both give "/foo". The position is that of the
  // indexed stem equal to the key, so "foo" takes 2 from b/ and "/foo", matching no stem, gets 0.
  // Storing under "foo" also changes what a later plain request returns, hence 1.0-indexed,
  // 2.0-cwd, 2.0-cwd for "foo foo.qx foo". A missing file produces the open failure and the final
  // message, without the advice about the search path.
  return {
      {"BareFileNameTakesThePositionOfTheIndexedStem",
       indexed_foo,
       "{D}/a:{D}/b",
       {"--debug", "--modversion", "foo.qx"},
       {},
       0,
       "2.0-cwd\n",
       index + considering("foo.qx") + reading("foo.qx", "foo.qx", "foo", 2)},
      {"BareFileNameIsThenWhatThePackageNameGives",
       indexed_foo,
       "{D}/a:{D}/b",
       {"--debug", "--print-provides", "foo.qx", "foo"},
       {},
       0,
       "foo = 2.0-cwd\nfoo = 2.0-cwd\n",
       index + considering("foo.qx") + reading("foo.qx", "foo.qx", "foo", 2)},
      // the file replaces the indexed package cached under the same key
      {"BareFileNameReplacesTheCachedPackage",
       indexed_foo,
       "{D}/a:{D}/b",
       {"--debug", "--modversion", "foo", "foo.qx", "foo"},
       {},
       0,
       "1.0-indexed\n2.0-cwd\n2.0-cwd\n",
       index + looking_for("foo") + reading("foo", "{D}/b/foo.qx", 2) + considering("foo.qx") +
           reading("foo.qx", "foo.qx", "foo", 2)},
      {"FileNameWithADirectoryHasASlashKeyAndNoPosition",
       indexed_foo,
       "{D}/a:{D}/b",
       {"--debug", "--print-provides", "lib/foo.qx"},
       {},
       0,
       "foo = 3.0-lib\n",
       index + considering("lib/foo.qx") + reading("lib/foo.qx", "lib/foo.qx", "/foo", 0)},
      {"AbsoluteFileName",
       indexed_foo,
       "{D}/a:{D}/b",
       {"--debug", "--print-provides", "{D}/lib/foo.qx"},
       {},
       0,
       "foo = 3.0-lib\n",
       index + considering("{D}/lib/foo.qx") +
           reading("{D}/lib/foo.qx", "{D}/lib/foo.qx", "/foo", 0)},
      {"FileNameIsReadAgainOnEveryRequest",
       indexed_foo,
       "{D}/a:{D}/b",
       {"--debug", "--modversion", "lib/foo.qx", "lib/foo.qx"},
       {},
       0,
       "3.0-lib\n3.0-lib\n",
       index + considering("lib/foo.qx") + reading("lib/foo.qx", "lib/foo.qx", "/foo", 0) +
           considering("lib/foo.qx") + reading("lib/foo.qx", "lib/foo.qx", "/foo", 0)},
      {"MissingFileNameGivesTheOpenFailureOnly",
       {},
       "",
       {"--modversion", "x.qx"},
       {},
       1,
       "",
       "Failed to open 'x.qx': No such file or directory\nNo package 'x.qx' found\n"},
      {"MissingFileNameTrace",
       {},
       "",
       {"--debug", "--modversion", "x.qx"},
       {},
       1,
       "",
       kVirtual + considering("x.qx") + "Reading 'x.qx' from file 'x.qx'\n" +
           "Failed to open 'x.qx': No such file or directory\n" + "Failed to parse 'x.qx'\n" +
           "No package 'x.qx' found\n"},
      {"MissingFileNameWithShortErrors",
       {},
       "",
       {"--short-errors", "--modversion", "x.qx"},
       {},
       1,
       "",
       "Failed to open 'x.qx': No such file or directory\nNo package 'x.qx' found\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(FileName, RegistryRun, ::testing::ValuesIn(file_name_cases()),
                         CaseLabel());

// ---------------------------------------------------------------------------
// Requirements.

std::string searching(const std::string& key, const std::string& name) {
  // Comes before the lookup of the requirement, and also when that package is already loaded, in
  // which case no "Looking for" line follows. Here key is the package that states the requirement.
  return "Searching for '" + key + "' requirement '" + name + "'\n";
}

std::string searching_private(const std::string& key, const std::string& name) {
  return "Searching for '" + key + "' private requirement '" + name + "'\n";
}

// Expected in place of a lookup when the required package is still being loaded further up the
// chain. This is what ends a cycle.
std::string skipping(const std::string& key) {
  return "Package " + key + " already in requires chain, skipping\n";
}

std::vector<RunCase> requirement_cases() {
  // The two require each other. They are kept in separate directories so that their positions, 1
  // and 2, differ in the trace.
  const std::string alpha = package_file("Alpha", "1", "Requires: beta\n");
  const std::string beta = package_file("Beta", "2", "Requires: alpha\n");
  // One package per directory gives top, foo, bar and baz the positions 1 to 4. The package top
  // names foo twice, publicly as "= 1" and privately as ">= 0.5", and version 1 meets both.
  const Files shapes = {
      file("d/top.qx",
           package_file("Top", "1", "Requires: foo = 1, bar\nRequires.private: baz, foo >= 0.5\n")),
      file("e/foo.qx", package_file("Foo", "1")),
      file("f/bar.qx", package_file("Bar", "1")),
      file("g/baz.qx", package_file("Baz", "1")),
  };
  // In the depth-first case the second request for foo finds it loaded, so only its "Searching"
  // line appears. The package list "top baz foo foo bar" loses one foo and is used as it is for
  // CFLAGS_OTHER. For CFLAGS_I it is also sorted by position, 1 2 3 4, giving "top foo bar baz",
  // so include directories follow the search path. Private requirements are loaded for --cflags
  // but not for --modversion, which is why a missing one is fatal in one case and unnoticed in the
  // other.
  return {
      {"CycleEndsNormally",
       {file("a/alpha.qx", alpha), file("b/beta.qx", beta)},
       "{D}/a:{D}/b",
       {"--debug", "--print-requires", "alpha"},
       {},
       0,
       "beta\n",
       kVirtual + scanning("{D}/a") + found("alpha.qx", "alpha", "{D}/a/alpha.qx") +
           scanning("{D}/b") + found("beta.qx", "beta", "{D}/b/beta.qx") + looking_for("alpha") +
           reading("alpha", "{D}/a/alpha.qx", 1) + searching("alpha", "beta") +
           looking_for("beta") + reading("beta", "{D}/b/beta.qx", 2) + searching("beta", "alpha") +
           skipping("alpha")},
      // beta, loaded inside alpha, requires alpha: the walk from beta gives beta,
      // alpha and the walk from alpha gives alpha, beta; of each package the last
      // occurrence stays.
      {"CycleGivesTheFlagsOfBoth",
       {file("a/alpha.qx", alpha + "Cflags: -DALPHA\n"),
        file("b/beta.qx", beta + "Cflags: -DBETA\n")},
       "{D}/a:{D}/b",
       {"--cflags", "alpha", "beta"},
       {},
       0,
       "-DBETA -DALPHA \n",
       ""},
      {"PackageRequiringItself",
       {file("a/alpha.qx", package_file("Alpha", "1", "Requires: alpha >= 1\n"))},
       "{D}/a",
       {"--debug", "--print-requires", "alpha"},
       {},
       0,
       "alpha >= 1\n",
       kVirtual + scanning("{D}/a") + found("alpha.qx", "alpha", "{D}/a/alpha.qx") +
           looking_for("alpha") + reading("alpha", "{D}/a/alpha.qx", 1) +
           searching("alpha", "alpha") + skipping("alpha")},
      {"SamePackageRequestedTwiceIsLookedUpOnce",
       {file("a/alpha.qx", package_file("Alpha", "1"))},
       "{D}/a",
       {"--debug", "--modversion", "alpha", "alpha"},
       {},
       0,
       "1\n1\n",
       kVirtual + scanning("{D}/a") + found("alpha.qx", "alpha", "{D}/a/alpha.qx") +
           looking_for("alpha") + reading("alpha", "{D}/a/alpha.qx", 1)},
      {"RequirementsLoadDepthFirstPublicBeforePrivate",
       shapes,
       "{D}/d:{D}/e:{D}/f:{D}/g",
       {"--debug", "--cflags", "top"},
       {},
       0,
       "\n",
       kVirtual + scanning("{D}/d") + found("top.qx", "top", "{D}/d/top.qx") + scanning("{D}/e") +
           found("foo.qx", "foo", "{D}/e/foo.qx") + scanning("{D}/f") +
           found("bar.qx", "bar", "{D}/f/bar.qx") + scanning("{D}/g") +
           found("baz.qx", "baz", "{D}/g/baz.qx") + looking_for("top") +
           reading("top", "{D}/d/top.qx", 1) + searching("top", "foo") + looking_for("foo") +
           reading("foo", "{D}/e/foo.qx", 2) + searching("top", "bar") + looking_for("bar") +
           reading("bar", "{D}/f/bar.qx", 3) + searching_private("top", "baz") +
           looking_for("baz") + reading("baz", "{D}/g/baz.qx", 4) +
           searching_private("top", "foo") + "  pre-remove: top baz foo foo bar\n" +
           "Removing duplicate package foo\n" + " post-remove: top baz foo bar\n" +
           "adding CFLAGS_OTHER string \"\"\n" + "  pre-remove: top baz foo foo bar\n" +
           "Removing duplicate package foo\n" + " post-remove: top baz foo bar\n" +
           " original: top baz foo bar\n" + "   sorted: top foo bar baz\n" +
           "adding CFLAGS_I string \"\"\n" + "returning flags string \"\"\n"},
      // The private entry of foo replaces the public one in the lookup by name.
      {"PublicAndPrivateRequirementsPrinted",
       shapes,
       "{D}/d:{D}/e:{D}/f:{D}/g",
       {"--print-requires", "--print-requires-private", "top"},
       {},
       0,
       "foo >= 0.5\nbar\nbaz\n",
       ""},
      {"PrivateRequirementsAlone",
       shapes,
       "{D}/d:{D}/e:{D}/f:{D}/g",
       {"--print-requires-private", "top"},
       {},
       0,
       "baz\nfoo >= 0.5\n",
       ""},
      {"PublicRequirementsAlone",
       shapes,
       "{D}/d:{D}/e:{D}/f:{D}/g",
       {"--print-requires", "top"},
       {},
       0,
       "foo = 1\nbar\n",
       ""},
      {"MissingRequirement",
       {file("a/alpha.qx", package_file("Alpha", "1", "Requires: gone\n"))},
       "{D}/a",
       {"--print-requires", "alpha"},
       {},
       1,
       "",
       not_in_search_path("gone") + "Package 'gone', required by 'alpha', not found\n"},
      {"MissingRequirementWithShortErrors",
       {file("a/alpha.qx", package_file("Alpha", "1", "Requires: gone\n"))},
       "{D}/a",
       {"--short-errors", "--print-requires", "alpha"},
       {},
       1,
       "",
       "Package 'gone', required by 'alpha', not found\n"},
      {"MissingPrivateRequirement",
       {file("a/alpha.qx", package_file("Alpha", "1", "Requires.private: gone\n"))},
       "{D}/a",
       {"--debug", "--cflags", "alpha"},
       {},
       1,
       "",
       kVirtual + scanning("{D}/a") + found("alpha.qx", "alpha", "{D}/a/alpha.qx") +
           looking_for("alpha") + reading("alpha", "{D}/a/alpha.qx", 1) +
           searching_private("alpha", "gone") + looking_for("gone") + not_in_search_path("gone") +
           "Package 'gone', required by 'alpha', not found\n"},
      {"MissingRequirementIsSilentUnderExists",
       {file("a/alpha.qx", package_file("Alpha", "1", "Requires: gone\n"))},
       "{D}/a",
       {"--exists", "alpha"},
       {},
       1,
       "",
       ""},
      {"MissingPrivateRequirementIsNotLookedForWithoutPrivateFields",
       {file("a/alpha.qx", package_file("Alpha", "1", "Requires.private: gone\n"))},
       "{D}/a",
       {"--modversion", "alpha"},
       {},
       0,
       "1\n",
       ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Requirements, RegistryRun, ::testing::ValuesIn(requirement_cases()),
                         CaseLabel());

// ---------------------------------------------------------------------------
// --list-all, whose order follows a hash table: lines are compared as a set.

// The lines of a listing, each with its line end, sorted.
std::vector<std::string> sorted_listing(const std::string& text) {
  // Repeated lines survive sorting, so the comparison also checks how often a line is printed.
  // VariantIsListedTwiceAndThePlainPackageNot depends on this.
  std::vector<std::string> lines = lines_of(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Separate from RunCase because the command line is fixed and the output is compared without
// regard to order. No "{D}" is replaced in the expected lines, so they must not contain a path.
struct ListCase {
  std::string label;
  Files layout;
  std::string search_path;
  Env env;
  int status;
  std::vector<std::string> lines;  // in any order
  // Compared exactly and in order. Each case expects at most one line here, since the order in
  // which packages are visited is not fixed.
  std::string err;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.label; }

// A fixture of its own, because the parameter type differs from that of RegistryRun.
class ListAll : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListAll, PrintsEveryLoadablePackage) {
  const ListCase& c = GetParam();
  TempDir scratch;
  scratch.write_tree(c.layout);
  const std::string& d = scratch.path();
  // The extra argument names no package in any layout. If it were looked up, the run would report
  // it as not found and the comparisons would fail.
  RunResult result = run_quarnix({"--list-all", "ignored-argument"},
                                 search_path_env(in_dir(c.search_path, d), c.env), d);
  // The parameter is const, so a copy is sorted to match the sorted output.
  std::vector<std::string> expected = c.lines;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(sorted_listing(result.out), expected);
  EXPECT_EQ(result.err, in_dir(c.err, d));
}

// The name column is one wider than the longest indexed stem, even when that stem fails to load:
// "foo.qx" has 6 characters, so "a" is padded to 7. Each stem goes through the normal lookup. A
// stem "foo.qx" is therefore taken as a file in the current directory, and "foo" yields its
// variant, which then shows up twice. A file that cannot be opened is left out with status 0,
// whereas a package without a Description ends the run with status 1. The virtual package is
// listed only when a file supplies its stem.
INSTANTIATE_TEST_SUITE_P(
    Listing, ListAll,
    ::testing::Values(
        ListCase{
            "NamesStartOnePastTheLongestStem",
            {file("d/a.qx", package_file("A", "1")), file("d/abc.qx", package_file("Abc", "1"))},
            "{D}/d",
            {},
            0,
            {"a   A - about A\n", "abc Abc - about Abc\n"},
            ""},
        ListCase{"EmptyIndex", {dir("d")}, "{D}/d", {}, 0, {}, ""},
        ListCase{"NoSearchDirectories", {}, "", {}, 0, {}, ""},
        ListCase{
            "StemEndingInDotQxLoadsAsAFileName",
            {file("d/a.qx", package_file("A", "1")), file("d/foo.qx.qx", package_file("Foo", "1"))},
            "{D}/d",
            {},
            0,
            {"a      A - about A\n"},
            "Failed to open 'foo.qx': No such file or directory\n"},
        ListCase{
            "StemEndingInDotQxFindsAFileInTheCurrentDirectory",
            {file("d/a.qx", package_file("A", "1")), file("d/foo.qx.qx", package_file("Foo", "1")),
             file("foo.qx", package_file("Foo here", "1"))},
            "{D}/d",
            {},
            0,
            {"a      A - about A\n", "foo    Foo here - about Foo here\n"},
            ""},
        ListCase{"VariantIsListedTwiceAndThePlainPackageNot",
                 {file("d/foo.qx", package_file("Foo", "1")),
                  file("d/foo-uninstalled.qx", package_file("Foo dev", "2"))},
                 "{D}/d",
                 {},
                 0,
                 {"foo-uninstalled Foo dev - about Foo dev\n",
                  "foo-uninstalled Foo dev - about Foo dev\n"},
                 ""},
        ListCase{"BothListedWithThePreferenceDisabled",
                 {file("d/foo.qx", package_file("Foo", "1")),
                  file("d/foo-uninstalled.qx", package_file("Foo dev", "2"))},
                 "{D}/d",
                 {"QUARNIX_DISABLE_UNINSTALLED="},
                 0,
                 {"foo             Foo - about Foo\n", "foo-uninstalled Foo dev - about Foo dev\n"},
                 ""},
        ListCase{
            "RequirementsAreNotLoaded",
            {file("d/a.qx", package_file("A", "1", "Requires: gone\nRequires.private: gone\n"))},
            "{D}/d",
            {},
            0,
            {"a A - about A\n"},
            ""},
        ListCase{"FileOfTheVirtualPackageShowsTheVirtualPackage",
                 {file("d/quarnix.qx", package_file("Impostor", "9"))},
                 "{D}/d",
                 {},
                 0,
                 {"quarnix quarnix - quarnix is a system for managing compile/link flags for "
                  "libraries\n"},
                 ""},
        ListCase{"VerificationFailureEndsTheListing",
                 {file("d/bad.qx", "Name: Bad\nVersion: 1\n")},
                 "{D}/d",
                 {},
                 1,
                 {},
                 "Package 'bad' has no Description: field\n"}),
    CaseLabel());

}  // namespace
