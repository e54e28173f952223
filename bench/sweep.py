#!/usr/bin/env python3
"""Runs one of the replay's two sweeps, prints what it measured, and plots it
with gnuplot; the plot's title names the processor the replay ran on.

  bench/sweep.py chains [--rounds N] [--accesses N] REPLAY TRACE.xz PLOT.png
  bench/sweep.py pools [--rounds N] [--accesses N] [--pools N,N,...] REPLAY WORKLOAD PLOT.png
  bench/sweep.py pools RECORDED_RUN.txt WORKLOAD PLOT.png

chains: the table's chain count, by `morvane_replay --chain-sweep` on a trace
at pools of 1% and 10% of its distinct pages; ns per access against chains
per frame, primes against powers of two.

pools: the pool size, by `morvane_replay --pool-sweep` on a synthetic
workload, with the File objects allocated through new of the engine's file
class declared alignas(32768) and without alignas; each map's time over the
table's tryLookup against the frame count. After each placement's table it
prints a summary: the fastest page table at each pool, and for each plotted
map the pools at which it beats the table, that is, at which its printed
ratio is below 1.00 (a tie is not a win). In place of the replay it takes a
recorded run, a text file holding the replay's output for both placements
(as bench/runs/ keeps them), and summarises and plots that.

--rounds and --accesses are passed to the replay, and so is --pools, which
only the pools sweep takes: with chains, or with a recorded run, it is a
usage error (exit 2), and so are --rounds and --accesses with a recorded run.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

CHAIN_POOLS = ("1%", "10%")
CHAIN_ROW = re.compile(r"^(\d+\.\d+)\s+(recommended|prime|power of two)\s+(\d+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)$")
# --placement, the label of its summary and plot series, and the end of the
# line by which the replay's output names it.
PLACEMENTS = (("new:32768", "alignas(32768)", "each File through new, alignas(32768)"),
              ("new", "no alignas", "each File through new, no alignas"))
# The pool sweep's columns of page tables other than the table, as named in
# its summary; the plot shows the first four.
MAPS = {"flat-absl": "flat_hash_map, absl::Hash", "boost-flat": "unordered_flat_map, boost::hash",
        "robin-mixing": "robin_map, mixing hash", "umap-mixing": "unordered_map, mixing hash",
        "umap-same": "unordered_map, same hash"}
PLOTTED = ("flat-absl", "boost-flat", "robin-mixing", "umap-mixing")
POOL_ROW = re.compile(r"^\s*\d+(\s+[\d.]+)+$")
PROCESSOR = re.compile(r"^processor: (.*)$", re.MULTILINE)


def replay(command, trace=None):
    """The replay's output; exits naming the command if it fails."""
    if trace:
        with subprocess.Popen(["xz", "-dc", trace], stdout=subprocess.PIPE) as xz:
            result = subprocess.run(command, stdin=xz.stdout, capture_output=True, text=True)
        failed = xz.returncode != 0
    else:
        result = subprocess.run(command, capture_output=True, text=True)
        failed = False
    if result.returncode != 0 or failed:
        sys.exit(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    print(result.stdout, flush=True)
    return result.stdout


def processor(outputs):
    names = sorted({name for output in outputs for name in PROCESSOR.findall(output)})
    return " / ".join(names) or "processor not named"


def gnuplot(path, title, processor_name, settings, series):
    """Plots `series` into `path`, the processor named under the title."""
    terminal = "pngcairo size 900,560 noenhanced" if path.endswith(".png") else "svg size 900,560 noenhanced"
    commands = [f"set terminal {terminal}", f"set output '{path}'",
                f"set title \"{title}\\non {processor_name}\" noenhanced",
                *settings, "set grid", "plot " + ", ".join(series)]
    subprocess.run(["gnuplot"], input="\n".join(commands), text=True, check=True)


def chains(args):
    outputs = {}
    for pool in CHAIN_POOLS:
        command = [args.replay, pool, "-", "--chain-sweep"]
        for option in ("rounds", "accesses"):
            command += [f"--{option}", getattr(args, option)] if getattr(args, option) else []
        outputs[pool] = replay(command, args.source)
    with tempfile.TemporaryDirectory() as scratch:
        series = []
        for pool, output in outputs.items():
            rows = [m.groups() for m in map(CHAIN_ROW.match, output.splitlines()) if m]
            if not rows:
                sys.exit(f"the chain sweep at {pool} printed no rows")
            frames = re.search(r"; (\d+) frames", output).group(1)
            for kind, style in (("prime", "linespoints pt 7"), ("power of two", "linespoints pt 4 dt 2")):
                data = os.path.join(scratch, f"{pool.strip('%')}-{kind.replace(' ', '_')}.dat")
                with open(data, "w") as f:
                    for per_frame, row_kind, _, ns, _, _ in sorted(rows, key=lambda r: float(r[0])):
                        if row_kind == kind:
                            f.write(f"{per_frame} {ns}\n")
                series.append(f"'{data}' using 1:2 with {style} title '{frames} frames ({pool} of the pages), {kind}'")
        gnuplot(args.plot, "BufHashTbl tryLookup, the ORM cache trace through a CLOCK pool", processor(outputs.values()),
                ["set xlabel 'chains per frame'", "set ylabel 'ns per access (median of the rounds)'",
                 "set logscale x 2", "set logscale y 2", "set key top right"], series)


def pool_list(pools, joiner):
    """'1,000', '1,000 or 2,000', '1,000 to 20,000 and 150,000': runs of three
    or more consecutive pools of the sweep as a range, shorter ones one by one."""
    items, run = [], []
    for index, frames in pools + [(None, None)]:
        if run and (index is None or index != run[-1][0] + 1):
            names = [f"{f:,}" for _, f in run]
            items += [f"{names[0]} to {names[-1]}"] if len(run) >= 3 else names
            run = []
        if index is not None:
            run.append((index, frames))
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + f" {joiner} " + items[-1]


def where(rows, label, subject, verb, chosen):
    """One summary line: the pools (frames) of `rows` at which `chosen(row)` holds."""
    pools = [(i, int(row["frames"])) for i, row in enumerate(rows)]
    yes = [p for p, row in zip(pools, rows) if chosen(row)]
    no = [p for p, row in zip(pools, rows) if not chosen(row)]
    if not no:
        return f"{label}: {subject} {verb} at every pool"
    if not yes:
        return f"{label}: {subject} {verb} at no pool"
    return f"{label}: {subject} {verb} at {pool_list(yes, 'and')} frames, not at {pool_list(no, 'or')}"


def summary(label, header, rows):
    """The fastest page table at each pool, then the pools at which each
    plotted map, and the table itself, is fastest or beats the table; a map
    beats it where its printed ratio is below 1.00."""
    rows = [dict(zip(header, row)) for row in rows]
    maps = [column for column in header[header.index("tryLookup") + 1:] if column in MAPS]
    lines = [f"{label}, the fastest page table at each pool (its time over the table's):"]
    for row in rows:
        best = min(float(row[m]) for m in maps)
        if best < 1.0:
            fastest = " and ".join(f"{MAPS[m]} (x{row[m]})" for m in maps if float(row[m]) == best)
        else:
            closest = [m for m in maps if float(row[m]) == best]
            fastest = "the table (next: " + " and ".join(f"{MAPS[m]} x{row[m]}" for m in closest) + ")"
        lines.append(f"  {int(row['frames']):>9,} frames: {fastest}")
    lines.append(where(rows, label, "the table", "is the fastest", lambda row: min(float(row[m]) for m in maps) >= 1.0))
    for m in PLOTTED:
        if m in maps:
            lines.append(where(rows, label, MAPS[m], "beats the table", lambda row, m=m: float(row[m]) < 1.0))
    return "\n".join(lines)


def recorded(path, description):
    """The section of a recorded run that the replay printed for one placement:
    from the line that ends with `description` to the next such header."""
    with open(path) as f:
        lines = f.read().splitlines()
    starts = [i for i, line in enumerate(lines) if "each File through" in line] + [len(lines)]
    for begin, end in zip(starts, starts[1:]):
        if lines[begin].endswith(description):
            section = "\n".join(lines[begin:end]).strip() + "\n"
            print(section, flush=True)
            return section
    sys.exit(f"{path} holds no run with {description}")


def pools(args):
    outputs, tables = {}, []
    for placement, label, description in PLACEMENTS:
        if args.recorded:
            outputs[placement] = recorded(args.replay, description)
        else:
            command = [args.replay, "--pool-sweep", "--synthetic", args.source, "--placement", placement]
            for option in ("rounds", "accesses", "pools"):
                command += [f"--{option}", getattr(args, option)] if getattr(args, option) else []
            outputs[placement] = replay(command)
        lines = outputs[placement].splitlines()
        header = next((line.split() for line in lines if line.lstrip().startswith("frames")), None)
        rows = [line.split() for line in lines if POOL_ROW.match(line)]
        if header is None or "tryLookup" not in header or not rows:
            sys.exit(f"the pool sweep with --placement {placement} printed no rows")
        print(summary(label, header, rows) + "\n", flush=True)
        tables.append((placement, label, header, rows))
    with tempfile.TemporaryDirectory() as scratch:
        series = []
        for placement, label, header, rows in tables:
            data = os.path.join(scratch, placement.replace(":", "-") + ".dat")
            with open(data, "w") as f:
                f.writelines(" ".join(row) + "\n" for row in rows)
            for column, style in zip(PLOTTED, ("pt 7", "pt 5", "pt 9", "pt 4 dt 2")):
                if column in header:
                    series.append(f"'{data}' using 1:{header.index(column) + 1} with linespoints {style} "
                                  f"title '{MAPS[column]}, Files {label}'")
        series.append("1 with lines lc rgb 'black' notitle")
        frames = [int(row[0]) for _, _, _, rows in tables for row in rows]
        gnuplot(args.plot, f"{args.source} through a CLOCK pool: a map's time over the table's",
                processor(outputs.values()),
                ["set xlabel 'frames (pages resident)'", "set ylabel 'time / BufHashTbl tryLookup time'",
                 "set logscale x 10", f"set xrange [{min(frames) * 0.8}:{max(frames) * 1.25}]", "set yrange [0:*]",
                 "set key below"], series)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sweep", choices=("chains", "pools"))
    parser.add_argument("--rounds")
    parser.add_argument("--accesses")
    parser.add_argument("--pools")
    parser.add_argument("replay")
    parser.add_argument("source", help="TRACE.xz for chains, a synthetic workload's name for pools")
    parser.add_argument("plot")
    args = parser.parse_args()
    if args.sweep == "chains" and args.pools:
        parser.error("--pools is for the pools sweep; the chain sweep runs at 1% and 10% of the trace's pages")
    # A recorded run is a file that is not a program.
    args.recorded = args.sweep == "pools" and os.path.isfile(args.replay) and not os.access(args.replay, os.X_OK)
    if args.recorded and (args.rounds or args.accesses or args.pools):
        parser.error("a recorded run takes no --rounds, --accesses or --pools: it was run with its own")
    (chains if args.sweep == "chains" else pools)(args)
    print(f"plot: {args.plot}")


if __name__ == "__main__":
    main()
