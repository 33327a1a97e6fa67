// Flag fields: Libs, Libs.private and Cflags (also spelled CFlags). A value
// is split like a shell command line (quotes and backslashes as the shell
// has them); each word is trimmed, escaped for a POSIX shell and classified
// as -l, -L or another linker flag, or as -I or another compiler flag.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Package;

// The text with a backslash before every byte that a POSIX shell would
// treat specially (controls, blanks, quotes, globbing and redirection bytes,
// and every byte from 0x7F up), except the line feed, which is put between
// single quotes: behind a backslash the shell would drop it.
std::string strdup_escape_shell(std::string_view text);

// The words a text of strdup_escape_shell's stands for: split at the blanks
// it leaves unescaped, each without its escapes (a backslash pair gives its
// byte, a line feed between single quotes the line feed). At least one word.
std::vector<std::string> unescape_shell_words(std::string_view text);

// Splits value into words as GLib's g_shell_parse_argv does (quotes and
// backslashes as the shell has them, '#' starting a comment at the start of
// a word); a value with none of these bytes is split at blanks, tabs and
// line feeds without it. On failure returns false with the splitter's
// message as the only word (none when it gave no message).
bool split_shell_words(const std::string& value, std::vector<std::string>& words);

// Handlers of the three fields; raw is the value as it stands after the
// colon. A repeated field or a value that cannot be split ends the process.
void parse_libs(Package& package, std::string_view raw, const std::string& path);
void parse_libs_private(Package& package, std::string_view raw, const std::string& path);
void parse_cflags(Package& package, std::string_view raw, const std::string& path);
