// The package file reader's fast paths against the plain algorithms they
// replace, over seeded random inputs: the line reader, trimming and
// substitution, shell-style word splitting against GLib's own splitter,
// path splitting against g_strsplit, requirement-list splitting and
// parsing, and the string table against a GLib hash table of copies.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "byte_search.h"
#include "byte_stream.h"
#include "diagnostics.h"
#include "flag_fields.h"
#include "line_reader.h"
#include "module_list.h"
#include "package.h"
#include "platform.h"
#include "string_table.h"
#include "substitution.h"
#include "variables.h"

namespace {

std::string random_text(std::mt19937& rng, std::string_view alphabet, std::size_t max_size) {
  std::string text;
  std::size_t size = rng() % (max_size + 1);
  for (std::size_t i = 0; i < size; ++i) text += alphabet[rng() % alphabet.size()];
  return text;
}

// --- line reader ---------------------------------------------------------

// The reader as first written: one escape flag, one comment flag, a byte at
// a time into the string.
bool plain_read_one_line(FILE* stream, std::string& line) {
  line.clear();
  std::size_t taken = 0;
  bool escaped = false;
  bool in_comment = false;
  auto consume_pair = [&](int end) {
    int next = getc(stream);
    if (next == EOF) return;
    if (!((end == '\r' && next == '\n') || (end == '\n' && next == '\r'))) ungetc(next, stream);
  };
  for (;;) {
    int c = getc(stream);
    if (c == EOF) {
      if (escaped) line += '\\';
      return taken > 0;
    }
    ++taken;
    if (escaped) {
      escaped = false;
      if (c == '\n' || c == '\r') {
        consume_pair(c);
      } else if (c == '#') {
        line += '#';
      } else {
        line += '\\';
        line += static_cast<char>(c);
      }
    } else if (c == '\n' || c == '\r') {
      consume_pair(c);
      return true;
    } else if (c == '#') {
      in_comment = true;
    } else if (c == '\\') {
      if (!in_comment) escaped = true;
    } else if (!in_comment) {
      line += static_cast<char>(c);
    }
  }
}

using Reader = bool (*)(FILE*, std::string&);

using Calls = std::vector<std::pair<bool, std::string>>;

// Every call's result and line, up to and including the first false.
template <typename Read>
Calls calls_to_the_end(Read read) {
  Calls calls;
  std::string line = "stale";
  for (;;) {
    bool more = read(line);
    calls.emplace_back(more, line);
    if (!more) break;
  }
  return calls;
}

Calls read_all(const std::string& bytes, Reader reader) {
  FileHandle file = stream_of(bytes);
  return calls_to_the_end([&](std::string& line) { return reader(file.get(), line); });
}

TEST(ReaderDifferential, LineReaderMatchesThePlainReader) {
  const std::string alphabet("ab #\\\n\r\t=:$\0x", 13);
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    std::string bytes = random_text(rng, alphabet, 1 + seed % 200);
    ASSERT_EQ(read_all(bytes, read_one_line), read_all(bytes, plain_read_one_line))
        << testing::PrintToString(bytes);
  }
  std::string long_line(100000, 'y');
  EXPECT_EQ(read_all(long_line + "\\\n" + long_line, read_one_line),
            read_all(long_line + "\\\n" + long_line, plain_read_one_line));
}

// The same over a buffered source, whose end stays the end.
Calls read_all(ByteSource& source) {
  Calls calls =
      calls_to_the_end([&](std::string& line) { return read_one_line(source, line); });
  std::string line;
  EXPECT_FALSE(read_one_line(source, line));
  return calls;
}

// Buffers that end anywhere (inside a line-end pair, between a backslash
// and what it escapes, inside a comment) change nothing.
TEST(ReaderDifferential, BufferedReaderMatchesThePlainReaderAtAnyBufferSize) {
  const std::string alphabet("ab #\\\n\r\t=:$\0x", 13);
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    std::string bytes = random_text(rng, alphabet, 1 + seed % 200);
    ByteSource source(bytes, 1 + rng() % 9);
    ASSERT_EQ(read_all(source), read_all(bytes, plain_read_one_line))
        << testing::PrintToString(bytes);
  }
}

