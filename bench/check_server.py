#!/usr/bin/env python3
"""The web hosts of the link-check bench: HTTP/1.1 servers on ports of 127.0.0.1.

    check_server.py [--hosts N] [--latency-ms MS]

Listens on N free ports of 127.0.0.1 (each one host to a link checker) and prints
"ports P1 P2 ..." once all listen. Every request is answered MS milliseconds after it arrived:

    /ok/ID      200
    /moved/ID   301 to /new/ID on the same host
    /new/ID     200
    anything    404

HEAD gets the head alone, GET a small HTML page as well. Connections are kept alive as HTTP/1.1
says (closed after an answer only when the client asks), and requests sent one after another on
a connection without waiting (pipelined) are answered in order.

When its standard input ends, the server prints a line a port and a last line "end":

    host PORT REQUESTS HEAD GET CONNECTIONS MAX_OPEN

MAX_OPEN is the most requests the port held open at once: a request is open from its arrival
(its head read) until its answer is written, or until its connection is seen closed.
"""

import argparse
import asyncio
import sys

MAX_HEAD_BYTES = 16384


class Host:
    def __init__(self):
        self.port = 0
        self.requests = 0
        self.methods = {"HEAD": 0, "GET": 0}
        self.connections = 0
        self.open = 0
        self.max_open = 0

    def opened(self):
        self.open += 1
        self.max_open = max(self.max_open, self.open)

    def closed(self, count=1):
        self.open -= count


def answer(host, method, target):
    """The status, extra headers and body of a request for target."""
    path = target.split("?", 1)[0]
    kind, _, ident = path.lstrip("/").partition("/")
    if kind in ("ok", "new") and ident:
        status, reason, headers = 200, "OK", []
    elif kind == "moved" and ident:
        status, reason = 301, "Moved Permanently"
        headers = [("Location", "http://127.0.0.1:%d/new/%s" % (host.port, ident))]
    else:
        status, reason, headers = 404, "Not Found", []
    body = ("<!DOCTYPE html><title>%d %s</title><p>%s\n" % (status, reason, path)).encode()
    head = ["HTTP/1.1 %d %s" % (status, reason)]
    head += ["%s: %s" % pair for pair in headers]
    head += [
        "Content-Type: text/html; charset=utf-8",
        "Content-Length: %d" % len(body),
        # linkchecker keeps to 10 requests a second to a host unless the host answers with this
        # header; with it, the rate set in its configuration holds.
        "LinkChecker: bench",
    ]
    return ("\r\n".join(head) + "\r\n").encode(), (b"" if method == "HEAD" else body)


class Connection:
    """One client connection: a reader taking requests as they come, an answerer in turn."""

    def __init__(self, host, latency, reader, writer):
        self.host = host
        self.latency = latency
        self.reader = reader
        self.writer = writer
        self.queue = asyncio.Queue()
        self.pending = 0  # requests read and not yet answered, all counted open
        self.gone = False

    def drop(self):
        # The connection is closed: what it still held open is open no more.
        if not self.gone:
            self.gone = True
            self.host.closed(self.pending)
            self.pending = 0

    async def read_requests(self):
        loop = asyncio.get_running_loop()
        try:
            while True:
                try:
                    head = await self.reader.readuntil(b"\r\n\r\n")
                except asyncio.LimitOverrunError:
                    break
                except asyncio.IncompleteReadError:
                    break
                arrived = loop.time()
                lines = head.decode("latin-1").split("\r\n")
                parts = lines[0].split(" ")
                if len(parts) != 3:
                    break
                method, target, version = parts
                fields = {}
                for line in lines[1:]:
                    name, _, value = line.partition(":")
                    fields[name.strip().lower()] = value.strip().lower()
                length = int(fields.get("content-length", "0") or "0")
                if length:
                    await self.reader.readexactly(length)
                connection = fields.get("connection", "")
                keep = "close" not in connection and (
                    version == "HTTP/1.1" or "keep-alive" in connection)
                self.host.requests += 1
                if method in self.host.methods:
                    self.host.methods[method] += 1
                self.host.opened()
                self.pending += 1
                await self.queue.put((arrived, method, target, keep))
                if not keep:
                    break
        except (ConnectionError, OSError, ValueError):
            pass
        finally:
            # Seen closed (or done with): the answerer stops after what it is writing.
            if self.reader.at_eof() or self.writer.is_closing():
                self.drop()
            await self.queue.put(None)

    async def answer_requests(self):
        loop = asyncio.get_running_loop()
        try:
            while True:
                item = await self.queue.get()
                if item is None or self.gone:
                    break
                arrived, method, target, keep = item
                wait = arrived + self.latency - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if self.gone:
                    break
                head, body = answer(self.host, method, target)
                if not keep:
                    head += b"Connection: close\r\n"
                self.writer.write(head + b"\r\n" + body)
                await self.writer.drain()
                if not self.gone:
                    self.pending -= 1
                    self.host.closed()
                if not keep:
                    break
        except (ConnectionError, OSError):
            pass
        finally:
            self.drop()
            self.writer.close()


async def serve(args):
    latency = args.latency_ms / 1000.0
    hosts = []
    servers = []
    tasks = set()

    for _ in range(args.hosts):
        host = Host()

        async def accepted(reader, writer, host=host):
            host.connections += 1
            connection = Connection(host, latency, reader, writer)
            reading = asyncio.ensure_future(connection.read_requests())
            tasks.add(reading)
            try:
                await connection.answer_requests()
            finally:
                await reading
                tasks.discard(reading)

        server = await asyncio.start_server(accepted, "127.0.0.1", 0, limit=MAX_HEAD_BYTES,
                                            backlog=256)
        host.port = server.sockets[0].getsockname()[1]
        hosts.append(host)
        servers.append(server)

    print("ports " + " ".join(str(h.port) for h in hosts), flush=True)
    # Until standard input ends.
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.buffer.read)
    for server in servers:
        server.close()
    for host in hosts:
        print("host %d %d %d %d %d %d" % (host.port, host.requests, host.methods["HEAD"],
                                          host.methods["GET"], host.connections, host.max_open))
    print("end", flush=True)


def main():
    parser = argparse.ArgumentParser(description="The web hosts of the link-check bench.")
    parser.add_argument("--hosts", type=int, default=20)
    parser.add_argument("--latency-ms", type=float, default=50)
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
