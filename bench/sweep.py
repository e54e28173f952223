#!/usr/bin/env python3
"""Runs one of the replay's two sweeps, prints what it measured, and plots it
with gnuplot; the plot's title names the processor the replay ran on.

  bench/sweep.py chains [--rounds N] [--accesses N] REPLAY TRACE.xz PLOT.png
  bench/sweep.py pools [--rounds N] [--accesses N] [--pools N,N,...] REPLAY WORKLOAD PLOT.png

chains: the table's chain count, by `morvane_replay --chain-sweep` on a trace
at pools of 1% and 10% of its distinct pages; ns per access against chains
per frame, primes against powers of two.

pools: the pool size, by `morvane_replay --pool-sweep` on a synthetic
workload, with the File objects allocated through new of the engine's file
class declared alignas(32768) and without alignas; each map's time over the
table's tryLookup against the frame count.

--rounds and --accesses are passed to the replay, and so is --pools, which
only the pools sweep takes: with chains it is a usage error (exit 2).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

CHAIN_POOLS = ("1%", "10%")
CHAIN_ROW = re.compile(r"^(\d+\.\d+)\s+(recommended|prime|power of two)\s+(\d+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)$")
PLACEMENTS = (("new:32768", "alignas(32768)"), ("new", "no alignas"))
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
        command = [args.replay, pool, "-", "--chain-sweep", "--rounds", args.rounds]
        command += ["--accesses", args.accesses] if args.accesses else []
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


def pools(args):
    outputs = {}
    for placement, _ in PLACEMENTS:
        command = [args.replay, "--pool-sweep", "--synthetic", args.source, "--placement", placement,
                   "--rounds", args.rounds]
        command += ["--accesses", args.accesses] if args.accesses else []
        command += ["--pools", args.pools] if args.pools else []
        outputs[placement] = replay(command)
    with tempfile.TemporaryDirectory() as scratch:
        series, all_rows = [], []
        for placement, label in PLACEMENTS:
            lines = outputs[placement].splitlines()
            header = next((line.split() for line in lines if line.lstrip().startswith("frames")), None)
            rows = [line.split() for line in lines if POOL_ROW.match(line)]
            if header is None or not rows:
                sys.exit(f"the pool sweep with --placement {placement} printed no rows")
            all_rows.append(rows)
            data = os.path.join(scratch, placement.replace(":", "-") + ".dat")
            with open(data, "w") as f:
                f.writelines(" ".join(row) + "\n" for row in rows)
            for column, name, style in (("flat-absl", "flat_hash_map, absl::Hash", "pt 7"),
                                        ("boost-flat", "unordered_flat_map, boost::hash", "pt 5"),
                                        ("robin-mixing", "robin_map, mixing hash", "pt 9"),
                                        ("umap-mixing", "unordered_map, mixing hash", "pt 4 dt 2")):
                if column in header:
                    series.append(f"'{data}' using 1:{header.index(column) + 1} with linespoints {style} "
                                  f"title '{name}, Files {label}'")
        series.append("1 with lines lc rgb 'black' notitle")
        frames = [int(row[0]) for rows in all_rows for row in rows]
        gnuplot(args.plot, f"{args.source} through a CLOCK pool: a map's time over the table's",
                processor(outputs.values()),
                ["set xlabel 'frames (pages resident)'", "set ylabel 'time / BufHashTbl tryLookup time'",
                 "set logscale x 10", f"set xrange [{min(frames) * 0.8}:{max(frames) * 1.25}]", "set yrange [0:*]",
                 "set key below"], series)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sweep", choices=("chains", "pools"))
    parser.add_argument("--rounds", default="7")
    parser.add_argument("--accesses")
    parser.add_argument("--pools")
    parser.add_argument("replay")
    parser.add_argument("source", help="TRACE.xz for chains, a synthetic workload's name for pools")
    parser.add_argument("plot")
    args = parser.parse_args()
    if args.sweep == "chains" and args.pools:
        parser.error("--pools is for the pools sweep; the chain sweep runs at 1% and 10% of the trace's pages")
    (chains if args.sweep == "chains" else pools)(args)
    print(f"plot: {args.plot}")


if __name__ == "__main__":
    main()
