// The checker opens every file as quarnix does: without waiting for a FIFO
// that nobody writes to, also when an indexed file was replaced by one
// after the scan.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fixtures.h"
#include "loader.h"
#include "process_state.h"
#include "reader.h"
#include "registry.h"
#include "search_path.h"

namespace {

using testing::ExitedWithCode;

TEST(Opening, AnUninstalledVariantReplacedByAFifoDoesNotBlock) {
  TempDir dir;
  dir.write("qx/a.qx", package_file("a", "1"));
  std::string variant = dir.write("qx/a-uninstalled.qx", package_file("a", "2"));
  EXPECT_EXIT(
      {
        // A hang fails the test instead of blocking it.
        alarm(20);
        reset_process_state();
        add_search_dir(dir / "qx");
        package_init();
        if (unlink(variant.c_str()) != 0 || mkfifo(variant.c_str(), 0600) != 0) std::exit(2);
        std::optional<IndexedFile> found = indexed_file_for_name("a");
        if (!found) std::exit(3);
        ReadFile file = read_for_lint(found->path);
        // The FIFO reads as an empty file.
        std::exit(file.package && file.lines.empty() ? 0 : 4);
      },
      ExitedWithCode(0), "");
}

}  // namespace