// Each line as read_line_text gives it, and the physical line it starts on.
Calls texts_to_the_end(ByteSource& source) {
  Calls calls;
  std::string buffer = "stale";
  for (;;) {
    std::string_view text = "stale";
    bool more = read_line_text(source, buffer, text);
    calls.emplace_back(more, more ? std::string(text) + "@" + std::to_string(source.logical_line())
                                  : std::string());
    if (!more) return calls;
  }
}

// The same from read_one_line, the line cut at its first NUL.
Calls lines_to_the_end(ByteSource& source) {
  Calls calls;
  std::string line;
  for (;;) {
    bool more = read_one_line(source, line);
    calls.emplace_back(more, more ? std::string(line.c_str()) + "@" +
                                        std::to_string(source.logical_line())
                                  : std::string());
    if (!more) return calls;
  }
}

// Lines taken in place from the buffer and lines copied, wherever the
// buffers end, are the lines read_one_line gives, on the same physical lines.
TEST(ReaderDifferential, LineTextMatchesTheLineAtAnyBufferSize) {
  const std::string alphabet("ab #\\\n\r\t=:$\0x\n\n", 15);
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    std::string bytes = random_text(rng, alphabet, 1 + seed % 300);
    std::size_t chunk = 1 + rng() % 40;
    ByteSource in_place(bytes, chunk);
    ByteSource copied(bytes, chunk);
    ASSERT_EQ(texts_to_the_end(in_place), lines_to_the_end(copied))
        << testing::PrintToString(bytes) << " chunk " << chunk;
  }
}

TEST(ReaderDifferential, DescriptorReaderMatchesThePlainReader) {
  const std::string alphabet("ab #\\\n\r\t=:$\0x", 13);
  std::string long_line(10000, 'y');
  std::vector<std::string> inputs{"", "\\", long_line + "\\\r\n" + long_line + "#\\\n" + long_line};
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    inputs.push_back(random_text(rng, alphabet, 20000));
  }
  for (const std::string& bytes : inputs) {
    FileHandle file = stream_of(bytes);
    ByteSource source(fileno(file.get()));
    ASSERT_EQ(read_all(source), read_all(bytes, plain_read_one_line))
        << testing::PrintToString(bytes.substr(0, 100));
  }
}

// A descriptor that cannot be read (a directory) ends the input at once,
// for good.
TEST(ReaderDifferential, FailedReadIsTheEnd) {
  Descriptor directory(open(".", O_RDONLY));
  ASSERT_TRUE(directory);
  ByteSource source(directory.get());
  std::string line = "stale";
  EXPECT_FALSE(read_one_line(source, line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(read_one_line(source, line));
}

// The end of a run of name bytes, sixteen bytes at a time, against a byte at
// a time, from every start over texts of every byte value.
TEST(ReaderDifferential, NameRunEndsWhereTheBytewiseRunEnds) {
  std::string alphabet;
  for (int c = 0; c < 256; ++c) alphabet += static_cast<char>(c);
  const std::string names = "aZz09_.Az";
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, names, 40) + random_text(rng, alphabet, 3) +
                       random_text(rng, names, 20);
    const char* end = text.data() + text.size();
    for (const char* start = text.data(); start <= end; ++start) {
      const char* plain = start;
      while (plain != end && is_name_byte(*plain)) ++plain;
      ASSERT_EQ(skip_name_bytes(start, end), plain) << testing::PrintToString(text);
    }
  }
}

