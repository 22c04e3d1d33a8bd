"""A Modbus RTU or ASCII server for tests on one end of a pseudo-terminal
pair made by socat: the data of unit 1 are those of modbus_tcp_server.py.
Arguments: "rtu" or "ascii", and a folder; the other end is <folder>/client.
Prints "PORT 1" once it serves; ends when stdin closes."""
import asyncio
import logging
import os
import subprocess
import sys
import time

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusSerialServer
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer

logging.disable(logging.CRITICAL)


async def main():
    framer = ModbusAsciiFramer if sys.argv[1] == "ascii" else ModbusRtuFramer
    folder = sys.argv[2]
    client, server_end = os.path.join(folder, "client"), os.path.join(folder, "server")
    socat = subprocess.Popen(
        ["socat", "pty,raw,echo=0,link=" + client, "pty,raw,echo=0,link=" + server_end],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(client) and os.path.exists(server_end):
            break
        time.sleep(0.01)

    def block(values):
        return ModbusSequentialDataBlock(0, [0] + values + [0] * (100 - len(values)))

    slave = ModbusSlaveContext(
        di=block([0, 1, 0, 1, 1]),
        co=block([1, 0, 1]),
        hr=block([0, 10, 0xFFFF, 1234]),
        ir=block([0, 7, 8, 9]),
    )
    context = ModbusServerContext(slaves={1: slave}, single=False)
    server = ModbusSerialServer(context, framer=framer, port=server_end, baudrate=9600)
    await server.start()
    print("PORT 1", flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    socat.terminate()
    socat.wait()


asyncio.run(main())
