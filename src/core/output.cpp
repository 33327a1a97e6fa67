#include "output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "diagnostics.h"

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

// Flushes and closes standard output; true when every write to it
// succeeded. fclose flushes what is buffered and fails, errno set, when that
// or the close fails; the stream's error flag, read without locking (the
// tool has one thread), tells of the writes before. Both need no library
// function of their own, which a start of the tool would have to bind.
bool close_stdout_stream(int& error) {
  bool failed = ferror_unlocked(stdout) != 0 || error != 0;
  // A failure that only another writer saw (GLib printing --help) left no
  // reason; writing nothing asks the descriptor again, which tells for a
  // full device or a closed descriptor.
  if (failed && error == 0 && write(STDOUT_FILENO, "", 0) < 0) note_error(error, errno);
  if (fclose(stdout) != 0) {
    note_error(error, errno);
    failed = true;
  }
  return !failed;
}

// Writes all of data to fd. A write that would block waits until the
// descriptor takes bytes again; a signal restarts it. False, with errno set,
// on any other error.
bool write_fully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written >= 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      // POLLERR or POLLHUP wakes it too; the next write then reports why.
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// The stream that replaces a non-blocking standard output. stdio treats a
// short count as an error and errno tells why.
ssize_t write_standard_output(void*, const char* data, std::size_t size) {
  return write_fully(STDOUT_FILENO, data, size) ? static_cast<ssize_t>(size) : -1;
}

int close_standard_output_descriptor(void*) { return close(STDOUT_FILENO); }

// The buffering stdio would have chosen for the descriptor.
void buffer_like_stdio(FILE* stream) {
  struct stat status;
  if (isatty(STDOUT_FILENO)) {
    setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  } else if (fstat(STDOUT_FILENO, &status) == 0 && status.st_blksize > 0) {
    setvbuf(stream, nullptr, _IOFBF, static_cast<std::size_t>(status.st_blksize));
  }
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
  if (close_stdout_stream(standard_output_error)) return true;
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

void wait_on_nonblocking_standard_output() {
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags == -1 || (flags & O_NONBLOCK) == 0) return;
  cookie_io_functions_t functions{nullptr, write_standard_output, nullptr,
                                  close_standard_output_descriptor};
  FILE* waiting = fopencookie(nullptr, "w", functions);
  if (!waiting) return;
  buffer_like_stdio(waiting);
  // Nothing was written to the stream it replaces; that one is left open, so
  // that no close of it reaches the descriptor.
  stdout = waiting;
}

void set_output_program(const char* name) { program = name; }

void reset_output_state() {
  standard_output_error = 0;
  standard_output_closed = false;
}

// Opened as fopen's "a" opens, but without waiting for a FIFO's reader;
// once open, writes wait as usual.
LogFile::LogFile(const std::string& path)
    : descriptor_(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666)),
      path_(path) {
  if (!descriptor_) {
    struct stat status;
    fifo_without_reader_ =
        errno == ENXIO && stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    return;
  }
  int flags = fcntl(descriptor_.get(), F_GETFL);
  if (flags != -1) fcntl(descriptor_.get(), F_SETFL, flags & ~O_NONBLOCK);
}

LogFile::~LogFile() = default;

void LogFile::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_message_list(format, args);
  va_end(args);
  if (!write_fully(descriptor_.get(), text.data(), text.size())) note_error(error_, errno);
}

bool LogFile::close() {
  if (::close(descriptor_.release()) != 0) note_error(error_, errno);
  if (error_ == 0) return true;
  report_failure("log file '" + path_ + "'", error_);
  return false;
}
