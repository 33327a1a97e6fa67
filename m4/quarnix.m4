# quarnix.m4: Autoconf macros that ask quarnix for the flags of installed
# libraries.                                                -*- Autoconf -*-
#
# Copyright (c) 2026 The quarnix developers. MIT license.
#
# serial 3

# No name of this family may reach configure unexpanded: autoconf stops with
# "possibly undefined macro" at a misspelt name or one newer than this file.
# A project that declares the same in its configure.ac also stops when this
# file is not found at all. The tool's environment variables are no macros.
m4_pattern_forbid([^_?QUARNIX_[A-Z_]+$])
m4_pattern_allow([^QUARNIX_(PATH|LIBDIR|TARGET_PATH|SYSROOT_DIR|SYSROOT_MODE|TOP_BUILD_DIR)$])
m4_pattern_allow([^QUARNIX_(DISABLE_UNINSTALLED|LOG|DEBUG_SPEW)$])
m4_pattern_allow([^QUARNIX_(SYSTEM_(INCLUDE|LIBRARY)_PATH|ALLOW_SYSTEM_(CFLAGS|LIBS))$])

# QUARNIX_PROG_QUARNIX([MIN-VERSION])
# -----------------------------------
# Finds the quarnix program, for a cross build HOST-quarnix first, and keeps
# it in QUARNIX when it is at least MIN-VERSION (default 0.28); QUARNIX is
# empty otherwise. In a cross build where only the plain quarnix is found,
# QUARNIX runs it for the host: "quarnix --target=HOST". A QUARNIX given to
# configure is used as it is. QUARNIX, QUARNIX_PATH and QUARNIX_LIBDIR are
# precious: configure records them.
AC_DEFUN([QUARNIX_PROG_QUARNIX],
[AC_ARG_VAR([QUARNIX], [path to the quarnix program])dnl
AC_ARG_VAR([QUARNIX_PATH], [directories quarnix searches first for package files])dnl
AC_ARG_VAR([QUARNIX_LIBDIR], [directories that replace the built-in search path of quarnix])dnl
AS_IF([test -z "$QUARNIX"],
  [AC_PATH_TOOL([QUARNIX], [quarnix])
  _QUARNIX_FOR_HOST])
AS_IF([test -n "$QUARNIX"],
  [quarnix_min_version=m4_default([$1], [0.28])
  AC_MSG_CHECKING([whether $QUARNIX is at least version $quarnix_min_version])
  AS_IF([$QUARNIX --atleast-quarnix-version="$quarnix_min_version"],
    [AC_MSG_RESULT([yes])],
    [AC_MSG_RESULT([no])
    QUARNIX=""])])[]dnl
])# QUARNIX_PROG_QUARNIX

# _QUARNIX_FOR_HOST
# -----------------
# In a cross build (also one whose compiler has not been tried yet), a
# QUARNIX found without the host's prefix would answer for the build
# machine: add the host as its target.
m4_define([_QUARNIX_FOR_HOST],
[AS_IF([test "$cross_compiling" != no && test -n "$QUARNIX" && test -n "$host_alias"],
  [AS_CASE([$QUARNIX],
    [*/"$host_alias"-quarnix], [],
    [QUARNIX="$QUARNIX --target=$host_alias"])])[]dnl
])# _QUARNIX_FOR_HOST

# _QUARNIX_FLAGS(VARIABLE, OPTION, MODULES)
# -----------------------------------------
# Sets VARIABLE to the output of "quarnix OPTION MODULES", unless VARIABLE
# was given to configure. On failure sets quarnix_failed to yes and
# quarnix_errors to the tool's message.
m4_define([_QUARNIX_FLAGS],
[AS_IF([test -n "${$1+set}"], [],
  [test -z "$QUARNIX"],
    [quarnix_failed=yes
    quarnix_errors="The quarnix program was not found, or it is too old; give its path in QUARNIX."],
  [$1=`$QUARNIX $2 "$3" 2>/dev/null`], [],
    [quarnix_failed=yes
    quarnix_errors=`$QUARNIX --print-errors --exists "$3" 2>&1`])[]dnl
])# _QUARNIX_FLAGS

# QUARNIX_CHECK_MODULES(PREFIX, MODULES, [ACTION-IF-FOUND], [ACTION-IF-NOT-FOUND])
# -------------------------------------------------------------------------------
# Sets and substitutes PREFIX_CFLAGS and PREFIX_LIBS to the compiler and
# linker flags of MODULES, a requirement list such as "imagekit >= 4.0 zlite".
# Both are precious: given to configure, they are used as they are, and
# quarnix is not asked for them. Without ACTION-IF-NOT-FOUND a failure stops
# configure with the tool's message.
AC_DEFUN([QUARNIX_CHECK_MODULES],
[AC_REQUIRE([QUARNIX_PROG_QUARNIX])dnl
AC_ARG_VAR([$1][_CFLAGS], [C compiler flags for $1, instead of those quarnix gives])dnl
AC_ARG_VAR([$1][_LIBS], [linker flags for $1, instead of those quarnix gives])dnl
quarnix_failed=no
quarnix_errors=
AC_MSG_CHECKING([for $1 ($2)])
_QUARNIX_FLAGS([$1][_CFLAGS], [--cflags], [$2])
_QUARNIX_FLAGS([$1][_LIBS], [--libs], [$2])
AS_IF([test "$quarnix_failed" = no],
  [AC_MSG_RESULT([yes])
  $3],
  [AC_MSG_RESULT([no])
  m4_default([$4], [AC_MSG_ERROR([the requirements of $1 were not met: $2

$quarnix_errors

If the packages are installed in a place quarnix does not search, add the
directory that holds their .qx files to QUARNIX_PATH. Or give $1_CFLAGS
and $1_LIBS to configure, which then uses them instead of asking quarnix.])])])[]dnl
])# QUARNIX_CHECK_MODULES

# QUARNIX_CHECK_EXISTS(MODULES, [ACTION-IF-FOUND], [ACTION-IF-NOT-FOUND])
# ----------------------------------------------------------------------
# Runs ACTION-IF-FOUND when every package of MODULES exists and meets its
# constraint, ACTION-IF-NOT-FOUND otherwise.
AC_DEFUN([QUARNIX_CHECK_EXISTS],
[AC_REQUIRE([QUARNIX_PROG_QUARNIX])dnl
AC_MSG_CHECKING([for $1])
AS_IF([test -n "$QUARNIX" && $QUARNIX --exists "$1"],
  [AC_MSG_RESULT([yes])
  $2],
  [AC_MSG_RESULT([no])
  $3])[]dnl
])# QUARNIX_CHECK_EXISTS

# QUARNIX_CHECK_MODVERSION(VARIABLE, MODULE)
# ------------------------------------------
# Sets VARIABLE to the version of MODULE, or to the empty text when it is
# not found.
AC_DEFUN([QUARNIX_CHECK_MODVERSION],
[AC_REQUIRE([QUARNIX_PROG_QUARNIX])dnl
AC_MSG_CHECKING([for the version of $2])
AS_IF([test -n "$QUARNIX" && $1=`$QUARNIX --modversion "$2" 2>/dev/null`],
  [AC_MSG_RESULT([$$1])],
  [$1=
  AC_MSG_RESULT([not found])])[]dnl
])# QUARNIX_CHECK_MODVERSION
