#!/usr/bin/env python3
"""Prints the table of a bench/run from the files it left in RESULTS.

Usage: report.py RESULTS SCENARIOS.TSV

One row per scenario that ran (RESULTS/ID.limits exists), in the order of
SCENARIOS.TSV: the tool's median time, the yardstick's, their ratio, the
time goal and whether it is met, the tool's peak resident memory, the bytes
of the package files the answer reads, the memory goal. Below the table:
the first line of what each failed run printed, the start-up baseline of
memory and the load of the machine. generate.py describes the goals.
"""

import json
import os
import statistics
import sys


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().strip()


def peak_kb(path):
    """The peak resident memory GNU time wrote last into path, or None."""
    text = read(path, "")
    last = text.split()[-1] if text.split() else ""
    return int(last) if last.isdigit() else None


def megabytes(kb):
    return "%.1f MB" % (kb / 1024)


def size(nbytes):
    if nbytes >= 1 << 20:
        return "%.1f MB" % (nbytes / (1 << 20))
    return "%.1f KB" % (nbytes / 1024)


def milliseconds(seconds):
    return "%.2f ms" % (seconds * 1000)


def verdict(met):
    return "met" if met else "not met"


class Scenario:
    def __init__(self, results, fields):
        (self.ident, self.label, _, _, self.limit_kind, _, _, time_goal, memory_goal,
         _) = fields
        self.time_goal = time_goal.split() if time_goal != "-" else []
        self.memory_goal = memory_goal.split() if memory_goal != "-" else []
        base = os.path.join(results, self.ident)
        self.base = base
        self.seconds, self.mb = read(base + ".limits").split()
        self.failed = read(base + ".failed")
        self.rss = peak_kb(base + ".rss")
        self.twin_rss = peak_kb(base + ".twin.rss")
        limit_out = read(base + ".limit-out", "")
        self.bytes = int(limit_out.split()[-2]) if limit_out.endswith("bytes") else None
        self.tool = self.twin = self.limit = None
        if not self.failed:
            self.median_times()

    def median_times(self):
        data = json.load(open(self.base + ".json"))["results"]
        tool_command = read(self.base + ".tool-command")
        twin_command = read(self.base + ".twin-command")

        def median(pick):
            return statistics.median(t for r in data if pick(r["command"]) for t in r["times"])

        self.tool = median(lambda c: c == tool_command)
        self.limit = median(lambda c: c not in (tool_command, twin_command))
        if twin_command:
            self.twin = median(lambda c: c == twin_command)

    def tool_cell(self):
        return self.failed or milliseconds(self.tool)

    def limit_cells(self):
        if self.failed:
            return ["", ""]
        return [milliseconds(self.limit), "%.2f" % (self.tool / self.limit)]

    def time_goal_cell(self):
        if not self.time_goal:
            return ""
        kind, value = self.time_goal[0], self.time_goal[1:]
        if kind == "bounded":
            refused = bool(self.failed) and self.failed.startswith("exit status 1 ")
            return "answers or refuses (status 1) in %s s, %s MB: %s" % (
                self.seconds, self.mb, verdict(not self.failed or refused))
        bound = float(value[0])
        if kind == "ratio":
            return "≤ %s×: %s" % (value[0], verdict(not self.failed and
                                                    self.tool <= bound * self.limit))
        if kind == "ms":
            return "≤ %s ms: %s" % (value[0], verdict(not self.failed and
                                                      self.tool * 1000 <= bound))
        if kind == "twin":
            if self.failed:
                return "≤ %s× the twin: not met" % value[0]
            ratio = self.tool / self.twin
            return "≤ %s× the twin (%s): %.2f, %s" % (value[0], milliseconds(self.twin), ratio,
                                                     verdict(ratio <= bound))
        if kind == "configure":
            runs = read(self.base + ".runs")
            if not runs:
                return "1 run per call, ≤ %s×: not met" % value[0]
            checks, baseline, calls = (int(n) for n in runs.split())
            per_call = checks / calls
            met = not self.failed and checks == calls and self.tool <= bound * self.limit
            return "1 run per call (%.1f; baseline %.1f), ≤ %s×: %s" % (
                per_call, baseline / calls, value[0], verdict(met))
        raise SystemExit("unknown time goal: %s" % " ".join(self.time_goal))

    def rss_cell(self):
        if self.rss is None:
            return ""
        if self.twin_rss is None:
            return megabytes(self.rss)
        return "%s (twin %s)" % (megabytes(self.rss), megabytes(self.twin_rss))

    def memory_goal_cell(self, baseline_kb):
        if not self.memory_goal:
            return ""
        kind, value = self.memory_goal
        if kind == "input":
            bound_kb = int(value) * self.bytes / 1024 + baseline_kb
            text = "≤ %s × %s + %s = %s" % (value, megabytes(self.bytes / 1024),
                                            megabytes(baseline_kb), megabytes(bound_kb))
        elif kind == "mb":
            bound_kb = int(value) * 1024
            text = "< %s MB" % value
        else:
            raise SystemExit("unknown memory goal: %s" % " ".join(self.memory_goal))
        met = not self.failed and self.rss is not None and self.rss <= bound_kb
        return "%s: %s" % (text, verdict(met))

    def row(self, baseline_kb):
        return [self.label, self.ident, self.tool_cell()] + self.limit_cells() + [
            self.time_goal_cell(), self.rss_cell(),
            size(self.bytes) if self.bytes is not None else "",
            self.memory_goal_cell(baseline_kb)]

    def failure_note(self):
        first = (read(self.base + ".err", "") or "").splitlines()
        if self.failed and first:
            return "%s: %s" % (self.ident, first[0][:100])
        return None


def print_table(rows):
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for n, row in enumerate(rows):
        print("| " + " | ".join(cell.ljust(w) for cell, w in zip(row, widths)) + " |")
        if n == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


def main():
    results, tsv = sys.argv[1:3]
    scenarios = []
    for line in open(tsv, encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if os.path.exists(os.path.join(results, fields[0] + ".limits")):
            scenarios.append(Scenario(results, fields))
    baselines = [peak_kb(os.path.join(results, name)) for name in os.listdir(results)
                 if name.startswith("baseline.")]
    baseline_kb = statistics.median(b for b in baselines if b is not None)
    rows = [("scenario", "id", "tool", "limit", "ratio", "time goal", "tool peak RSS",
             "files read", "memory goal")]
    rows += [s.row(baseline_kb) for s in scenarios]
    print_table(rows)
    print()
    notes = [note for note in (s.failure_note() for s in scenarios) if note]
    if notes:
        print("What the failed runs printed first:")
        for note in notes:
            print("- " + note)
        print()
    print("Start-up baseline: %s peak RSS (--cflags --libs quarnix over an empty search path)."
          % megabytes(baseline_kb))
    print("Load average (1, 5, 15 min): %s at the start, %s at the end."
          % (read(os.path.join(results, "load-start")), read(os.path.join(results, "load-end"))))


if __name__ == "__main__":
    main()
