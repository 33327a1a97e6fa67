#!/usr/bin/env python3
"""Writes the benchmark scenarios into a scratch directory.

Each scenario is a set of search directories with package files, the
quarnix arguments of one query, what the "limit" program has to read for
the same answer (the directories it lists and the package files it reads),
and the goals the table checks. The scenarios are listed in
DIR/scenarios.tsv, one per line, with the tab-separated fields

    id  label  QUARNIX_PATH  quarnix-arguments  limit-kind  limit-arguments
    twin-arguments  time-goal  memory-goal  guard

An empty field is written as "-". Arguments are separated by single spaces
and contain none.

  limit-kind      "limit" (bench/limit.c), "goption" (the minimal program
                  that only creates a GOption context) or "configure" (the
                  limit-arguments are then the CMake project that calls
                  quarnix_check_modules, the baseline project of one classic
                  run per check, and the number of checks)
  twin-arguments  a second query over the same search path, timed beside
                  the first: the case without what the first one adds
  time-goal       "ratio R": median at most R times the limit's;
                  "twin R": at most R times the twin's; "ms N": at most N
                  milliseconds; "bounded": answers, or refuses with status 1,
                  within the guard's limits; "configure R": one tool run per
                  check and at most R times the baseline configure
  memory-goal     "input K": peak at most K times the bytes of the package
                  files read, plus the start-up baseline; "mb N": below N MB
  guard           "SECONDS MB": the time and memory a run may take at most,
                  for queries whose cost may be unbounded

Usage: generate.py DIR [--huge]
  --huge  also write a chain of 1,000,000 packages and 1,000,000 files
          beside a small query (takes a few minutes and some 8 GB of disk)
"""

import os
import random
import sys

SEED = 20240601
# The limits of a query that may cost without bound (a requirement cycle):
# 20 seconds and 2 GB of address space.
GUARD = "20 2048"


def write(path, text):
    with open(path, "w", encoding="ascii") as out:
        out.write(text)


def package(name, version, description, requires=(), requires_private=(), cflags="", libs="",
            libs_private="", prefix="/usr", variables=""):
    lines = [
        "prefix=" + prefix,
        "exec_prefix=${prefix}",
        "libdir=${exec_prefix}/lib",
        "includedir=${prefix}/include",
    ]
    if variables:
        lines.append(variables)
    lines += [
        "",
        "Name: " + name,
        "Description: " + description,
        "Version: " + version,
    ]
    if requires:
        lines.append("Requires: " + ", ".join(requires))
    if requires_private:
        lines.append("Requires.private: " + ", ".join(requires_private))
    if libs:
        lines.append("Libs: " + libs)
    if libs_private:
        lines.append("Libs.private: " + libs_private)
    if cflags:
        lines.append("Cflags: " + cflags)
    return "\n".join(lines) + "\n"


