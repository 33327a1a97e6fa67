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

// Channel switches; plain gboolean so that the option table can set them.
extern gboolean want_debug_spew;
extern gboolean want_verbose_errors;
extern gboolean want_stdout_errors;

void debug_spew(const char* format, ...) G_GNUC_PRINTF(1, 2);
void verbose_error(const char* format, ...) G_GNUC_PRINTF(1, 2);

// Where a fatal message goes: through verbose_error (printed only when error
// printing is on), or straight to standard error whatever the settings.
enum class FatalChannel { verbose_error, standard_error };

// Prints the message on the given channel and ends the process with status 1.
[[noreturn]] void fatal(FatalChannel channel, const char* format, ...) G_GNUC_PRINTF(2, 3);
