#include "flag_fields.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "byte_search.h"
#include "diagnostics.h"
#include "line_reader.h"
#include "package.h"
#include "parse_buffers.h"
#include "substitution.h"

namespace {

constexpr bool escaped_byte(unsigned char c) {
  return (c >= 0x01 && c <= 0x23) || (c >= 0x25 && c <= 0x27) || c == 0x2A || c == 0x3B ||
         c == 0x3C || c == 0x3E || c == 0x3F || (c >= 0x5B && c <= 0x5D) || c == 0x60 ||
         (c >= 0x7B && c <= 0x7D) || c >= 0x7F;
}

constexpr std::array<bool, 256> needs_escape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = escaped_byte(static_cast<unsigned char>(c));
  return table;
}();

bool is_word_break(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The words of a value without shell syntax into words, split at blanks,
// tabs and line feeds; none when the value has shell syntax (quotes,
// backslashes, the comment sign, or a NUL, where GLib's text ends) or no
// word at all.
void plain_words(std::string_view value, std::vector<std::string_view>& words) {
  words.clear();
  const char* end = value.data() + value.size();
  if (find_byte<'\'', '"', '\\', '#', '\0'>(value.data(), end) != end) return;
  for (const char* at = value.data(); at != end;) {
    if (is_word_break(*at)) {
      ++at;
      continue;
    }
    const char* word_end = find_byte<' ', '\t', '\n'>(at, end);
    words.emplace_back(at, word_end - at);
    at = word_end;
  }
}

// g_shell_parse_argv of value into words; on failure false, with the
// splitter's message as the only word (none when it gave no message).
bool parse_shell_words(const std::string& value, std::vector<std::string>& words) {
  words.clear();
  gint argc = 0;
  gchar** argv = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(value.c_str(), &argc, &argv, &error)) {
    if (error && error->message) words.emplace_back(error->message);
    g_clear_error(&error);
    return false;
  }
  words.assign(argv, argv + argc);
  g_strfreev(argv);
  return true;
}

// Splits a field's substituted value as the shell would and hands the words
// to add; field names the field in the message when the value cannot be split.
// Returns whether a word gives a flag (is not blank).
template <typename Add>
bool split_arguments(const Package& package, std::string_view raw, const std::string& path,
                     const char* field, Add add) {
  // The flags copy what they keep.
  std::vector<std::string_view>& words = parse_buffers.words;
  std::string_view value = trim_and_sub_view(package, raw, path, parse_buffers.value);
  if (value.empty()) return false;
  plain_words(value, words);
  std::vector<std::string> shell_words;
  if (words.empty()) {
    if (!parse_shell_words(std::string(value), shell_words)) {
      fatal(FatalKind::bad_flag_field, FatalChannel::verbose_error,
            "Couldn't parse %s field into an argument vector: %s\n", field,
            shell_words.empty() ? "unknown" : shell_words.front().c_str());
    }
    words.assign(shell_words.begin(), shell_words.end());
  }
  // What the run prints needs no flags: the field is checked, and dropped.
  if (!parse_buffers.drop_flags) add(words);
  return std::any_of(words.begin(), words.end(),
                     [](std::string_view word) { return !trim_view(word).empty(); });
}

// Whether text, of at least sixteen bytes, is made of letters, digits and
// "+,-./:=@_" only, which need no escape: most flags are.
bool plain_flag_bytes(std::string_view text) {
#if defined(__SSE2__)
  auto plain_block = [](const char* at) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i plain = _mm_or_si128(
        _mm_or_si128(bytes_in_range<'+', ':'>(block), bytes_in_range<'@', 'Z'>(block)),
        _mm_or_si128(bytes_in_range<'a', 'z'>(block),
                     _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('_')),
                                  _mm_cmpeq_epi8(block, _mm_set1_epi8('=')))));
    return _mm_movemask_epi8(plain) == 0xFFFF;
  };
  const char* at = text.data();
  const char* end = at + text.size();
  for (; end - at > 16; at += 16) {
    if (!plain_block(at)) return false;
  }
  // The last block ends with the text (and may overlap the one before).
  return plain_block(end - 16);
#else
  (void)text;
  return false;
#endif
}

// The bytes strdup_escape_shell adds to text.
std::size_t escape_extra(std::string_view text) {
  if (text.size() >= 16 && plain_flag_bytes(text)) return 0;
  std::size_t extra = 0;
  for (char c : text) extra += c == '\n' ? 2 : needs_escape[static_cast<unsigned char>(c)];
  return extra;
}

