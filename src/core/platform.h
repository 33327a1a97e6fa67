// Small wrappers over the C library and GLib that several files share.
#pragma once

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// An open stdio stream, closed when the handle goes.
using FileHandle = std::unique_ptr<FILE, FileCloser>;

struct OptionContextFreer {
  void operator()(GOptionContext* context) const { g_option_context_free(context); }
};

// A GLib option context, freed when the handle goes.
using OptionContextHandle = std::unique_ptr<GOptionContext, OptionContextFreer>;

// An open file descriptor, closed when the handle goes; -1 holds none.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Whether an environment variable is present, even with an empty value.
inline bool env_is_set(const char* name) { return std::getenv(name) != nullptr; }

// The fields of text between every occurrence of separator, empty fields
// included; an empty text has none. The text ends at its first NUL byte;
// an empty separator leaves it whole.
std::vector<std::string> split_fields(const std::string& text, const char* separator);
