#!/usr/bin/env python3
"""bench/sweep.py pools summarises each placement's run after its table and
before the plot: the fastest page table at each pool, where the table itself
is fastest, and where each plotted map beats the table (its printed ratio
below 1.00; a tie is not a win). The same summary comes from a replay and
from a recorded run of it."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

SWEEP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "sweep.py")

HEADER = "   frames  resident    hit%    in-use longest    tryLookup    umap-same  umap-mixing    flat-absl   boost-flat robin-mixing"
# Per pool: umap-same, umap-mixing, flat-absl, boost-flat, robin-mixing.
ALIGNED = {
    1000: (1.40, 0.50, 0.90, 1.00, 1.50),   # unordered_map, mixing hash fastest
    2000: (1.40, 0.60, 0.95, 1.00, 0.99),
    5000: (1.40, 1.30, 1.10, 1.00, 1.01),   # no map below 1.00: the table, boost's tie the closest
    10000: (0.97, 2.00, 1.20, 1.00, 0.97),  # two maps tie for the fastest, one of them not plotted
    20000: (1.40, 2.00, 0.80, 1.00, 0.85),  # flat_hash_map wins again
    50000: (1.40, 2.00, 0.70, 1.00, 0.75),
}
UNALIGNED = {frames: (1.40, 2.00, 1.20, 1.10, 0.50) for frames in ALIGNED}


def section(description, ratios):
    rows = "".join(f"{frames:9d} {frames:9d} {10.0:7.2f} {frames:9d} {3:7d} {50.0:12.2f}" +
                   "".join(f" {r:12.2f}" for r in values) + "\n" for frames, values in ratios.items())
    return (f"600 accesses to 9000 distinct pages of 74 files, synthetic engine-churn; each File through new, "
            f"{description}\nprocessor: Test CPU\npool sweep: median of 7 rounds\n{HEADER}\n{rows}")


SECTIONS = {"new:32768": section("alignas(32768)", ALIGNED), "new": section("no alignas", UNALIGNED)}

EXPECTED = textwrap.dedent("""\
    alignas(32768), the fastest page table at each pool (its time over the table's):
          1,000 frames: unordered_map, mixing hash (x0.50)
          2,000 frames: unordered_map, mixing hash (x0.60)
          5,000 frames: the table (next: unordered_flat_map, boost::hash x1.00)
         10,000 frames: unordered_map, same hash (x0.97) and robin_map, mixing hash (x0.97)
         20,000 frames: flat_hash_map, absl::Hash (x0.80)
         50,000 frames: flat_hash_map, absl::Hash (x0.70)
    alignas(32768): the table is the fastest at 5,000 frames, not at 1,000, 2,000 or 10,000 to 50,000
    alignas(32768): flat_hash_map, absl::Hash beats the table at 1,000, 2,000, 20,000 and 50,000 frames, not at 5,000 or 10,000
    alignas(32768): unordered_flat_map, boost::hash beats the table at no pool
    alignas(32768): robin_map, mixing hash beats the table at 2,000 and 10,000 to 50,000 frames, not at 1,000 or 5,000
    alignas(32768): unordered_map, mixing hash beats the table at 1,000 and 2,000 frames, not at 5,000 to 50,000
    """)
EXPECTED_UNALIGNED = textwrap.dedent("""\
    no alignas: the table is the fastest at no pool
    no alignas: flat_hash_map, absl::Hash beats the table at no pool
    no alignas: unordered_flat_map, boost::hash beats the table at no pool
    no alignas: robin_map, mixing hash beats the table at every pool
    """)


@unittest.skipUnless(shutil.which("gnuplot"), "the sweep plots with gnuplot, which is not installed")
class SweepSummaryTest(unittest.TestCase):
    def sweep(self, replay, *options):
        plot = os.path.join(os.path.dirname(replay), "plot.png")
        result = subprocess.run([sys.executable, SWEEP, "pools", *options, replay, "engine-churn", plot],
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout + result.stderr

    def check(self, status, output):
        self.assertEqual(status, 0, output)
        self.assertIn(EXPECTED, output)
        self.assertIn(EXPECTED_UNALIGNED, output)
        # After its placement's table, before the other placement's run and the plot.
        aligned_table_end = output.index("   50000     50000")
        self.assertLess(aligned_table_end, output.index(EXPECTED))
        self.assertLess(output.index(EXPECTED), output.index("each File through new, no alignas"))
        self.assertLess(output.index(EXPECTED_UNALIGNED), output.index("plot: "))
        self.assertNotIn("unordered_map, same hash beats", output, "a map the plot leaves out has a line")

    def test_a_replay(self):
        with tempfile.TemporaryDirectory() as scratch:
            # A stand-in replay that prints the section for the --placement it is given.
            for placement, text in SECTIONS.items():
                with open(os.path.join(scratch, placement.replace(":", "-") + ".txt"), "w") as f:
                    f.write(text)
            replay = os.path.join(scratch, "replay")
            with open(replay, "w") as f:
                f.write(f'#!/bin/sh\necho "$@" >>"{scratch}/arguments"\n'
                        'while [ "$1" != --placement ]; do shift; done\n'
                        f'cat "{scratch}/$(echo "$2" | tr : -).txt"\n')
            os.chmod(replay, 0o755)
            self.check(*self.sweep(replay, "--rounds", "3", "--accesses", "600", "--pools", "1000,50000"))
            with open(os.path.join(scratch, "arguments")) as f:
                self.assertEqual(f.read().splitlines(), [
                    f"--pool-sweep --synthetic engine-churn --placement {placement} --rounds 3 --accesses 600 "
                    "--pools 1000,50000" for placement in SECTIONS])

    def test_a_recorded_run(self):
        with tempfile.TemporaryDirectory() as scratch:
            run = os.path.join(scratch, "run.txt")
            with open(run, "w") as f:
                f.write("# a note ahead of the run\n\n" + SECTIONS["new:32768"] + "\n" + SECTIONS["new"])
            self.check(*self.sweep(run))
            status, output = self.sweep(run, "--rounds", "3")
            self.assertEqual(status, 2, output)
            self.assertIn("a recorded run takes no", output)


if __name__ == "__main__":
    unittest.main()
