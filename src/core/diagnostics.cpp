#include "diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "output.h"

gboolean want_debug_spew = FALSE;
gboolean want_verbose_errors = FALSE;
gboolean want_stdout_errors = FALSE;

namespace {

FatalHandler fatal_handler = nullptr;
const char* out_of_memory_program = "quarnix";

// Allocates nothing: there is no memory to spare.
[[noreturn]] void report_out_of_memory() {
  fputs(out_of_memory_program, stderr);
  fputs(": out of memory\n", stderr);
  exit(EXIT_FAILURE);
}

// A text that cannot be held ends as a failed allocation does: through the
// out-of-memory handler when one is installed, else as std::bad_alloc.
[[noreturn]] void fail_allocation() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

// Writes a message on the channels' stream and flushes it at once.
void write_text(const char* text) {
  FILE* stream = want_stdout_errors ? stdout : stderr;
  if (fputs(text, stream) == EOF) note_output_failure(stream);
  if (fflush(stream) != 0) note_output_failure(stream);
}

void write_message(const char* format, va_list args) {
  write_text(format_message_list(format, args).c_str());
}

// The end of fatal: the handler's turn, else the message and the exit.
[[noreturn]] void end_with_message(FatalKind kind, FatalChannel channel,
                                   const std::string& message) {
  if (fatal_handler) fatal_handler(kind, channel, message);
  if (channel == FatalChannel::standard_error) {
    fputs(message.c_str(), stderr);
    fflush(stderr);
  } else if (want_verbose_errors) {
    write_text(message.c_str());
  }
  exit(EXIT_FAILURE);
}

// A null format is a programming error, reported in GLib's precondition form.
bool format_is_valid(const char* format) {
  if (format != nullptr) return true;
  g_log(G_LOG_DOMAIN, G_LOG_LEVEL_CRITICAL, "file %s: line %d: assertion `%s' failed", "main",
        __LINE__, "format != NULL");
  return false;
}

}  // namespace

void write_debug_spew(const char* format, ...) {
  if (!format_is_valid(format) || !want_debug_spew) return;
  va_list args;
  va_start(args, format);
  write_message(format, args);
  va_end(args);
}

void report_null_debug_spew_format() { format_is_valid(nullptr); }

void verbose_error(const char* format, ...) {
  if (!format_is_valid(format) || !want_verbose_errors) return;
  va_list args;
  va_start(args, format);
  write_message(format, args);
  va_end(args);
}

// The string's storage comes from operator new: a failed allocation ends the
// process through the handler end_on_out_of_memory installs, where GLib's
// allocators would abort. Most messages fit the first buffer and cost one
// formatting pass.
std::string format_message_list(const char* format, va_list args) {
  char first[256];
  va_list measured;
  va_copy(measured, args);
  int size = vsnprintf(first, sizeof first, format, measured);
  va_end(measured);
  // Only a text longer than printf can count (2 GiB) fails to format.
  if (size < 0) fail_allocation();
  if (static_cast<std::size_t>(size) < sizeof first) return std::string(first, size);
  std::string message(static_cast<std::size_t>(size), '\0');
  vsnprintf(message.data(), message.size() + 1, format, args);
  return message;
}

std::string format_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = format_message_list(format, args);
  va_end(args);
  return message;
}

void fatal(FatalKind kind, FatalChannel channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = format_message_list(format, args);
  va_end(args);
  end_with_message(kind, channel, message);
}

void fatal(FatalChannel channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = format_message_list(format, args);
  va_end(args);
  end_with_message(FatalKind::other, channel, message);
}

void reset_diagnostics_state() {
  want_debug_spew = FALSE;
  want_verbose_errors = FALSE;
  want_stdout_errors = FALSE;
  fatal_handler = nullptr;
}

void end_on_out_of_memory(const char* program) {
  out_of_memory_program = program;
  std::set_new_handler(report_out_of_memory);
}

FatalHandler set_fatal_handler(FatalHandler handler) {
  FatalHandler previous = fatal_handler;
  fatal_handler = handler;
  return previous;
}

void throw_fatal_error(FatalKind kind, FatalChannel channel, const std::string& message) {
  throw FatalError(kind, channel, message);
}
