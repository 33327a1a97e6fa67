// Where results are written: standard output and the request log. A write
// that fails (a full disk, a closed descriptor, a broken pipe) is remembered
// with its reason, and closing the stream reports it with one message on
// standard error, "PROGRAM: error writing to WHAT: REASON\n", so that a
// result that never reached its file does not pass for success.
#pragma once

#include <glib.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform.h"

// printf to standard output; a failure is remembered.
void output_printf(const char* format, ...) G_GNUC_PRINTF(1, 2);

// The bytes of text, NUL bytes included, to standard output; a failure is
// remembered.
void output_write(std::string_view text);

// For writers that do not go through output_printf: records errno as the
// reason of a write to stream that just failed, when stream is standard
// output and no earlier failure is known.
void note_output_failure(FILE* stream);

// Flushes and closes standard output. When a write to it failed, reports
// "quarnix: error writing to standard output: REASON\n" and returns false.
// Called once, at the end of the process; nothing is written after it.
bool close_standard_output();

// Makes an exit that does not pass through close_standard_output (GLib's
// --help, a fatal condition) close standard output all the same; when a
// write to it failed, that exit reports it and its status becomes 1.
void close_standard_output_at_exit();

// Keeps descriptors 1 and 2 taken when the process starts with them closed,
// by a descriptor on /dev/null open for reading only: writes to them still
// fail (and are reported), and no file opened later (the log) can take
// their place.
void occupy_closed_standard_descriptors();

// When standard output is non-blocking at start (a launcher may hand over
// such a pipe), routes its stream through writes that wait (poll) while the
// descriptor would block, so a slow reader gets every byte; only a real
// error fails a write. The descriptor's flags, which its other holders
// share, stay as they are. A blocking standard output is left alone.
void wait_on_nonblocking_standard_output();

// Names the program that starts the message of a failed write; "quarnix"
// unless set.
void set_output_program(const char* name);

// Forgets a failure of standard output.
void reset_output_state();

// The request log: a file opened for appending, closed when the run is done.
// Runs that share one log (parallel builds) append whole lines: each printf
// is one write(2) on a descriptor opened with O_APPEND, never a stdio buffer
// cut at an arbitrary byte.
class LogFile {
 public:
  // Opens path for appending, creating it, without waiting: a FIFO that no
  // process reads fails to open (fifo_without_reader) instead of blocking
  // for ever. Check is_open.
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool is_open() const { return static_cast<bool>(descriptor_); }
  // Whether the open failed because path is a FIFO with no reader.
  bool fifo_without_reader() const { return fifo_without_reader_; }
  // Formats one line (or more) and appends it with one write.
  void printf(const char* format, ...) G_GNUC_PRINTF(2, 3);
  // Closes the file. When a write to it failed, reports
  // "quarnix: error writing to log file 'PATH': REASON\n" and returns false.
  bool close();

 private:
  Descriptor descriptor_;
  std::string path_;
  bool fifo_without_reader_ = false;
  int error_ = 0;  // errno of the first failed write; 0 while none failed
};
