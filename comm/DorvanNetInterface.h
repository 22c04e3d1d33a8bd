#pragma once
// What the family's network forms share: one UDP client on the module's
// address and port, requests paced by the request delay plus a pause after a
// failed send or a missing answer, and the module's settle time after the
// start of a run. Each form keeps its own requests, answers and settings
// table; the stream fields are the table's.
//
// A step never waits for the module: a request goes out in one step, and
// the following steps look for its answer without waiting until it came or
// the client's receive time-out has passed on the program clock.
#include "comm/io_SORVEK_Multi.h"

#include <memory>
#include <string>

class QLoggingCategory;

namespace vk {

class TUdpClient;

class TDorvanNetInterface : public TIOInterface {
public:
    ~TDorvanNetInterface() override;
    std::string Praefix() override { return "Dorvan"; }

    void getKonfigData() override;
    // Points the client at Address and UdpPort, then starts the settle time.
    void SimStart() override;

    static constexpr int32_t kFailurePauseMs = 20000;

    std::string Address = "0.0.0.0";
    int32_t UdpPort = 37155;
    int32_t RequestDelay = 200;

    TUdpClient& Client() { return *client_; }
    bool Awaiting() const { return awaiting_; }
    int32_t ExtraPause() const { return extraPause_; }

protected:
    using TLogCategory = const QLoggingCategory& (*)();
    TDorvanNetInterface(const std::string& name, TLogCategory log);

    // Running, no port waiting and the settle time passed.
    bool StepReady();
    // The request delay (and a failure's pause) has passed since the last
    // request; then it counts from now.
    bool RequestDue();
    // Logs what failed and pauses the requests for kFailurePauseMs.
    void FailurePause(const char* what);

    enum class TAnswer : uint8_t { Waiting, Received, Failed };
    // The request went out: its answer is awaited from now on.
    void RequestSent();
    // The answer of the request, without waiting: Waiting while nothing that
    // counts came and the receive time-out has not passed since the request;
    // Failed on a wrong answer of the module or after the time-out.
    TAnswer TakeAnswer(uint8_t* buffer, int length, int* received = nullptr);

    std::unique_ptr<TUdpClient> client_;
    bool awaiting_ = false;
    uint32_t lastRequest_ = 0;
    uint32_t sentAt_ = 0;
    int32_t extraPause_ = 0;
    TBreno18Settle settle_;
    TLogCategory log_;
};

} // namespace vk
