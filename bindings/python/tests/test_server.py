# SPDX-License-Identifier: MIT
"""Server mode: this process listens; peers are another process (the package's own
command line, a client of the library) and a raw socket that checks the frames."""

from __future__ import annotations

import socket
import subprocess
import sys
import unittest

import support

import lvbridge
from lvbridge import LvError, ResultCode


frame = support.frame
read_frame = support.read_frame


def listening_server(test: unittest.TestCase) -> lvbridge.Server:
    # A port that was free a moment ago: another program may take it in between,
    # and then the next one is tried.
    for _ in range(20):
        try:
            server = lvbridge.serve(support.free_port())
        except LvError as error:
            if error.code != ResultCode.HOST_NOT_FOUND:
                raise
            continue
        test.addCleanup(server.close)
        return server
    raise AssertionError("no free port to listen on")


class ServerMode(unittest.TestCase):
    def test_a_client_process_gets_the_servers_answers(self):
        server = listening_server(self)
        client = subprocess.Popen(
            [sys.executable, "-m", "lvbridge", "send", "ECHO", "h\xe9llo", "--port",
             str(server.port), "--timeout", "60"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=support.run_cli_environment())
        try:
            server.accept(timeout=support.EVENT_TIMEOUT)
            command = server.receive(timeout=support.EVENT_TIMEOUT)
            self.assertEqual((command.name, command.args), ("ECHO", "h\xe9llo"))
            self.assertEqual(command.petition, b"EXE ECHO(h\xe9llo)\n")
            command.reply("pong \xe9", code=0)
            out, err = client.communicate(timeout=support.EVENT_TIMEOUT)
        finally:
            if client.poll() is None:
                client.kill()
                client.communicate()
        self.assertEqual(client.returncode, 0, err)
        self.assertEqual(out, "pong \xe9\n".encode("utf-8"))
        # The client has gone: the server says so and takes the next peer.
        with self.assertRaises(LvError) as caught:
            support.wait_until(lambda: self._gone(server), what="the peer to go")
            server.receive(timeout=0)
        self.assertEqual(caught.exception.code, ResultCode.NOT_CONNECTED)

    @staticmethod
    def _gone(server):
        try:
            server.receive(timeout=0)
        except LvError:
            return True
        except TimeoutError:
            return False
        return False

    def test_frames_on_the_wire(self):
        server = listening_server(self)
        with self.assertRaises(TimeoutError):
            server.accept(timeout=0.05)
        peer = socket.create_connection(("127.0.0.1", server.port))
        self.addCleanup(peer.close)
        server.accept(timeout=support.EVENT_TIMEOUT)
        with self.assertRaises(TimeoutError):
            server.receive(timeout=0.05)
        peer.sendall(frame(b"EXE MOVE_TO(1, 2)\n") + frame(b"SYS FLUSH\n") +
                     frame(b"EXE NOARGS()\n"))
        move = server.receive(timeout=support.EVENT_TIMEOUT)
        self.assertEqual((move.name, move.args), ("MOVE_TO", "1, 2"))
        move.reply(b"done\x00\xff", code=7)
        self.assertEqual(read_frame(peer), b"RET 7,6,done\x00\xff")
        flush = server.receive(timeout=support.EVENT_TIMEOUT)
        self.assertEqual((flush.name, flush.args, flush.petition), ("SYS", "FLUSH", b"SYS FLUSH\n"))
        flush.ack()
        self.assertEqual(read_frame(peer), b"RET 0,6,OK_ACK")
        noargs = server.receive(timeout=support.EVENT_TIMEOUT)
        self.assertEqual((noargs.name, noargs.args), ("NOARGS", ""))
        noargs.reply()
        self.assertEqual(read_frame(peer), b"RET 0,2,OK")
        peer.close()
        self.assertEqual(list(server.commands(timeout=support.EVENT_TIMEOUT)), [])

    def test_one_owner_at_a_time_and_close_stops_listening(self):
        server = listening_server(self)
        with self.assertRaises(LvError) as caught:
            lvbridge.connect(port=server.port)
        self.assertEqual(caught.exception.code, ResultCode.SOCKET_ALREADY_CONNECTED)
        with self.assertRaises(LvError):
            lvbridge.serve(support.free_port())
        port = server.port
        server.close()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=support.EVENT_TIMEOUT)
        with self.assertRaises(LvError) as caught:
            server.accept(timeout=0)
        self.assertEqual(caught.exception.code, ResultCode.NOT_CONNECTED)
        # Client mode works again after the server.
        sim = support.ViewerSim()
        self.addCleanup(sim.stop)
        with lvbridge.connect(port=sim.port) as viewer:
            self.assertEqual(viewer.send("ECHO", "client again"), "client again")


if __name__ == "__main__":
    unittest.main()
