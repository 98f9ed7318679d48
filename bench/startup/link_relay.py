"""The learner's link on loopback: listens where the program expects its service and relays every
connection to the bench's page server, holding each byte back until link_model.py says it arrives.

The relay runs its own event loop on a thread of its own; the model reads that loop's monotonic clock.
"""

import asyncio
import collections
import contextlib
import socket
import threading
import time

from link_model import Link

READ_SIZE = 65536


class ShapedLink:
    def __init__(self, profile, listen, origin):
        """listen: [(host, port)], every address the program may reach the service at; origin: (host,
        port) of the page server."""
        self.link = Link(profile)
        self._listen, self._origin = listen, origin
        self._first_connection = None  # wall clock (time.time()) of the current start's first connection
        self._connections = 0
        self._loop = asyncio.new_event_loop()
        self._thread = threading.Thread(target=self._loop.run_forever, name=f"link-{profile.name}", daemon=True)
        self._servers = []
        self._tasks = set()

    def start(self):
        self._thread.start()
        asyncio.run_coroutine_threadsafe(self._start_servers(), self._loop).result(timeout=10)
        return self

    def new_start(self):
        """A contender is about to start: a new name lookup, and its own first connection."""
        def reset():
            self.link.new_start()
            self._first_connection, self._connections = None, 0
        self._call(reset)

    def first_connection(self):
        """(wall-clock time of the current start's first connection or None, connections so far)."""
        return self._call(lambda: (self._first_connection, self._connections))

    def stop(self):
        async def close():
            for server in self._servers:
                server.close()
            for task in list(self._tasks):
                task.cancel()
            await asyncio.gather(*self._tasks, return_exceptions=True)
        with contextlib.suppress(Exception):
            asyncio.run_coroutine_threadsafe(close(), self._loop).result(timeout=10)
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(10)
        self._loop.close()

    # --- on the relay's loop ---------------------------------------------------------------------

    def _call(self, function):
        async def run():
            return function()
        return asyncio.run_coroutine_threadsafe(run(), self._loop).result(timeout=10)

    async def _start_servers(self):
        for host, port in self._listen:
            family = socket.AF_INET6 if ":" in host else socket.AF_INET
            try:
                self._servers.append(await asyncio.start_server(self._accepted, host, port, family=family,
                                                                reuse_address=True))
            except OSError:
                if family == socket.AF_INET:
                    raise  # no IPv6 loopback here: clients can only reach 127.0.0.1 anyway

    async def _accepted(self, client_reader, client_writer):
        task = asyncio.current_task()
        self._tasks.add(task)
        if self._first_connection is None:
            self._first_connection = time.time()
        self._connections += 1
        connection = self.link.connect(self._loop.time())
        origin_writer = None
        try:
            origin_reader, origin_writer = await asyncio.open_connection(*self._origin)
            async with asyncio.TaskGroup() as group:
                group.create_task(self._upstream(connection, client_reader, origin_writer))
                group.create_task(self._downstream(connection, origin_reader, client_writer))
        except (OSError, ExceptionGroup):
            pass  # one side went away: the other is closed below
        finally:
            for writer in (client_writer, origin_writer):
                if writer is not None:
                    writer.close()
            self._tasks.discard(task)

    async def _upstream(self, connection, reader, writer):
        """Client -> server: each read is stamped with its arrival as it is read, and written out then."""
        outbox = TimedOutbox(self._loop, writer)
        async with asyncio.TaskGroup() as group:
            group.create_task(outbox.run())
            while data := await reader.read(READ_SIZE):
                outbox.put(connection.upstream(self._loop.time(), len(data)), data)
            outbox.put(connection.upstream(self._loop.time(), 0), None)  # the client's close

    async def _downstream(self, connection, reader, writer):
        """Server -> client: the server's bytes wait for the congestion window, then cross the line."""
        waiting = bytearray()
        outbox = TimedOutbox(self._loop, writer)
        more = asyncio.Event()
        ended = False

        async def read_in():
            nonlocal ended
            while data := await reader.read(READ_SIZE):
                waiting.extend(data)
                connection.offer(len(data))
                more.set()
            ended = True
            more.set()

        async with asyncio.TaskGroup() as group:
            group.create_task(read_in())
            group.create_task(outbox.run())
            last = self._loop.time()
            while True:
                for moment, size in connection.send(self._loop.time()):
                    outbox.put(moment, bytes(waiting[:size]))
                    del waiting[:size]
                    last = moment
                if ended and connection.waiting == 0:
                    outbox.put(last, None)
                    break
                more.clear()
                opens = connection.next_acknowledgement() if connection.waiting else None
                timeout = None if opens is None else max(0.0, opens - self._loop.time())
                with contextlib.suppress(TimeoutError):
                    await asyncio.wait_for(more.wait(), timeout)


class TimedOutbox:
    """Bytes for one side of a connection, each written once its arrival time has come (in order);
    None closes that side's writing half."""

    def __init__(self, loop, writer):
        self._loop, self._writer = loop, writer
        self._items = collections.deque()
        self._added = asyncio.Event()

    def put(self, moment, data):
        self._items.append((moment, data))
        self._added.set()

    async def run(self):
        while True:
            while not self._items:
                self._added.clear()
                await self._added.wait()
            delay = self._items[0][0] - self._loop.time()
            if delay > 0:
                await asyncio.sleep(delay)
            # Everything that has arrived by now goes out in one write.
            chunk = bytearray()
            while self._items and self._items[0][0] <= self._loop.time() and self._items[0][1] is not None:
                chunk += self._items.popleft()[1]
            if chunk:
                self._writer.write(chunk)
                await self._writer.drain()
            if self._items and self._items[0][1] is None and self._items[0][0] <= self._loop.time():
                with contextlib.suppress(OSError):
                    self._writer.write_eof()
                return
