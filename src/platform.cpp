/*
 * Splits text at a separator into a vector of copies; empty text gives no fields.
 */
#include "platform.h"

#include <glib.h>

std::vector<std::string> split_fields(const std::string& text, const char* separator) {
  gchar** fields = g_strsplit(text.c_str(), separator, 0);
  std::vector<std::string> result(fields, fields + g_strv_length(fields));
  g_strfreev(fields);
  return result;
}
