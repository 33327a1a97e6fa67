#include "substitution.h"

#include "byte_search.h"
#include "diagnostics.h"
#include "line_reader.h"
#include "parse_buffers.h"
#include "variables.h"

namespace {

// The position of the first byte c in text from i on, or npos.
template <char c>
std::size_t position_of(std::string_view text, std::size_t i) {
  const char* end = text.data() + text.size();
  const char* found = find_byte<c>(text.data() + i, end);
  return found == end ? std::string_view::npos : static_cast<std::size_t>(found - text.data());
}

std::string_view lookup_or_die(const Package& package, std::string_view name,
                               const std::string& path) {
  std::optional<std::string_view> value = find_package_var(package, name);
  if (!value) {
    fatal(FatalKind::undefined_variable, FatalChannel::verbose_error,
          "Variable '%s' not defined in '%s'\n", std::string(name).c_str(), path.c_str());
  }
  return *value;
}

// Ends the read of a file whose substituted text would go past its bound
// with the value of name.
[[noreturn]] void expansion_too_large(std::string_view name, const std::string& path) {
  const ExpansionBudget& budget = parse_buffers.expansion;
  fatal(FatalKind::too_large, FatalChannel::verbose_error,
        "Variable '%s' on line %d of '%s' takes the file's substituted text past %llu bytes\n",
        std::string(name).c_str(), budget.current_line(), path.c_str(),
        static_cast<unsigned long long>(budget.bound()));
}

// One left-to-right pass over text, trimmed, whose first '$' is at
// first_dollar (or npos): on_text receives the literal text in runs, none
// empty ("$$" as one '$'), on_reference the name of each ${name} in order.
// A name runs to the next '}' or, when there is none, to the end.
template <typename OnText, typename OnReference>
void walk_trimmed(std::string_view trimmed, std::size_t first_dollar, OnText on_text,
                  OnReference on_reference) {
  std::size_t i = 0;
  while (i < trimmed.size()) {
    std::size_t dollar = i == 0 ? first_dollar : position_of<'$'>(trimmed, i);
    if (dollar == std::string_view::npos) {
      on_text(trimmed.substr(i));
      break;
    }
    if (dollar > i) on_text(trimmed.substr(i, dollar - i));
    char next = dollar + 1 < trimmed.size() ? trimmed[dollar + 1] : '\0';
    if (next == '$') {
      on_text("$");
      i = dollar + 2;
    } else if (next == '{') {
      std::size_t name_start = dollar + 2;
      std::size_t close = position_of<'}'>(trimmed, name_start);
      std::size_t name_end = close == std::string_view::npos ? trimmed.size() : close;
      on_reference(trimmed.substr(name_start, name_end - name_start));
      i = close == std::string_view::npos ? trimmed.size() : close + 1;
    } else {
      on_text("$");
      i = dollar + 1;
    }
  }
}

// The same over text trimmed here.
template <typename OnText, typename OnReference>
void walk_substitutions(std::string_view text, OnText on_text, OnReference on_reference) {
  std::string_view trimmed = trim_view(text);
  walk_trimmed(trimmed, position_of<'$'>(trimmed, 0), on_text, on_reference);
}

// trim_and_sub_into of text, trimmed, whose first '$' is at first_dollar.
void substitute_trimmed(const Package& package, std::string_view trimmed, std::size_t first_dollar,
                        const std::string& path, std::string& result) {
  result.clear();
  ExpansionBudget& budget = parse_buffers.expansion;
  // What the value may hold, asked at its first reference (most values have
  // none); the bound never falls below what was produced.
  std::uint64_t room = 0;
  walk_trimmed(
      trimmed, first_dollar, [&](std::string_view run) { result.append(run); },
      [&](std::string_view name) {
        std::string_view value = lookup_or_die(package, name, path);
        if (room == 0) room = budget.bound() - budget.produced;
        if (result.size() + value.size() > room) expansion_too_large(name, path);
        result.append(value);
      });
  budget.produced += result.size();
}

}  // namespace

std::string trim_and_sub(const Package& package, std::string_view text, const std::string& path) {
  std::string result;
  trim_and_sub_into(package, text, path, result);
  return result;
}

void trim_and_sub_into(const Package& package, std::string_view text, const std::string& path,
                       std::string& result) {
  std::string_view trimmed = trim_view(text);
  substitute_trimmed(package, trimmed, position_of<'$'>(trimmed, 0), path, result);
}

std::string_view trim_and_sub_view(const Package& package, std::string_view text,
                                   const std::string& path, std::string& buffer) {
  std::string_view trimmed = trim_view(text);
  std::size_t first_dollar = position_of<'$'>(trimmed, 0);
  if (first_dollar != std::string_view::npos) {
    substitute_trimmed(package, trimmed, first_dollar, path, buffer);
    return buffer;
  }
  parse_buffers.expansion.produced += trimmed.size();
  return trimmed;
}

FileExpansion::FileExpansion(const ByteSource& source) : budget_(parse_buffers.expansion) {
  budget_ = {0, &source, 0, 0};
}

FileExpansion::FileExpansion() : budget_(parse_buffers.expansion) {
  budget_ = {0, nullptr, kExpansionBaseBytes, 0};
}

FileExpansion::~FileExpansion() { budget_ = {}; }

std::vector<std::string> variable_references(std::string_view text) {
  std::vector<std::string> names;
  walk_substitutions(
      text, [](std::string_view) {}, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}
