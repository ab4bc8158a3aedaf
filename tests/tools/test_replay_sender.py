"""The replay sender over real UDP: the player's pedals follow the corners it models."""

import os
import re
import signal
import socket
import subprocess
import sys
import unittest
from collections import defaultdict

SENDER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "replay_sender.py")

# Core fields of an overlay record.
SPEED, THROTTLE, BRAKE, LAPS_REMAINING = 0, 5, 6, 22


def bound_socket():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(5)
    return sock


def record_race(laps):
    """Every overlay record of a whole race, as (laps remaining, speed, throttle, brake)."""
    overlay, crew = bound_socket(), bound_socket()
    sender = subprocess.Popen([sys.executable, SENDER, "--overlay-port", str(overlay.getsockname()[1]),
                               "--crew-port", str(crew.getsockname()[1]), "--rate", "360", "--time-scale", "40",
                               "--laps", str(laps), "--no-loop", "--no-crew", "--quiet", "--seed", "7"],
                              stdout=subprocess.DEVNULL)
    records = []
    try:
        while True:
            try:
                datagram = overlay.recv(65536).decode("utf-8")
            except socket.timeout:
                break
            core = datagram.split(";")[0].split(",")
            records.append((core[LAPS_REMAINING], float(core[SPEED]), float(core[THROTTLE]), float(core[BRAKE])))
    finally:
        sender.kill()
        sender.wait()
        overlay.close()
        crew.close()
    return records


class ReplaySenderPedals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.records = record_race(laps=3)

    def test_brakes_hard_in_every_lap(self):
        by_lap = defaultdict(list)
        for lap, _, _, brake in self.records:
            by_lap[lap].append(brake)
        self.assertEqual(sorted(by_lap), ["1/3", "2/3", "3/3"])
        for lap, brakes in by_lap.items():
            self.assertTrue(any(b > 0.5 for b in brakes), "no hard braking in lap %s" % lap)

    def test_pedals_agree_with_the_speed(self):
        for (_, before, _, _), (lap, after, throttle, brake) in zip(self.records, self.records[1:]):
            self.assertFalse(throttle > 0 and brake > 0, "throttle and brake together in lap %s" % lap)
            # The record shows speed to 0.1 mph: light braking may not show between two records.
            if brake >= 0.2:
                self.assertLess(after, before, "braking without slowing down in lap %s" % lap)


def drain(sock):
    """The datagrams already queued on a socket."""
    sock.setblocking(False)
    count = 0
    while True:
        try:
            sock.recv(65536)
        except BlockingIOError:
            return count
        count += 1


class ReplaySenderCounts(unittest.TestCase):
    def stopped_run(self, stop_signal):
        """Runs the sender until both feeds have delivered, stops it with a signal, and gives its exit
        code, its summary counts and the datagrams each socket received."""
        overlay, crew = bound_socket(), bound_socket()
        for sock in (overlay, crew):
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 * 1024 * 1024)
        sender = subprocess.Popen([sys.executable, SENDER, "--overlay-port", str(overlay.getsockname()[1]),
                                   "--crew-port", str(crew.getsockname()[1]), "--rate", "360", "--cars", "4",
                                   "--quiet"], stdout=subprocess.PIPE, text=True)
        try:
            received = [0, 0]
            # Both feeds under way before the stop.
            while received[0] < 40 or received[1] < 40:
                received[0] += 1 if overlay.recv(65536) else 0
                received[1] += 1 if crew.recv(65536) else 0
            sender.send_signal(stop_signal)
            output, _ = sender.communicate(timeout=10)
            received[0] += drain(overlay)
            received[1] += drain(crew)
        finally:
            if sender.poll() is None:
                sender.kill()
                sender.wait()
            overlay.close()
            crew.close()
        match = re.search(r"replay sender done: overlay=(\d+) crew=(\d+) errors=0", output)
        self.assertIsNotNone(match, "no summary in: %r" % output)
        return sender.returncode, [int(match.group(1)), int(match.group(2))], received

    def test_a_stop_signal_reports_exactly_what_was_sent(self):
        for stop_signal in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=stop_signal.name):
                code, sent, received = self.stopped_run(stop_signal)
                self.assertEqual(code, 0)
                self.assertEqual(sent, received)


if __name__ == "__main__":
    unittest.main()
