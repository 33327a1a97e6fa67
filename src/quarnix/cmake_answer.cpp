#include "cmake_answer.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cli.h"

namespace {

// The front that each view's result drops from its arguments, in the order
// of LinkViews: the directory of -I and -L, the name of -l.
constexpr std::string_view view_dropped[] = {"", "-I", "", "", "-L", "-l", ""};

void append_element(std::string& list, std::string_view element) {
  if (element.empty()) return;
  if (!list.empty()) list += ';';
  for (char byte : element) {
    if (byte == ';') list += '\\';
    list += byte;
  }
}

// The arguments as a list, each without the front dropped when it has it.
std::string argument_list(const std::vector<std::string>& arguments, std::string_view dropped) {
  std::string list;
  for (std::string_view argument : arguments) {
    if (argument.empty()) continue;
    if (!dropped.empty() && argument.starts_with(dropped)) {
      argument.remove_prefix(dropped.size());
      // The argument was there: it stays, even when nothing is left of it.
      if (argument.empty()) {
        if (!list.empty()) list += ';';
        continue;
      }
    }
    append_element(list, argument);
  }
  return list;
}

// The text of the member file_stamps as the document writes it, and the
// files whose entries carry their digest.
std::pair<std::string, std::string> stamps_and_digested(const JsonAnswer& answer) {
  std::string document = json_document(answer, file_stamps_member);
  // "{\n  \"file_stamps\": " ... "\n}\n"
  constexpr std::string_view front = "{\n  \"file_stamps\": ";
  constexpr std::string_view back = "\n}\n";
  std::string stamps = document.substr(front.size(), document.size() - front.size() - back.size());
  std::string digested;
  std::size_t line_start = 0;
  for (const std::string& file : answer.files) {
    line_start = stamps.find("\n    ", line_start);
    if (line_start == std::string::npos) break;
    ++line_start;
    std::size_t line_end = stamps.find('\n', line_start);
    if (std::string_view(stamps).substr(line_start, line_end - line_start).find("\"sha256\"") !=
        std::string_view::npos) {
      append_element(digested, file);
    }
  }
  return {std::move(stamps), std::move(digested)};
}

// The messages of the errors that spoil the scope, in order.
std::string error_messages(const JsonAnswer& answer, unsigned scope) {
  std::string text;
  for (const JsonAnswer::Error& error : answer.errors) {
    if (error.scopes & scope) text += error.failure.preceding + error.failure.message;
  }
  return text;
}

// The fields as one CMake list, each an element with its every ';' written
// "\;" (which CMake's lists read back as ';'), or nothing when a bracket
// would keep CMake from splitting the elements before the last: a list
// treats the ';' between '[' and ']' as part of an element.
std::optional<std::string> as_list(const std::vector<std::string>& fields) {
  std::string list;
  int nesting = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      if (nesting != 0) return std::nullopt;
      list += ';';
    }
    for (char byte : fields[i]) {
      if (byte == ';') list += '\\';
      if (byte == '[') ++nesting;
      if (byte == ']') --nesting;
      list += byte;
    }
  }
  return list;
}

}  // namespace

std::string cmake_answer(const JsonAnswer& answer, bool private_libs, unsigned scope) {
  std::vector<std::string> fields;
  auto [stamps, digested] = stamps_and_digested(answer);
  fields.push_back(sha256_text(stamps));
  // The first request's version found, as the results give it.
  const Package* first = answer.query.empty() ? nullptr : answer.query.front().package;
  fields.push_back(first ? first->version.value_or("") : std::string());
  LinkViews views;
  if (answer.found) views = link_mode_views(answer, private_libs);
  for (std::size_t i = 0; i < views.size(); ++i) {
    fields.push_back(argument_list(views[i], view_dropped[i]));
  }
  std::string files;
  for (const std::string& file : answer.files) append_element(files, file);
  fields.push_back(std::move(files));
  fields.push_back(std::move(digested));
  fields.push_back(error_messages(answer, scope));
  fields.push_back(
      json_document(answer, query_member | global_variables_member | requested_packages_member));
  std::optional<std::string> list = as_list(fields);
  // The document ends the text with its line end.
  return list ? *list : "json\n";
}

gboolean cmake_answer_cb(const gchar* option_name, const gchar* value, gpointer data,
                         GError** error) noexcept {
  if (!json_opt_cb(option_name, value, data, error)) return FALSE;
  cli.json_members |= cmake_answer_member | file_stamps_member;
  return TRUE;
}
