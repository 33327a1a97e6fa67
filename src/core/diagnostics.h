// The two diagnostics channels and the one way to end the process on a fatal
// condition.
//
// debug_spew traces every decision of scanning, loading, parsing and flag
// assembly (on with --debug or QUARNIX_DEBUG_SPEW); verbose_error reports
// user-facing errors (on according to the error-printing policy). Both write
// to standard error, or to standard output with --errors-to-stdout, and flush
// after every message. Messages carry their own line ends.
#pragma once

#include <glib.h>

#include <cstdarg>
#include <stdexcept>
#include <string>

// Channel switches; plain gboolean so that the option table can set them.
extern gboolean want_debug_spew;
extern gboolean want_verbose_errors;
extern gboolean want_stdout_errors;

// Puts the channel switches and the fatal handler back to their start values.
void reset_diagnostics_state();

// debug_spew(format, ...) writes a trace line when tracing is on. The switch
// is tested at the call, before any argument is even worked out: the reader
// and the loader trace every line and every requirement, and most runs write
// no trace. A null format is reported either way.
#define debug_spew(format, ...)                                         \
  (want_debug_spew ? write_debug_spew(format __VA_OPT__(, ) __VA_ARGS__) \
                   : check_debug_spew_format(format))
void write_debug_spew(const char* format, ...) G_GNUC_PRINTF(1, 2);
void report_null_debug_spew_format();
inline void check_debug_spew_format(const char* format) {
  if (format == nullptr) report_null_debug_spew_format();
}
void verbose_error(const char* format, ...) G_GNUC_PRINTF(1, 2);

// The text printf would print for format and its arguments. Formatting
// allocates through operator new alone, so that running out of memory ends
// as end_on_out_of_memory says (or throws std::bad_alloc in a harness).
std::string format_message(const char* format, ...) G_GNUC_PRINTF(1, 2);
std::string format_message_list(const char* format, va_list args) G_GNUC_PRINTF(1, 0);

// Where a fatal message goes: through verbose_error (printed only when error
// printing is on), or straight to standard error whatever the settings.
enum class FatalChannel { verbose_error, standard_error };

// What a fatal condition is about, given where it is raised, so that a
// harness can tell conditions apart without reading their messages (the
// checker reports each kind of the package file reader under a check of its
// own). The message is the same whatever the kind.
enum class FatalKind {
  other,                 // anything but the package file reader's conditions
  undefined_variable,    // a ${name} that no variable defines
  duplicate_variable,    // a variable defined twice in one file
  repeated_field,        // a field that may occur once, given again
  bad_requirement_list,  // a Requires, Requires.private or Conflicts entry that does not parse
  bad_flag_field,        // a Libs, Libs.private or Cflags value that cannot be split
  too_large,             // a file, or the text its substitutions produce, past its bound
};

// Prints the message on the given channel and ends the process with status 1,
// unless a fatal handler takes over (below). Without a kind, the kind is other.
[[noreturn]] void fatal(FatalKind kind, FatalChannel channel, const char* format, ...)
    G_GNUC_PRINTF(3, 4);
[[noreturn]] void fatal(FatalChannel channel, const char* format, ...) G_GNUC_PRINTF(2, 3);

// Makes an allocation that fails end the process with "PROGRAM: out of
// memory" on standard error and status 1, in place of an abort. For the
// programs' main only: a harness keeps the failure as an exception.
void end_on_out_of_memory(const char* program);

// A harness (a test, a fuzz target, the package-file checker) can regain
// control from a fatal condition. An installed handler receives the kind, the
// channel and the formatted message in place of the printing and the exit; it
// leaves by throwing. Should it return, the message is printed and the
// process ends as without a handler. The tool itself installs none.
using FatalHandler = void (*)(FatalKind kind, FatalChannel channel, const std::string& message);

// Installs handler (null removes it); returns the one installed before.
FatalHandler set_fatal_handler(FatalHandler handler);

// What throw_fatal_error throws: the message fatal would have printed, with
// its kind.
class FatalError : public std::runtime_error {
 public:
  FatalError(FatalKind kind, FatalChannel channel, const std::string& message)
      : std::runtime_error(message), kind_(kind), channel_(channel) {}
  FatalKind kind() const { return kind_; }
  FatalChannel channel() const { return channel_; }
  int status() const { return 1; }

 private:
  FatalKind kind_;
  FatalChannel channel_;
};

// A fatal handler that throws FatalError.
[[noreturn]] void throw_fatal_error(FatalKind kind, FatalChannel channel,
                                    const std::string& message);

// Installs throw_fatal_error for the scope's lifetime, then restores the
// handler that was there before.
class ScopedFatalThrow {
 public:
  ScopedFatalThrow() : previous_(set_fatal_handler(throw_fatal_error)) {}
  ~ScopedFatalThrow() { set_fatal_handler(previous_); }
  ScopedFatalThrow(const ScopedFatalThrow&) = delete;
  ScopedFatalThrow& operator=(const ScopedFatalThrow&) = delete;

 private:
  FatalHandler previous_;
};

// Turns the trace off for the scope's lifetime (work whose every step a run
// has traced once already), then puts the switch back.
class ScopedTraceOff {
 public:
  ScopedTraceOff() : saved_(want_debug_spew) { want_debug_spew = FALSE; }
  ~ScopedTraceOff() { want_debug_spew = saved_; }
  ScopedTraceOff(const ScopedTraceOff&) = delete;
  ScopedTraceOff& operator=(const ScopedTraceOff&) = delete;

 private:
  gboolean saved_;
};
