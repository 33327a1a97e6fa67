// Arbitrary bytes as a package file. The first byte chooses the three
// loading switches and whether debug lines are written; the rest is the
// file. Reading it gives a package or ends in a fatal message, never
// anything else; a package holds only well-formed requirements and flags.
#include <cstddef>
#include <cstdint>

#include "diagnostics.h"
#include "fuzz_support.h"
#include "package.h"
#include "package_file.h"
#include "variables.h"

namespace {

const fuzz::ScratchDir& scratch() {
  static const fuzz::ScratchDir dir("package-file");
  return dir;
}

void check_requirements(const std::vector<Requirement>& entries, const Package& owner) {
  for (const Requirement& entry : entries) {
    fuzz::require(!entry.name.empty(), "a requirement has a name");
    fuzz::require(entry.owner == &owner, "a requirement belongs to its package");
    fuzz::require((entry.comparison == CMP_ANY) == !entry.version,
                  "a requirement has a version exactly when it has an operator");
  }
}

void check_flags(const std::vector<Flag>& flags, std::uint8_t kinds) {
  for (const Flag& flag : flags) {
    fuzz::require((flag.kind & kinds) != 0 && !flag.text.empty(), "a flag has its field's kind");
  }
}

void check_package(const Package& package) {
  check_requirements(package.requires_specs, package);
  check_requirements(package.requires_private_specs, package);
  check_requirements(package.conflicts, package);
  check_flags(package.libs, LIBS_ANY);
  check_flags(package.cflags, CFLAGS_ANY);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_quiet_process();
  // The two globals every run defines, and two that hold bytes with a
  // meaning in values: they are inserted as they stand, never scanned again.
  define_global_variable("qx_sysrootdir", "/");
  define_global_variable("qx_top_builddir", "$(top_builddir)");
  define_global_variable("g", "${x} $$ 'q \\ \"");
  define_global_variable("nl", "a\nb\rc");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  std::uint8_t choices = input.byte();
  ParseSwitches switches{.ignore_requires = (choices & 1) != 0,
                         .ignore_private_libs = (choices & 2) != 0,
                         .ignore_requires_private = (choices & 4) != 0};
  want_debug_spew = (choices & 8) ? TRUE : FALSE;
  std::string path = scratch().write("lib/quarnix/p.qx", input.rest());
  fuzz::require(!path.empty(), "the package file is written");
  ScopedFatalThrow fatal_throws;
  try {
    std::unique_ptr<Package> package = parse_package_file(path, switches);
    fuzz::require(package != nullptr, "a file that exists is read");
    check_package(*package);
  } catch (const FatalError& error) {
    fuzz::require_clear_message(error.what());
  }
  fuzz::release_run_memory();
  return 0;
}
