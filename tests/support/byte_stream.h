// A readable stdio stream over given bytes, for the tests of the readers.
#pragma once

#include <cstdio>
#include <string>

#include "platform.h"

// A temporary file holding bytes, positioned at its start; its descriptor is
// at the start too. Null when no temporary file can be made.
inline FileHandle stream_of(const std::string& bytes) {
  FileHandle file(tmpfile());
  if (!file) return file;
  fwrite(bytes.data(), 1, bytes.size(), file.get());
  rewind(file.get());
  return file;
}
