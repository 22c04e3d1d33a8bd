#pragma once
// Modbus/TCP client frames for functions 1-6, 15 and 16, and one exchange
// with its time-out.
//
// Request: transaction id (low byte first, as the Windows program sends it;
// servers echo the two bytes as they came), protocol id 0, length (high byte
// first) of what follows, unit id, function, start address - 1, then the
// function's fields. Answers are checked against the header length, the
// transaction id and the function before any data byte is used.
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

struct TPureClient;

namespace modbus {

// A register value from a pin value: rounded (halves to even), clamped to 0..65535.
uint16_t RegisterValue(Extended v);

// The next transaction id of all Modbus/TCP function interfaces: 1..30000.
uint16_t NextTransactionId();
// Starts the count again (the first id after this is 1).
void ResetTransactionIds();

// values: the data pin values of a write function (one for 5 and 6).
std::vector<uint8_t> BuildRequest(uint16_t tid, uint8_t unit, uint8_t function,
                                  int32_t startAddress, int count,
                                  const std::vector<Extended>& values);

struct TAnswer {
    enum Kind {
        Incomplete, // not all bytes of the frame are there yet
        Foreign,    // a whole frame of another transaction: dropped
        Good,
        Exception,
        Malformed,  // header or data do not fit the request
    };
    Kind kind = Incomplete;
    size_t consumed = 0;        // bytes of the frame (Foreign, Good, Exception, Malformed)
    uint8_t exceptionCode = 0;
    std::vector<uint16_t> data; // registers, or bits as 0/1 for functions 1 and 2
};

// Looks at the first frame of buf.
TAnswer ParseAnswer(const uint8_t* buf, size_t n, uint16_t tid, uint8_t function, int count);

// One request and its answer on a client connection, run from the steps.
// Each Poll waits at most sliceMs; the whole request gives up after its
// time-out, however many polls it took.
class TExchange {
public:
    enum Status {
        Idle,
        NoBytes,   // polled and nothing has come yet
        Partial,   // some bytes, not yet the whole answer
        Answered,  // Answer holds a Good or Exception answer
        TimedOut,  // given up, or the connection failed
        Rejected,  // the answer did not fit the request
    };

    bool Send(TPureClient& client, const std::vector<uint8_t>& frame, uint16_t tid,
              uint8_t function, int count, int timeoutMs);
    Status Poll(TPureClient& client, int sliceMs);
    bool Outstanding() const { return outstanding_; }
    void Cancel() { outstanding_ = false; }
    const TAnswer& Answer() const { return answer_; }

private:
    bool outstanding_ = false;
    uint16_t tid_ = 0;
    uint8_t function_ = 0;
    int count_ = 0;
    int64_t deadline_ = 0;
    TAnswer answer_;
};

} // namespace modbus
} // namespace vk
