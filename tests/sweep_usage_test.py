#!/usr/bin/env python3
"""Usage errors of the sweeps stop before anything runs, with exit 2: the
chain sweep refuses --pools (it chooses its pools), and so does the replay
without --pool-sweep. With a replay's path as its argument, it also checks
the replay itself; without one, only bench/sweep.py."""
import os
import subprocess
import sys
import tempfile
import unittest

SWEEP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "sweep.py")
REPLAY = sys.argv.pop(1) if len(sys.argv) > 1 else None


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout + result.stderr


class SweepUsageTest(unittest.TestCase):
    def test_chain_sweep_refuses_pools(self):
        with tempfile.TemporaryDirectory() as scratch:
            # A replay that would leave a mark if it were run.
            marker = os.path.join(scratch, "ran")
            replay = os.path.join(scratch, "replay")
            with open(replay, "w") as f:
                f.write(f"#!/bin/sh\ntouch {marker}\n")
            os.chmod(replay, 0o755)
            status, output = run([sys.executable, SWEEP, "chains", "--pools", "1000", replay, "trace.xz",
                                  os.path.join(scratch, "plot.png")])
            self.assertEqual(status, 2, output)
            self.assertIn("--pools", output)
            self.assertFalse(os.path.exists(marker), "the replay ran despite the usage error")

    @unittest.skipIf(REPLAY is None, "no replay built")
    def test_replay_refuses_pools_without_pool_sweep(self):
        status, output = run([REPLAY, "10%", "--synthetic", "engine-churn", "--pools", "1000"])
        self.assertEqual(status, 2, output)
        self.assertIn("usage:", output)
        status, output = run([REPLAY, "--pool-sweep", "--synthetic", "no-such-workload", "--pools", "1000"])
        self.assertEqual(status, 2, output)
        self.assertIn("unknown synthetic workload", output)


if __name__ == "__main__":
    unittest.main()
