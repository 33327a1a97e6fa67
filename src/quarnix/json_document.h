// The document of the structured query (--json), from what the query found:
// the request, the errors, the packages of the closure, both link modes'
// flags, the global variables, the search path and the files read. Its
// schema is docs/JSON.md.
#pragma once

#include <string>
#include <vector>

#include "load_failure.h"
#include "package.h"

// The answers a failure can spoil, as bits: shared compiler flags (and
// --exists), shared linker flags, and every answer with --static.
enum LinkScope : unsigned {
  shared_cflags_scope = 1,
  shared_libs_scope = 2,
  static_scope = 4,
  every_scope = 7,
};

struct JsonAnswer {
  struct Request {
    Requirement entry;
    const Package* package = nullptr;  // null when not found
  };
  struct Error {
    LoadFailure failure;
    std::vector<std::string> chain;  // the packages whose loads led to it, outermost first
    unsigned scopes = 0;             // the LinkScope bits of the answers it spoils
  };

  std::vector<Request> query;
  bool found = false;
  std::vector<Error> errors;
  // The requested packages found, in order, and those of them that meet
  // their constraints (the packages the classic flags are of).
  std::vector<Package*> loaded;
  std::vector<Package*> result;
  std::vector<std::string> files;  // every package file read, in order, once
};

// The LinkScope bits that some error spoils.
unsigned failed_scopes(const JsonAnswer& answer);

// The document, with its final line end.
std::string json_document(const JsonAnswer& answer);
