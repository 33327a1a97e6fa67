// Both programs under inputs that would cost without bound or wait for ever:
// substitutions that double, a FIFO whose writer never stops, a log FIFO
// that nobody reads, many runs sharing one log, a standard output that is a
// non-blocking pipe read slowly, option values with bytes from 0x80 on, a
// search directory named thousands of times, and thousands of system
// directories. Each run has a timeout, so a hang fails instead of blocking;
// where a memory limit shows the fault, the run has one too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "messages.h"
#include "numbered.h"
#include "platform.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;

RunOptions bounded(const char* program = QUARNIX_BINARY) {
  RunOptions options;
  options.timeout_seconds = 40;
  options.program = program;
  return options;
}

// The same options with an address space limit, except in the sanitizer
// build, which needs more address space than any such limit leaves.
RunOptions bounded_in_memory(std::size_t bytes, const char* program = QUARNIX_BINARY) {
  RunOptions options = bounded(program);
#if !defined(__SANITIZE_ADDRESS__)
  options.address_space_bytes = bytes;
#else
  (void)bytes;
#endif
  return options;
}

const std::size_t kMiB = std::size_t{1} << 20;

// ---------------------------------------------------------------------------
// Substitutions that double: each variable the one before twice over.

std::string doubling_file(int lines) {
  std::string file = "v0=xxxxxxxxxxxxxxxx\n";
  for (int i = 1; i <= lines; ++i) {
    std::string before = "${" + numbered("v", i - 1) + "}";
    file += numbered("v", i) + "=" + before + before + "\n";
  }
  return file + "Name: d\nVersion: 1\nDescription: d\nCflags: -I${v" + std::to_string(lines) +
         "}\n";
}

// 28 such lines (about 500 bytes) asked for 1.5 GB, a few more for all the
// memory of the machine. Both programs stop at the bound of the file's
// substituted text, in little memory, with the message that names the
// variable and the line; the checker finds the error where quarnix fails.
TEST(ExpansionBound, DoublingVariablesEndWithAMessage) {
  TempDir dir;
  std::string file = doubling_file(40);
  dir.write("dbl.qx", file);
  // The 21st line makes the text 32 MiB, past the bound for the bytes read
  // so far: 16 MiB and 16 times those bytes.
  std::size_t through_21 = 0;
  for (int i = 0; i < 21; ++i) through_21 = file.find('\n', through_21) + 1;
  std::string message =
      "Variable 'v19' on line 21 of './dbl.qx' takes the file's substituted "
      "text past " +
      std::to_string((16 * kMiB) + 16 * through_21) + " bytes";

  RunResult flags = run_quarnix({"--cflags", "./dbl.qx"}, search_path_env(""), dir.path(),
                                bounded_in_memory(256 * kMiB));
  EXPECT_EQ(flags.status, 1);
  EXPECT_EQ(flags.out, "");
  EXPECT_EQ(flags.err, message + "\n");

  RunResult exists = run_quarnix({"--exists", "./dbl.qx"}, search_path_env(""), dir.path(),
                                 bounded_in_memory(256 * kMiB));
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(exists.err, "");

  RunResult lint = run_quarnix({"./dbl.qx"}, search_path_env(""), dir.path(),
                               bounded_in_memory(256 * kMiB, QUARNIX_LINT_BINARY));
  EXPECT_EQ(lint.status, 1);
  EXPECT_EQ(lint.err, "");
  // Reading stops at that line, as quarnix stops: the fields after it are
  // never read.
  EXPECT_EQ(lint.out,
            "./dbl.qx:0: error: Package '/dbl' has no Name: field [missing-field]\n"
            "./dbl.qx:0: error: Package '/dbl' has no Version: field [missing-field]\n"
            "./dbl.qx:0: error: Package '/dbl' has no Description: field [missing-field]\n"
            "./dbl.qx:21: error: " +
                message + " [unreadable-file]\n");
}