// The first of a few bytes, sixteen at a time and the last bytes of a run in
// the sixteen that end it, against a byte at a time, over every run of texts
// with few such bytes: none, one in any place, several.
TEST(ReaderDifferential, FirstOfBytesIsTheBytewiseFirst) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, "abcdefghij", 50) + random_text(rng, "abcdefgh#\\\n", 3) +
                       random_text(rng, "abc", 20);
    for (std::size_t first = 0; first <= text.size(); ++first) {
      for (std::size_t last = first; last <= text.size(); ++last) {
        const char* start = text.data() + first;
        const char* end = text.data() + last;
        const char* plain = start;
        while (plain != end && *plain != '#' && *plain != '\\' && *plain != '\n') ++plain;
        ASSERT_EQ((find_byte<'#', '\\', '\n'>(start, end)), plain)
            << testing::PrintToString(text) << " from " << first << " to " << last;
      }
    }
  }
}

// --- trimming and substitution -------------------------------------------

std::string plain_trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_space(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && is_space(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

// Substitution as first written: a byte at a time, a copy of every value.
std::string plain_trim_and_sub(const Package& package, std::string_view text) {
  std::string trimmed = plain_trim(text);
  std::string result;
  std::size_t i = 0;
  while (i < trimmed.size()) {
    char next = i + 1 < trimmed.size() ? trimmed[i + 1] : '\0';
    if (trimmed[i] == '$' && next == '$') {
      result += '$';
      i += 2;
    } else if (trimmed[i] == '$' && next == '{') {
      std::size_t close = trimmed.find('}', i + 2);
      std::size_t name_end = close == std::string::npos ? trimmed.size() : close;
      std::optional<std::string> value =
          package_get_var(package, trimmed.substr(i + 2, name_end - i - 2));
      if (!value) return "<undefined>";
      result += *value;
      i = close == std::string::npos ? trimmed.size() : close + 1;
    } else {
      result += trimmed[i];
      ++i;
    }
  }
  return result;
}

TEST(ReaderDifferential, TrimMatchesThePlainTrim) {
  const std::string alphabet(" \t\n\v\f\ra\xA0\0", 9);
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, alphabet, 12);
    ASSERT_EQ(trim_string(text), plain_trim(text)) << testing::PrintToString(text);
    ASSERT_EQ(trim_view(text), plain_trim(text)) << testing::PrintToString(text);
  }
}

// Both ways in: the copy, and the view that substitutes only a value with '$'.
TEST(ReaderDifferential, SubstitutionMatchesThePlainSubstitution) {
  Package package;
  package.qxfiledir = "/dir";
  package.variables = std::make_unique<StringTable>();
  for (const char* name : {"a", "b", "", "a b", "$", "{a", "ab"}) {
    package.variables->insert(name, std::string("<") + name + "${a}$$>");
  }
  const std::string alphabet = "ab ${}\t";
  ScopedFatalThrow throws;
  for (unsigned seed = 1; seed <= 5000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, alphabet, 16);
    std::string expected = plain_trim_and_sub(package, text);
    std::string got;
    std::string viewed;
    try {
      got = trim_and_sub(package, text, "/dir/p.qx");
    } catch (const FatalError&) {
      got = "<undefined>";
    }
    try {
      std::string buffer;
      viewed = trim_and_sub_view(package, text, "/dir/p.qx", buffer);
    } catch (const FatalError&) {
      viewed = "<undefined>";
    }
    ASSERT_EQ(got, expected) << testing::PrintToString(text);
    ASSERT_EQ(viewed, expected) << testing::PrintToString(text);
  }
}

// --- shell-style word splitting ------------------------------------------

// GLib's splitter, with its message on failure.
std::pair<bool, std::vector<std::string>> glib_split(const std::string& value) {
  gint argc = 0;
  gchar** argv = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(value.c_str(), &argc, &argv, &error)) {
    std::vector<std::string> message;
    if (error && error->message) message.emplace_back(error->message);
    g_clear_error(&error);
    return {false, message};
  }
  std::vector<std::string> words(argv, argv + argc);
  g_strfreev(argv);
  return {true, words};
}