class Manifest:
    def __init__(self, root):
        self.root = root
        self.rows = []

    def dir(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def add(self, ident, label, search_path, args, limit_kind, limit_args, twin_args=(),
            time_goal="", memory_goal="", guard=""):
        fields = [ident, label, search_path, " ".join(args), limit_kind, " ".join(limit_args),
                  " ".join(twin_args), time_goal, memory_goal, guard]
        self.rows.append("\t".join(field or "-" for field in fields))

    def save(self):
        write(os.path.join(self.root, "scenarios.tsv"), "\n".join(self.rows) + "\n")


def chain(manifest, count):
    """p0 requires p1, which requires p2, ... p{count-1}."""
    d = manifest.dir("chain-%d" % count)
    for i in range(count):
        requires = ["p%d >= 1.0" % (i + 1)] if i + 1 < count else []
        write(os.path.join(d, "p%d.qx" % i),
              package("p%d" % i, "1.%d" % i, "link %d of a chain" % i, requires,
                      cflags="-I${includedir}/p%d -DP%d" % (i, i),
                      libs="-L${libdir} -lp%d" % i, prefix="/opt/chain"))
    manifest.add("chain-%d" % count, "chain N=%s, --cflags --libs p0" % format(count, ","),
                 d, ["--cflags", "--libs", "p0"], "limit", ["--all", d], time_goal="ratio 1.3",
                 memory_goal="input 3")


def diamond(manifest, depth):
    """a_i and b_i each require a_{i+1} and b_{i+1}; top requires a_0, b_0."""
    d = manifest.dir("diamond-%d" % depth)
    for i in range(depth + 1):
        below = ["a_%d" % (i + 1), "b_%d" % (i + 1)] if i < depth else []
        for side in "ab":
            name = "%s_%d" % (side, i)
            write(os.path.join(d, name + ".qx"),
                  package(name, "2.%d" % i, "lattice node " + name, below[:1], below[1:],
                          cflags="-I${includedir}/%s -DHAVE_%s" % (name, name.upper()),
                          libs="-L${libdir}/%s -l%s" % (side, name),
                          libs_private="-lm", prefix="/opt/lattice"))
    write(os.path.join(d, "top.qx"),
          package("top", "1.0", "top of the lattice", ["a_0"], ["b_0"],
                  cflags="-I${includedir}/top", libs="-L${libdir} -ltop", prefix="/opt/lattice"))
    manifest.add("diamond-%d" % depth, "diamond lattice depth %d, --cflags --libs --static top" % depth,
                 d, ["--cflags", "--libs", "--static", "top"], "limit", ["--all", d],
                 time_goal="ratio 1.3", memory_goal="mb 20")


BASE_AREAS = ["base", "log", "strings", "str_format", "hash", "city", "low_level_hash", "time",
              "time_zone", "civil_time", "synchronization", "graphcycles", "kernel_timeout",
              "malloc_internal", "raw_logging", "spinlock_wait", "throw_delegate", "int128",
              "status", "statusor", "cord", "cord_internal", "cordz_info", "cordz_handle",
              "cordz_functions", "cordz_sample_token", "crc32c", "crc_cord_state", "crc_cpu_detect",
              "crc_internal", "debugging", "demangle", "examine_stack", "stacktrace", "symbolize",
              "failure_signal", "flags", "flags_commandlineflag", "flags_config", "flags_internal",
              "flags_marshalling", "flags_parse", "flags_private_handle", "flags_program_name",
              "flags_reflection", "flags_usage", "flags_usage_internal", "hashtablez_sampler",
              "raw_hash_set", "leak_check", "log_entry", "log_flags", "log_globals",
              "log_initialize", "log_internal_check_op", "log_internal_conditions",
              "log_internal_format", "log_internal_globals", "log_internal_log_sink_set",
              "log_internal_message", "log_internal_nullguard", "log_internal_proto",
              "log_severity", "log_sink", "periodic_sampler", "random_distributions",
              "random_internal_platform", "random_internal_pool_urbg",
              "random_internal_randen", "random_internal_randen_hwaes",
              "random_internal_randen_hwaes_impl", "random_internal_randen_slow",
              "random_internal_seed_material", "random_seed_gen_exception", "random_seed_sequences",
              "scoped_set_env", "bad_any_cast_impl", "bad_optional_access", "bad_variant_access",
              "exponential_biased", "strerror", "string_view", "strings_internal", "die_if_null",
              "vlog_config_internal", "poison", "utf8_for_code_point", "decode_rust_punycode",
              "demangle_rust", "tracing_internal", "str_format_internal", "cordz_update_tracker",
              "cordz_statistics", "inlined_vector", "fixed_array", "btree", "node_hash_map",
              "flat_hash_map", "flat_hash_set", "node_hash_set", "container_memory", "layout",
              "compressed_tuple", "any_invocable", "function_ref", "bind_front", "optional",
              "variant", "span", "memory", "meta", "type_traits", "utility", "config", "core_headers",
              "atomic_hook", "dynamic_annotations", "endian", "prefetch", "nullability"]


def reachable(graph, top):
    """The packages that top requires, directly or not, and top itself."""
    seen, todo = set(), [top]
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(graph[name])
    return sorted(seen)


def write_packages(d, packages):
    """Writes each package of a {name: package() arguments} table to d."""
    for name, fields in packages.items():
        write(os.path.join(d, name + ".qx"), package(name, **fields))


def add_mutual(packages, graph, low, high):
    """low also requires high, which requires low: a cycle of two."""
    version = packages[high]["version"]
    packages[low]["requires"] = list(packages[low]["requires"]) + ["%s = %s" % (high, version)]
    graph[low] = graph[low] + [high]


def dense_packages(prefix="", mutual=False):
    """An RPC framework over a base library split into ~120 small packages,
    every name starting with prefix: the {name: package() arguments} table and
    the graph of requirements. With mutual, a package low in the base
    library also requires one of the packages that require it."""
    rng = random.Random(SEED)
    packages, graph = {}, {}
    version = "20240116"
    names = [prefix + "core_" + area for area in BASE_AREAS]
    # Layers: a few foundation packages, then packages that build on the
    # layers below them only, each layer requiring more.
    bounds = [12, 52, 100]
    counts = [(0, 3), (5, 8), (5, 15), (10, 30)]
    for i, (name, area) in enumerate(zip(names, BASE_AREAS)):
        layer = sum(1 for bound in bounds if i >= bound)
        pool = names[:bounds[layer - 1]] if layer > 0 else names[:i]
        count = min(len(pool), rng.randint(*counts[layer]))
        picked = rng.sample(pool, count)
        public = picked[: max(1, count * 2 // 3)] if picked else []
        private = picked[len(public):]
        graph[name] = picked
        packages[name] = dict(
            version=version, description="Core library %s" % name,
            requires=["%s = %s" % (n, version) for n in public],
            requires_private=["%s = %s" % (n, version) for n in private],
            cflags="-I${includedir} -DCORE_CONSUME_DLL -DCORE_%s_DLL" % area.upper(),
            libs="-L${libdir} -l%s" % name, prefix="/usr/local/core")
    support = {
        "ssl": ("3.0.11", [], "-I${includedir}", "-L${libdir} -lssl -lcrypto", "-ldl -pthread"),
        "zlib": ("1.3", [], "-I${includedir}", "-L${libdir} -lz", ""),
        "resolver": ("1.27.0", [], "-I${includedir}", "-L${libdir} -lresolver", "-lrt"),
        "regex2": ("11.0.0", names[:12], "-I${includedir} -pthread", "-L${libdir} -lregex2 -pthread",
                   ""),
        "wire": ("4.25.1", names[:40], "-I${includedir} -DWIRE_USE_DLLS",
                 "-L${libdir} -lwire -pthread", "-lz"),
        "wire-lite": ("4.25.1", names[:20], "-I${includedir}", "-L${libdir} -lwire-lite", ""),
        "microdef": ("0.1", [], "-I${includedir}/microdef", "-L${libdir} -lmicrodef", ""),
        "rpc-base": ("1.60.0", names[:30], "-I${includedir}", "-L${libdir} -lrpc_base", "-lm"),
    }
    for name, (ver, requires, cflags, libs, libs_private) in support.items():
        graph[prefix + name] = requires
        packages[prefix + name] = dict(
            version=ver, description="Support library " + prefix + name, requires=requires,
            cflags=cflags, libs=libs, libs_private=libs_private, prefix="/usr/local/" + name)
    rpc, rpcxx = prefix + "rpc", prefix + "rpc++"
    rpc_requires = [prefix + n for n in ("rpc-base", "wire", "regex2", "ssl", "zlib", "resolver")]
    rpc_requires += rng.sample(names, 30)
    rpc_private = [prefix + "microdef", prefix + "wire-lite"]
    rpcxx_requires = [rpc, prefix + "wire"] + rng.sample(names, 20)
    graph[rpc] = rpc_requires + rpc_private
    graph[rpcxx] = rpcxx_requires + [prefix + "ssl"]
    packages[rpc] = dict(
        version="1.60.0", description="RPC framework core", requires=rpc_requires,
        requires_private=rpc_private, cflags="-I${includedir} -DRPC_DLL",
        libs="-L${libdir} -lrpc -laddress_sorting", libs_private="-lpthread -ldl -lm",
        prefix="/usr/local/rpc")
    packages[rpcxx] = dict(
        version="1.60.0", description="C++ wrapper of the RPC framework",
        requires=rpcxx_requires, requires_private=[prefix + "ssl"],
        cflags="-I${includedir} -DRPCXX_DLL", libs="-L${libdir} -lrpc++",
        libs_private="-lstdc++", prefix="/usr/local/rpc")
    if mutual:
        # The first package of the second layer that the framework needs and
        # that requires a package publicly: that package requires it back.
        closure = set(reachable(graph, rpcxx))
        high = next(n for n in names[bounds[0]:bounds[1]]
                    if n in closure and packages[n]["requires"])
        low = packages[high]["requires"][0].split()[0]
        add_mutual(packages, graph, low, high)
    return packages, graph


def dense(manifest):
    d = manifest.dir("dense")
    packages, graph = dense_packages()
    write_packages(d, packages)
    files = [os.path.join(d, name + ".qx") for name in reachable(graph, "rpc++")]
    for args, label in ((["--cflags", "--libs"], "--cflags --libs"),
                        (["--static", "--libs"], "--static --libs")):
        manifest.add("dense-" + args[0].lstrip("-"),
                     "dense collection (%d packages), %s rpc++" % (len(packages), label),
                     d, args + ["rpc++"], "limit", [d, "--"] + files, time_goal="ratio 1.2")
    return d


def dense_cycle(manifest):
    """The dense collection twice in one directory, the copy whose names
    start with cy_ with one mutual requirement: the same query over both."""
    d = manifest.dir("dense-cycle")
    plain, _ = dense_packages()
    cyclic, graph = dense_packages("cy_", mutual=True)
    write_packages(d, plain)
    write_packages(d, cyclic)
    files = [os.path.join(d, name + ".qx") for name in reachable(graph, "cy_rpc++")]
    manifest.add("dense-cycle",
                 "dense collection + one mutual requirement, --cflags --libs rpc++", d,
                 ["--cflags", "--libs", "cy_rpc++"], "limit", [d, "--"] + files,
                 twin_args=["--cflags", "--libs", "rpc++"],
                 time_goal="twin 1.5", guard=GUARD)


# A base library as a distribution ships it: the packages every other one
# builds on first, then the rest in BASE_AREAS order.
ABSL_FOUNDATION = ["config", "core_headers", "type_traits", "atomic_hook", "log_severity",
                   "dynamic_annotations", "errno_saver", "raw_logging", "spinlock_wait", "base"]
ABSL_FIXED = {
    "raw_logging": ["config", "core_headers", "log_severity", "atomic_hook", "errno_saver"],
    "base": ["atomic_hook", "config", "core_headers", "dynamic_annotations", "log_severity",
             "raw_logging", "spinlock_wait", "type_traits"],
}
# How many packages of the base library each of its packages requires.
ABSL_REQUIRE_COUNTS = ([0] * 4 + [1] * 26 + [2] * 22 + [3] * 20 + [4] * 10 + [5] * 15 + [6] * 14 +
                       [7] * 7 + [8] * 2 + [9] * 4 + [10, 11, 11, 12] + [13] * 7 + [15, 17])
# What the RPC library and its C++ wrapper require of the base library.
RPC_ABSL = ["any_invocable", "base", "bind_front", "cord", "core_headers", "flat_hash_map",
            "flat_hash_set", "function_ref", "hash", "inlined_vector", "memory", "optional",
            "random_distributions", "span", "status", "statusor", "str_format", "strings",
            "synchronization", "time", "type_traits", "utility", "variant"]


def rpc_world_packages(prefix="", mutual=False):
    """An RPC library, its C++ wrapper and what they need, shaped like a
    distribution's: a base library of some 120 packages that require 0 to 17
    of each other with "= VERSION", a message library, a regex library, TLS.
    The {name: package() arguments} table and the graph of requirements;
    every name starts with prefix. With mutual, the base library's
    raw_logging also requires base, which requires it."""
    rng = random.Random(SEED + 1)
    version = "20220623"
    areas = ABSL_FOUNDATION + [a for a in BASE_AREAS if a not in ABSL_FOUNDATION]
    base = {area: prefix + "abs_" + area for area in areas}
    packages, graph = {}, {}
    for i, area in enumerate(areas):
        if area in ABSL_FIXED:
            requires = [base[a] for a in ABSL_FIXED[area]]
        elif i < len(ABSL_FOUNDATION):
            requires = rng.sample([base[a] for a in areas[:i]], min(i, rng.randint(0, 2)))
        else:
            requires = rng.sample([base[a] for a in areas[:i]],
                                  min(i, rng.choice(ABSL_REQUIRE_COUNTS)))
        libs = "-L${libdir} -labs_" + area
        if area == "base":
            libs = "-L${libdir} -Wl,--push-state,--as-needed -latomic -Wl,--pop-state -lrt " \
                "-labs_base"
        graph[base[area]] = requires
        packages[base[area]] = dict(
            version=version, description="Base library: " + area,
            requires=["%s = %s" % (n, version) for n in requires],
            cflags="-I${includedir} -DNOMINMAX", libs=libs)
    rpc_base = [base[a] for a in RPC_ABSL]
    # name: (version, requires, requires.private, cflags, libs, libs.private)
    support = {
        "zlib": ("1.2.13", [], [], "", "-L${libdir} -lz", ""),
        "libcrypto": ("3.0.11", [], [], "", "-L${libdir} -lcrypto", "-ldl -pthread"),
        "libssl": ("3.0.11", [], ["libcrypto"], "", "-L${libdir} -lssl", ""),
        "openssl": ("3.0.11", ["libssl", "libcrypto"], [], "", "", ""),
        "libcares": ("1.18.1", [], [], "", "-L${libdir} -lcares", ""),
        "re2": ("10.0.0", rng.sample(rpc_base, 8), [], "-pthread", "-L${libdir} -lre2 -pthread",
                ""),
        "protobuf": ("3.21.12", ["zlib"] + rng.sample(rpc_base, 14), [],
                     "-pthread -DPROTOBUF_USE_DLLS", "-L${libdir} -lprotobuf", "-pthread"),
        "gpr": ("29.0.0", [base[a] for a in ("base", "memory", "random_distributions", "status",
                                             "str_format", "strings", "synchronization", "time",
                                             "optional")], [], "-I${includedir}",
                "-L${libdir} -lgpr", ""),
        "grpc": ("29.0.0", ["gpr", "openssl"] + rpc_base, ["re2", "libcares", "zlib"],
                 "-I${includedir}", "-L${libdir} -lgrpc",
                 "-laddress_sorting -lupb -lm -lpthread"),
        "grpc++": ("1.51.1", ["grpc", "protobuf"] + rpc_base, [], "-I${includedir}",
                   "-L${libdir} -lgrpc++", ""),
    }
    own = lambda n: prefix + n if n in support else n
    for name, (ver, requires, private, cflags, libs, libs_private) in support.items():
        requires, private = [own(n) for n in requires], [own(n) for n in private]
        graph[prefix + name] = requires + private
        packages[prefix + name] = dict(
            version=ver, description="The %s library" % name, requires=requires,
            requires_private=private, cflags=cflags, libs=libs, libs_private=libs_private)
    if mutual:
        add_mutual(packages, graph, base["raw_logging"], base["base"])
    return packages, graph


def distribution_others(d, count):
    """Packages of a distribution beside the RPC world, each requiring up to
    three of the ones before it."""
    rng = random.Random(SEED + 2)
    for i in range(count):
        name = "dist%d" % i
        requires = ["dist%d" % n for n in rng.sample(range(i), min(i, rng.randint(0, 3)))]
        write(os.path.join(d, name + ".qx"),
              package(name, "1.%d" % i, "distribution package %d" % i, requires,
                      cflags="-I${includedir}/%s" % name, libs="-L${libdir} -l%s" % name))


def rpc_world_cycle(manifest):
    """The RPC world twice, once with a mutual requirement in its base
    library, beside 220 other packages: the static query of the C++ wrapper."""
    d = manifest.dir("rpc-world")
    plain, _ = rpc_world_packages()
    cyclic, graph = rpc_world_packages("cy_", mutual=True)
    write_packages(d, plain)
    write_packages(d, cyclic)
    distribution_others(d, 220)
    files = [os.path.join(d, name + ".qx") for name in reachable(graph, "cy_grpc++")]
    manifest.add("rpc-world-cycle",
                 "RPC world (%d + 220 packages) + one mutual requirement, "
                 "--static --cflags --libs grpc++" % len(plain),
                 d, ["--static", "--cflags", "--libs", "cy_grpc++"], "limit", [d, "--"] + files,
                 twin_args=["--static", "--cflags", "--libs", "grpc++"], time_goal="twin 1.5",
                 guard=GUARD)


def cycle(manifest, count, repeats=300):
    """count files in a cycle, each naming the next one repeats times."""
    d = manifest.dir("cycle-%d" % count)
    for i in range(count):
        name, following = "c%d" % i, "c%d" % ((i + 1) % count)
        write(os.path.join(d, name + ".qx"),
              package(name, "1.%d" % i, "member %d of a cycle" % i, [following] * repeats,
                      cflags="-I${includedir}/%s -D%s" % (name, name.upper()),
                      libs="-L${libdir} -l%s" % name, prefix="/opt/cycle"))
    manifest.add("cycle-%d" % count,
                 "%d files in a cycle, each naming the next %d times, --cflags --libs c0"
                 % (count, repeats), d, ["--cflags", "--libs", "c0"], "limit", ["--all", d],
                 time_goal="ms 10", guard=GUARD)


def ladder(manifest, depth):
    """top requires a_0 and b_0; a_i and b_i each require a_{i+1} and
    b_{i+1}; the last layer requires bottom, and bottom requires top."""
    d = manifest.dir("ladder-%d" % depth)
    for i in range(depth):
        below = ["a_%d" % (i + 1), "b_%d" % (i + 1)] if i + 1 < depth else ["bottom"]
        for side in "ab":
            name = "%s_%d" % (side, i)
            write(os.path.join(d, name + ".qx"),
                  package(name, "3.%d" % i, "rung " + name, below,
                          cflags="-I${includedir}/%s -DHAVE_%s" % (name, name.upper()),
                          libs="-L${libdir}/%s -l%s" % (side, name), prefix="/opt/ladder"))
    write(os.path.join(d, "top.qx"),
          package("top", "1.0", "top of the ladder", ["a_0", "b_0"],
                  cflags="-I${includedir}/top", libs="-L${libdir} -ltop", prefix="/opt/ladder"))
    write(os.path.join(d, "bottom.qx"),
          package("bottom", "1.0", "bottom of the ladder", ["top"],
                  cflags="-DBOTTOM", libs="-lbottom", prefix="/opt/ladder"))
    manifest.add("ladder-%d" % depth,
                 "ladder of %d diamonds whose bottom requires the top, --cflags --libs top"
                 % depth, d, ["--cflags", "--libs", "top"], "limit", ["--all", d],
                 time_goal="bounded", guard=GUARD)


def unrelated_files(d, count, prefix):
    for i in range(count):
        write(os.path.join(d, "%s%d.qx" % (prefix, i)),
              package("%s%d" % (prefix, i), "0.%d" % i, "unrelated package %d" % i,
                      cflags="-I${includedir}/u%d" % i, libs="-L${libdir} -lu%d" % i))


def many_files(manifest, count, ident, goal):
    """count unrelated files beside a package that requires one other."""
    d = manifest.dir(ident)
    unrelated_files(d, count, "unrelated")
    write(os.path.join(d, "small.qx"),
          package("small", "1.0", "a small package", ["smalldep >= 1"],
                  cflags="-I${includedir}/small", libs="-L${libdir} -lsmall", prefix="/opt/small"))
    write(os.path.join(d, "smalldep.qx"),
          package("smalldep", "1.2", "what the small package needs",
                  cflags="-DSMALLDEP", libs="-lsmalldep", prefix="/opt/small"))
    manifest.add(ident, "%s files in the search path, --cflags --libs small" % format(count, ","),
                 d, ["--cflags", "--libs", "small"], "limit",
                 [d, "--", os.path.join(d, "small.qx"), os.path.join(d, "smalldep.qx")],
                 time_goal=goal)


def list_all(manifest):
    d = manifest.dir("list-all")
    unrelated_files(d, 10000, "pkg")
    manifest.add("list-all", "--list-all over 10,000 packages", d, ["--list-all"], "limit",
                 ["--all", d], time_goal="ratio 1.2")


# name: (version, requires, requires.private, cflags, libs, libs.private)
TOOLKIT = {
    "corelib-2.0": ("2.78.0", [], ["regexlib-8"],
                    "-I${includedir}/corelib-2.0 -I${libdir}/corelib-2.0/include",
                    "-L${libdir} -lcorelib-2.0", "-pthread -lm"),
    "regexlib-8": ("10.42", [], [], "-I${includedir}", "-L${libdir} -lregexlib-8", ""),
    "ffi": ("3.4.4", [], [], "-I${includedir}", "-L${libdir} -lffi", ""),
    "objsys-2.0": ("2.78.0", ["corelib-2.0"], ["ffi"], "", "-L${libdir} -lobjsys-2.0", ""),
    "modlib-2.0": ("2.78.0", ["corelib-2.0"], [], "-pthread",
                   "-L${libdir} -Wl,--export-dynamic -lmodlib-2.0 -pthread", "-ldl"),
    "mountlib": ("2.39", [], ["blkidlib", "selinux"], "-I${includedir}/mountlib",
                 "-L${libdir} -lmountlib", ""),
    "blkidlib": ("2.39", [], [], "-I${includedir}/blkid", "-L${libdir} -lblkid", ""),
    "selinux": ("3.5", [], ["pcre-compat"], "", "-L${libdir} -lselinux", ""),
    "pcre-compat": ("10.42", [], [], "", "-L${libdir} -lpcre-compat", ""),
    "zlib": ("1.3", [], [], "", "-L${libdir} -lz", ""),
    "iolib-2.0": ("2.78.0", ["corelib-2.0", "objsys-2.0"], ["modlib-2.0", "zlib", "mountlib"],
                  "", "-L${libdir} -liolib-2.0", "-lresolv"),
    "expat": ("2.5.0", [], [], "", "-L${libdir} -lexpat", ""),
    "brotlidec": ("1.1.0", [], [], "", "-L${libdir} -lbrotlidec -lbrotlicommon", ""),
    "png16": ("1.6.40", [], ["zlib"], "-I${includedir}/png16", "-L${libdir} -lpng16", "-lm -lz"),
    "fontraster": ("26.1.20", [], ["zlib", "png16", "brotlidec"], "-I${includedir}/fontraster2",
                   "-L${libdir} -lfontraster", ""),
    "fontcfg": ("2.14.2", ["fontraster"], ["expat"], "", "-L${libdir} -lfontcfg", ""),
    "pixops-1": ("0.42.2", [], [], "-I${includedir}/pixops-1", "-L${libdir} -lpixops-1", ""),
    "xproto": ("2023.2", [], [], "", "", ""),
    "xau": ("1.0.11", ["xproto"], [], "", "-L${libdir} -lXau", ""),
    "xcb": ("1.15", [], ["xau"], "", "-L${libdir} -lxcb", ""),
    "x11": ("1.8.7", ["xproto"], ["xcb"], "", "-L${libdir} -lX11", ""),
    "xext": ("1.3.4", ["x11"], [], "", "-L${libdir} -lXext", ""),
    "xrender": ("0.9.11", ["x11"], [], "", "-L${libdir} -lXrender", ""),
    "xfixes": ("6.0.0", ["x11"], [], "", "-L${libdir} -lXfixes", ""),
    "xi": ("1.8.1", ["x11", "xext"], [], "", "-L${libdir} -lXi", ""),
    "xrandr": ("1.5.2", ["x11", "xext", "xrender"], [], "", "-L${libdir} -lXrandr", ""),
    "xcursor": ("1.2.1", ["x11", "xrender", "xfixes"], [], "", "-L${libdir} -lXcursor", ""),
    "xkbcommon": ("1.6.0", [], [], "", "-L${libdir} -lxkbcommon", ""),
    "wayland-client": ("1.22.0", [], ["ffi"], "", "-L${libdir} -lwayland-client", "-lm -pthread"),
    "epoxy": ("1.5.10", [], [], "", "-L${libdir} -lepoxy", ""),
    "fribidi": ("1.0.13", [], [], "-I${includedir}/fribidi", "-L${libdir} -lfribidi", ""),
    "shaper": ("8.3.0", ["corelib-2.0", "fontraster"], [], "-I${includedir}/shaper",
               "-L${libdir} -lshaper", "-lm"),
    "vecgfx": ("1.18.0", [], ["pixops-1", "fontraster", "fontcfg", "png16", "xext", "xrender",
                              "x11", "xcb"], "-I${includedir}/vecgfx", "-L${libdir} -lvecgfx", "-lm"),
    "vecgfx-objsys": ("1.18.0", ["vecgfx", "objsys-2.0", "corelib-2.0"], [],
                      "-I${includedir}/vecgfx", "-L${libdir} -lvecgfx-objsys", ""),
    "textlayout": ("1.51.0", ["corelib-2.0", "objsys-2.0", "iolib-2.0", "fribidi", "shaper"],
                   ["fontcfg"], "-I${includedir}/textlayout-1.0", "-L${libdir} -ltextlayout-1.0",
                   "-lm"),
    "textlayout-vecgfx": ("1.51.0", ["textlayout", "vecgfx"], ["fontraster", "fontcfg"],
                          "-I${includedir}/textlayout-1.0", "-L${libdir} -ltextlayout-vecgfx-1.0",
                          ""),
    "pixbuf-2.0": ("2.42.10", ["corelib-2.0", "iolib-2.0", "objsys-2.0"], ["png16"],
                   "-I${includedir}/pixbuf-2.0", "-L${libdir} -lpixbuf-2.0", ""),
    "widgetkit-3": ("3.24.41", ["drawkit-3", "a11y", "textlayout", "vecgfx", "vecgfx-objsys",
                                "pixbuf-2.0", "iolib-2.0", "corelib-2.0"],
                    ["epoxy", "fribidi", "xi", "xrandr", "xcursor"],
                    "-I${includedir}/widgetkit-3.0 -pthread", "-L${libdir} -lwidgetkit-3", ""),
}
TOOLKIT_EXTRA = {
    "drawkit-3": ("3.24.41", ["textlayout", "pixbuf-2.0", "vecgfx", "vecgfx-objsys"],
                  ["iolib-2.0", "wayland-client", "xkbcommon", "x11", "xext", "xi", "epoxy"],
                  "-I${includedir}/widgetkit-3.0 -pthread", "-L${libdir} -ldrawkit-3", ""),
    "a11y": ("2.50.0", ["objsys-2.0", "corelib-2.0"], [], "-I${includedir}/a11y-1.0",
             "-L${libdir} -la11y-1.0", ""),
}


def toolkit(manifest):
    d = manifest.dir("toolkit")
    entries = dict(TOOLKIT, **TOOLKIT_EXTRA)
    for name, (version, requires, private, cflags, libs, libs_private) in entries.items():
        write(os.path.join(d, name + ".qx"),
              package(name, version, "The %s library" % name, requires, private, cflags=cflags,
                      libs=libs, libs_private=libs_private, prefix="/usr",
                      variables="datadir=${prefix}/share\nsysconfdir=/etc"))
    unrelated_files(d, 1000, "other")
    graph = {name: entry[1] + entry[2] for name, entry in entries.items()}
    files = [os.path.join(d, name + ".qx") for name in reachable(graph, "widgetkit-3")]
    manifest.add("toolkit", "toolkit of %d packages + 1,000 files, --cflags --libs" % len(entries),
                 d, ["--cflags", "--libs", "widgetkit-3"], "limit", [d, "--"] + files,
                 time_goal="ratio 1.1")
    return d


# The modules a configure step checks: ten of the toolkit, ten of the dense
# collection, some with a version constraint.
CONFIGURE_MODULES = [
    "widgetkit-3", "drawkit-3 >= 3.24", "textlayout-vecgfx", "textlayout", "pixbuf-2.0",
    "vecgfx-objsys", "iolib-2.0 >= 2.78", "fontcfg", "xcursor", "a11y",
    "rpc++", "rpc >= 1.60", "rpc-base", "wire", "wire-lite", "regex2",
] + ["core_" + area for area in BASE_AREAS[100:104]]

CONFIGURE_CHECKS = """\
# quarnix_check_modules for each module, as a project's configure step does.
cmake_minimum_required(VERSION 3.25)
project(configure_checks LANGUAGES NONE)
find_package(Quarnix REQUIRED)
%s"""

CONFIGURE_BASELINE = """\
# The baseline of the checks: one classic run of the tool for each module.
cmake_minimum_required(VERSION 3.25)
project(configure_baseline LANGUAGES NONE)
find_package(Quarnix REQUIRED)
function(check prefix module)
  execute_process(COMMAND "${Quarnix_EXECUTABLE}" --cflags --libs "${module}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${module}: ${errors}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${output}")
  set(${prefix}_FLAGS "${flags}" PARENT_SCOPE)
endfunction()
%s"""


def configure(manifest, search_path):
    """Two CMake projects that check CONFIGURE_MODULES: with the installed
    quarnix_check_modules, and with one classic run each."""
    checks, baseline = manifest.dir("configure", "checks"), manifest.dir("configure", "baseline")
    calls = list(enumerate(CONFIGURE_MODULES))
    write(os.path.join(checks, "CMakeLists.txt"), CONFIGURE_CHECKS % "".join(
        "quarnix_check_modules(MODULE%d REQUIRED \"%s\")\n" % call for call in calls))
    write(os.path.join(baseline, "CMakeLists.txt"), CONFIGURE_BASELINE % "".join(
        "check(MODULE%d \"%s\")\n" % call for call in calls))
    manifest.add("configure",
                 "configure, %d quarnix_check_modules (toolkit, dense collection)" % len(calls),
                 search_path, [], "configure", [checks, baseline, str(len(calls))],
                 time_goal="configure 1.3")


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    huge = "--huge" in sys.argv[2:]
    manifest = Manifest(sys.argv[1])
    chain(manifest, 100000)
    if huge:
        chain(manifest, 1000000)
    diamond(manifest, 30)
    dense_dir = dense(manifest)
    many_files(manifest, 100000, "many-files", "ratio 1.1")
    if huge:
        many_files(manifest, 1000000, "many-files-1000000", "ratio 1.2")
    list_all(manifest)
    toolkit_dir = toolkit(manifest)
    manifest.add("version", "--version", manifest.root, ["--version"], "goption", [],
                 time_goal="ratio 1.05")
    dense_cycle(manifest)
    rpc_world_cycle(manifest)
    cycle(manifest, 4)
    cycle(manifest, 5)
    ladder(manifest, 24)
    configure(manifest, toolkit_dir + ":" + dense_dir)
    manifest.save()


if __name__ == "__main__":
    main()