// Both programs count physical lines the same way (CR LF, LF CR, a lone CR,
// continuations and comments), though the checker numbers its lines on its
// own.
TEST(ExpansionBound, LineNumbersOfBothProgramsAgree) {
  TempDir dir;
  std::string file =
      "# a comment\r\n"            // line 1
      "v0=xxxxxxxxxxxxxxxx\r\n"    // 2
      "v1=${v0}\\\n${v0}\n\r"      // 3 and 4
      "\n"                         // 5
      "v2=${v1}${v1}\r"            // 6
      "v3=${v2}${v2} # c\\\n";     // 7: a comment is not continued
  for (int i = 4; i <= 30; ++i) {  // v4 on line 8
    std::string before = "${" + numbered("v", i - 1) + "}";
    file += numbered("v", i) + "=" + before + before + "\n";
  }
  dir.write("lines.qx", file);
  RunResult tool =
      run_quarnix({"--cflags", "./lines.qx"}, search_path_env(""), dir.path(), bounded());
  EXPECT_EQ(tool.status, 1);
  const std::string line = "Variable 'v19' on line 24 of './lines.qx'";
  EXPECT_EQ(tool.err.rfind(line, 0), 0u) << tool.err;
  RunResult lint =
      run_quarnix({"./lines.qx"}, search_path_env(""), dir.path(), bounded(QUARNIX_LINT_BINARY));
  EXPECT_NE(lint.out.find("./lines.qx:24: error: " + line), std::string::npos) << lint.out;
}

// Far below the bound: a 10 MB value used a few times, a global value used
// often in a small file, ${qxfiledir} on every line.
TEST(ExpansionBound, LargeRealisticExpansionsAreUnchanged) {
  TempDir dir;
  std::string big(10'000'000, 'b');
  dir.write("qx/big.qx", "big=" + big + "\n" +
                             package_file("big", "1", "Cflags: -I${big}1 -I${big}2 -I${big}3\n"));
  std::string many;
  for (int i = 0; i < 100; ++i) many += " -I${prefix}/" + std::to_string(i) + " -L${qxfiledir}";
  dir.write("qx/many.qx", package_file("many", "1", "Cflags:" + many + "\n"));
  Env env = search_path_env(dir / "qx");

  RunResult result = run_quarnix({"--cflags", "big"}, env, dir.path(), bounded());
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.out == "-I" + big + "1 -I" + big + "2 -I" + big + "3 \n");
  std::string prefix(100'000, 'p');
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "-I" + prefix + "/" + std::to_string(i) + " ";
  result = run_quarnix({"--define-variable=prefix=" + prefix, "--cflags-only-I", "many"}, env,
                       dir.path(), bounded());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out == expected + "\n");
}

// A target file has the syntax of a package file and the same bounds (only
// a regular file is read as one, so a FIFO is no target file).
TEST(ExpansionBound, TargetFilesHaveThePackageFilesBound) {
  TempDir dir;
  std::string doubling = doubling_file(40);
  dir.write("targets/aarch64-linux-gnu.target",
            doubling.substr(0, doubling.find("Name:")) + "Sysroot: ${v40}\n");
  RunResult expansion = run_quarnix({"--target=aarch64-linux-gnu", "--modversion", "quarnix"},
                                    {"QUARNIX_TARGET_PATH=" + dir / "targets"}, dir.path(),
                                    bounded_in_memory(256 * kMiB));
  EXPECT_EQ(expansion.status, 1);
  EXPECT_EQ(expansion.out, "");
  EXPECT_EQ(expansion.err.rfind("Variable 'v19' on line 21 of '" +
                                    dir / "targets/aarch64-linux-gnu.target" +
                                    "' takes the file's substituted text past ",
                                0),
            0u)
      << expansion.err;
}

// ---------------------------------------------------------------------------
// A FIFO whose writer never stops.

