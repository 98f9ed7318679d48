#!/usr/bin/python3
"""Checks of the learner's link arithmetic: /usr/bin/python3 bench/startup/test_link_model.py (instant).

A small driver plays the relay's part on a virtual clock: it hands the server's bytes to a connection,
sends what the window allows, and moves the clock to the next acknowledgement."""

import unittest

from link_model import INITIAL_WINDOW, SEGMENT, Link, Profile


def profile(rtt, down_bits=1e15, up_bits=1e15, setup=2, lookup=1):
    return Profile("test", "", rtt=rtt, down_bits=down_bits, up_bits=up_bits, setup_round_trips=setup,
                   lookup_round_trips=lookup)


def deliver(connections, start):
    """Every connection's server offered its bytes at `start`: returns the time each one's last byte
    reaches the client, in the order given."""
    now, last = start, [None] * len(connections)
    while True:
        for index, connection in enumerate(connections):
            for arrives, _ in connection.send(now):
                last[index] = arrives
        waiting = [c.next_acknowledgement() for c in connections if c.waiting > 0]
        if not waiting:
            return last
        now = max(now, min(waiting))


class SetUpAndLookup(unittest.TestCase):
    def test_round_trips_before_the_first_request_leaves(self):
        # (opened at, new start before it, opened for its first byte): the first connection of a start
        # pays the lookup and the set-up, one opened while the answer is awaited waits for the same
        # answer, a later one pays its set-up alone, and a new start looks the name up again.
        link = Link(profile(rtt=0.1))
        cases = [(0.0, False, 0.3), (0.05, False, 0.3), (1.0, False, 1.2), (2.0, True, 2.3), (2.01, False, 2.3)]
        for opened, new_start, expected in cases:
            with self.subTest(opened=opened):
                if new_start:
                    link.new_start()
                self.assertAlmostEqual(link.connect(opened).open_at, expected)

    def test_a_request_reaches_the_server_after_the_upstream_line_and_half_a_round_trip(self):
        link = Link(profile(rtt=0.1, up_bits=8000))  # 1000 bytes a second upstream
        connection = link.connect(0.0)
        # Written before the connection is open: it leaves once it is (0.3), takes 0.5 s on the line.
        self.assertAlmostEqual(connection.upstream(0.0, 500), 0.3 + 0.5 + 0.05)
        # The next one queues behind it on the line.
        self.assertAlmostEqual(connection.upstream(0.4, 500), 0.3 + 1.0 + 0.05)


class SlowStart(unittest.TestCase):
    def test_a_response_takes_a_round_trip_per_doubling_of_the_window(self):
        # 50,000 bytes on an unlimited line: 10 segments, then 20, then the last 6,200 bytes; each
        # flight leaves when the previous one's acknowledgements return.
        link = Link(profile(rtt=0.1))
        connection = link.connect(0.0)
        connection.offer(50_000)
        (last,) = deliver([connection], 0.35)
        self.assertAlmostEqual(last, 0.35 + 2 * 0.1 + 0.05)

    def test_a_response_within_the_first_window_takes_half_a_round_trip(self):
        link = Link(profile(rtt=0.1))
        connection = link.connect(0.0)
        connection.offer(INITIAL_WINDOW)
        (last,) = deliver([connection], 1.0)
        self.assertAlmostEqual(last, 1.05)

    def test_the_window_stops_at_two_bandwidth_delay_products(self):
        slow = Profile("slow", "", rtt=0.15, down_bits=4e6, up_bits=1e6)
        self.assertEqual(slow.largest_window, 150_000)
        self.assertEqual(profile(rtt=0.01, down_bits=8e5).largest_window, INITIAL_WINDOW)
        link = Link(slow)
        connection = link.connect(0.0)
        connection.offer(2_000_000)
        deliver([connection], 0.5)
        self.assertEqual(connection.window, 150_000)


class Bandwidth(unittest.TestCase):
    def test_a_long_response_is_paced_at_the_line_rate(self):
        # 100,000 bytes a second and a window far above the bandwidth-delay product: the line never
        # idles after the first segment, so the last byte leaves 10 s after the first one started.
        link = Link(profile(rtt=0.01, down_bits=8e5))
        connection = link.connect(0.0)
        connection.offer(1_000_000)
        (last,) = deliver([connection], 1.0)
        self.assertAlmostEqual(last, 1.0 + 10.0 + 0.005)

    def test_connections_share_the_line(self):
        # Two responses of 200,000 bytes at once: the line carries both in 4 s. Neither has it to
        # itself (alone, one would be done in 2 s); the later one ends as the line empties.
        link = Link(profile(rtt=0.01, down_bits=8e5))
        first, second = link.connect(0.0), link.connect(0.0)
        first.offer(200_000)
        second.offer(200_000)
        ends = deliver([first, second], 1.0)
        self.assertAlmostEqual(max(ends), 1.0 + 4.0 + 0.005)
        self.assertGreater(min(ends), 1.0 + 3.5)

    def test_segments_arrive_in_order_one_segment_time_apart(self):
        link = Link(profile(rtt=0.1, down_bits=SEGMENT * 8 * 100))  # 100 segments a second
        connection = link.connect(0.0)
        connection.offer(3 * SEGMENT)
        arrivals = [arrives for arrives, _ in connection.send(2.0)]
        self.assertEqual(len(arrivals), 3)
        for index, arrives in enumerate(arrivals):
            self.assertAlmostEqual(arrives, 2.0 + (index + 1) * 0.01 + 0.05)


if __name__ == "__main__":
    unittest.main()
