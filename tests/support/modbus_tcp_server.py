"""A Modbus/TCP server for tests: 100 coils, discrete inputs, holding and
input registers of unit 1 (addresses 0..99 on the wire), on 127.0.0.1 at a
free port. Prints "PORT <n>" once it listens; ends when stdin closes."""
import asyncio
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusTcpServer

logging.disable(logging.CRITICAL)


async def main():
    # The slave context adds 1 to every wire address: entry 0 of a block is
    # never served, so values[a] answers wire address a (0..99).
    def block(values):
        return ModbusSequentialDataBlock(0, [0] + values + [0] * (100 - len(values)))

    slave = ModbusSlaveContext(
        di=block([0, 1, 0, 1, 1]),
        co=block([1, 0, 1]),
        hr=block([0, 10, 0xFFFF, 1234]),
        ir=block([0, 7, 8, 9]),
    )
    context = ModbusServerContext(slaves={1: slave}, single=False)
    server = ModbusTcpServer(context, address=("127.0.0.1", 0),
                             allow_reuse_address=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print(f"PORT {port}", flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    await server.shutdown()
    task.cancel()


asyncio.run(main())