TEST(ReaderDifferential, WordSplittingMatchesGLib) {
  // Plain bytes, every separator GLib knows and some it does not, and the
  // bytes that take the slow path.
  const std::string plain_alphabet = "-Ia/ \t\n\v\f\r$`;&|()<>*?~=";
  const std::string full_alphabet = plain_alphabet + "'\"\\#";
  std::vector<std::string> words;
  for (unsigned seed = 1; seed <= 6000; ++seed) {
    std::mt19937 rng(seed);
    const std::string& alphabet = seed % 2 ? plain_alphabet : full_alphabet;
    std::string value = random_text(rng, alphabet, 20);
    auto [ok, expected] = glib_split(value);
    bool split = split_shell_words(value, words);
    ASSERT_EQ(split, ok) << testing::PrintToString(value);
    ASSERT_EQ(words, expected) << testing::PrintToString(value);
  }
  const std::vector<std::string> edges{"", "   ", "#x", "a #b", std::string("a\0b", 3), "\v"};
  for (const std::string& value : edges) {
    auto [ok, expected] = glib_split(value);
    EXPECT_EQ(split_shell_words(value, words), ok) << testing::PrintToString(value);
    EXPECT_EQ(words, expected) << testing::PrintToString(value);
  }
}

// --- path splitting ------------------------------------------------------

TEST(ReaderDifferential, FieldSplittingMatchesGStrsplit) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, std::string("a:/b\0", 5), 12);
    const char* separator = seed % 3 == 0 ? "::" : ":";
    gchar** fields = g_strsplit(text.c_str(), separator, 0);
    std::vector<std::string> expected(fields, fields + g_strv_length(fields));
    g_strfreev(fields);
    ASSERT_EQ(split_fields(text, separator), expected) << testing::PrintToString(text);
  }
}

// --- requirement lists ---------------------------------------------------

// The splitting machine as first written: one state per byte, a piece
// ending wherever a byte takes the machine back outside.
std::vector<std::string> plain_split_module_list(std::string_view text) {
  enum State { outside, name, before_op, op, after_op, version };
  auto is_op = [](char c) { return c == '<' || c == '>' || c == '!' || c == '='; };
  auto is_separator = [](char c) { return c == ',' || is_space(c); };
  std::vector<std::string> pieces;
  State state = outside;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    State next = state;
    switch (state) {
      case outside: next = is_separator(c) ? outside : name; break;
      case name:
        if (is_space(c)) {
          std::size_t j = i;
          while (j < text.size() && is_space(text[j])) ++j;
          next = j < text.size() && is_op(text[j]) ? before_op : outside;
        } else {
          next = c == ',' ? outside : name;
        }
        break;
      case before_op: next = is_space(c) ? before_op : op; break;
      case op: next = is_op(c) ? op : after_op; break;
      case after_op: next = is_space(c) ? after_op : version; break;
      case version: next = is_separator(c) ? outside : version; break;
    }
    if (next == outside && state != outside) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i;
    }
    state = next;
  }
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

TEST(ReaderDifferential, ModuleListSplitsAsTheStateMachine) {
  for (unsigned seed = 1; seed <= 20000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, seed % 2 ? "ab ,>=<!1." : "a \t,=>", 1 + seed % 24);
    ASSERT_EQ(split_module_list(text), plain_split_module_list(text)) << testing::PrintToString(text);
  }
}

TEST(ReaderDifferential, ModuleListPiecesJoinToTheText) {
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, "ab ,>=<!1.", 20);
    std::string joined;
    for (const std::string& piece : split_module_list(text)) {
      ASSERT_FALSE(piece.empty());
      joined += piece;
    }
    ASSERT_EQ(joined, text);
  }
}

