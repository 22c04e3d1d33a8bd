#pragma once
// The typed value stream of every project, macro, library and clipboard
// stream: each value carries a one-byte tag; raw bytes carry none.
// Readers check every tag and length against what is left and throw
// StreamError naming the byte offset (and the class being read, when known).
#include "platform/Types.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

enum ValueTag : uint8_t {
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaFalse = 8,
    vaTrue = 9,
    vaLString = 12,
};

class StreamError : public std::runtime_error {
public:
    StreamError(const std::string& what, size_t offset, std::string className = {});
    size_t offset() const { return offset_; }
    const std::string& className() const { return className_; }
private:
    size_t offset_;
    std::string className_;
};

// A byte stream in memory. A stream loaded from or meant for a file says so:
// some records (the sheet's print settings) exist only in file streams.
class TStream {
public:
    explicit TStream(bool isFile = false) : isFile_(isFile) {}
    TStream(std::vector<uint8_t> bytes, bool isFile) : data_(std::move(bytes)), isFile_(isFile) {}

    bool isFileStream() const { return isFile_; }
    void setFileStream(bool f) { isFile_ = f; }

    size_t size() const { return data_.size(); }
    size_t position() const { return pos_; }
    void seek(size_t pos) { pos_ = pos > data_.size() ? data_.size() : pos; }
    size_t remaining() const { return data_.size() - pos_; }

    const std::vector<uint8_t>& bytes() const { return data_; }
    std::vector<uint8_t>& bytes() { return data_; }
    void clear() { data_.clear(); pos_ = 0; }

    void write(const void* p, size_t n);
    // Reads exactly n bytes or throws; nothing is consumed on failure.
    void read(void* p, size_t n, const char* what);

    // Loads a whole file (marked as a file stream); throws std::runtime_error.
    static TStream fromFile(const std::string& path);
    // Replaces path as a whole (AtomicWriteFile: mode and links kept).
    void saveToFile(const std::string& path) const;

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
    bool isFile_;
};

class TWriter {
public:
    explicit TWriter(TStream& s) : s_(s) {}
    TStream& stream() { return s_; }

    void WriteInteger(int32_t v);
    void WriteBoolean(bool v);
    // UTF-8 in, Windows-1252 bytes out.
    void WriteString(std::string_view utf8);
    void WriteFloat(Extended v);
    void Write(const void* p, size_t n) { s_.write(p, n); }

private:
    TStream& s_;
};

class TReader {
public:
    explicit TReader(TStream& s) : s_(s) {}
    TStream& stream() { return s_; }

    int32_t ReadInteger();
    bool ReadBoolean();
    std::string ReadString();
    Extended ReadFloat();
    void Read(void* p, size_t n) { s_.read(p, n, "raw data"); }
    // The tag of the next value without consuming it.
    ValueTag NextValue();

    // The class whose data is being read, named in errors.
    void setContext(std::string className) { context_ = std::move(className); }
    const std::string& context() const { return context_; }
    [[noreturn]] void fail(const std::string& what, size_t offset) const;

private:
    uint8_t readTag(const char* what);
    TStream& s_;
    std::string context_;
};

// 80-bit extended <-> its 10 little-endian bytes.
void ExtendedToBytes(Extended v, uint8_t out[10]);
Extended BytesToExtended(const uint8_t in[10]);

// The 6-byte real of old Pascal files.
double Real48ToDouble(const uint8_t in[6]);
void DoubleToReal48(double v, uint8_t out[6]);

// Fields of records written without type tags: fixed text blocks (a length
// byte, then maxChars Windows-1252 bytes, zero after the used length) and
// little-endian integers and reals.
void WriteTextBlock(TWriter& w, const std::string& utf8, size_t maxChars);
std::string ReadTextBlock(TReader& r, size_t maxChars);
void WriteRaw8(TWriter& w, uint8_t v);
uint8_t ReadRaw8(TReader& r);
void WriteRaw16(TWriter& w, int32_t v);   // the low 16 bits
int16_t ReadRaw16(TReader& r);
void WriteRaw32(TWriter& w, uint32_t v);
uint32_t ReadRaw32(TReader& r);
void WriteRawExtended(TWriter& w, Extended v);
Extended ReadRawExtended(TReader& r);
void WriteReal48(TWriter& w, double v);
double ReadReal48(TReader& r);

} // namespace vk
