#!/usr/bin/env python3
"""bench/check_server.py, the hosts of the link-check bench: its answers, its keep-alive and the
counts the bench's targets rest on, seen from real clients over loopback.

    check_server_test.py PATH_OF_CHECK_SERVER
"""

import http.client
import socket
import subprocess
import sys
import threading
import time
import unittest

SERVER = None  # the script's path, from the command line
LATENCY = 0.3


class Server:
    """The script on one port, its counts read when it stops."""

    def __init__(self):
        self.process = subprocess.Popen(
            [sys.executable, SERVER, "--hosts", "1", "--latency-ms", str(LATENCY * 1000)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        words = self.process.stdout.readline().split()
        assert words[0] == "ports" and len(words) == 2, words
        self.port = int(words[1])

    def stop(self):
        """REQUESTS, HEAD, GET, CONNECTIONS, MAX_OPEN of the port."""
        self.process.stdin.close()
        lines = self.process.stdout.read().splitlines()
        self.process.wait(10)
        self.process.stdout.close()
        assert lines[-1] == "end" and len(lines) == 2, lines
        fields = lines[0].split()
        assert fields[0] == "host" and int(fields[1]) == self.port, fields
        return tuple(int(f) for f in fields[2:])

    def raw(self):
        return socket.create_connection(("127.0.0.1", self.port))


def request(path, method="HEAD"):
    return ("%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % (method, path)).encode()


class CheckServerTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.addCleanup(lambda: self.server.process.poll() is None and self.server.process.kill())

    def test_answers_each_route_on_one_kept_connection_after_the_latency(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        cases = [  # method, path, status, Location, body
            ("HEAD", "/moved/7", 301, "http://127.0.0.1:%d/new/7" % self.server.port, False),
            ("HEAD", "/new/7", 200, None, False),
            ("GET", "/ok/3", 200, None, True),
            ("GET", "/gone/9", 404, None, True),
            ("HEAD", "/robots.txt", 404, None, False),
        ]
        for method, path, status, location, has_body in cases:
            with self.subTest(method=method, path=path):
                start = time.monotonic()
                connection.request(method, path)
                response = connection.getresponse()
                body = response.read()
                self.assertGreaterEqual(time.monotonic() - start, LATENCY * 0.95)
                self.assertEqual(response.status, status)
                self.assertEqual(response.getheader("Location"), location)
                self.assertEqual(bool(body), has_body)
                if has_body:
                    self.assertEqual(len(body), int(response.getheader("Content-Length")))
        connection.close()
        requests, head, get, connections, max_open = self.server.stop()
        self.assertEqual((requests, head, get, connections, max_open), (5, 3, 2, 1, 1))

    def test_counts_open_requests_from_arrival_to_answer_or_close(self):
        # A request whose client hangs up before the answer is open no more from then on.
        gone = self.server.raw()
        gone.sendall(request("/ok/1"))
        time.sleep(LATENCY / 6)
        gone.close()
        time.sleep(LATENCY / 6)
        # Two requests at once on connections of their own, while the first would still wait.
        answers = []

        def one(path):
            with self.server.raw() as s:
                s.sendall(request(path))
                answers.append(s.recv(4096).split(b"\r\n", 1)[0])

        threads = [threading.Thread(target=one, args=("/ok/%d" % i,)) for i in (2, 3)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(10)
        # Two requests sent together on one connection: both are open while the first waits.
        with self.server.raw() as s:
            s.sendall(request("/ok/4") + request("/gone/5"))
            seen = b""
            while seen.count(b"HTTP/1.1 ") < 2:
                chunk = s.recv(4096)
                self.assertTrue(chunk)
                seen += chunk
        self.assertEqual(answers, [b"HTTP/1.1 200 OK"] * 2)
        self.assertLess(seen.index(b"200 OK"), seen.index(b"404 Not Found"))
        requests, _, _, connections, max_open = self.server.stop()
        self.assertEqual((requests, connections, max_open), (5, 4, 2))

    def test_three_at_once_are_three_open(self):
        sockets = [self.server.raw() for _ in range(3)]
        for s in sockets:
            s.sendall(request("/ok/1"))
        for s in sockets:
            self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200 OK"))
            s.close()
        self.assertEqual(self.server.stop()[-1], 3)


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    unittest.main()
