// The answer of the structured query in the form the CMake package reads
// (--cmake-answer): every result of quarnix_check_modules as the text of its
// CMake variable, so that the package takes each with one command and works
// no text over. The schema is docs/JSON.md ("The CMake answer").
//
// The text is one CMake list of the fields, in this order: STAMP (the
// SHA-256 of the text of the document's member file_stamps), VERSION (the
// first request's version found), CFLAGS, INCLUDE_DIRS, CFLAGS_OTHER,
// LDFLAGS, LIBRARY_DIRS, LIBRARIES, LDFLAGS_OTHER (the results of the link
// mode), FILES (the package files read), DIGESTED (those of them whose
// stamp holds their digest), ERRORS (the messages of the errors that spoil
// the answer) and DOCUMENT (the --json document of the members query,
// global_variables and packages:requested). A field that is a list joins
// its elements by ';', a ';' inside one written "\;", with no empty element
// (an empty argument adds no word to the classic output). Each field is an
// element of the whole list: its every ';' is written "\;", which CMake reads
// back as ';'. An answer in which a bracket would keep CMake from splitting
// the fields (a list takes the ';' between '[' and ']' as part of an
// element) is the line "json" instead: the reader asks --json.
#pragma once

#include <glib.h>

#include <string>

#include "json_document.h"

// The text for the link mode (--static's with private_libs); scope is the
// LinkScope bit whose errors make the answer a failure.
std::string cmake_answer(const JsonAnswer& answer, bool private_libs, unsigned scope);

// --cmake-answer: --json with the answer in this form.
gboolean cmake_answer_cb(const gchar* option_name, const gchar* value, gpointer data,
                         GError** error) noexcept;
