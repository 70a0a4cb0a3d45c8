# SPDX-License-Identifier: MIT
"""The asyncio client against the stand-in viewer (a separate process): commands
awaited, callbacks on the loop, cancellation that ends the link as a timeout does
and never leaves a command holding the lock."""

from __future__ import annotations

import asyncio
import os
import random
import tempfile
import threading
import unittest

import support

import lvbridge
import lvbridge.aio
from lvbridge import ResultCode


def exe(sim: support.ViewerSim):
    return [(line[1], support.unescape(line[2])) for line in sim.frames("EXE")]


class AsyncClient(unittest.TestCase):
    def test_commands_and_callbacks_on_the_loop(self):
        sim = support.ViewerSim("--send", "FIRST(1)", "--send", "SECOND(2)")
        self.addCleanup(sim.stop)
        seen = []

        async def main():
            loop_thread = threading.get_ident()
            ended, answered = asyncio.Event(), asyncio.Event()
            box = {}

            async def on_command(name, args):
                # On the loop, and free to await the viewer from there.
                seen.append((name, args, threading.get_ident() == loop_thread))
                if name == "SECOND":
                    answer = await box["viewer"].send("ECHO", "from the callback")
                    answered.set()
                    return (0, answer)
                return f"sync {args}"

            def on_broken():
                seen.append(("broken", "", threading.get_ident() == loop_thread))
                ended.set()

            viewer = await lvbridge.aio.connect(port=sim.port, on_command=on_command,
                                                on_broken=on_broken)
            box["viewer"] = viewer
            async with viewer:
                answers = await asyncio.gather(*(viewer.send("ECHO", f"t{i}") for i in range(8)))
                self.assertEqual(answers, [f"t{i}" for i in range(8)])
                self.assertEqual(await viewer.product_id(), lvbridge.COMPACT)
                self.assertEqual(await viewer.open_scenario("lvtp://d/a.lws"), "")
                with self.assertRaises(lvbridge.ViewerError) as caught:
                    await viewer.send("NOPE")
                self.assertEqual(caught.exception.code, 1)
                await asyncio.wait_for(answered.wait(), support.EVENT_TIMEOUT)
                # Both callbacks have run: their replies need nothing of the loop now.
                sim.wait_for(lambda line: line[0] == "RET", count=2, what="the replies")
            await asyncio.wait_for(ended.wait(), support.EVENT_TIMEOUT)
            self.assertFalse(viewer.connected)

        asyncio.run(main())
        self.assertEqual(seen, [("FIRST", "1", True), ("SECOND", "2", True), ("broken", "", True)])
        self.assertEqual([line[1:] for line in sim.frames("RET")],
                         [["0", "sync 1"], ["0", "from the callback"]])

    def test_cancelling_a_command_that_went_out_ends_the_link(self):
        sim = support.ViewerSim("--delay-only", "HANG", "--answer-delay-ms", "600000")
        self.addCleanup(sim.stop)
        fresh = support.ViewerSim()
        self.addCleanup(fresh.stop)

        async def main():
            viewer = await lvbridge.aio.connect(port=sim.port)
            with self.assertRaises(asyncio.TimeoutError):
                await asyncio.wait_for(viewer.send("HANG"), 0.2)
            # Back from the cancellation: the lock is free, the link is known ended.
            self.assertFalse(lvbridge._session.command.locked())
            self.assertFalse(viewer.connected)
            with self.assertRaises(lvbridge.LinkError) as caught:
                await viewer.send("ECHO", "after")
            self.assertEqual(caught.exception.code, ResultCode.NOT_CONNECTED)
            await viewer.close()
            async with await lvbridge.aio.connect(port=fresh.port) as again:
                self.assertEqual(await again.send("ECHO", "next", timeout=support.EVENT_TIMEOUT),
                                 "next")

        asyncio.run(main())

    def test_cancelling_a_command_that_waits_for_its_turn_sends_nothing(self):
        gate = tempfile.mktemp(prefix="lvbridge-gate-")
        self.addCleanup(lambda: os.path.exists(gate) and os.remove(gate))
        sim = support.ViewerSim("--hold-reads", gate)
        self.addCleanup(sim.stop)

        async def main():
            async with await lvbridge.aio.connect(port=sim.port) as viewer:
                first = asyncio.ensure_future(viewer.send("ECHO", "first"))
                while not lvbridge._session.command.locked():
                    await asyncio.sleep(0.001)  # until the first holds the lock
                second = asyncio.ensure_future(viewer.send("ECHO", "second"))
                await asyncio.sleep(0)
                second.cancel()
                with self.assertRaises(asyncio.CancelledError):
                    await second
                self.assertTrue(viewer.connected)
                open(gate, "w").close()  # the viewer answers the first now
                self.assertEqual(await first, "first")
                self.assertEqual(await viewer.send("ECHO", "third"), "third")

        asyncio.run(main())
        self.assertEqual(exe(sim), [("ECHO", b"first"), ("ECHO", b"third")])

    def test_random_cancellations_never_hand_an_answer_to_another_command(self):
        # Rounds of concurrent sends, quick (ECHO) and slow (SLOW, answered after
        # 100 ms with the viewer's code 1), some cancelled at random moments. After
        # every call: an answer is its own command's; a call either got it, or was
        # cancelled, or found the link ended by a cancellation. After every round
        # the command lock is free, and a link found ended was ended by a
        # cancellation and is known so.
        seed = int(os.environ.get("LVBRIDGE_TEST_SEED", random.randrange(1 << 30)))
        rng = random.Random(seed)
        msg = f"seed {seed} (LVBRIDGE_TEST_SEED={seed} repeats it)"
        sim = support.ViewerSim("--delay-only", "SLOW", "--answer-delay-ms", "100")
        self.addCleanup(sim.stop)

        async def call(viewer, k):
            if rng.random() < 0.3:
                with self.assertRaises(lvbridge.ViewerError) as refused:
                    await viewer.send("SLOW", str(k))
                self.assertEqual(refused.exception.text, "Unknown command: SLOW", msg)
            else:
                self.assertEqual(await viewer.send("ECHO", f"t{k}"), f"t{k}", msg)

        async def round_(number):
            viewer = await lvbridge.aio.connect(port=sim.port, timeout=support.EVENT_TIMEOUT)
            tasks = [asyncio.ensure_future(call(viewer, k)) for k in range(rng.randrange(2, 8))]
            for _ in range(rng.randrange(0, 3)):
                await asyncio.sleep(rng.random() * 0.15)
                rng.choice(tasks).cancel()
            outcomes = await asyncio.gather(*tasks, return_exceptions=True)
            cancelled = 0
            for outcome in outcomes:
                if isinstance(outcome, asyncio.CancelledError):
                    cancelled += 1
                elif isinstance(outcome, lvbridge.LinkError):
                    self.assertEqual(outcome.code, ResultCode.NOT_CONNECTED, msg)
                elif outcome is not None:
                    raise outcome
            self.assertFalse(lvbridge._session.command.locked(), msg)
            broken = any(isinstance(o, lvbridge.LinkError) for o in outcomes)
            if broken:
                self.assertGreater(cancelled, 0, msg)
                self.assertFalse(viewer.connected, msg)
            await viewer.close()

        async def main():
            for number in range(12):
                await round_(number)

        asyncio.run(main())

    def test_a_connect_that_fails_or_is_cancelled(self):
        async def main():
            with self.assertRaises(ConnectionError):
                await lvbridge.aio.connect(port=support.free_port())
            sim = support.ViewerSim()
            self.addCleanup(sim.stop)
            task = asyncio.ensure_future(lvbridge.aio.connect(port=sim.port))
            await asyncio.sleep(0)
            task.cancel()
            with self.assertRaises(asyncio.CancelledError):
                await task
            # Whether it was cancelled before or after the library connected, the
            # connection is not left open.
            async with await lvbridge.aio.connect(port=sim.port,
                                                  timeout=support.EVENT_TIMEOUT) as viewer:
                self.assertEqual(await viewer.send("ECHO", "ok"), "ok")

        asyncio.run(main())


if __name__ == "__main__":
    unittest.main()
