#!/usr/bin/env python3
"""A TCP delay line on loopback: every byte crosses it DELAY milliseconds
later than it arrived, in each direction, in order, as over a link whose
one-way latency is DELAY. For measuring a client against a server that is
not on the same machine, where the kernel's netem queue is not available.

    delayline.py LISTEN_PORT TARGET_PORT DELAY_MS

Listens on 127.0.0.1:LISTEN_PORT and forwards each connection to
127.0.0.1:TARGET_PORT. Prints "ready" on standard output once listening.
"""

import asyncio
import socket
import sys


async def pump(reader, writer, delay):
    """Copies reader to writer, each chunk delay seconds after it arrived."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        ended = False
        while not ended:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            # Everything due by now goes in one write: one wake-up per
            # batch, not per chunk, so a long result is not slowed down by
            # the line's own timers.
            batch = [data]
            while not queue.empty() and queue._queue[0][0] <= loop.time():
                batch.append(queue.get_nowait()[1])
            ended = not batch[-1]
            payload = b"".join(batch)
            if payload:
                writer.write(payload)
                await writer.drain()
        try:
            writer.write_eof()
        except OSError:
            pass

    sender = asyncio.ensure_future(send())
    try:
        while True:
            data = await reader.read(262144)
            queue.put_nowait((loop.time() + delay, data))
            if not data:
                break
        await sender
    except (ConnectionError, OSError):
        sender.cancel()
    finally:
        writer.close()


async def serve(listen_port, target_port, delay):
    async def connection(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        for w in (client_writer, server_writer):
            w.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        await asyncio.gather(pump(client_reader, server_writer, delay),
                             pump(server_reader, client_writer, delay),
                             return_exceptions=True)

    server = await asyncio.start_server(connection, "127.0.0.1", listen_port)
    print("ready", flush=True)
    async with server:
        await server.serve_forever()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    asyncio.run(serve(int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]) / 1000.0))


if __name__ == "__main__":
    main()