// A child that writes chunk to the FIFO at path again and again; killed
// when the object goes. The FIFO has its writer before the constructor
// returns (a reader that opens it without waiting must not find it without
// one), and a reader of the object's own, which never reads, so that the
// writer never sees the FIFO without readers.
class EndlessWriter {
 public:
  EndlessWriter(const std::string& path, const std::string& chunk)
      : reader_(open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
    int ready[2];
    if (!reader_ || pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(path.c_str(), O_WRONLY);
      if (fd < 0 || write(ready[1], "", 1) != 1) _exit(1);
      std::string block;
      while (block.size() < 65536) block += chunk;
      while (write(fd, block.data(), block.size()) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    char byte;
    if (pid_ < 0 || read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "no writer for " << path;
    close(ready[0]);
  }
  ~EndlessWriter() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  EndlessWriter(const EndlessWriter&) = delete;
  EndlessWriter& operator=(const EndlessWriter&) = delete;

 private:
  Descriptor reader_;
  pid_t pid_ = -1;
};

// `yes '# c' > x.qx` streamed for ever into quarnix and filled the
// checker's memory. Both stop past 512 MiB with a message naming the file.
TEST(EndlessFifo, EndsPastTheSizeOfAPackageFile) {
  TempDir dir;
  std::string fifo = dir / "x.qx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string message = "Package file './x.qx' is longer than 536870912 bytes";
  struct Writer {
    const char* label;
    std::string chunk;
  };
  // Short and long comment lines, and one endless comment line.
  const Writer writers[] = {{"yes '# c'", "# c\n"},
                            {"long lines", "# " + std::string(4000, 'c') + "\n"},
                            {"one line", "#"}};
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.label);
#if defined(__SANITIZE_ADDRESS__)
    // 134 million lines take minutes in the sanitizer build.
    if (writer.chunk == "# c\n") continue;
#endif
    {
      EndlessWriter endless(fifo, writer.chunk);
      RunOptions options = bounded();
      options.timeout_seconds = 120;
      RunResult tool =
          run_quarnix({"--cflags", "./x.qx"}, search_path_env(""), dir.path(), options);
      EXPECT_EQ(tool.status, 1);
      EXPECT_EQ(tool.out, "");
      EXPECT_EQ(tool.err, message + "\n");
    }
    EndlessWriter endless(fifo, writer.chunk);
    RunOptions options = bounded_in_memory(1024 * kMiB, QUARNIX_LINT_BINARY);
    options.timeout_seconds = 120;
    RunResult lint = run_quarnix({"./x.qx"}, search_path_env(""), dir.path(), options);
    EXPECT_EQ(lint.status, 1);
    EXPECT_EQ(lint.out, "./x.qx:0: error: " + message + " [unreadable-file]\n");
  }
}

// ---------------------------------------------------------------------------
// The request log.

// A log that is a FIFO, beside a package a.
class LogFifo : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("qx/a.qx", package_file("a", "1"));
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  Env env() const { return search_path_env(dir_ / "qx", {"QUARNIX_LOG=" + fifo_}); }

  TempDir dir_;
  std::string fifo_ = dir_ / "log";
};

