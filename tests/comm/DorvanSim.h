#pragma once
// A scripted network module of the Dorvan family for tests: answers the
// discovery broadcast, "Dorvan?", "GETCONFIG", "VERSINFO" and data frames on
// a UDP socket, with a BRENO18 I/O model behind the data frames. The same
// model answers the serial form's requests on a pseudo-terminal.
#include <atomic>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk::test {

// The BRENO18's lines and converters.
struct Breno18Model {
    uint8_t Ddr[3] = {0, 0, 0};      // direction registers, set bit = output
    uint8_t Latch[3] = {0, 0, 0};    // output latches
    uint8_t External[3] = {0, 0, 0}; // levels driven from outside onto input lines
    uint16_t Adc[6] = {0, 0, 0, 0, 0, 0};
    uint8_t LastReference = 0xFF;
    int Writes = 0;

    uint8_t Level(int i) const { return uint8_t((Ddr[i] & Latch[i]) | (~Ddr[i] & External[i])); }
    // A 7-byte request; the answer has length bytes (15 serial, 15 or 24 over UDP).
    std::string Handle(const uint8_t* request, int length);
};

// The KALO12: takes the upload records (each answered by a line on the
// serial line, by a 226-byte block over the network) and answers a data
// request ("B" + 12 states + 8 "-") with its 226-character block of labels
// and value texts; a '1' or '0' switches a digital output (a channel whose
// value reads ON or OFF).
struct Kalo12Model {
    std::vector<std::string> Records; // upload records, in order
    std::vector<std::string> Requests; // data requests, in order
    int AnswerFirst = -1;             // answer only this many upload records (-1: all)
    std::string Values[16];
    Kalo12Model();
    // The 226-character block.
    std::string Block() const;
    // One 21-byte frame; serial: the line answering an upload record.
    std::string Handle(const std::string& frame, bool serial);
};

// The DURIX18: its channel table behind the 20-byte frames.
struct Durix18Model {
    uint8_t Modes[18] = {};
    uint8_t Values[18] = {};
    uint8_t Triggers[18] = {};
    uint8_t Inputs[18] = {}; // what the module reports
    char Names[18][18] = {};
    uint8_t Vref = 0;
    std::vector<std::string> Frames;
    std::string Handle(const std::string& frame);
};

class DorvanSim {
public:
    // Binds a UDP socket (port 0: any free port) and starts answering.
    explicit DorvanSim(const std::string& bindAddress = "127.0.0.1", uint16_t port = 0);
    ~DorvanSim();
    DorvanSim(const DorvanSim&) = delete;
    DorvanSim& operator=(const DorvanSim&) = delete;

    uint16_t Port() const { return port_; }
    bool Ok() const { return fd_ >= 0; }

    // What the module says about itself (set before the first request).
    std::string Name = "Lager";
    uint8_t TypeCode = 2;
    uint8_t Ip[4] = {127, 0, 0, 1};
    std::atomic<bool> Silent{false};
    // Before each data-frame answer, a datagram of the same length from
    // another port of the same host.
    std::atomic<bool> SpoofFromOtherPort{false};
    // Another module behind the data frames: gets the payload and the answer
    // length the frame asks for, returns the answer (empty: none). Runs
    // under the module's lock; set before the first request.
    std::function<std::string(const std::string& payload, int length)> DataHandler;
    // Plain text commands (no data frame) of modules that speak text.
    std::function<std::string(const std::string& datagram)> TextHandler;

    // Every datagram received, in order.
    std::vector<std::string> Received();
    void ClearReceived();
    // Runs f on the model under the module's lock.
    template <class F> auto WithModel(F f)
    {
        std::lock_guard<std::mutex> g(m_);
        return f(model_);
    }

private:
    void Run();
    int fd_ = -1;
    int spoofFd_ = -1;
    uint16_t port_ = 0;
    std::mutex m_;
    Breno18Model model_;
    std::vector<std::string> received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace vk::test
