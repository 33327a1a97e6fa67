// The tool's own texts for a package that is not there, as CLI tests expect
// them on standard error.
#pragma once

#include <string>

// What a lookup that warns says when no search directory holds NAME.qx.
inline std::string not_in_search_path(const std::string& name) {
  std::string text = "Package ";
  text += name;
  text += " was not found in the quarnix search path.\n"
          "Perhaps you should add the directory containing `";
  text += name;
  text += ".qx'\nto the QUARNIX_PATH environment variable\n";
  return text;
}

// The same, followed by the query's own line for a missing package.
inline std::string not_found(const std::string& name) {
  std::string text = not_in_search_path(name);
  text += "No package '";
  text += name;
  text += "' found\n";
  return text;
}