// Writes text escaped to out, which has room for it and extra more bytes.
void write_escaped(std::string_view text, std::size_t extra, char* out) {
  if (extra == 0) {
    std::memcpy(out, text.data(), text.size());
    return;
  }
  for (char c : text) {
    if (c == '\n') {
      // Behind a backslash a line feed would join two lines in the shell and
      // vanish; between single quotes it stays a line feed.
      *out++ = '\'';
      *out++ = '\n';
      *out++ = '\'';
      continue;
    }
    if (needs_escape[static_cast<unsigned char>(c)]) *out++ = '\\';
    *out++ = c;
  }
}

// The trimmed argument escaped, written once into the run's arena.
Text prepare(std::string_view argument) {
  std::string_view text = trim_view(argument);
  std::size_t extra = escape_extra(text);
  return Text::written(text.size() + extra,
                       [&](char* out) { write_escaped(text, extra, out); });
}

// "FLAG ARGUMENT", one flag of two words.
Text joined(const Text& flag, const Text& argument) {
  return Text::written(flag.size() + 1 + argument.size(), [&](char* out) {
    std::memcpy(out, flag.data(), flag.size());
    out[flag.size()] = ' ';
    std::memcpy(out + flag.size() + 1, argument.data(), argument.size());
  });
}

// The flags of a Libs (or, from_private, Libs.private) value.
void add_libs_flags(Package& package, const std::vector<std::string_view>& arguments,
                    bool from_private) {
  package.libs.reserve(package.libs.size() + arguments.size());
  auto add = [&](FlagKind kind, const Text& text) {
    package.libs.push_back({kind, text, from_private});
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    Text arg = prepare(arguments[i]);
    if (arg.starts_with("-l") && !arg.starts_with("-lib:")) {
      add(LIBS_l, arg);
    } else if (arg.starts_with("-L")) {
      add(LIBS_L, arg);
    } else if (arg == "-framework" && i + 1 < arguments.size()) {
      add(LIBS_OTHER, joined(arg, prepare(arguments[++i])));
    } else if (!arg.empty()) {
      add(LIBS_OTHER, arg);
    }
  }
}

void add_cflags_flags(Package& package, const std::vector<std::string_view>& arguments) {
  package.cflags.reserve(package.cflags.size() + arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    Text arg = prepare(arguments[i]);
    if (arg.starts_with("-I")) {
      package.cflags.push_back({CFLAGS_I, arg});
    } else if (arg == "-idirafter" && i + 1 < arguments.size()) {
      package.cflags.push_back({CFLAGS_OTHER, joined(arg, prepare(arguments[++i]))});
    } else if (!arg.empty()) {
      package.cflags.push_back({CFLAGS_OTHER, arg});
    }
  }
}

}  // namespace

bool split_shell_words(const std::string& value, std::vector<std::string>& words) {
  std::vector<std::string_view> plain;
  plain_words(value, plain);
  if (!plain.empty()) {
    // Only blanks, tabs and line feeds separate words; nothing is unquoted.
    words.assign(plain.begin(), plain.end());
    return true;
  }
  return parse_shell_words(value, words);
}

// Counted first, so that a short flag fits the string's own storage.
std::string strdup_escape_shell(std::string_view text) {
  std::size_t extra = escape_extra(text);
  std::string escaped(text.size() + extra, '\0');
  write_escaped(text, extra, escaped.data());
  return escaped;
}

std::vector<std::string> unescape_shell_words(std::string_view text) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      words.back() += text[++i];
    } else if (c == '\'' && text.substr(i, 3) == "'\n'") {
      words.back() += '\n';
      i += 2;
    } else if (c == ' ') {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  return words;
}

void parse_libs(Package& package, std::string_view raw, const std::string& path) {
  if (package.libs_field_count > 0) {
    fatal(FatalKind::repeated_field, FatalChannel::verbose_error,
          "Libs field occurs twice in '%s'\n", path.c_str());
  }
  split_arguments(package, raw, path, "Libs",
                  [&](const auto& arguments) { add_libs_flags(package, arguments, false); });
  ++package.libs_field_count;
}

void parse_libs_private(Package& package, std::string_view raw, const std::string& path) {
  if (package.libs_private_field_count > 0) {
    fatal(FatalKind::repeated_field, FatalChannel::verbose_error,
          "Libs.private field occurs twice in '%s'\n", path.c_str());
  }
  split_arguments(package, raw, path, "Libs.private",
                  [&](const auto& arguments) { add_libs_flags(package, arguments, true); });
  ++package.libs_private_field_count;
}

// A second Cflags field is an error once the first gave a flag.
void parse_cflags(Package& package, std::string_view raw, const std::string& path) {
  if (package.cflags_given || !package.cflags.empty()) {
    fatal(FatalKind::repeated_field, FatalChannel::verbose_error,
          "Cflags field occurs twice in '%s'\n", path.c_str());
  }
  package.cflags_given = split_arguments(
      package, raw, path, "Cflags",
      [&](const auto& arguments) { add_cflags_flags(package, arguments); });
}
