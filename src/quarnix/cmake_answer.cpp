#include "cmake_answer.h"

#include <string_view>
#include <utility>
#include <vector>

#include "cli.h"

namespace {

// The front that each view's result drops from its arguments, in the order
// of the views: the directory of -I and -L, the name of -l.
constexpr std::string_view view_dropped[] = {"", "-I", "", "", "-L", "-l", ""};

// The answer, field by field, escaped as it is written: each ';' of a
// field's text gets a backslash before it, so that the ';' between two
// elements of a field that is a list is written "\;" and one inside an
// element "\\\;". Keeps the depth of the brackets written, which must be
// none wherever a field ends.
class AnswerWriter {
 public:
  AnswerWriter() { text_.reserve(32 * 1024); }

  // Starts the next field; false when a bracket keeps the fields before it
  // from being split.
  bool next_field() {
    if (nesting_ != 0) return false;
    if (fields_++ > 0) text_ += ';';
    elements_ = 0;
    return true;
  }
  // Text of the field as it is.
  void text(std::string_view bytes) { write(bytes, "\\"); }
  // The next element of the field's list (none for an empty one, unless
  // kept_empty).
  void element(std::string_view bytes, bool kept_empty = false) {
    if (bytes.empty() && !kept_empty) return;
    if (elements_++ > 0) text_ += "\\;";
    write(bytes, "\\\\");
  }
  std::string& finish() { return text_; }

 private:
  // The bytes, with escape before each ';'. (Most bytes are none of the
  // three: they are copied in runs.)
  void write(std::string_view bytes, std::string_view escape) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char byte = bytes[i];
      if (byte != ';' && byte != '[' && byte != ']') continue;
      text_.append(bytes.data() + run, i - run);
      run = i;
      if (byte == ';') text_ += escape;
      nesting_ += byte == '[' ? 1 : byte == ']' ? -1 : 0;
    }
    text_.append(bytes.data() + run, bytes.size() - run);
  }

  std::string text_;
  int nesting_ = 0;
  std::size_t fields_ = 0;
  std::size_t elements_ = 0;
};

// The text of the member file_stamps as the document writes it.
std::string stamps_text(const JsonAnswer& answer) {
  std::string document = json_document(answer, file_stamps_member);
  // "{\n  \"file_stamps\": " ... "\n}\n"
  constexpr std::string_view front = "{\n  \"file_stamps\": ";
  constexpr std::string_view back = "\n}\n";
  return document.substr(front.size(), document.size() - front.size() - back.size());
}

// The files whose stamps carry their digest.
void write_digested(AnswerWriter& answer_text, const JsonAnswer& answer) {
  for (std::size_t i = 0; i < answer.stamps.size(); ++i) {
    if (answer.stamps[i].digest) answer_text.element(answer.files[i]);
  }
}

// The views of the link mode, each argument without the front its result
// drops; an argument that is only that front stays, empty. A view that a
// failure spoils is empty, as the classic option's output is. (An answer
// found has its compiler flags; the shared linker flags can still fail.)
bool write_views(AnswerWriter& answer_text, const JsonAnswer& answer, bool private_libs) {
  constexpr std::size_t first_libs_view = 3;
  unsigned libs_scope = private_libs ? static_scope : shared_libs_scope;
  bool libs_spoiled = failed_scopes(answer) & libs_scope;
  std::size_t current = 0;
  bool split = answer_text.next_field();
  if (answer.found) {
    for_each_view_argument(answer, private_libs, [&](std::size_t view, std::string_view argument) {
      while (current < view && split) {
        split = answer_text.next_field();
        ++current;
      }
      if (!split || argument.empty() || (libs_spoiled && view >= first_libs_view)) return;
      std::string_view dropped = view_dropped[view];
      bool stripped = !dropped.empty() && argument.starts_with(dropped);
      if (stripped) argument.remove_prefix(dropped.size());
      answer_text.element(argument, stripped);
    });
  }
  for (; current + 1 < std::size(view_dropped) && split; ++current) {
    split = answer_text.next_field();
  }
  return split;
}

// The messages of the errors that spoil the scope, in order.
void write_errors(AnswerWriter& answer_text, const JsonAnswer& answer, unsigned scope) {
  for (const JsonAnswer::Error& error : answer.errors) {
    if (!(error.scopes & scope)) continue;
    answer_text.text(error.failure.preceding);
    answer_text.text(error.failure.message);
  }
}

bool write_answer(AnswerWriter& answer_text, const JsonAnswer& answer, bool private_libs,
                  unsigned scope) {
  if (!answer_text.next_field()) return false;
  answer_text.text(sha256_text(stamps_text(answer)));
  if (!answer_text.next_field()) return false;
  // The first request's version found, as the results give it.
  const Package* first = answer.query.empty() ? nullptr : answer.query.front().package;
  if (first && first->version) answer_text.text(first->version->view());
  if (!write_views(answer_text, answer, private_libs)) return false;
  if (!answer_text.next_field()) return false;
  for (const std::string& file : answer.files) answer_text.element(file);
  if (!answer_text.next_field()) return false;
  write_digested(answer_text, answer);
  if (!answer_text.next_field()) return false;
  write_errors(answer_text, answer, scope);
  if (!answer_text.next_field()) return false;
  answer_text.text(
      json_document(answer, query_member | global_variables_member | requested_packages_member));
  return true;
}

}  // namespace

std::string cmake_answer(const JsonAnswer& answer, bool private_libs, unsigned scope) {
  AnswerWriter answer_text;
  // The document ends the text with its line end.
  if (!write_answer(answer_text, answer, private_libs, scope)) return "json\n";
  return std::move(answer_text.finish());
}

gboolean cmake_answer_cb(const gchar* option_name, const gchar* value, gpointer data,
                         GError** error) noexcept {
  if (!json_opt_cb(option_name, value, data, error)) return FALSE;
  cli.json_members |= cmake_answer_member | file_stamps_member;
  return TRUE;
}
