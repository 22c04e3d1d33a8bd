// Datagrams of the network modules: the input's first byte chooses what the
// program is waiting for (a BRENO18 answer of 15 or 24 bytes, any answer, a
// configuration block or a version record); the rest is sent back from a
// local module socket and taken through the program's receive routine.
#include "FuzzSupport.h"
#include "comm/IO_SORVEK_BRENO18_NET.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "comm/io_SORVEK_Multi.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vk;

namespace {

// The module end: a UDP socket on 127.0.0.1 that answers the last sender.
struct Module {
    int fd = -1;
    uint16_t port = 0;
    Module()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            std::abort();
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    // Takes the request and answers it with the bytes.
    bool Answer(const uint8_t* data, size_t size)
    {
        uint8_t req[512];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(fd, req, sizeof req, 0, reinterpret_cast<sockaddr*>(&from), &len) < 0)
            return false;
        return sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&from), len) == ssize_t(size);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Module module;
    static TUdpClient client;
    static TSORVEK_BRENO18_NET itf;
    if (size < 2)
        return 0;
    static const int lengths[] = {15, 24, 255, 40, 8};
    const int expected = lengths[data[0] % 5];
    data += 1;
    size -= 1;

    client.Host = "127.0.0.1";
    client.Port = module.port;
    client.ReceiveTimeout = 50;
    const uint8_t payload[7] = {2, 0, 0, 0, 0, 0, 0};
    const std::string frame = DorvanDataFrame(payload, 7, expected);
    if (!client.Send(frame.data(), frame.size()) || !module.Answer(data, size))
        return 0;
    uint8_t answer[256] = {};
    int received = 0;
    if (!ReceiveAnswer(client, answer, expected, &received))
        return 0;
    if (received < 1 || received > 255 || (expected != 255 && received != expected))
        std::abort();

    if (expected == 15 || expected == 24) {
        ApplyBreno18Answer(itf, answer);
    } else if (expected == 40) {
        TDorvan m;
        std::memcpy(m.Config.Bytes.data(), answer, 40);
        (void)SelectListLine(m);
        (void)ModuleValid(&m);
    } else if (expected == 8) {
        TDorvan m;
        std::memcpy(m.VersInfo.Bytes.data(), answer, 8);
        (void)ModuleTypeName(m.VersInfo.TypeCode());
    } else {
        // An external device list line from the same bytes.
        std::string host;
        int port = 0;
        ParseExternalDeviceLine(std::string(reinterpret_cast<const char*>(answer), size_t(received)), host, port);
        (void)HexToInt(host);
    }
    return 0;
}
