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

// Names the program that starts the message of a failed write; "quarnix"
// unless set.
void set_output_program(const char* name);

// Forgets a failure of standard output.
void reset_output_state();

// The request log: a file opened for appending, closed when the run is done.
class LogFile {
 public:
  // Opens path for appending; check is_open.
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  void printf(const char* format, ...) G_GNUC_PRINTF(2, 3);
  // Flushes and closes the file. When a write to it failed, reports
  // "quarnix: error writing to log file 'PATH': REASON\n" and returns false.
  bool close();

 private:
  FileHandle file_;
  std::string path_;
  int error_ = 0;  // errno of the first failed write; 0 while none failed
};