TEST_F(LogFifo, WithoutAReaderFailsAtOnce) {
  RunOptions options = bounded();
  options.timeout_seconds = 10;
  RunResult result = run_quarnix({"--modversion", "a"}, env(), dir_.path(), options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Cannot open log file: " + fifo_ + ": a FIFO that no process reads\n");
}

TEST_F(LogFifo, WithAReaderGetsTheLines) {
  // The reader holds the FIFO open before the run starts.
  RunResult result = run_quarnix(
      {"-c",
       "cat \"$1\" > got & exec 3>\"$1\"; \"$0\" --modversion a nosuch; s=$?; exec 3>&-; wait; "
       "exit $s",
       QUARNIX_BINARY, fifo_},
      env(), dir_.path(), bounded("/bin/sh"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, not_found("nosuch"));
  EXPECT_EQ(read_file(dir_ / "got"), "a (any) (null)\nnosuch NOT-FOUND\n");
}

// 64 runs at once, each logging more than a stdio buffer, leave only whole
// lines, every one of them.
TEST(RequestLog, ParallelRunsLeaveWholeLines) {
  TempDir dir;
  std::string names;
  std::vector<std::string> expected_lines;
  for (int i = 0; i < 100; ++i) {
    std::string name = numbered("package-with-a-name-long-enough-for-a-large-log-", i);
    dir.write("qx/" + name + ".qx", package_file(name, "1"));
    names += " '" + name + " >= 1.0'";
    expected_lines.push_back(name + " >= 1.0");
  }
  std::string log = dir / "shared.log";
  std::string script = "for i in $(seq 64); do \"$0\" --exists" + names + " & done; wait";
  RunResult result =
      run_quarnix({"-c", script, QUARNIX_BINARY},
                  search_path_env(dir / "qx", {"QUARNIX_LOG=" + log, "PATH=/usr/bin:/bin"}),
                  dir.path(), bounded("/bin/sh"));
  EXPECT_EQ(result.status, 0);
  std::map<std::string, int> counts;
  for (const std::string& line : sorted_lines(read_file(log))) ++counts[line];
  EXPECT_EQ(counts.size(), expected_lines.size());
  for (const std::string& line : expected_lines) EXPECT_EQ(counts[line], 64) << line;
}

// ---------------------------------------------------------------------------
// A non-blocking standard output that is read slowly.

struct SlowReadResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with standard output on a non-blocking pipe that is read
// in bursts of 8 KiB with pauses between them.
SlowReadResult run_read_slowly(const Args& args, const Env& env, const std::string& cwd,
                               const char* program) {
  int out_pipe[2];
  int err_pipe[2];
  EXPECT_EQ(pipe(out_pipe), 0);
  EXPECT_EQ(pipe(err_pipe), 0);
  fcntl(out_pipe[1], F_SETFL, fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = env;
  std::vector<char*> argv;
  std::vector<char*> envp;
  for (std::string& text : texts) argv.push_back(text.data());
  for (std::string& text : env_texts) envp.push_back(text.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    alarm(60);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  SlowReadResult result;
  char buffer[8192];
  ssize_t n;
  while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) {
    result.out.append(buffer, static_cast<std::size_t>(n));
    usleep(500);
  }
  while ((n = read(err_pipe[0], buffer, sizeof buffer)) > 0) {
    result.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

// A launcher's non-blocking pipe filled up after 64 KiB and the run failed
// with "Resource temporarily unavailable"; every byte now arrives.
TEST(NonBlockingOutput, ASlowReaderGetsEveryByte) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 40'000; ++i) big += numbered(" -DFLAG", i);
  dir.write("qx/big.qx", package_file("big", "1", "Cflags:" + big + "\n"));
  std::string value(1'000'000, 'v');
  dir.write("qx/value.qx", "value=" + value + "\n" + package_file("value", "1"));
  Env env = search_path_env(dir / "qx");

  SlowReadResult flags = run_read_slowly({"--cflags", "big"}, env, dir.path(), QUARNIX_BINARY);
  EXPECT_EQ(flags.status, 0);
  EXPECT_EQ(flags.err, "");
  EXPECT_EQ(flags.out, big.substr(1) + " \n");

  SlowReadResult variable =
      run_read_slowly({"--variable=value", "value"}, env, dir.path(), QUARNIX_BINARY);
  EXPECT_EQ(variable.status, 0);
  EXPECT_EQ(variable.out, value + "\n");

  // Diagnostics sent to standard output go through the same stream.
  SlowReadResult errors = run_read_slowly({"--errors-to-stdout", "--cflags", "big", "nosuch"}, env,
                                          dir.path(), QUARNIX_BINARY);
  EXPECT_EQ(errors.status, 1);
  EXPECT_EQ(errors.out, not_found("nosuch"));
}

TEST(NonBlockingOutput, TheCheckersReportArrivesWhole) {
  TempDir dir;
  std::string file = package_file("w", "1");
  for (int i = 0; i < 3000; ++i) file += numbered("Homepage", i) + ": x\n";
  dir.write("w.qx", file);
  SlowReadResult result =
      run_read_slowly({"w.qx"}, search_path_env(""), dir.path(), QUARNIX_LINT_BINARY);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(lines_of(result.out).size(), 3000u);
  EXPECT_TRUE(result.out.ends_with(" [unknown-keyword]\n"));
}

// ---------------------------------------------------------------------------
// Bytes in option values.

const char kQuarnixHelp[] =
    "Usage:\n"
    "  quarnix [OPTION?]\n"
    "\n"
    "Help Options:\n"
    "  -h, --help                            Show help options\n"
    "\n"
    "Application Options:\n"
    "  --version                             output version of quarnix\n"
    "  --modversion                          output version for package\n"
    "  --atleast-quarnix-version=VERSION     require given version of quarnix\n"
    "  --libs                                output all linker flags\n"
    "  --static                              output linker flags for static linking\n"
    "  --short-errors                        print short errors\n"
    "  --libs-only-l                         output -l flags\n"
    "  --libs-only-other                     output other libs (e.g. -pthread)\n"
    "  --libs-only-L                         output -L flags\n"
    "  --cflags                              output all pre-processor and compiler flags\n"
    "  --cflags-only-I                       output -I flags\n"
    "  --cflags-only-other                   output cflags not covered by the cflags-only-I "
    "option\n"
    "  --variable=NAME                       get the value of variable named NAME\n"
    "  --define-variable=NAME=VALUE          set variable NAME to VALUE\n"
    "  --exists                              return 0 if the module(s) exist\n"
    "  --print-variables                     output list of variables defined by the module\n"
    "  --uninstalled                         return 0 if the uninstalled version of one or more "
    "module(s) or their dependencies will be used\n"
    "  --atleast-version=VERSION             return 0 if the module is at least version VERSION\n"
    "  --exact-version=VERSION               return 0 if the module is at exactly version "
    "VERSION\n"
    "  --max-version=VERSION                 return 0 if the module is at no newer than version "
    "VERSION\n"
    "  --list-all                            list all known packages\n"
    "  --debug                               show verbose debug information\n"
    "  --print-errors                        show verbose information about missing or "
    "conflicting packages (default unless --exists or --atleast/exact/max-version given on the "
    "command line)\n"
    "  --silence-errors                      be silent about errors (default when --exists or "
    "--atleast/exact/max-version given on the command line)\n"
    "  --errors-to-stdout                    print errors from --print-errors to stdout not "
    "stderr\n"
    "  --print-provides                      print which packages the package provides\n"
    "  --print-requires                      print which packages the package requires\n"
    "  --print-requires-private              print which packages the package requires for "
    "static linking\n"
    "\n";

// The locales a run may start in; quarnix sets none of its own.
const std::vector<Env> kLocales = {
    {}, {"LC_ALL=C"}, {"LC_ALL=C.UTF-8"}, {"LANG=C.UTF-8"}, {"LC_ALL=POSIX", "LANG=C.UTF-8"}};

Env with_locale(const Env& env, const Env& locale) {
  Env all = env;
  all.insert(all.end(), locale.begin(), locale.end());
  return all;
}

struct BytesCase {
  const char* label;
  Args args;
  int status;
  std::string out;
};

// Valid UTF-8 and bytes that are not were refused, in every locale, with
// "Invalid byte sequence in conversion input"; they are taken as the bytes
// they are, as package names and file contents are.
TEST(OptionBytes, ValuesAreTakenAsBytesInEveryLocale) {
  TempDir dir;
  dir.write("qx/cafe.qx", "prefix=/usr\nincludedir=${prefix}/include\n" +
                              package_file("cafe", "2\xC3\xA9", "Cflags: -I${includedir}\n"));
  const std::vector<BytesCase> cases = {
      {"Utf8Define",
       {"--define-variable=prefix=/opt/caf\xC3\xA9", "--variable=includedir", "cafe"},
       0,
       "/opt/caf\xC3\xA9/include\n"},
      {"Latin1Define",
       {"--define-variable=prefix=/opt/caf\xE9", "--variable=includedir", "cafe"},
       0,
       "/opt/caf\xE9/include\n"},
      {"DefinedFlagsAreEscapedAsFromAFile",
       {"--define-variable=prefix=/opt/caf\xC3\xA9", "--cflags", "cafe"},
       0,
       "-I/opt/caf\\\xC3\\\xA9/include \n"},
      {"Variable", {"--variable=caf\xE9", "cafe"}, 0, "\n"},
      {"ExactVersion", {"--exact-version=2\xC3\xA9", "cafe"}, 0, ""},
      {"AtleastVersion", {"--atleast-version=3\xE9", "cafe"}, 1, ""},
      {"MaxVersion", {"--max-version=2\xC3\xA9", "cafe"}, 0, ""},
      {"AtleastQuarnixVersion", {"--atleast-quarnix-version=0\xE9"}, 0, ""},
      {"Help", {"--help"}, 0, kQuarnixHelp},
  };
  for (const Env& locale : kLocales) {
    for (const BytesCase& c : cases) {
      Env env = with_locale(search_path_env(dir / "qx"), locale);
      SCOPED_TRACE(std::string(c.label) + ": " + run_description(c.args, env));
      RunResult result = run_quarnix(c.args, env, dir.path(), bounded());
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.out, c.out);
    }
  }
}

// The checker's values reach its own messages as they are; its help is the
// same in every locale.
TEST(OptionBytes, TheCheckersValuesAreTakenAsBytes) {
  TempDir dir;
  RunResult help = run_quarnix({"--help"}, {}, dir.path(), bounded(QUARNIX_LINT_BINARY));
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("\n  --format=FORMAT "), std::string::npos) << help.out;
  struct ValueCase {
    Args args;
    int status;
    std::string err;
  };
  const ValueCase cases[] = {
      {{"--format=js\xC3\xB6n"},
       2,
       "Unknown format 'js\xC3\xB6n' for --format (use text or json)\n"},
      {{"--enable=caf\xE9"}, 2, "Unknown check 'caf\xE9' for --enable (see --list-checks)\n"},
      {{"--disable=caf\xC3\xA9"},
       2,
       "Unknown check 'caf\xC3\xA9' for --disable (see --list-checks)\n"},
      {{"--target=caf\xE9"},
       1,
       "Unknown target 'caf\xE9': it is no triplet, and no target file names it\n"},
  };
  for (const Env& locale : kLocales) {
    SCOPED_TRACE(testing::PrintToString(locale));
    for (const ValueCase& c : cases) {
      Args args = c.args;
      args.push_back("x.qx");
      RunResult result = run_quarnix(args, locale, dir.path(), bounded(QUARNIX_LINT_BINARY));
      EXPECT_EQ(result.status, c.status) << args[0];
      EXPECT_EQ(result.err, c.err);
    }
    RunResult localized = run_quarnix({"--help"}, locale, dir.path(), bounded(QUARNIX_LINT_BINARY));
    EXPECT_EQ(localized.out, help.out);
  }
}

// ---------------------------------------------------------------------------
// A search directory named again and again.

// The lines of a --debug trace from the scan of dir: its "Scanning" line and
// the lines of its entries that follow.
std::vector<std::string> scan_block(const std::vector<std::string>& trace, const std::string& dir) {
  auto start = std::find(trace.begin(), trace.end(), "Scanning directory '" + dir + "'\n");
  std::vector<std::string> block;
  if (start == trace.end()) return block;
  block.push_back(*start);
  for (auto line = start + 1; line != trace.end(); ++line) {
    bool entry = line->starts_with("Ignoring file '") || line->starts_with("File '") ||
                 line->starts_with("Will find package '") || line->starts_with("Ignoring '");
    if (!entry) break;
    block.push_back(*line);
  }
  return block;
}

// What a scan that finds every package known already traces: the first
// scan's lines with each "Will find" line in the form of a known package.
std::vector<std::string> repeated_scan(const std::vector<std::string>& first) {
  std::vector<std::string> repeat;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const std::string& line = first[i];
    if (!line.starts_with("Will find package '")) {
      repeat.push_back(line);
      continue;
    }
    std::size_t name_end = line.find('\'', 19);
    std::string stem = line.substr(19, name_end - 19);
    repeat.push_back("File '" + stem + ".qx' ignored, we already know about package '" + stem +
                     "'\n");
  }
  return repeat;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

class RepeatedSearchDirectory : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write_tree({
        {"a/one.qx", package_file("one", "1", "Cflags: -I/a/one\nRequires: two\n")},
        {"a/shared.qx", package_file("shared", "a", "Cflags: -I/a/shared\n")},
        {"a/README", "not a package"},
        {"a/sub.qx/", ""},
        {"b/two.qx", package_file("two", "2", "Cflags: -I/b/two\nRequires: shared\n")},
        {"b/shared.qx", package_file("shared", "b", "Cflags: -I/b/shared\n")},
    });
  }
  RunResult run(const std::string& path, const Args& args) const {
    return run_quarnix(args, search_path_env(path), dir_.path(), bounded());
  }
  TempDir dir_;
};

