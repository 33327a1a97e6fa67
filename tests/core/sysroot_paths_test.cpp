// The sysroot's paths mode over a flag list: every form of every path flag,
// absolute directories only, never twice, escaped sysroots, and only
// packages whose file lies inside the sysroot.
#include "sysroot_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "package.h"
#include "package_file.h"

namespace {

using Texts = std::vector<std::string>;

// Every flag gets the type CFLAGS_OTHER, whatever its text, so the expected rewrites cannot depend
// on a more exact type such as CFLAGS_I.
ArenaList<Flag> flags_of(const Texts& texts) {
  ArenaList<Flag> flags;
  for (const std::string& text : texts) flags.push_back({CFLAGS_OTHER, text});
  return flags;
}

Texts texts_of(const ArenaList<Flag>& flags) {
  Texts texts;
  for (const Flag& flag : flags) texts.push_back(flag.text.str());
  return texts;
}

// put_sysroot_in_paths changes the list in place; converting back to plain strings lets the tests
// compare whole lists, including order and length.
Texts with_sysroot(const Texts& texts, const std::string& sysroot) {
  ArenaList<Flag> flags = flags_of(texts);
  put_sysroot_in_paths(flags, sysroot);
  return texts_of(flags);
}

struct PathsCase {
  Texts flags;
  Texts expected;
};

TEST(SysrootPaths, EveryFormOfEveryPathFlag) {
  // A directory can be joined to its flag or stand in the next entry. In the separate form the
  // flag entry stays and only the entry after it changes: "-I", "/i" becomes "-I", "/sr/i".
  const std::vector<PathsCase> cases = {
      {{"-I/usr/include/x"}, {"-I/sr/usr/include/x"}},
      {{"-L/usr/lib"}, {"-L/sr/usr/lib"}},
      {{"-F/Library/Frameworks"}, {"-F/sr/Library/Frameworks"}},
      {{"-isystem/usr/include"}, {"-isystem/sr/usr/include"}},
      {{"-idirafter/usr/include"}, {"-idirafter/sr/usr/include"}},
      {{"-iquote/usr/include"}, {"-iquote/sr/usr/include"}},
      {{"-isystem", "/usr/include"}, {"-isystem", "/sr/usr/include"}},
      {{"-iquote", "/q"}, {"-iquote", "/sr/q"}},
      {{"-I", "/i"}, {"-I", "/sr/i"}},
      {{"-L", "/l"}, {"-L", "/sr/l"}},
      {{"-F", "/f"}, {"-F", "/sr/f"}},
      // The flag field parser keeps "-idirafter DIR" as one flag.
      {{"-idirafter /usr/include"}, {"-idirafter /sr/usr/include"}},
      // Several in a row, each once.
      {{"-isystem", "/a", "-isystem", "/b", "-I/c"},
       {"-isystem", "/sr/a", "-isystem", "/sr/b", "-I/sr/c"}},
  };
  for (const PathsCase& c : cases) {
    // A vector has no direct text form for the trace, so PrintToString names the failing case.
    SCOPED_TRACE(testing::PrintToString(c.flags));
    EXPECT_EQ(with_sysroot(c.flags, "/sr"), c.expected);
  }
}

TEST(SysrootPaths, OtherFlagsAndRelativeDirectoriesStay) {
  // The order matters here. The absolute path after "-include" stays because that is not one of
  // the path flags, "-I" is followed by an entry that is no absolute directory, and the closing
  // "-isystem" has no entry after it to read. "-I=/usr/include" stays because its directory starts
  // with "=", not "/".
  const Texts unchanged = {"-lfoo",
                           "-DX=/usr",
                           "-pthread",
                           "-Wl,-rpath,/usr/lib",
                           "/usr/lib/libfoo.a",
                           "-include",
                           "/usr/include/x.h",
                           "-Irel",
                           "-I=/usr/include",
                           "-L../lib",
                           "-I",
                           "-isysroot/x",
                           "-framework Cocoa",
                           "-isystem"};
  EXPECT_EQ(with_sysroot(unchanged, "/sr"), unchanged);
  // The separate form takes the next flag as its directory, whatever it is.
  EXPECT_EQ(with_sysroot({"-isystem", "-I/x"}, "/sr"), (Texts{"-isystem", "-I/x"}));
}

TEST(SysrootPaths, NeverTwice) {
  // The sysroot directory itself counts as inside, as do paths below it, in the joined, separate
  // and single-entry forms alike.
  const Texts inside = {"-I/sr",    "-I/sr/include", "-L/sr/lib",
                        "-isystem", "/sr/x",         "-idirafter /sr/y"};
  EXPECT_EQ(with_sysroot(inside, "/sr"), inside);
  // A trailing slash on the sysroot must not hide that the paths are already inside it.
  EXPECT_EQ(with_sysroot(inside, "/sr/"), inside);
  // A directory that only starts with the same letters is outside.
  EXPECT_EQ(with_sysroot({"-I/srv/include"}, "/sr"), (Texts{"-I/sr/srv/include"}));
  // Applied again, nothing changes.
  Texts once = with_sysroot({"-I/a", "-isystem", "/b", "-L/c"}, "/sr");
  // The first pass gives "-I/sr/a", "-isystem", "/sr/b", "-L/sr/c"; the second finds each
  // directory inside and leaves it.
  EXPECT_EQ(with_sysroot(once, "/sr"), once);
}

TEST(SysrootPaths, SysrootIsEscapedLikeTheFlags) {
  // The flag texts are escaped for the shell; the sysroot goes in the same way.
  EXPECT_EQ(with_sysroot({"-I/inc", "-I/my\\ root/inc"}, "/my root"),
            (Texts{"-I/my\\ root/inc", "-I/my\\ root/inc"}));
}

TEST(SysrootPaths, EmptyOrRootSysrootChangesNothing) {
  const Texts flags = {"-I/a", "-L/b", "-isystem", "/c"};
  EXPECT_EQ(with_sysroot(flags, ""), flags);
  EXPECT_EQ(with_sysroot(flags, "/"), flags);
  // Sysroots made only of slashes mean the same as none, so no "//" prefix may appear in the
  // flags.
  EXPECT_EQ(with_sysroot(flags, "//"), flags);
}

// The match must end at a path separator or at the end of the path: "/sr/usr/lib" is inside "/sr",
// but "/srv/usr/lib" is not. An empty or root directory holds every absolute path tried here, yet
// still no relative one.
TEST(SysrootPaths, PathIsInside) {
  EXPECT_TRUE(path_is_inside("/sr", "/sr"));
  EXPECT_TRUE(path_is_inside("/sr/usr/lib", "/sr"));
  EXPECT_TRUE(path_is_inside("/sr/usr/lib", "/sr/"));
  EXPECT_FALSE(path_is_inside("/srv/usr/lib", "/sr"));
  EXPECT_FALSE(path_is_inside("/usr/lib", "/sr"));
  EXPECT_FALSE(path_is_inside("sr/usr", "/sr"));
  EXPECT_TRUE(path_is_inside("/anything", "/"));
  EXPECT_TRUE(path_is_inside("/anything", ""));
  EXPECT_FALSE(path_is_inside("relative", "/"));
}

TEST(SysrootPaths, OnlyPackagesWhoseFileLiesInside) {
  std::unique_ptr<Package> inside = new_package_for_file("/sr/usr/lib/quarnix/in.qx");
  // The "-isystem" pair spans two entries, so the package's list has to be handled as a sequence,
  // just like a bare flag list.
  inside->cflags = {
      {CFLAGS_I, "-I/usr/include/a"}, {CFLAGS_OTHER, "-isystem"}, {CFLAGS_OTHER, "/usr/include/b"}};
  inside->libs = {{LIBS_L, "-L/usr/lib/a"}, {LIBS_l, "-la"}};
  // One call covers both cflags and libs and returns true for a package inside the sysroot. "-la"
  // names a library rather than a directory and keeps its text.
  EXPECT_TRUE(put_sysroot_in_package_paths(*inside, "/sr"));
  EXPECT_EQ(texts_of(inside->cflags),
            (Texts{"-I/sr/usr/include/a", "-isystem", "/sr/usr/include/b"}));
  EXPECT_EQ(texts_of(inside->libs), (Texts{"-L/sr/usr/lib/a", "-la"}));

  std::unique_ptr<Package> outside = new_package_for_file("/usr/lib/quarnix/out.qx");
  outside->cflags = {{CFLAGS_I, "-I/usr/include/a"}};
  // A false result goes with untouched flags: "-I/usr/include/a" is absolute and would be
  // rewritten if the package's file were inside.
  EXPECT_FALSE(put_sysroot_in_package_paths(*outside, "/sr"));
  EXPECT_EQ(texts_of(outside->cflags), (Texts{"-I/usr/include/a"}));

  Package virtual_package;  // no file at all
  EXPECT_FALSE(put_sysroot_in_package_paths(virtual_package, "/sr"));
}

}  // namespace
