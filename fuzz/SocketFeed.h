#pragma once
// A connected pair of local stream sockets: the fuzz input is written into
// one end and the other end is handed to the code under test as its peer
// connection, so that bytes reach it through its own receive path.
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

namespace vk::fuzz {

struct SocketFeed {
    int ours = -1;   // what the peer writes into
    int theirs = -1; // given to the connection under test (it closes it)

    SocketFeed()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            ours = fds[0];
            theirs = fds[1];
        }
    }
    ~SocketFeed() { Close(); }
    // Writes everything (the socket buffer takes the small inputs whole).
    void Write(const uint8_t* data, size_t size)
    {
        while (size > 0) {
            ssize_t n = ::send(ours, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            data += n;
            size -= size_t(n);
        }
    }
    // The peer hangs up: the reader sees the end after the bytes.
    void Close()
    {
        if (ours >= 0)
            ::close(ours);
        ours = -1;
    }
};

} // namespace vk::fuzz
