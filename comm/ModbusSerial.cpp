/*
 * Wraps Modbus request bytes for the serial links and checks serial answers, keeping no state.
 * RtuFrame appends the CRC from Crc16, and AsciiFrame writes hex pairs followed by the LRC.
 * RtuAnswerLength tells from three received bytes how many to wait for. DecodeAscii turns an
 * answer line back into bytes. ParseSerialAnswer hands those bytes to the TCP answer check under a
 * made-up header.
 */
#include "comm/ModbusSerial.h"

#include "hardware/framework/DriverSupport.h"

namespace vk::modbus {

uint16_t Crc16(const uint8_t* p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i)
        Crc16Update(p[i], crc);
    return crc;
}

uint8_t Lrc(const uint8_t* p, size_t n)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = uint8_t(sum + p[i]);
    // The negated sum, so all bytes plus the LRC add up to 0 modulo 256; bytes 0x01 0x03 sum to 4
    // and give 0xFC.
    return uint8_t(-sum);
}

std::vector<uint8_t> RtuFrame(std::vector<uint8_t> adu)
{
    uint16_t crc = Crc16(adu.data(), adu.size());
    adu.push_back(uint8_t(crc));
    adu.push_back(uint8_t(crc >> 8));
    return adu;
}

std::string AsciiFrame(const std::vector<uint8_t>& adu)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string s = ":";
    auto pair = [&](uint8_t b) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    };
    for (uint8_t b : adu)
        pair(b);
    pair(Lrc(adu.data(), adu.size()));
    s += "\r\n";
    return s;
}

size_t RtuAnswerLength(const uint8_t* head)
{
    if (head[1] & 0x80)
        return 5;
    switch (head[1]) {
    case 1: case 2: case 3: case 4:
        return size_t(head[2]) + 5;
    case 5: case 6: case 15: case 16:
        return 8;
    default:
        return 0;
    }
}

bool DecodeAscii(const std::string& line, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (line.empty() || line[0] != ':')
        return false;
    size_t end = line.find("\r\n");
    if (end == std::string::npos)
        end = line.size();
    // Between ':' and the end there must be an even number of characters; ':' alone yields no
    // bytes and true.
    if ((end - 1) % 2 != 0)
        return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 1; i < end; i += 2) {
        int hi = nibble(line[i]), lo = nibble(line[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

TAnswer ParseSerialAnswer(const uint8_t* adu, size_t n, uint8_t unit, uint8_t function, int count)
{
    TAnswer a;
    // A unit other than the request's is rejected at once, and the whole input counts as consumed.
    if (n < 3 || n > 254 || adu[0] != unit) {
        a.kind = TAnswer::Malformed;
        a.consumed = n;
        return a;
    }
    // The TCP checks, with a header made for the answer.
    std::vector<uint8_t> framed{0, 0, 0, 0, uint8_t(n >> 8), uint8_t(n)};
    framed.insert(framed.end(), adu, adu + n);
    a = ParseAnswer(framed.data(), framed.size(), 0, function, count);
    // The whole answer is already there, so a frame the TCP check would still wait on counts as
    // malformed.
    if (a.kind == TAnswer::Incomplete)
        a.kind = TAnswer::Malformed;
    a.consumed = n;
    return a;
}

} // namespace vk::modbus
