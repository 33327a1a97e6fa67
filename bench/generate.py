#!/usr/bin/env python3
"""Writes the benchmark scenarios into a scratch directory.

Each scenario is a set of search directories with package files, the
quarnix arguments of one query, and what the "limit" program has to read for
the same answer: the directories it lists and the package files it reads.
The scenarios are listed in DIR/scenarios.tsv, one per line, with the
tab-separated fields

    id  label  QUARNIX_PATH  quarnix-arguments  limit-kind  limit-arguments

where limit-kind is "limit" (bench/limit.c) or "goption" (the minimal
program that only creates a GOption context). Arguments are separated by
single spaces and contain none.

Usage: generate.py DIR [--huge]
  --huge  also write a chain of 1,000,000 packages (takes a while)
"""

import os
import random
import sys

SEED = 20240601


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

    def add(self, ident, label, search_path, args, limit_kind, limit_args):
        self.rows.append("\t".join([ident, label, search_path, " ".join(args), limit_kind,
                                    " ".join(limit_args)]))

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
                 d, ["--cflags", "--libs", "p0"], "limit", ["--all", d])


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
                 d, ["--cflags", "--libs", "--static", "top"], "limit", ["--all", d])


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


def dense(manifest):
    """An RPC framework over a base library split into ~120 small packages."""
    rng = random.Random(SEED)
    d = manifest.dir("dense")
    graph = {}
    version = "20240116"
    names = ["core_" + area for area in BASE_AREAS]
    # Layers: a few foundation packages, then packages that build on the
    # layers below them only, each layer requiring more.
    bounds = [12, 52, 100]
    counts = [(0, 3), (5, 8), (5, 15), (10, 30)]
    for i, name in enumerate(names):
        layer = sum(1 for bound in bounds if i >= bound)
        pool = names[:bounds[layer - 1]] if layer > 0 else names[:i]
        count = min(len(pool), rng.randint(*counts[layer]))
        picked = rng.sample(pool, count)
        public = picked[: max(1, count * 2 // 3)] if picked else []
        private = picked[len(public):]
        graph[name] = picked
        write(os.path.join(d, name + ".qx"),
              package(name, version, "Core library %s" % name,
                      ["%s = %s" % (n, version) for n in public],
                      ["%s = %s" % (n, version) for n in private],
                      cflags="-I${includedir} -DCORE_CONSUME_DLL -DCORE_%s_DLL" % name[5:].upper(),
                      libs="-L${libdir} -l%s" % name, prefix="/usr/local/core"))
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
        graph[name] = requires
        write(os.path.join(d, name + ".qx"),
              package(name, ver, "Support library " + name, requires, [], cflags=cflags,
                      libs=libs, libs_private=libs_private, prefix="/usr/local/" + name))
    rpc_requires = ["rpc-base", "wire", "regex2", "ssl", "zlib", "resolver"] + rng.sample(names, 30)
    graph["rpc"] = rpc_requires + ["microdef", "wire-lite"]
    rpcxx_requires = ["rpc", "wire"] + rng.sample(names, 20)
    graph["rpc++"] = rpcxx_requires + ["ssl"]
    write(os.path.join(d, "rpc.qx"),
          package("rpc", "1.60.0", "RPC framework core", rpc_requires, ["microdef", "wire-lite"],
                  cflags="-I${includedir} -DRPC_DLL", libs="-L${libdir} -lrpc -laddress_sorting",
                  libs_private="-lpthread -ldl -lm", prefix="/usr/local/rpc"))
    write(os.path.join(d, "rpc++.qx"),
          package("rpc++", "1.60.0", "C++ wrapper of the RPC framework",
                  rpcxx_requires, ["ssl"],
                  cflags="-I${includedir} -DRPCXX_DLL", libs="-L${libdir} -lrpc++",
                  libs_private="-lstdc++", prefix="/usr/local/rpc"))
    files = [os.path.join(d, name + ".qx") for name in reachable(graph, "rpc++")]
    for args, label in ((["--cflags", "--libs"], "--cflags --libs"),
                        (["--static", "--libs"], "--static --libs")):
        manifest.add("dense-" + args[0].lstrip("-"),
                     "dense collection (%d packages), %s rpc++" % (len(names) + len(support) + 2,
                                                                   label),
                     d, args + ["rpc++"], "limit", [d, "--"] + files)


def unrelated_files(d, count, prefix):
    for i in range(count):
        write(os.path.join(d, "%s%d.qx" % (prefix, i)),
              package("%s%d" % (prefix, i), "0.%d" % i, "unrelated package %d" % i,
                      cflags="-I${includedir}/u%d" % i, libs="-L${libdir} -lu%d" % i))


def many_files(manifest):
    """100,000 unrelated files beside a package that requires one other."""
    d = manifest.dir("many-files")
    unrelated_files(d, 100000, "unrelated")
    write(os.path.join(d, "small.qx"),
          package("small", "1.0", "a small package", ["smalldep >= 1"],
                  cflags="-I${includedir}/small", libs="-L${libdir} -lsmall", prefix="/opt/small"))
    write(os.path.join(d, "smalldep.qx"),
          package("smalldep", "1.2", "what the small package needs",
                  cflags="-DSMALLDEP", libs="-lsmalldep", prefix="/opt/small"))
    manifest.add("many-files", "100,000 files in the search path, --cflags --libs small", d,
                 ["--cflags", "--libs", "small"], "limit",
                 [d, "--", os.path.join(d, "small.qx"), os.path.join(d, "smalldep.qx")])


def list_all(manifest):
    d = manifest.dir("list-all")
    unrelated_files(d, 10000, "pkg")
    manifest.add("list-all", "--list-all over 10,000 packages", d, ["--list-all"], "limit",
                 ["--all", d])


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
                 d, ["--cflags", "--libs", "widgetkit-3"], "limit", [d, "--"] + files)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    manifest = Manifest(sys.argv[1])
    chain(manifest, 100000)
    if "--huge" in sys.argv[2:]:
        chain(manifest, 1000000)
    diamond(manifest, 30)
    dense(manifest)
    many_files(manifest)
    list_all(manifest)
    toolkit(manifest)
    manifest.add("version", "--version", manifest.root, ["--version"], "goption", [])
    manifest.save()


if __name__ == "__main__":
    main()