// Every output is that of the path with each directory once, byte for
// byte, however the repeats are spelled.
TEST_F(RepeatedSearchDirectory, OutputsAreThoseOfEachDirectoryOnce) {
  const std::string once = "a:b";
  const std::vector<std::string> repeated = {"a:a:b", "a:b:a:b", "a:b/:./a:a/:b:" + dir_ / "a",
                                             "b:a:b"};
  const std::vector<Args> queries = {{"--list-all"},
                                     {"--cflags", "one"},
                                     {"--modversion", "shared", "two"},
                                     {"--print-variables", "one"},
                                     {"--cflags", "--libs", "--static", "two", "one"}};
  for (const Args& args : queries) {
    for (const std::string& path : repeated) {
      SCOPED_TRACE(run_description(args, {"QUARNIX_PATH=" + path}));
      std::string reference = path.starts_with("b:") ? "b:a" : once;
      RunResult expected = run(reference, args);
      RunResult result = run(path, args);
      EXPECT_EQ(result.status, expected.status);
      EXPECT_EQ(result.out, expected.out);
      EXPECT_EQ(result.err, expected.err);
    }
  }
}

// The trace shows each directory as often as the path names it, each
// repeat's entries as known already, and the positions of the directories
// counted over every name.
TEST_F(RepeatedSearchDirectory, TheTraceShowsEveryScan) {
  RunResult once = run("a:b", {"--debug", "--cflags", "one"});
  std::vector<std::string> once_lines = lines_of(once.err);
  std::vector<std::string> a_scan = scan_block(once_lines, "a");
  std::vector<std::string> b_scan = scan_block(once_lines, "b");
  ASSERT_GT(a_scan.size(), 4u);
  ASSERT_GT(b_scan.size(), 3u);

  RunResult repeated = run("a:b:a:b", {"--debug", "--cflags", "one"});
  EXPECT_EQ(repeated.status, 0);
  EXPECT_EQ(repeated.out, once.out);
  std::string trace = repeated.err;
  std::size_t scans_start = trace.find("Scanning directory 'a'\n");
  ASSERT_NE(scans_start, std::string::npos);
  std::string scans = joined(a_scan) + joined(b_scan) + joined(repeated_scan(a_scan)) +
                      joined(repeated_scan(b_scan));
  EXPECT_EQ(trace.substr(0, scans_start), once.err.substr(0, once.err.find(joined(a_scan))));
  EXPECT_EQ(trace.substr(scans_start, scans.size()), scans);
  // The rest of the trace is the single path's, with two more directories
  // before b's packages were found.
  std::string once_rest = once.err.substr(once.err.find(joined(b_scan)) + joined(b_scan).size());
  std::string rest = trace.substr(scans_start + scans.size());
  EXPECT_NE(once_rest.find("Path position of 'two' is 2\n"), std::string::npos);
  EXPECT_NE(rest.find("Path position of 'two' is 2\n"), std::string::npos);
  EXPECT_EQ(rest, once_rest);
}

