// Logical lines of a package file, and whitespace trimming.
//
// A line ends at a line feed or a carriage return; CR LF and LF CR count as
// one line end. A backslash before a line end joins the next physical line
// with nothing in between. An unescaped '#' starts a comment that runs to the
// end of the physical line and cannot be continued. "\#" is a literal '#';
// every other backslash pair is passed on unchanged for the flag fields to
// interpret. A backslash as the very last byte of the file is kept.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "ascii.h"

// Reads the next logical line into line (replacing its contents). Returns
// true when at least one byte was taken from the stream, false at its end.
// A read error counts as the end of the stream.
bool read_one_line(FILE* stream, std::string& line);

// The text without its leading and trailing whitespace, as a copy, or as a
// view into the text.
std::string trim_string(std::string_view text);
std::string_view trim_view(std::string_view text);
