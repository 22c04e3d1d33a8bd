/*
 * Implements an in-memory byte stream with file loading and saving, a tagged-value writer and
 * reader over it, and fixed-layout helpers for untagged record fields. Each tagged value is one
 * tag byte followed by a little-endian payload. The writer picks the smallest integer form, and
 * the reader accepts any of the three. Read errors become StreamError, carrying the byte offset
 * where the value began and the reader's context, and the typed reads move the position back to
 * that offset.
 */
#include "platform/Filer.h"

#include "platform/Codepage.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vk {

// The message reads like "integer expected, found value tag N (class C) at byte offset 12", with
// the class part only when a name is given.
StreamError::StreamError(const std::string& what, size_t offset, std::string className)
    : std::runtime_error(
          (className.empty() ? what : what + " (class " + className + ")") +
          " at byte offset " + std::to_string(offset)),
      offset_(offset), className_(std::move(className))
{
}

void TStream::write(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    // Appending at the end grows the vector directly; writing inside the data overwrites it and
    // extends only the part that runs past the end.
    if (pos_ == data_.size()) {
        data_.insert(data_.end(), b, b + n);
    } else {
        if (pos_ + n > data_.size())
            data_.resize(pos_ + n);
        std::memcpy(data_.data() + pos_, b, n);
    }
    pos_ += n;
}

void TStream::read(void* p, size_t n, const char* what)
{
    // A short read throws before copying, so the position stays where it was.
    if (n > remaining())
        throw StreamError(std::string("stream ends inside ") + what + " (" + std::to_string(n) +
                              " bytes wanted, " + std::to_string(remaining()) + " left)",
                          pos_);
    std::memcpy(p, data_.data() + pos_, n);
    pos_ += n;
}

TStream TStream::fromFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    // Reads in 64 KiB chunks until fread returns 0; ferror then tells a read error apart from end
    // of file.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad)
        throw std::runtime_error("cannot read " + path);
    return TStream(std::move(bytes), true);
}

