// Modbus/TCP answers as they come from a server: the input's first bytes
// choose the request (function, count), the rest arrives on the connection
// and is taken by the exchange's poll, as the function interfaces do.
#include "FuzzSupport.h"
#include "SocketFeed.h"
#include "comm/IO_TCP_Pure.h"
#include "comm/ModbusTcpProtocol.h"
#include "comm/NetSocket.h"

#include <cstdlib>

using namespace vk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const uint8_t functions[] = {1, 2, 3, 4, 5, 6, 15, 16};
    const uint8_t function = functions[data[0] % 8];
    const int count = 1 + (data[1] | (data[2] & 0x07) << 8) % 2000;
    const uint16_t tid = data[3];
    data += 4;
    size -= 4;

    // The parser alone, on the whole buffer.
    const modbus::TAnswer direct = modbus::ParseAnswer(data, size, tid, function, count);
    if (direct.kind != modbus::TAnswer::Incomplete && (direct.consumed == 0 || direct.consumed > size))
        std::abort();
    if (direct.kind == modbus::TAnswer::Good && (function <= 4) && direct.data.size() != size_t(count))
        std::abort();

    // Through a connection.
    fuzz::SocketFeed feed;
    TPureClient client;
    client.Connection = std::make_unique<TNetConnection>(feed.theirs);
    modbus::TExchange ex;
    const std::vector<uint8_t> request = modbus::BuildRequest(tid, 1, function, 1, count, {1.0, 0.0});
    if (!ex.Send(client, request, tid, function, count, 200))
        return 0;
    feed.Write(data, size);
    feed.Close();
    for (int i = 0; i < 1000; ++i) {
        const modbus::TExchange::Status s = ex.Poll(client, 0);
        if (s != modbus::TExchange::NoBytes && s != modbus::TExchange::Partial)
            break;
    }
    return 0;
}
