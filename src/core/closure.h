// The dependency closure of packages: each package followed by everything it
// requires, depth first; the private requirements count too when
// include_private (the walk follows requires_private, else requires_).
//
// The walk over every path (recursive_fill_list) expands a package once for
// every path that leads to it and cuts a requirement cycle where it meets a
// package on its own chain. Its order is the one the output is defined by,
// and --debug traces it; it costs as much as the graph has paths (a lattice
// of packages doubles them per level, a cycle through a few packages that
// name each other many times multiplies them). The walks that meet each
// package once give its answer at the cost of the requirement entries they
// look at, cycles or not (closure.cpp says why). No walk here recurses: an
// explicit stack holds the chain, so a deep chain needs no deep call stack.
// No walk starts while another is under way (they mark the packages they are
// on).
#pragma once

#include <deque>
#include <vector>

#include "package.h"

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
// key with the last occurrence kept. Meets each package once; under --debug
// it is packages_closure_literal, with its trace.
std::vector<Package*> packages_closure(const std::vector<Package*>& packages,
                                       bool include_private);

// The same over every path, with its trace: the " pre-remove" list, the
// removal of each repeat, the "post-remove" list.
std::vector<Package*> packages_closure_literal(const std::vector<Package*>& packages,
                                               bool include_private);

// The closure of package, each package object once, in the order of its first
// occurrence in what recursive_fill_list puts in front of the list: the order
// in which a depth-first walk taking requirements first to last enters them,
// skipping a requirement it has entered before (one on its chain included).
std::vector<Package*> closure_each_package_once(Package& package, bool include_private);

// Under --debug, writes the trace lines that recursive_fill_list writes for
// package over requires_private ("Package KEY already in requires chain,
// skipping", one per requirement that leads back to its own chain), in the
// same order, without building the list and without walking requirements
// that lead to no cycle. What it learns goes into the packages' CycleNotes,
// so that a package whose requirements are known to lead to no cycle costs
// only them. For the conflict check of a package whose lists are complete,
// as loading calls it.
void spew_requires_chain_skips(Package& package);
