#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

// errno of the first failed write to standard output; 0 while none failed.
int standard_output_error = 0;
bool standard_output_closed = false;
const char* program = "quarnix";

void note_error(int& error, int reason) {
  if (error == 0) error = reason;
}

void print_to(FILE* file, int& error, const char* format, va_list args) {
  if (vfprintf(file, format, args) < 0) note_error(error, errno);
}

// Flushes and closes file; true when every write to it succeeded.
bool close_stream(FILE* file, int& error) {
  if (fflush(file) != 0) note_error(error, errno);
  bool failed = ferror(file) != 0 || error != 0;
  // A failure that only another writer saw (GLib printing --help) left no
  // reason; writing nothing asks the descriptor again, which tells for a
  // full device or a closed descriptor.
  if (failed && error == 0 && write(fileno(file), "", 0) < 0) note_error(error, errno);
  if (fclose(file) != 0) {
    note_error(error, errno);
    failed = true;
  }
  return !failed;
}

// The one message for a stream that lost output. A failure is noted where
// it happens, so the reason is normally known.
void report_failure(const std::string& what, int error) {
  if (error != 0) {
    fprintf(stderr, "%s: error writing to %s: %s\n", program, what.c_str(), g_strerror(error));
  } else {
    fprintf(stderr, "%s: error writing to %s\n", program, what.c_str());
  }
}

void occupy_if_closed(int descriptor) {
  if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return;
  int placeholder = open("/dev/null", O_RDONLY);
  if (placeholder < 0 || placeholder == descriptor) return;
  dup2(placeholder, descriptor);
  close(placeholder);
}

}  // namespace

void output_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_to(stdout, standard_output_error, format, args);
  va_end(args);
}

void output_write(std::string_view text) {
  if (fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    note_error(standard_output_error, errno);
  }
}

void note_output_failure(FILE* stream) {
  if (stream == stdout) note_error(standard_output_error, errno);
}

bool close_standard_output() {
  standard_output_closed = true;
  if (close_stream(stdout, standard_output_error)) return true;
  report_failure("standard output", standard_output_error);
  return false;
}

void close_standard_output_at_exit() {
  std::atexit([] {
    // exit may not be called again from here; _exit ends at once.
    if (!standard_output_closed && !close_standard_output()) _exit(EXIT_FAILURE);
  });
}

void occupy_closed_standard_descriptors() {
  occupy_if_closed(STDOUT_FILENO);
  occupy_if_closed(STDERR_FILENO);
}

void set_output_program(const char* name) { program = name; }

void reset_output_state() {
  standard_output_error = 0;
  standard_output_closed = false;
}

LogFile::LogFile(const std::string& path) : file_(fopen(path.c_str(), "a")), path_(path) {}

LogFile::~LogFile() = default;

void LogFile::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_to(file_.get(), error_, format, args);
  va_end(args);
}

bool LogFile::close() {
  if (close_stream(file_.release(), error_)) return true;
  report_failure("log file '" + path_ + "'", error_);
  return false;
}