void TStream::saveToFile(const std::string& path) const
{
    AtomicWriteFile(path, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

// ---- writer ----

void TWriter::WriteInteger(int32_t v)
{
    // Uses the smallest form that holds v: 100 takes two bytes, 1000 takes three (tag, E8, 03),
    // and 100000 takes five.
    if (v >= -128 && v <= 127) {
        uint8_t b[2] = {vaInt8, uint8_t(int8_t(v))};
        s_.write(b, 2);
    } else if (v >= -32768 && v <= 32767) {
        int16_t w = int16_t(v);
        uint8_t b[3] = {vaInt16, uint8_t(w & 0xFF), uint8_t((uint16_t(w) >> 8) & 0xFF)};
        s_.write(b, 3);
    } else {
        uint32_t u = uint32_t(v);
        uint8_t b[5] = {vaInt32, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        s_.write(b, 5);
    }
}

void TWriter::WriteBoolean(bool v)
{
    uint8_t b = v ? vaTrue : vaFalse;
    s_.write(&b, 1);
}

void TWriter::WriteString(std::string_view utf8)
{
    // Names and most texts are plain ASCII, the same in both codings.
    bool ascii = true;
    // The ASCII check skips conversion in the common case. The length written counts 1252 bytes,
    // so "é" (two UTF-8 bytes) is stored as one.
    for (const char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string converted;
    if (!ascii)
        converted = Utf8ToCp1252(utf8);
    const std::string_view bytes = ascii ? utf8 : std::string_view(converted);
    // Up to 255 bytes take a one-byte length; longer texts take a four-byte little-endian length.
    if (bytes.size() <= 255) {
        uint8_t h[2] = {vaString, uint8_t(bytes.size())};
        s_.write(h, 2);
    } else {
        uint32_t n = uint32_t(bytes.size());
        uint8_t h[5] = {vaLString, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        s_.write(h, 5);
    }
    s_.write(bytes.data(), bytes.size());
}

void TWriter::WriteFloat(Extended v)
{
    uint8_t b[11];
    b[0] = vaExtended;
    ExtendedToBytes(v, b + 1);
    s_.write(b, 11);
}

// ---- reader ----

void TReader::fail(const std::string& what, size_t offset) const
{
    throw StreamError(what, offset, context_);
}

uint8_t TReader::readTag(const char* what)
{
    // Checking here reports what was expected, rather than the stream's generic short-read
    // message.
    if (s_.remaining() < 1)
        fail(std::string("stream ends where ") + what + " was expected", s_.position());
    uint8_t t;
    s_.read(&t, 1, what);
    return t;
}

ValueTag TReader::NextValue()
{
    if (s_.remaining() < 1)
        fail("stream ends where a value was expected", s_.position());
    // Peeks at the tag without moving the position.
    return ValueTag(s_.bytes()[s_.position()]);
}

int32_t TReader::ReadInteger()
{
    size_t at = s_.position();
    uint8_t t = readTag("an integer");
    try {
        switch (t) {
        case vaInt8: {
            int8_t v;
            s_.read(&v, 1, "an integer");
            return v;
        }
        case vaInt16: {
            uint8_t b[2];
            s_.read(b, 2, "an integer");
            // Example: bytes 18 FC give 0xFC18, read as int16 -1000.
            return int16_t(uint16_t(b[0] | (b[1] << 8)));
        }
        case vaInt32: {
            uint8_t b[4];
            s_.read(b, 4, "an integer");
            return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                           (uint32_t(b[3]) << 24));
        }
        default:
            break;
        }
    } catch (const StreamError&) {
        // A short payload is rethrown as the reader's own error at the value's start, with the
        // position restored.
        s_.seek(at);
        fail(std::string("stream ends inside an integer"), at);
    }
    s_.seek(at);
    fail("integer expected, found value tag " + std::to_string(t), at);
}

bool TReader::ReadBoolean()
{
    size_t at = s_.position();
    uint8_t t = readTag("a Boolean");
    if (t == vaTrue)
        return true;
    if (t == vaFalse)
        return false;
    s_.seek(at);
    fail("Boolean expected, found value tag " + std::to_string(t), at);
}

std::string TReader::ReadString()
{
    size_t at = s_.position();
    uint8_t t = readTag("a string");
    uint32_t n = 0;
    if (t == vaString) {
        uint8_t b;
        // Lengths are checked before reading, so errors point at the string's tag and not inside
        // it.
        if (s_.remaining() < 1) { s_.seek(at); fail("stream ends inside a string length", at); }
        s_.read(&b, 1, "a string length");
        n = b;
    } else if (t == vaLString) {
        uint8_t b[4];
        if (s_.remaining() < 4) { s_.seek(at); fail("stream ends inside a string length", at); }
        s_.read(b, 4, "a string length");
        n = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    } else {
        s_.seek(at);
        fail("string expected, found value tag " + std::to_string(t), at);
    }
    // A length past the end is rejected whole, rather than returning part of the text.
    if (n > s_.remaining()) {
        s_.seek(at);
        fail("string length " + std::to_string(n) + " runs past the end of the stream", at);
    }
    std::string raw(reinterpret_cast<const char*>(s_.bytes().data() + s_.position()), n);
    s_.seek(s_.position() + n);
    // Stored bytes are 1252 and come back as UTF-8.
    return Cp1252ToUtf8(raw);
}

Extended TReader::ReadFloat()
{
    size_t at = s_.position();
    uint8_t t = readTag("a floating-point value");
    if (t == vaExtended) {
        uint8_t b[10];
        if (s_.remaining() < 10) { s_.seek(at); fail("stream ends inside a floating-point value", at); }
        s_.read(b, 10, "a floating-point value");
        return BytesToExtended(b);
    }
    // An integer where a float is expected is taken as its value.
    if (t == vaInt8 || t == vaInt16 || t == vaInt32) {
        s_.seek(at);
        return ReadInteger();
    }
    s_.seek(at);
    fail("floating-point value expected, found value tag " + std::to_string(t), at);
}

// ---- number codecs ----

void ExtendedToBytes(Extended v, uint8_t out[10])
{
    // Copies the first 10 bytes of v's storage, so the bytes follow Extended's layout in memory.
    std::memcpy(out, &v, 10);
}

Extended BytesToExtended(const uint8_t in[10])
{
    Extended v = 0;
    std::memcpy(&v, in, 10);
    return v;
}

double Real48ToDouble(const uint8_t in[6])
{
    // Byte 0 is the biased exponent (0 means zero); bytes 1..5 hold 39 mantissa
    // bits, the top bit of byte 5 is the sign.
    if (in[0] == 0)
        return 0.0;
    // Each byte is added and the sum divided by 256, from byte 1 up, so byte 1 ends least
    // significant. The seven bits of byte 5 then form the top of the fraction.
    double mant = 0;
    for (int i = 1; i <= 4; ++i)
        mant = (mant + in[i]) / 256.0;
    mant = (mant + (in[5] & 0x7F)) / 128.0;
    // Example: bytes 130 0 0 0 0 0x40 give mant 0.5 and ldexp(1.5, 1) = 3.0.
    double v = std::ldexp(1.0 + mant, int(in[0]) - 129);
    return (in[5] & 0x80) ? -v : v;
}

void DoubleToReal48(double v, uint8_t out[6])
{
    std::memset(out, 0, 6);
    // Zero, infinities and NaN all leave the six bytes zero, which reads back as 0.
    if (v == 0.0 || !std::isfinite(v))
        return;
    bool neg = v < 0;
    int e;
    double m = std::frexp(std::fabs(v), &e);   // m in [0.5, 1)
    int exp = e + 128;                          // value = (2m) * 2^(e-1), bias 129
    if (exp <= 0)
        return;                                 // too small: zero
    // Too large a value saturates to the largest magnitude the format holds.
    if (exp > 255) {
        exp = 255;
        m = 1.0 - std::ldexp(1.0, -41);
    }
    double frac = m * 2.0 - 1.0;                // hidden bit removed
    // Example: 3.0 gives m 0.75, exp 130, frac 0.5 and bits 2^38, which is stored as 0x40 in byte
    // 5.
    uint64_t bits = uint64_t(std::llround(std::ldexp(frac, 39)));
    if (bits >> 39) {                           // rounding carried into the hidden bit
        bits = 0;
        if (++exp > 255) { exp = 255; bits = (uint64_t(1) << 39) - 1; }
    }
    out[0] = uint8_t(exp);
    out[1] = uint8_t(bits);
    out[2] = uint8_t(bits >> 8);
    out[3] = uint8_t(bits >> 16);
    out[4] = uint8_t(bits >> 24);
    out[5] = uint8_t((bits >> 32) & 0x7F) | (neg ? 0x80 : 0);
}

// ---- untagged record fields ----

void WriteTextBlock(TWriter& w, const std::string& utf8, size_t maxChars)
{
    std::string bytes = Utf8ToCp1252(utf8);
    if (bytes.size() > maxChars)
        bytes.resize(maxChars);
    // The block always takes maxChars + 1 bytes, zero-padded, with the length in the first byte;
    // longer texts are cut at maxChars 1252 bytes.
    std::vector<uint8_t> block(maxChars + 1, 0);
    block[0] = uint8_t(bytes.size());
    std::memcpy(block.data() + 1, bytes.data(), bytes.size());
    w.Write(block.data(), block.size());
}

std::string ReadTextBlock(TReader& r, size_t maxChars)
{
    std::vector<uint8_t> block(maxChars + 1);
    // Reads the whole fixed block whatever the stored length is, so the next field starts in the
    // right place.
    r.Read(block.data(), block.size());
    // A length beyond the block is damage: keep what the block holds.
    const size_t n = std::min<size_t>(block[0], maxChars);
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(block.data()) + 1, n));
}

void WriteRaw8(TWriter& w, uint8_t v) { w.Write(&v, 1); }

uint8_t ReadRaw8(TReader& r)
{
    uint8_t x = 0;
    r.Read(&x, 1);
    return x;
}

void WriteRaw16(TWriter& w, int32_t v)
{
    // Only the low 16 bits are kept, so 70000 is written as 4464.
    const uint16_t u = uint16_t(v);
    const uint8_t b[2] = {uint8_t(u), uint8_t(u >> 8)};
    w.Write(b, 2);
}

int16_t ReadRaw16(TReader& r)
{
    uint8_t b[2];
    r.Read(b, 2);
    // Sign-extends: FF FF reads as -1.
    return int16_t(uint16_t(b[0] | b[1] << 8));
}

void WriteRaw32(TWriter& w, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    w.Write(b, 4);
}

uint32_t ReadRaw32(TReader& r)
{
    uint8_t b[4];
    r.Read(b, 4);
    // Little-endian, matching WriteRaw32.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void WriteRawExtended(TWriter& w, Extended v)
{
    uint8_t b[10];
    ExtendedToBytes(v, b);
    w.Write(b, 10);
}

Extended ReadRawExtended(TReader& r)
{
    uint8_t b[10];
    r.Read(b, 10);
    return BytesToExtended(b);
}

void WriteReal48(TWriter& w, double v)
{
    uint8_t b[6];
    DoubleToReal48(v, b);
    w.Write(b, 6);
}

double ReadReal48(TReader& r)
{
    uint8_t b[6];
    r.Read(b, 6);
    return Real48ToDouble(b);
}

} // namespace vk
