/*
 * A scripted module for the tests: one UDP socket served by a background thread that records every
 * datagram under a mutex and answers the discovery text, GETCONFIG, VERSINFO and TXDATA frames.
 * The constructor binds and starts the thread, and the destructor stops and joins it before
 * closing the sockets. TXDATA frames go to DataHandler when it is set, and otherwise 7-byte
 * payloads go to a BRENO18 model; unrecognized texts go to TextHandler. Two further models turn
 * KALO12 and DURIX18 frames into answers.
 */
#include "DorvanSim.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vk::test {

std::string Breno18Model::Handle(const uint8_t* req, int length)
{
    // The low 7 bits of the first byte are kept as the reference; with bit 7 clear, the frame also
    // writes the direction and latch bytes of all three ports and counts one write.
    LastReference = uint8_t(req[0] & 0x7F);
    if (!(req[0] & 0x80)) {
        for (int i = 0; i < 3; ++i) {
            Ddr[i] = req[1 + i];
            Latch[i] = req[4 + i];
        }
        ++Writes;
    }
    // The answer is three level bytes, each ADC value high byte first, and the three direction
    // bytes, then padded with zeros or cut to the requested length.
    std::string a;
    for (int i = 0; i < 3; ++i)
        a.push_back(char(Level(i)));
    for (uint16_t v : Adc) {
        a.push_back(char(v >> 8));
        a.push_back(char(v & 0xFF));
    }
    for (int i = 0; i < 3; ++i)
        a.push_back(char(Ddr[i]));
    a.resize(size_t(length), '\0');
    return a;
}

DorvanSim::DorvanSim(const std::string& bindAddress, uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, bindAddress.c_str(), &a.sin_addr);
    // If bind fails, fd_ stays -1 and no thread starts.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // With port 0 the system picked a free port; the real one is read back.
    port_ = ntohs(a.sin_port);
    // A second, unbound socket whose sends leave from a different port than the module's.
    spoofFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    thread_ = std::thread([this] { Run(); });
}

DorvanSim::~DorvanSim()
{
    // The thread checks stop_ after each 20 ms poll, so the join returns within about that time.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
    if (spoofFd_ >= 0)
        ::close(spoofFd_);
}

std::vector<std::string> DorvanSim::Received()
{
    std::lock_guard<std::mutex> g(m_);
    // Returns a copy taken under the lock, since the thread appends concurrently.
    return received_;
}

void DorvanSim::ClearReceived()
{
    std::lock_guard<std::mutex> g(m_);
    received_.clear();
}

void DorvanSim::Run()
{
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms poll lets the loop see stop_ even when nothing arrives.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buf[512];
        char ctrl[256];
        sockaddr_in from{};
        iovec iov{buf, sizeof buf};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = ctrl;
        msg.msg_controllen = sizeof ctrl;
        ssize_t n = ::recvmsg(fd_, &msg, 0);
        if (n < 0)
            continue;
        bool broadcast = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                // A datagram counts as broadcast only when its destination was 255.255.255.255.
                broadcast = info.ipi_addr.s_addr == htonl(INADDR_BROADCAST);
            }
        std::string d(buf, size_t(n));
        std::string answer;
        {
            std::lock_guard<std::mutex> g(m_);
            received_.push_back(d);
            // A silent module still records the request; leaving the block releases the lock.
            if (Silent)
                continue;
            if (d == "Dorvan?") {
                answer = "Dorvan!";
                // Only an answer to a broadcast carries the module's address bytes.
                if (broadcast)
                    answer.append(reinterpret_cast<const char*>(Ip), 4);
            } else if (d == "GETCONFIG") {
                // 40 bytes: the port low byte first at 0 and 1, the address at 2 to 5 and up to 18
                // name bytes from offset 22.
                answer.assign(40, '\0');
                answer[0] = char(port_ & 0xFF);
                answer[1] = char(port_ >> 8);
                std::memcpy(&answer[2], Ip, 4);
                for (size_t i = 0; i < Name.size() && i < 18; ++i)
                    answer[22 + i] = Name[i];
            } else if (d == "VERSINFO") {
                answer = std::string("\x01", 1) + char(TypeCode) + std::string("\x10\x20\x30\x40\x50\x60", 6);
            } else if (d.size() >= 8 && d.compare(0, 6, "TXDATA") == 0) {
                // The second-to-last byte is the expected answer length, and the payload sits
                // between the 6-byte prefix and the last two bytes.
                int length = uint8_t(d[d.size() - 2]);
                if (DataHandler)
                    answer = DataHandler(d.substr(6, d.size() - 8), length);
                else if (d.size() - 8 == 7)
                    answer = model_.Handle(reinterpret_cast<const uint8_t*>(d.data() + 6), length);
            } else if (TextHandler) {
                answer = TextHandler(d);
            }
        }
        if (answer.empty())
            continue;
        // The forgery is the same size as the answer but filled with 0xEE, and it is sent from the
        // other socket.
        if (SpoofFromOtherPort && (d.compare(0, 6, "TXDATA") == 0 || TextHandler)) {
            std::string fake(answer.size(), '\xEE');
            ::sendto(spoofFd_, fake.data(), fake.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
            ::usleep(2000); // the forgery arrives first
        }
        ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
}