// Named 20,000 times, a directory of 1,000 files was listed 20,000 times and
// its 20 million entries kept as candidates (seconds and gigabytes). It is
// read once.
TEST(RepeatedSearchDirectoryStress, TwentyThousandNamesOfOneDirectory) {
  TempDir dir;
  for (int i = 0; i < 1000; ++i) dir.write(numbered("d/p", i) + ".qx", package_file("p", "1"));
  std::string path = "d";
  for (int i = 1; i < 20'000; ++i) path += i % 2 ? ":d/" : ":d";
  RunResult result = run_quarnix({"--modversion", "p999"}, search_path_env(path), dir.path(),
                                 bounded_in_memory(256 * kMiB));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "1\n");
  RunResult listed =
      run_quarnix({"--list-all"}, search_path_env(path), dir.path(), bounded_in_memory(256 * kMiB));
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(lines_of(listed.out).size(), 1000u);
}

// ---------------------------------------------------------------------------
// Thousands of system directories.

// 100,000 -I and -L flags against 15,000 directories in each of the four
// lists took 49 s; each flag is one lookup now.
TEST(SystemDirectoryStress, FifteenThousandDirectoriesInEachList) {
  TempDir dir;
  std::string cflags;
  std::string libs;
  std::string kept_cflags;
  std::string kept_libs;
  for (int i = 0; i < 100'000; ++i) {
    std::string n = std::to_string(i % 20'000);
    cflags += " -I/d" + n;
    libs += " -L/d" + n;
    // The lists name /d5000 to /d19999.
    if (i % 20'000 < 5000) {
      kept_cflags += "-I/d" + n + " ";
      kept_libs += "-L/d" + n + " ";
    }
  }
  dir.write("qx/sys.qx", package_file("sys", "1", "Cflags:" + cflags + "\nLibs:" + libs + "\n"));
  std::string dirs;
  for (int i = 5000; i < 20'000; ++i) dirs += (i > 5000 ? ":/d" : "/d") + std::to_string(i);
  Env env = search_path_env(dir / "qx",
                            {"QUARNIX_SYSTEM_INCLUDE_PATH=" + dirs, "C_INCLUDE_PATH=" + dirs,
                             "CPLUS_INCLUDE_PATH=" + dirs, "QUARNIX_SYSTEM_LIBRARY_PATH=" + dirs});
  // Seconds before, far less than one now, also in the sanitizer build.
  RunOptions options = bounded();
  options.timeout_seconds = 10;
  RunResult result = run_quarnix({"--cflags", "--libs", "sys"}, env, dir.path(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Repeated flags collapse only when adjacent; none are here.
  EXPECT_EQ(result.out, kept_cflags + kept_libs + "\n");
}

}  // namespace
