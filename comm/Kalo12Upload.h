#pragma once
// Sends a KALO12 configuration to the module, record by record, spread over
// calls of Step so that neither a step of the run nor the user interface
// ever waits for the module.
//
// Serial line: 300 ms, both queues emptied, 300 ms more, then each record is
// answered by a line (ended by a line feed) within 2000 ms. Network: each
// record goes in a data frame and is answered by a 226-byte datagram of the
// module asked within the client's receive time-out; datagrams of others are
// dropped. A missing answer sets the configuration's error flag and ends the
// upload; nothing more is sent. All times are on the program clock.
#include "comm/Kalo12Config.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk {

class TCustomComm;
class TUdpClient;

// Collects a serial answer line without waiting: what has arrived is taken,
// up to and including the line feed, at most kLineBytesPerStep bytes a
// call. Done once the line feed came. A line longer than kMaxLine keeps its
// start and its line feed only.
class TKalo12LineReader {
public:
    static constexpr size_t kMaxLine = 512;

    TKalo12LineReader();
    void Start(uint32_t now)
    {
        text_.clear();
        since_ = now;
    }
    // Takes what has arrived; true when the line is complete.
    bool Poll(TCustomComm& port);
    bool TimedOut(uint32_t now, uint32_t timeoutMs);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    uint32_t since_ = 0;
};

class TKalo12Upload {
public:
    static constexpr uint32_t kPurgeWaitMs = 300;
    static constexpr uint32_t kLineTimeoutMs = 2000;

    enum class TState : uint8_t { Idle, Settling, Sending, Awaiting, Done, Failed };

    // Records are built now (the time of record I is now). A closed port
    // fails at once with nothing sent.
    void StartSerial(TKalo12Config& config, TCustomComm* port, bool permanent, int language);
    void StartUdp(TKalo12Config& config, TUdpClient& client, bool permanent, int language);
    // Does what is due without waiting; true while the upload runs.
    bool Step();
    void Cancel() { state_ = TState::Idle; }

    TState State() const { return state_; }
    bool Running() const { return state_ == TState::Settling || state_ == TState::Sending || state_ == TState::Awaiting; }
    bool Succeeded() const { return state_ == TState::Done; }
    int Answered() const { return answered_; }
    int RecordCount() const { return int(records_.size()); }

    // Called after each answered record with the count so far.
    std::function<void(int)> OnProgress;

private:
    bool StepSerial(uint32_t now);
    bool StepUdp(uint32_t now);
    void Answer();
    void Fail();

    TKalo12Config* config_ = nullptr;
    TCustomComm* port_ = nullptr;
    TUdpClient* client_ = nullptr;
    std::vector<TKalo12Record> records_;
    size_t next_ = 0;
    int answered_ = 0;
    int settlePhase_ = 0;
    uint32_t since_ = 0;
    TKalo12LineReader reader_;
    TState state_ = TState::Idle;
};

} // namespace vk