Kalo12Model::Kalo12Model()
{
    for (int i = 0; i < 16; ++i)
        Values[i] = "  0.00";
}

std::string Kalo12Model::Block() const
{
    std::string out;
    for (int i = 0; i < 16; ++i) {
        std::string label = "CH" + std::to_string(i) + "    ";
        // Values are padded with spaces and cut to exactly six characters, as are the labels
        // below; e.g. channel 3 gives "CH3   ;  0.00;".
        std::string value = (Values[i] + "      ").substr(0, 6);
        out += label.substr(0, 6) + ";" + value + ";";
    }
    return out + "\r\n";
}

std::string Kalo12Model::Handle(const std::string& frame, bool serial)
{
    // Only 21-byte frames are handled; any other size gets no answer.
    if (frame.size() != 21)
        return {};
    if (frame[0] == 'B') {
        Requests.push_back(frame);
        // Of the first 12 channels, only those now reading ON or OFF switch, by the frame
        // character at 1 + i; any other character leaves the channel unchanged.
        for (int i = 0; i < 12; ++i) {
            // Only the digital outputs switch.
            if (Values[i].find("ON") == std::string::npos && Values[i].find("OFF") == std::string::npos)
                continue;
            if (frame[size_t(1 + i)] == '1')
                Values[i] = "    ON";
            else if (frame[size_t(1 + i)] == '0')
                Values[i] = "   OFF";
        }
        return Block();
    }
    Records.push_back(frame);
    // With AnswerFirst at 0 or above, records after that count get no answer; e.g. with 2 the
    // third record goes unanswered.
    if (AnswerFirst >= 0 && int(Records.size()) > AnswerFirst)
        return {};
    return serial ? std::string("OK ") + frame[0] + "\r\n" : Block();
}

std::string Durix18Model::Handle(const std::string& f)
{
    // Only 20-byte frames are handled; the answer is always 20 bytes, and unknown commands get it
    // all zeros.
    if (f.size() != 20)
        return {};
    Frames.push_back(f);
    std::string a(20, '\0');
    // Byte 1 is the channel, and only channels 1 to 18 touch the name table.
    const uint8_t ch = uint8_t(f[1]);
    // Copies an 18-byte table into answer bytes 2 to 19.
    auto table = [&](uint8_t* t) { std::memcpy(&a[2], t, 18); };
    switch (f[0]) {
    case 'O': if (ch >= 1 && ch <= 18) std::memcpy(&a[2], Names[ch - 1], 18); break;
    case 'N': if (ch >= 1 && ch <= 18) { std::memcpy(Names[ch - 1], &f[2], 18); std::memcpy(&a[2], Names[ch - 1], 18); } break;
    case 'E': table(Modes); break;
    case 'D': std::memcpy(Modes, &f[2], 18); table(Modes); break;
    case 'G': table(Triggers); break;
    case 'F': std::memcpy(Triggers, &f[2], 18); table(Triggers); break;
    // Reports the reference in answer byte 1, while 'V' sets it from frame byte 1.
    case 'W': a[1] = char(Vref); break;
    case 'V': Vref = uint8_t(f[1]); break;
    // Stores the frame's 18 bytes as Values but answers with the Inputs table.
    case 'S': std::memcpy(Values, &f[2], 18); table(Inputs); break;
    case 'T': table(Inputs); break;
    default: break;
    }
    return a;
}

} // namespace vk::test
