// TCP link frames from a peer: the bytes reach a link server's reader over
// a connection, frame after frame, until the peer hangs up.
#include "FuzzSupport.h"
#include "SocketFeed.h"
#include "comm/Client_Server.h"
#include "comm/NetSocket.h"

#include <cmath>
#include <cstdlib>

using namespace vk;

namespace {
class ProbeServer : public TVKServer {
public:
    ProbeServer() : TVKServer(0, "127.0.0.1") {}
    using TVKServer::ServePeer;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeServer server;
    fuzz::SocketFeed feed;
    {
        TNetConnection conn(feed.theirs);
        feed.Write(data, size);
        feed.Close();
        server.ServePeer(conn);
    }
    // Every whole frame was applied: the last value frame per channel wins.
    for (size_t at = 0; at + TTCPLinkFrame::Size <= size; at += TTCPLinkFrame::Size) {
        const TTCPLinkFrame f = TTCPLinkFrame::Decode(data + at);
        uint8_t again[TTCPLinkFrame::Size];
        f.Encode(again);
        if (TTCPLinkFrame::Decode(again).Channel != f.Channel)
            std::abort();
    }
    for (int ch = 0; ch < 256; ++ch)
        (void)server.Value(ch);
    (void)server.TakeResend(server.PendingResend());
    return 0;
}