// Each piece parsed as first written: the name up to whitespace, then the
// operator up to whitespace, then the version up to a separator; the
// entries, or the message of the first fault, as text.
std::string plain_parse_module_list(std::string_view text, const std::string& path) {
  auto is_separator = [](char c) { return c == ',' || is_space(c); };
  std::string result;
  for (const std::string& piece : plain_split_module_list(text)) {
    std::size_t i = 0;
    while (i < piece.size() && is_separator(piece[i])) ++i;
    std::size_t name_start = i;
    while (i < piece.size() && !is_space(piece[i])) ++i;
    std::string name = piece.substr(name_start, i - name_start);
    if (name.empty()) return "Empty package name in Requires or Conflicts in file '" + path + "'\n";
    while (i < piece.size() && is_separator(piece[i])) ++i;
    std::size_t op_start = i;
    while (i < piece.size() && !is_space(piece[i])) ++i;
    std::string op = piece.substr(op_start, i - op_start);
    // In the order of Comparison's values.
    const std::vector<std::string> operators = {"<", ">", "<=", ">=", "=", "!="};
    std::size_t comparison = CMP_ANY;
    if (!op.empty()) {
      auto found = std::find(operators.begin(), operators.end(), op);
      if (found == operators.end()) {
        return "Unknown version comparison operator '" + op + "' after package name '" + name +
               "' in file '" + path + "'\n";
      }
      comparison = static_cast<std::size_t>(found - operators.begin());
    }
    while (i < piece.size() && is_space(piece[i])) ++i;
    std::size_t version_start = i;
    while (i < piece.size() && !is_separator(piece[i])) ++i;
    std::string version = piece.substr(version_start, i - version_start);
    if (comparison != CMP_ANY && version.empty()) {
      return "Comparison operator but no version after package name '" + name + "' in file '" +
             path + "'\n";
    }
    result += "[" + name + "|" + std::to_string(comparison) + "|" + version + "]";
  }
  return result;
}

std::string parsed_module_list(std::string_view text, const std::string& path) {
  ScopedFatalThrow fatal_throws;
  try {
    std::string result;
    for (const Requirement& entry : parse_module_list(nullptr, text, path)) {
      result += "[" + entry.name.str() + "|" + std::to_string(entry.comparison) + "|" +
                (entry.version ? entry.version->str() : "") + "]";
    }
    return result;
  } catch (const FatalError& error) {
    return error.what();
  }
}

TEST(ReaderDifferential, ModuleListParsesAsEachPieceAlone) {
  const std::string path = "/p/x.qx";
  const char* alphabets[] = {"ab ,>=<!1.", "a \t,=>", "ab1 ,=", "abc ,=><.2"};
  for (unsigned seed = 1; seed <= 40000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = random_text(rng, alphabets[seed % 4], 1 + seed % 40);
    ASSERT_EQ(parsed_module_list(text, path), plain_parse_module_list(text, path))
        << testing::PrintToString(text);
  }
  // Lists of the usual shape, with the faults that end them, where the
  // one-pass reading of entries hands over to the splitting machine.
  const char* names[] = {"ab", "a.b_c", "x1"};
  const char* joints[] = {", ", " ", ",", "  ,\t", ""};
  const char* tails[] = {" >= 1.2", " = 2", " != a", " < 3b", " =1", " = ,1", " =", " >=< 1", ""};
  for (unsigned seed = 1; seed <= 20000; ++seed) {
    std::mt19937 rng(seed);
    std::string text;
    for (std::size_t n = 1 + rng() % 6; n > 0; --n) {
      text += joints[rng() % std::size(joints)];
      text += names[rng() % std::size(names)];
      text += tails[rng() % std::size(tails)];
    }
    if (rng() % 4 == 0) text += joints[rng() % std::size(joints)];
    ASSERT_EQ(parsed_module_list(text, path), plain_parse_module_list(text, path))
        << testing::PrintToString(text);
  }
}

// --- the string table ----------------------------------------------------

