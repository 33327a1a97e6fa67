// The dependency closure of packages: each package followed by everything it
// requires, depth first; the private requirements count too when
// include_private (the walk follows requires_private, else requires_).
//
// The walk over every path (recursive_fill_list) expands a package once for
// every path that leads to it and cuts a requirement cycle where it meets a
// package on its own chain. Its order is the one the output is defined by,
// and --debug traces it; it costs as much as the graph has paths (a lattice
// of packages doubles them per level). The other walks give the same answer
// at the cost of what they touch: without a requirement cycle each package
// once; with one, the packages that require each other as often as their
// chains differ, everything else once (closure.cpp says why that is exact).
// Past kCycleStepLimit steps inside one set of packages that require each
// other, a walk ends the process with a message that names them.
//
// No walk here recurses: an explicit stack holds the chain, so a deep chain
// needs no deep call stack. No walk starts while another is under way (they
// mark the packages they are on).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "package.h"

// The steps a walk may take inside the packages of one requirement cycle
// (the requirements it looks at there, and the packages it looks through to
// learn whether a repeat can be skipped). Real graphs take a few thousand.
constexpr std::uint64_t kCycleStepLimit = 100'000'000;

// Puts package, followed by the expansions of its requirements, at the front
// of list. A package already being expanded further up the chain is skipped
// (with a trace line), which cuts requirement cycles. Walks every path.
void recursive_fill_list(Package* package, bool include_private, std::deque<Package*>& list);

// Drops every package whose key occurs again later in the list, with a trace
// line for each.
std::vector<Package*> package_list_strip_duplicates(const std::vector<Package*>& list);

// The trace line " NAME: KEY KEY ..." of a package list, under --debug.
void spew_package_list(const char* name, const std::vector<Package*>& list);

// The closure of the requested packages as flag assembly orders it before any
// sort: the expansion of each requested package in turn, repeats removed by
// key with the last occurrence kept. Under --debug it is
// packages_closure_literal, with its trace.
std::vector<Package*> packages_closure(const std::vector<Package*>& packages,
                                       bool include_private);

// The same over every path, with its trace: the " pre-remove" list, the
// removal of each repeat, the "post-remove" list.
std::vector<Package*> packages_closure_literal(const std::vector<Package*>& packages,
                                               bool include_private);

// The closure of package, each package object once, in the order of its first
// occurrence in what recursive_fill_list puts in front of the list.
std::vector<Package*> closure_in_first_order(Package& package, bool include_private);

// The closure of package, each package object once, in the order in which a
// depth-first walk taking requirements first to last enters them; a
// requirement that leads back to a package on the walk's chain is skipped.
// Without a requirement cycle that is the order of closure_in_first_order;
// with one it is still the same set of packages.
std::vector<Package*> closure_each_package_once(Package& package, bool include_private);

// Writes the trace lines that recursive_fill_list writes for package ("Package
// KEY already in requires chain, skipping", one per requirement that leads
// back to its own chain), in the same order, without building the list and
// without walking the requirements that lead to no cycle. Over
// requires_private it uses and sets closure_acyclic: a package whose
// requirements are all so marked writes nothing and is marked in turn.
void spew_requires_chain_skips(Package& package, bool include_private);
