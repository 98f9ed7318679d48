"""A learner's link, as arithmetic: when bytes sent one way across it arrive at the other end.

No kernel shaping is available on the bench's machine, so the bench relays every connection through this
model (link_relay.py). What it charges, per program start:

  name lookup     the first connection of a start waits LOOKUP round trips (no contender keeps answers
                  between starts); connections opened meanwhile wait for the same answer
  set-up          each connection SETUP round trips before its first request can leave: the TCP handshake
                  and a TLS 1.3 handshake, as the service is reached over https (the bench serves plain
                  http on loopback, which the contenders take without a handshake)
  each exchange   half a round trip each way
  bandwidth       one line per direction, shared by all connections of the start: bytes leave in the
                  order they were handed to it, at the line's rate (a FIFO at the narrowest hop)
  slow start      each connection's sender keeps at most its congestion window in flight: 10 segments at
                  first (RFC 6928), growing by every byte acknowledged (an acknowledgement returns one
                  round trip after its byte left the line), up to two bandwidth-delay products

Left out: losses, the window's reset after idle, the receiver's window and the acknowledgements'
own bytes; requests are small enough that the upstream line only delays them. Times are seconds on
any one monotonic clock; nothing here reads a clock.
"""

from collections import deque
from typing import NamedTuple

SEGMENT = 1460  # bytes of payload per segment (an Ethernet-sized path)
INITIAL_WINDOW = 10 * SEGMENT


class Profile(NamedTuple):
    name: str
    what: str
    rtt: float  # seconds
    down_bits: float  # per second, service -> learner
    up_bits: float  # per second, learner -> service
    setup_round_trips: int = 2  # TCP + TLS 1.3
    lookup_round_trips: int = 1

    @property
    def largest_window(self):
        """Two bandwidth-delay products: the sender's window stops growing there (the queue at the
        narrowest hop holds one product; a real sender would have lost a segment and backed off)."""
        return max(INITIAL_WINDOW, int(2 * self.down_bits / 8 * self.rtt))


PROFILES = {
    "slow": Profile("slow", "a mobile link far from the service", rtt=0.150, down_bits=4e6, up_bits=1e6),
    "fast": Profile("fast", "home broadband in the service's country", rtt=0.040, down_bits=20e6, up_bits=5e6),
}


class Line:
    """One direction of the learner's line: bytes leave one after another at its rate, in the order
    they were handed over."""

    def __init__(self, bits_per_second):
        self.bytes_per_second = bits_per_second / 8
        self.free_at = float("-inf")

    def pass_through(self, now, size):
        """Hands `size` bytes to the line at `now`; returns when their last byte has left it."""
        self.free_at = max(now, self.free_at) + size / self.bytes_per_second
        return self.free_at


class Link:
    """Both lines of one learner, and the name lookup of the current program start."""

    def __init__(self, profile):
        self.profile = profile
        self.down = Line(profile.down_bits)
        self.up = Line(profile.up_bits)
        self._answer_at = None

    def new_start(self):
        """A program starts: its first connection looks the name up again."""
        self._answer_at = None

    def connect(self, now):
        """A connection the client opened at `now`."""
        rtt = self.profile.rtt
        if self._answer_at is None:
            self._answer_at = now + self.profile.lookup_round_trips * rtt
        return Connection(self, max(now, self._answer_at) + self.profile.setup_round_trips * rtt)


class Connection:
    """One connection across the link: when the client's bytes reach the server, and when the server's
    bytes, sent as its congestion window allows, reach the client."""

    def __init__(self, link, open_at):
        self.link = link
        self.open_at = open_at  # the client's first byte may leave from here on
        self.window = INITIAL_WINDOW
        self.waiting = 0  # bytes the server has written that have not left yet
        self._in_flight = deque()  # (acknowledged at, size), in the order sent
        self._in_flight_bytes = 0

    def upstream(self, now, size):
        """When `size` bytes the client wrote at `now` reach the server."""
        left = self.link.up.pass_through(max(now, self.open_at), size)
        return left + self.link.profile.rtt / 2

    def offer(self, size):
        """The server wrote `size` more bytes."""
        self.waiting += size

    def send(self, now):
        """Sends what the window allows at `now`; returns [(arrives at the client, size)] in order."""
        self._take_acknowledgements(now)
        rtt = self.link.profile.rtt
        sent = []
        while self.waiting > 0:
            size = min(SEGMENT, self.waiting)
            if self._in_flight_bytes + size > self.window:
                break
            left = self.link.down.pass_through(max(now, self.open_at), size)
            self._in_flight.append((left + rtt, size))
            self._in_flight_bytes += size
            self.waiting -= size
            sent.append((left + rtt / 2, size))
        return sent

    def next_acknowledgement(self):
        """When the window next opens (None with nothing in flight)."""
        return self._in_flight[0][0] if self._in_flight else None

    def _take_acknowledgements(self, now):
        while self._in_flight and self._in_flight[0][0] <= now:
            _, size = self._in_flight.popleft()
            self._in_flight_bytes -= size
            self.window = min(self.window + size, self.link.profile.largest_window)  # slow start