// Keys and values are compared and copied a word at a time, the two words of
// a text up to sixteen bytes long overlapping: keys of one size that differ
// in one byte, wherever it is, must be told apart, and a value ends at its
// first NUL, wherever that is. A small table searches its keys in a line, a
// larger one through its index; a cleared table, which keeps its storage,
// answers as a new one.
TEST(ReaderDifferential, StringTableTellsApartTextsOfEverySize) {
  // The value of the key with index i: every other one holds a NUL, at a
  // position that moves along it.
  auto value_of = [](std::size_t size, std::size_t i) {
    std::string value = std::string(size, 'v') + std::to_string(i);
    if (i % 2 == 1) value[(i * 7) % value.size()] = '\0';
    return value;
  };
  StringTable table;
  for (std::size_t size = 0; size <= 40; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    // The key "kk…k" and, for each position, the key with 'x' there.
    const std::string base(size, 'k');
    std::vector<std::string> keys = {base};
    for (std::size_t at = 0; at < size; ++at) {
      keys.push_back(base);
      keys.back()[at] = 'x';
    }
    auto check = [&](std::size_t first, std::size_t count) {
      table.clear();
      for (std::size_t i = first; i < first + count; ++i) table.insert_new(keys[i], value_of(size, i));
      for (std::size_t i = first; i < first + count; ++i) {
        std::string value = value_of(size, i);
        std::optional<std::string_view> found = table.lookup_view(keys[i]);
        ASSERT_TRUE(found) << keys[i];
        EXPECT_EQ(*found, std::string_view(value.c_str())) << keys[i];
        EXPECT_STREQ(table.lookup(keys[i]), value.c_str()) << keys[i];
      }
      if (size > 0) {
        EXPECT_FALSE(table.contains(std::string(size, 'y')));
      }
      EXPECT_FALSE(table.contains(base + "k"));
      EXPECT_EQ(table.size(), count);
    };
    // Pairs of keys that differ in one byte, then all of them at once.
    for (std::size_t i = 1; i < keys.size(); ++i) check(i - 1, 2);
    check(0, keys.size());
  }
}

TEST(ReaderDifferential, StringTableIteratesAsAGLibTableOfCopies) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    StringTable table;
    GHashTable* plain = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    std::vector<std::string> keys;
    std::size_t count = rng() % 60;
    for (std::size_t i = 0; i < count; ++i) {
      std::string key = random_text(rng, "abcdefgh_.", 1 + seed % 5);
      std::string value = std::to_string(i);
      keys.push_back(key);
      table.insert(key, value);
      g_hash_table_insert(plain, g_strdup(key.c_str()), g_strdup(value.c_str()));
      if (rng() % 7 == 0) {
        std::vector<std::string> walked;
        table.for_each([&](const char* k, const char*) { walked.push_back(k); });
      }
      // Lookups between insertions, while the buffer and the index grow.
      if (rng() % 3 == 0) {
        const std::string& probe = keys[rng() % keys.size()];
        const char* want = static_cast<const char*>(g_hash_table_lookup(plain, probe.c_str()));
        ASSERT_STREQ(table.lookup(probe), want) << probe;
      }
    }
    std::vector<std::pair<std::string, std::string>> got, expected;
    table.for_each([&](const char* k, const char* v) { got.emplace_back(k, v); });
    GHashTableIter iter;
    gpointer k, v;
    g_hash_table_iter_init(&iter, plain);
    while (g_hash_table_iter_next(&iter, &k, &v)) {
      expected.emplace_back(static_cast<const char*>(k), static_cast<const char*>(v));
    }
    ASSERT_EQ(got, expected) << "seed " << seed;
    keys.push_back("absent");
    for (const std::string& key : keys) {
      const char* want = static_cast<const char*>(g_hash_table_lookup(plain, key.c_str()));
      const char* have = table.lookup(key);
      ASSERT_EQ(have == nullptr, want == nullptr) << key;
      if (want) {
        ASSERT_STREQ(have, want) << key;
      }
      ASSERT_EQ(table.contains(key), want != nullptr) << key;
      std::optional<std::string_view> view = table.lookup_view(key);
      ASSERT_EQ(view.has_value(), want != nullptr) << key;
      if (want) {
        ASSERT_EQ(*view, want) << key;
      }
    }
    EXPECT_EQ(table.size(), g_hash_table_size(plain));
    g_hash_table_destroy(plain);
  }
}

}  // namespace
