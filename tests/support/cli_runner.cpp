/*
 * Runs a program in a forked child, collects what it prints through two pipes and turns its end
 * into one status number. The pointer arrays for execve are built before the fork; the child then
 * redirects its streams, applies the limits, changes directory and executes. The parent reads both
 * pipes to their ends and only then waits for the child, since a child blocked on a full pipe
 * would never exit. The other functions build environment lists and a trace text for such runs.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {

// The pointers lead into the strings of texts, so texts must outlive them and stay unchanged;
// execve needs the closing null as its end mark.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes (a negative descriptor is skipped) to their ends without
// letting either fill up; kills the child when the deadline passes.
void drain(int out_fd, int err_fd, RunResult& result, pid_t pid, int timeout_seconds) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  int wait_ms = timeout_seconds > 0 ? timeout_seconds * 1000 : -1;
  while (open_count > 0) {
    int ready = poll(fds, 2, wait_ms);
    // Zero means the wait ran out. After the kill the loop goes on without a limit, so output
    // already in the pipes is still collected.
    if (ready == 0) {
      kill(pid, SIGKILL);
      wait_ms = -1;
      continue;
    }
    if (ready < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up sets revents without POLLIN, so any event leads to a read, which returns 0 at
      // the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

Env search_path_env(const std::string& dirs, const Env& extra) {
  Env env = {"QUARNIX_PATH=" + dirs, "QUARNIX_LIBDIR="};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

Env with_default_system_dirs(Env extra) {
  for (const char* entry :
       {"QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include", "QUARNIX_SYSTEM_LIBRARY_PATH=/usr/lib:/lib"}) {
    // The name keeps its '=', so a longer variable name cannot match, while an entry with an empty
    // value still counts as set.
    std::string_view name =
        std::string_view(entry).substr(0, std::string_view(entry).find('=') + 1);
    bool set = std::any_of(extra.begin(), extra.end(),
                           [&](const std::string& given) { return given.starts_with(name); });
    if (!set) extra.push_back(entry);
  }
  return extra;
}

std::string run_description(const Args& args, const Env& env) {
  std::string text = "quarnix";
  for (const std::string& arg : args) text += " '" + arg + "'";
  if (!env.empty()) text += " with";
  for (const std::string& entry : env) text += " '" + entry + "'";
  return text;
}

// Sets the child's limits and standard output before it runs the program.
void prepare_child(const RunOptions& options) {
  if (options.stack_bytes > 0) {
    rlimit limit{};
    getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = options.stack_bytes;
    if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(125);
  }
  if (options.address_space_bytes > 0) {
    rlimit limit{options.address_space_bytes, options.address_space_bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
  }
  if (!options.stdout_path.empty()) {
    int out = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) _exit(125);
    // Replaces the pipe that run_quarnix put here, so the parent sees end of file at once and
    // result.out stays empty.
    dup2(out, STDOUT_FILENO);
    close(out);
  }
}

RunResult run_quarnix(const Args& args, const Env& env, const std::string& cwd,
                      const RunOptions& options) {
  std::vector<std::string> argv_texts{options.program.empty() ? QUARNIX_BINARY : options.program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = env;
  std::vector<char*> argv = c_strings(argv_texts);
  std::vector<char*> envp = c_strings(env_texts);

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    prepare_child(options);
    // Comes after prepare_child, so a relative stdout_path is resolved in the parent's directory,
    // but a relative program path in cwd.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // If the parent kept a write end open, read would never report the end and drain would not
  // return.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  drain(out_pipe[0], err_pipe[0], result, pid, options.timeout_seconds);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  return result;
}
