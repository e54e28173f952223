#!/usr/bin/env python3
"""bench/report.py reports whatever subset of the micro-benchmarks a run
holds: a filtered run (the remainder alone, the hits alone) or an empty one
must give its own section, and no other, without failing."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "report.py")


def run_of(name, seconds, repetitions=3):
    """Repetitions around `seconds`, whose median it is."""
    return [{"name": name, "run_name": name, "run_type": "iteration", "time_per_op": seconds * (1 + (r - 1) / 100)}
            for r in range(repetitions)]


def report(benchmarks, plot=None):
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "bench.json")
        with open(path, "w") as f:
            json.dump({"context": {"date": "2026-12-13", "processor": "Test CPU", "num_cpus": 2},
                       "benchmarks": benchmarks}, f)
        command = [sys.executable, REPORT, path] + ([os.path.join(scratch, plot)] if plot else [])
        result = subprocess.run(command, capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


class SubsetTest(unittest.TestCase):
    def test_remainder_alone(self):
        runs = []
        for mode in ("Latency", "Throughput"):
            runs += run_of(f"remainder{mode}<Division>/count:3061", 4e-9)
            runs += run_of(f"remainder{mode}<Reciprocal>/count:3061", 2e-9)
        status, output = report(runs, plot="plot.png")
        self.assertEqual(status, 0, output)
        self.assertIn("| latency | 3061 | 4.00 | 2.00 | ×2.00 |", output)
        self.assertIn("| throughput | 3061 |", output)
        self.assertNotIn("| operation |", output)
        self.assertIn("not plotted", output)

    def test_hits_alone(self):
        runs = (run_of("hitRandom<Table>/entries:1024/files:1", 10e-9) +
                run_of("hitRandom<MixMap>/entries:1024/files:1", 25e-9))
        status, output = report(runs)
        self.assertEqual(status, 0, output)
        self.assertIn("| hitRandom | 1024 | 1 | 10.00 | 25.00 (×2.50) |", output)
        self.assertIn("Test CPU", output)
        self.assertNotIn("chain index", output)
        self.assertNotIn("throwing miss", output)

    def test_nothing(self):
        status, output = report([])
        self.assertEqual(status, 0, output)
        self.assertIn("no benchmark runs", output)


if __name__ == "__main__":
    unittest.main()
