// Raw TCP messages from a peer: the input's first bytes set the reception
// (separator or fixed length), the rest arrives on a client connection and
// on a server's peer connection, and messages are taken as the interface does.
#include "FuzzSupport.h"
#include "SocketFeed.h"
#include "comm/IO_TCP_Pure.h"
#include "comm/NetSocket.h"

#include <cstdlib>

using namespace vk;

namespace {
class ProbeServer : public TPureServer {
public:
    ProbeServer() : TPureServer(0, "127.0.0.1") {}
    using TPureServer::ServePeer;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    TPureReception rx;
    rx.Synchronisation = data[0] & 1;
    const size_t sepLen = (data[0] >> 1) & 3;
    rx.FixedLength = int32_t(int8_t(data[1]));
    if (size < 2 + sepLen)
        return 0;
    rx.Separator.assign(reinterpret_cast<const char*>(data + 2), sepLen);
    data += 2 + sepLen;
    size -= 2 + sepLen;

    // Client side: fill, then take every message.
    {
        fuzz::SocketFeed feed;
        TPureClient client;
        client.Reception = rx;
        client.Connection = std::make_unique<TNetConnection>(feed.theirs);
        feed.Write(data, size);
        feed.Close();
        size_t before = 0;
        while (client.Fill(0)) {
            std::string msg;
            while (client.TakeMessage(msg))
                if (msg.size() > kPureMaxMessage)
                    std::abort();
            if (client.Input.size() == before)
                break;
            before = client.Input.size();
        }
    }
    // Server side: one armed request.
    {
        ProbeServer server;
        server.SetReception(rx);
        server.Arm();
        fuzz::SocketFeed feed;
        TNetConnection conn(feed.theirs);
        feed.Write(data, size);
        feed.Close();
        server.ServePeer(conn);
        (void)server.ReceivedText();
    }
    return 0;
}
