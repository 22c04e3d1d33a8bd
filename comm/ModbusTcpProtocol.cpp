/*
 * Builds Modbus/TCP request frames, checks answer frames against the request that was sent, and
 * runs one exchange over a client connection. Transaction ids come from one counter shared by
 * every caller in the process. A caller builds a frame with BuildRequest, passes it to
 * TExchange::Send, then calls Poll until it returns something other than NoBytes or Partial. Poll
 * cuts frames off the client's input with ParseAnswer, which reports how many bytes each frame
 * took.
 */
#include "comm/ModbusTcpProtocol.h"

#include "comm/IO_TCP_Pure.h"
#include "comm/NetSocket.h"

#include <atomic>
#include <cmath>

namespace vk::modbus {

namespace {
std::atomic<uint16_t> lastTid{0};

void put16(std::vector<uint8_t>& f, unsigned v)
{
    f.push_back(uint8_t(v >> 8));
    f.push_back(uint8_t(v));
}
} // namespace

uint16_t RegisterValue(Extended v)
{
    // NaN and anything at or below 0 give 0, and anything at or above 65535 gives 65535. In
    // between, 2.5 rounds to 2 and 3.5 to 4.
    if (std::isnan(v) || v <= 0)
        return 0;
    if (v >= 65535)
        return 65535;
    return uint16_t(RoundHalfEven(v));
}

uint16_t NextTransactionId()
{
    uint16_t t = lastTid.load();
    // After 30000 the count wraps to 1, so 0 is never handed out; after a reset the first id is 1.
    t = t >= 30000 ? 1 : uint16_t(t + 1);
    lastTid = t;
    return t;
}

void ResetTransactionIds()
{
    lastTid = 0;
}

std::vector<uint8_t> BuildRequest(uint16_t tid, uint8_t unit, uint8_t function,
                                  int32_t startAddress, int count,
                                  const std::vector<Extended>& values)
{
    auto value = [&](int k) { return k < int(values.size()) ? values[size_t(k)] : Extended(0); };
    std::vector<uint8_t> pdu;
    pdu.push_back(unit);
    pdu.push_back(function);
    // The wire address is one less than the given one, kept to 16 bits: 1 becomes 0, and 0 becomes
    // 0xFFFF.
    put16(pdu, unsigned(startAddress - 1) & 0xFFFF);
    switch (function) {
    case 1: case 2: case 3: case 4:
        put16(pdu, unsigned(count));
        break;
    case 5:
        // The coil is switched on (0xFF00) only for a value above 2.5; a missing value counts as
        // 0.
        put16(pdu, value(0) > 2.5L ? 0xFF00 : 0x0000);
        break;
    case 6:
        put16(pdu, RegisterValue(value(0)));
        break;
    case 15: {
        put16(pdu, unsigned(count));
        // One bit per coil, with the first coil in the lowest bit of the first byte: count 10
        // takes two bytes, and coils 8 and 9 go in bits 0 and 1 of the second.
        int bytes = (count + 7) / 8;
        pdu.push_back(uint8_t(bytes));
        for (int b = 0; b < bytes; ++b) {
            uint8_t x = 0;
            for (int bit = 0; bit < 8; ++bit) {
                int k = b * 8 + bit;
                if (k < count && value(k) > 2.5L)
                    x |= uint8_t(1u << bit);
            }
            pdu.push_back(x);
        }
        break;
    }
    case 16:
        put16(pdu, unsigned(count));
        pdu.push_back(uint8_t(2 * count));
        for (int k = 0; k < count; ++k)
            put16(pdu, RegisterValue(value(k)));
        break;
    default:
        break;
    }
    std::vector<uint8_t> f;
    f.reserve(6 + pdu.size());
    // The transaction id goes low byte first, unlike every other field; ParseAnswer reads it back
    // the same way.
    f.push_back(uint8_t(tid));
    f.push_back(uint8_t(tid >> 8));
    put16(f, 0);
    put16(f, unsigned(pdu.size()));
    f.insert(f.end(), pdu.begin(), pdu.end());
    return f;
}

TAnswer ParseAnswer(const uint8_t* buf, size_t n, uint16_t tid, uint8_t function, int count)
{
    TAnswer a;
    if (n < 6)
        return a;
    size_t length = size_t(buf[4]) << 8 | buf[5];
    // Unit and function at least; a longer PDU than any answer is no answer.
    if (length < 2 || length > 254) {
        a.kind = TAnswer::Malformed;
        a.consumed = n;
        return a;
    }
    if (n < 6 + length)
        return a;
    a.consumed = 6 + length;
    uint16_t gotTid = uint16_t(buf[0] | buf[1] << 8);
    // A whole frame of another transaction is still consumed, so the caller can go on to the next
    // frame.
    if (gotTid != tid) {
        a.kind = TAnswer::Foreign;
        return a;
    }
    const uint8_t* pdu = buf + 6; // unit, function, ...
    size_t pduLen = length;
    uint8_t fn = pdu[1];
    // The protocol id must be 0, and the function, exception bit aside, must be the request's.
    if ((buf[2] | buf[3]) != 0 || (fn & 0x7F) != function || pduLen < 3) {
        a.kind = TAnswer::Malformed;
        return a;
    }
    if (fn & 0x80) {
        a.kind = TAnswer::Exception;
        a.exceptionCode = pdu[2];
        return a;
    }
    switch (function) {
    case 1: case 2: {
        // The answer may carry more data bytes than asked for but not fewer; count 10 needs at
        // least two, unpacked lowest bit first.
        size_t need = size_t(count + 7) / 8;
        size_t bytes = pdu[2];
        if (bytes < need || pduLen < 3 + bytes) {
            a.kind = TAnswer::Malformed;
            return a;
        }
        for (int k = 0; k < count; ++k)
            a.data.push_back((pdu[3 + k / 8] >> (k % 8)) & 1);
        break;
    }
    case 3: case 4: {
        size_t need = size_t(2 * count);
        size_t bytes = pdu[2];
        if (bytes < need || pduLen < 3 + bytes) {
            a.kind = TAnswer::Malformed;
            return a;
        }
        for (int k = 0; k < count; ++k)
            a.data.push_back(uint16_t(pdu[3 + 2 * k] << 8 | pdu[4 + 2 * k]));
        break;
    }
    default:
        // Write answers echo address and value or quantity.
        if (pduLen < 6) {
            a.kind = TAnswer::Malformed;
            return a;
        }
        break;
    }
    a.kind = TAnswer::Good;
    return a;
}

bool TExchange::Send(TPureClient& client, const std::vector<uint8_t>& frame, uint16_t tid,
                     uint8_t function, int count, int timeoutMs)
{
    // Cleared first, so a failed send leaves no request waiting for an answer.
    outstanding_ = false;
    // Bytes left from an earlier request belong to nobody now.
    client.Input.clear();
    // Fill(0) pulls in whatever has already arrived, so the second clear drops that too.
    client.Fill(0);
    client.Input.clear();
    if (!client.Connection->Send(frame.data(), frame.size()))
        return false;
    outstanding_ = true;
    tid_ = tid;
    function_ = function;
    count_ = count;
    deadline_ = NetNowMs() + timeoutMs;
    answer_ = {};
    return true;
}

TExchange::Status TExchange::Poll(TPureClient& client, int sliceMs)
{
    if (!outstanding_)
        return Idle;
    int64_t left = deadline_ - NetNowMs();
    // Waits for the rest of the time-out or one slice, whichever is shorter, and never less than
    // 0: with 30 ms left and a 100 ms slice it waits 30.
    int wait = int(left < sliceMs ? (left > 0 ? left : 0) : sliceMs);
    bool up = client.Fill(wait);
    // Foreign frames are dropped one after another until the request's answer, a malformed frame
    // or an unfinished frame comes up.
    for (;;) {
        TAnswer a = ParseAnswer(reinterpret_cast<const uint8_t*>(client.Input.data()),
                                client.Input.size(), tid_, function_, count_);
        if (a.kind == TAnswer::Incomplete)
            break;
        client.Input.erase(0, a.consumed);
        if (a.kind == TAnswer::Foreign)
            continue;
        outstanding_ = false;
        if (a.kind == TAnswer::Malformed)
            return Rejected;
        answer_ = std::move(a);
        return Answered;
    }
    if (!up || NetNowMs() >= deadline_) {
        outstanding_ = false;
        return TimedOut;
    }
    return client.Input.empty() ? NoBytes : Partial;
}

} // namespace vk::modbus
