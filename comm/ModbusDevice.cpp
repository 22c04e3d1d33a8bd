/*
 * Runs Modbus client requests over TCP, RTU or ASCII links and stores device, preset and request
 * lists in a binary record stream. A TModbusConnectData holds one link's settings and its open
 * socket or serial descriptor. A TModbusRequest owns one as Device: it builds the frame, sends it,
 * reads and checks the answer, and turns the returned words into text. Execute is the usual entry;
 * it connects, sends, receives and formats, always disconnects, then waits Pause milliseconds, and
 * StartModbusThread runs it on a detached thread over a private copy of the request. Records are
 * written and read field by field in one fixed order, so the WriteRecord and ReadRecord of each
 * type must change together.
 */
#include "comm/ModbusDevice.h"

#include "comm/ModbusSerial.h"
#include "comm/ModbusTcpProtocol.h"
#include "comm/NetSocket.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialSettings.h"
#include "hardware/serial/SerialTty.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace vk {

Q_LOGGING_CATEGORY(lcModbusClient, "velmarok.driver.modbusclient")

namespace {

// True when the UI language is German; picks between the two texts of each user-facing message.
bool German()
{
    return UiLanguage() == LangGerman;
}

// Milliseconds on the steady clock, used for deadlines and pauses, so wall-clock changes neither
// stretch nor cut a time-out.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One transaction counter for all request lists, 1..30000.
std::atomic<uint16_t> gListTid{0};

// Lock-free step with wrap-around: compare_exchange_weak reloads t and retries when another thread
// moved the counter in between. Starting from 0 the first id is 1, and after 30000 it wraps to 1,
// so 0 is never returned; serial requests use tid 0 in Send.
uint16_t NextListTid()
{
    uint16_t t = gListTid.load();
    uint16_t n;
    do {
        n = t >= 30000 ? 1 : uint16_t(t + 1);
    } while (!gListTid.compare_exchange_weak(t, n));
    return n;
}

// Maps FunctionIndex 0..7 to the Modbus function code; ReadRecord limits FunctionIndex to this
// table's size of 8.
constexpr uint8_t kFunctionCodes[8] = {1, 2, 3, 4, 5, 6, 15, 16};

std::string IntText(int64_t v)
{
    return std::to_string(v);
}

// Fixed-width upper-case hex with a "$" prefix, and higher digits are cut off. For example,
// HexText(0x1A, 4) gives "$001A" and HexText(0x12345, 4) gives "$2345".
std::string HexText(uint32_t v, int digits)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string s(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[size_t(i)] = kHex[v & 15];
    return "$" + s;
}

// Fixed-width binary with a "%" prefix, lowest bit last; for example, BinText(5, 4) gives "%0101".
std::string BinText(uint32_t v, int digits)
{
    std::string s(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 1)
        s[size_t(i)] = char('0' + (v & 1));
    return "%" + s;
}

// Up to 6 significant digits in general notation, and NaN or infinity print as "0". For example,
// 0.1f widened to double gives "0.1", and 1234567.0 gives "1.23457e+06".
std::string GeneralText(double v)
{
    if (!std::isfinite(v))
        return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// One value in the response format; bits: 16 or 32; isSigned for INTEGER types.
std::string FormatValue(uint32_t raw, int bits, bool isSigned, bool isFloat, uint8_t format)
{
    // Sign extension follows the width: raw 0xFFFF with bits 16 and isSigned gives -1, and without
    // isSigned it gives 65535.
    int64_t number = isSigned ? (bits == 16 ? int64_t(int16_t(uint16_t(raw))) : int64_t(int32_t(raw))) : int64_t(raw);
    // Format 1 gives bits/4 hex digits, 2 gives bits binary digits, 3 gives True/False, and 4
    // gives general notation, reading raw as a float bit pattern when isFloat. Any other value
    // prints the plain integer.
    switch (format) {
    case 1:
        return HexText(raw, bits / 4);
    case 2:
        return BinText(raw, bits);
    case 3:
        return raw != 0 ? "True" : "False";
    case 4: {
        if (isFloat) {
            float f;
            std::memcpy(&f, &raw, 4);
            return GeneralText(double(f));
        }
        return GeneralText(double(number));
    }
    default:
        return IntText(number);
    }
}

} // namespace

// Selectable option texts. The stored BaudIndex, DataBitsIndex, StopBitsIndex, ParityIndex and
// FlowIndex are positions in these lists, and ReadRecord bounds them by the same sizes.
const std::vector<std::string>& ModbusBaudList()
{
    static const std::vector<std::string> l{"110",   "300",   "600",   "1200",   "2400",   "4800",
                                            "9600",  "14400", "19200", "38400",  "56000",  "57600",
                                            "115200", "128000", "256000", "230400", "460800", "921600"};
    return l;
}
const std::vector<std::string>& ModbusDataBitsList()
{
    static const std::vector<std::string> l{"4", "5", "6", "7", "8"};
    return l;
}
const std::vector<std::string>& ModbusStopBitsList()
{
    static const std::vector<std::string> l{"1", "1,5", "2"};
    return l;
}
const std::vector<std::string>& ModbusParityList()
{
    static const std::vector<std::string> l{"None", "Odd", "Even", "Mark", "Space"};
    return l;
}
const std::vector<std::string>& ModbusFlowList()
{
    static const std::vector<std::string> l{"None", "RTS / CTS", "DTR / DSR"};
    return l;
}

// Looks up a Modbus exception code in the table and returns its text in the UI language. Codes
// missing from the table, such as 0 or 9, give the unknown-error text.
std::string ModbusExceptionText(int code)
{
    struct Row {
        int Code;
        const char* En;
        const char* De;
    };
    static const Row kRows[] = {
        {1, "Illegal Function", "Funktion nicht erlaubt"},
        {2, "Illegal Data Address", "Adresse nicht erlaubt"},
        {3, "Illegal Data Value", "Wert nicht erlaubt"},
        {4, "Failure In Associated Device", "Fehler im Gerät"},
        {5, "Acknowledge", "Bestätigung"},
        {6, "Busy, Rejected Message", "Nachricht nicht verarbeitet."},
        {7, "NAK – Negative Acknowledgement", "NAK – Negative Bestätigung"},
        {8, "Memory Parity Error", "Speicherparitätsfehler"},
        {10, "Gateway Path Unavailable", "Gateway nicht verfügbar"},
        {11, "Gateway Target Device Failed to respond", "Gateway Kein Antwort vom Gerät"},
    };
    for (const Row& r : kRows)
        if (r.Code == code)
            return German() ? r.De : r.En;
    return German() ? "Unbekannter Fehler" : "Unknown Error";
}

// ---- device ----

TModbusConnectData::TModbusConnectData() = default;

// Closes whatever socket or serial descriptor the device still holds when it is destroyed.
TModbusConnectData::~TModbusConnectData()
{
    Disconnect();
}

// Copies settings only; the live connection (tcp_, fd_) stays with each object. Copying an object
// onto itself does nothing.
void TModbusConnectData::CopyFrom(const TModbusConnectData& o)
{
    if (&o == this)
        return;
    Name = o.Name;
    Kind = o.Kind;
    Host = o.Host;
    TcpPort = o.TcpPort;
    ComNumber = o.ComNumber;
    BaudIndex = o.BaudIndex;
    DataBitsIndex = o.DataBitsIndex;
    StopBitsIndex = o.StopBitsIndex;
    ParityIndex = o.ParityIndex;
    FlowIndex = o.FlowIndex;
    ConnectTimeout = o.ConnectTimeout;
    CheckSum = o.CheckSum;
}

// Text for messages, for example "plc:502" for TCP or "COM3" for any other kind.
std::string TModbusConnectData::AddressText() const
{
    if (Kind == kModbusTcp)
        return Host + ":" + std::to_string(TcpPort);
    return "COM" + std::to_string(ComNumber);
}

// Opens the link and does nothing when already connected. Failures are only logged, so callers
// must check IsConnected afterwards, as Execute does.
void TModbusConnectData::Connect()
{
    if (IsConnected())
        return;
    if (Kind == kModbusTcp) {
        if (!tcp_)
            tcp_ = std::make_unique<TNetConnection>();
        tcp_->Host = Host;
        tcp_->Port = uint16_t(TcpPort);
        // A ConnectTimeout of 0 or less is raised to 1, so the connect attempt always has a limit.
        if (!tcp_->Connect(ConnectTimeout > 0 ? ConnectTimeout : 1))
            qCInfo(lcModbusClient) << Name.c_str() << "cannot connect to" << AddressText().c_str();
        return;
    }
    // COM numbers outside 1..99 leave the device unconnected, without a log entry.
    if (ComNumber < 1 || ComNumber > 99)
        return;
    const std::string path = ComDevicePath(ComNumber);
    // Non-blocking so that Send and ReadMore can bound every wait with poll; O_NOCTTY keeps the
    // port from becoming the process's controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCInfo(lcModbusClient) << Name.c_str() << "cannot open" << path.c_str() << std::strerror(errno);
        return;
    }
    TSerialLineSettings s;
    // Out-of-range indexes fall back to index 6 for baud (the "9600" entry) and index 4 for data
    // bits (the "8" entry). Stop bits are given in tenths, so "1,5" at index 1 becomes 15 and
    // anything other than 1 or 2 becomes 10.
    s.BaudRate = BaudRateValue(TBaudRate(BaudIndex < ModbusBaudList().size() ? BaudIndex : 6));
    s.DataBits = DataBitsValue(TDataBits(DataBitsIndex < 5 ? DataBitsIndex : 4));
    // The letter at ParityIndex is the first letter of the matching ModbusParityList entry; an
    // out-of-range index means None.
    s.Parity = "NOEMS"[ParityIndex < 5 ? ParityIndex : 0];
    s.StopBits = StopBitsIndex == 1 ? 15 : StopBitsIndex == 2 ? 20 : 10;
    // On refused settings the descriptor is closed here, because fd_ is not yet set and Disconnect
    // would not see it.
    if (int e = ApplyTtyLineSettings(fd, s); e != 0) {
        qCInfo(lcModbusClient) << Name.c_str() << "line settings refused on" << path.c_str() << std::strerror(e);
        ::close(fd);
        return;
    }
    // Drops bytes that arrived before the port was set up, then sets fd_, which is what
    // IsConnected tests for serial kinds.
    TtyFlushInput(fd);
    fd_ = fd;
}

// Can be called repeatedly, because both handles are reset to their empty state after closing; the
// next TCP Connect builds a fresh TNetConnection.
void TModbusConnectData::Disconnect()
{
    if (tcp_) {
        tcp_->Disconnect();
        tcp_.reset();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool TModbusConnectData::IsConnected() const
{
    // TCP counts as connected only while the connection object reports it. Serial kinds only need
    // an open descriptor, and the line itself is not checked.
    return Kind == kModbusTcp ? tcp_ && tcp_->Connected() : fd_ >= 0;
}

// Returns 0 when every byte was written and -1 otherwise. On serial ports partial writes are
// continued, and EAGAIN, EINTR or a zero-byte write wait on POLLOUT. The whole send shares one
// second, counted from the start of the call rather than per write.
int TModbusConnectData::Send(const std::vector<uint8_t>& bytes)
{
    if (Kind == kModbusTcp)
        return tcp_ && tcp_->Write(bytes.data(), bytes.size(), ConnectTimeout) ? 0 : -1;
    if (fd_ < 0)
        return -1;
    size_t done = 0;
    const int64_t deadline = NowMs() + 1000;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        const int64_t left = deadline - NowMs();
        if (left <= 0)
            return -1;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, int(left));
    }
    return 0;
}

// Appends what one read delivers, at most 512 bytes on serial, and returns false on time-out,
// error or end of data. Receive keeps calling it and parses the growing buffer.
bool TModbusConnectData::ReadMore(std::vector<uint8_t>& buf, int timeoutMs)
{
    if (Kind == kModbusTcp) {
        if (!tcp_)
            return false;
        return tcp_->ReadSome(buf, timeoutMs) > 0;
    }
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return false;
    uint8_t tmp[512];
    ssize_t n = ::read(fd_, tmp, sizeof tmp);
    if (n <= 0)
        return false;
    buf.insert(buf.end(), tmp, tmp + n);
    return true;
}

// Only serial input is discarded. A stale TCP answer is instead dropped in Receive when
// ParseAnswer marks it Foreign.
void TModbusConnectData::Flush()
{
    if (fd_ >= 0)
        TtyFlushInput(fd_);
}

// The field order is the file format and must match ReadRecord. The constant 1 is a record version
// that tells ReadRecord a CheckSum flag follows.
void TModbusConnectData::WriteRecord(TWriter& w) const
{
    w.WriteString(Name);
    w.WriteInteger(Kind);
    w.WriteString(Host);
    w.WriteInteger(TcpPort);
    w.WriteInteger(ComNumber);
    w.WriteInteger(BaudIndex);
    w.WriteInteger(DataBitsIndex);
    w.WriteInteger(StopBitsIndex);
    w.WriteInteger(ParityIndex);
    w.WriteInteger(FlowIndex);
    w.WriteInteger(ConnectTimeout);
    w.WriteInteger(1);
    w.WriteBoolean(CheckSum);
}

namespace {
// An index or byte field of a record: out of range is a damaged record.
uint8_t ReadIndex(TReader& r, int limit, const char* what)
{
    // The position is taken before the read so the error points at the start of the bad field.
    // Every call here passes a limit of at most 256, so an accepted value fits the uint8_t result.
    const size_t at = r.stream().position();
    int32_t v = r.ReadInteger();
    if (v < 0 || v >= limit)
        r.fail(std::string(what) + " " + std::to_string(v) + " out of range", at);
    return uint8_t(v);
}
} // namespace

void TModbusConnectData::ReadRecord(TReader& r)
{
    Name = r.ReadString();
    // Kind accepts three values, and each serial index is bounded by the size of its option list.
    Kind = ReadIndex(r, 3, "Modbus kind");
    Host = r.ReadString();
    TcpPort = r.ReadInteger();
    ComNumber = r.ReadInteger();
    BaudIndex = ReadIndex(r, int(ModbusBaudList().size()), "baud index");
    DataBitsIndex = ReadIndex(r, 5, "data-bits index");
    StopBitsIndex = ReadIndex(r, 3, "stop-bits index");
    ParityIndex = ReadIndex(r, 5, "parity index");
    FlowIndex = ReadIndex(r, 3, "flow-control index");
    ConnectTimeout = r.ReadInteger();
    // Only version 1 carries a CheckSum field; for any other version nothing more is read and
    // CheckSum defaults to true.
    const int32_t version = r.ReadInteger();
    CheckSum = version == 1 ? r.ReadBoolean() : true;
}

// ---- request ----

TModbusRequest::TModbusRequest() = default;
TModbusRequest::~TModbusRequest() = default;

// An out-of-range FunctionIndex reads as index 0, which is function code 1.
uint8_t TModbusRequest::FunctionCode() const
{
    return kFunctionCodes[FunctionIndex < 8 ? FunctionIndex : 0];
}

// Number of registers or coils on the wire. A 32-bit type takes two registers per value, so
// NumValues 3 gives 6.
int TModbusRequest::RegisterCount() const
{
    return Is32Bit() ? 2 * NumValues : NumValues;
}

// Returns item i of the semicolon-separated write text, using CurrentWriteValue when it is set and
// DefaultWriteValue otherwise. For "1;2", item 1 is "2" and item 2 is "0", because a missing item
// reads as "0"; an empty item between two semicolons comes back as an empty string.
std::string TModbusRequest::ValueItem(int i) const
{
    const std::string& text = CurrentWriteValue.empty() ? DefaultWriteValue : CurrentWriteValue;
    size_t start = 0;
    for (int k = 0; k < i; ++k) {
        size_t semi = text.find(';', start);
        if (semi == std::string::npos)
            return "0";
        start = semi + 1;
    }
    size_t semi = text.find(';', start);
    return text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
}

uint16_t TModbusRequest::RegisterValue(int i) const
{
    std::string text = CurrentWriteValue.empty() ? DefaultWriteValue : CurrentWriteValue;
    // With a list, function 15 packs the first 16 items into one coil mask, so "1;0;1" gives mask
    // 5. Function 16 takes the item for register i, which is item i/2 for 32-bit types because
    // each value fills two registers. Other functions parse the whole text.
    if (text.find(';') != std::string::npos) {
        if (FunctionCode() == 15) {
            uint32_t mask = 0;
            for (int k = 0; k < 16; ++k) {
                double v = double(TextToNumber(ValueItem(k)));
                if (std::isfinite(v) && std::llround(v) != 0)
                    mask |= 1u << k;
            }
            text = std::to_string(mask);
        } else if (FunctionCode() == 16) {
            text = ValueItem(Is32Bit() ? i / 2 : i);
        }
    }
    // Non-finite input writes 0. Values are clamped to the type's range before rounding, so 70000
    // written as the default unsigned 16-bit type becomes 65535, and -5 becomes 0.
    double v = double(TextToNumber(text));
    if (!std::isfinite(v))
        v = 0;
    uint32_t word32 = 0;
    // DataType 1 is signed 16-bit and returns at once. Types 2 (unsigned 32-bit), 3 (signed
    // 32-bit) and 4 (float bit pattern) fill word32, and any other value is unsigned 16-bit.
    switch (DataType) {
    case 1:
        return uint16_t(int16_t(std::llround(std::clamp(v, -32768.0, 32767.0))));
    case 2:
        word32 = uint32_t(std::llround(std::clamp(v, 0.0, 4294967295.0)));
        break;
    case 3:
        word32 = uint32_t(int32_t(std::llround(std::clamp(v, -2147483648.0, 2147483647.0))));
        break;
    case 4: {
        float f = float(v);
        std::memcpy(&word32, &f, 4);
        break;
    }
    default:
        return uint16_t(std::llround(std::clamp(v, 0.0, 65535.0)));
    }
    // Even registers take the high word unless SwapWords is set. For example, 70000 is 0x00011170,
    // so register 0 gets 0x0001 and register 1 gets 0x1170, or the other way round with SwapWords.
    const bool high = (i % 2 == 0) != SwapWords;
    return uint16_t(high ? word32 >> 16 : word32);
}

// Builds unit id, function code and request body, without header or checksum; Frame wraps the
// result for the link. Every 16-bit field is big-endian, and SwapBytes reverses only the data
// registers of functions 6 and 16.
std::vector<uint8_t> TModbusRequest::Pdu() const
{
    std::vector<uint8_t> f;
    auto put16 = [&](unsigned v) {
        f.push_back(uint8_t(v >> 8));
        f.push_back(uint8_t(v));
    };
    auto putRegister = [&](uint16_t v) {
        if (SwapBytes) {
            f.push_back(uint8_t(v));
            f.push_back(uint8_t(v >> 8));
        } else {
            put16(v);
        }
    };
    const uint8_t fn = FunctionCode();
    f.push_back(UnitId);
    f.push_back(fn);
    // With OneBased, a user address of 1 goes out as 0. An address of 0 stays 0 instead of
    // wrapping, and anything wider than 16 bits is cut to its low 16.
    put16(unsigned(OneBased && StartAddress > 0 ? StartAddress - 1 : StartAddress) & 0xFFFF);
    const int n = RegisterCount();
    switch (fn) {
    case 5:
        // A single coil is sent as 0xFF00 for any nonzero value and 0x0000 for zero.
        put16(RegisterValue(0) != 0 ? 0xFF00 : 0);
        break;
    case 6:
        putRegister(RegisterValue(0));
        break;
    case 15: {
        // Coil count, then one byte per 8 coils, so 10 coils take 2 bytes. Coil k becomes bit k%8
        // of byte k/8, and coils past 16 are sent as 0 because the mask holds only 16 bits.
        put16(unsigned(n));
        const int bytes = (n + 7) / 8;
        f.push_back(uint8_t(bytes));
        const uint16_t coils = RegisterValue(0);
        for (int b = 0; b < bytes; ++b) {
            uint8_t x = 0;
            for (int bit = 0; bit < 8; ++bit) {
                int k = b * 8 + bit;
                if (k < n && k < 16 && (coils >> k & 1))
                    x |= uint8_t(1u << bit);
            }
            f.push_back(x);
        }
        break;
    }
    case 16:
        // Register count, byte count 2*n, then the n registers, each taken from RegisterValue(i).
        put16(unsigned(n));
        f.push_back(uint8_t(2 * n));
        for (int i = 0; i < n; ++i)
            putRegister(RegisterValue(i));
        break;
    default:
        // Functions 1 to 4 only send how many coils or registers to read.
        put16(unsigned(n));
        break;
    }
    return f;
}

// RTU and ASCII framing come from the modbus helpers. TCP gets a 6-byte header of transaction id,
// protocol id 0 and a length that counts the unit id and the rest of the Pdu bytes.
std::vector<uint8_t> TModbusRequest::Frame(uint16_t tid) const
{
    std::vector<uint8_t> pdu = Pdu();
    if (Device.Kind == kModbusRtu)
        return modbus::RtuFrame(pdu);
    if (Device.Kind == kModbusAscii) {
        std::string s = modbus::AsciiFrame(pdu);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    std::vector<uint8_t> f{uint8_t(tid), uint8_t(tid >> 8), 0, 0, uint8_t(pdu.size() >> 8), uint8_t(pdu.size())};
    f.insert(f.end(), pdu.begin(), pdu.end());
    return f;
}

// Takes a fresh transaction id for TCP (0 for serial) and keeps it in tid_ so Receive can match
// the answer. Serial input is flushed first, so bytes left from an earlier exchange are not read
// as this answer.
int TModbusRequest::Send()
{
    tid_ = Device.Kind == kModbusTcp ? NextListTid() : 0;
    Device.Flush();
    return Device.Send(Frame(tid_));
}

// Collects bytes until one whole answer is found, the deadline passes or Canceled() turns true.
// Returns 0 with Results filled, or 256 plus the code for a Modbus exception. It returns -1 for
// time-out, a dropped TCP link, an unusable frame, a bad checksum or an answer ParseAnswer does
// not accept as Good.
int TModbusRequest::Receive()
{
    const uint8_t fn = FunctionCode();
    // Functions 1 and 2 count coils; a 32-bit read counts registers.
    const int count = RegisterCount();
    std::vector<uint8_t> buf;
    std::vector<uint8_t> adu; // unit, function, ... without checksum
    modbus::TAnswer a;
    const int64_t start = NowMs();
    int64_t deadline = start + ResponseTimeout;
    bool whole = false;
    while (!whole && !Canceled()) {
        const int64_t left = deadline - NowMs();
        if (left <= 0)
            break;
        // Reads are split into slices of at most 50 ms, so cancellation is seen quickly. A failed
        // read ends the wait early only when the TCP link has dropped.
        if (!Device.ReadMore(buf, int(std::min<int64_t>(left, 50)))) {
            if (Device.Kind == kModbusTcp && !Device.IsConnected())
                break;
            continue;
        }
        if (Device.Kind == kModbusTcp) {
            // Answers for other transactions are cut from the front and parsing repeats on what
            // remains. A match is copied into adu without its 6-byte header.
            for (;;) {
                a = modbus::ParseAnswer(buf.data(), buf.size(), tid_, fn, count);
                if (a.kind == modbus::TAnswer::Incomplete)
                    break;
                if (a.kind == modbus::TAnswer::Foreign) {
                    buf.erase(buf.begin(), buf.begin() + std::ptrdiff_t(a.consumed));
                    continue;
                }
                adu.assign(buf.begin() + 6, buf.begin() + std::ptrdiff_t(a.consumed));
                whole = true;
                break;
            }
        } else if (Device.Kind == kModbusRtu) {
            if (buf.size() >= 3) {
                // The rest of the frame gets a time-out of its own.
                if (deadline == start + ResponseTimeout && buf.size() >= 3)
                    deadline = NowMs() + ResponseTimeout;
                // Once three bytes are in, RtuAnswerLength gives the full frame length; 0 ends the
                // call as a failure.
                const size_t need = modbus::RtuAnswerLength(buf.data());
                if (need == 0)
                    return -1;
                if (buf.size() >= need) {
                    // The CRC covers every byte before its own two and is compared low byte first.
                    // With CheckSum off, a bad CRC is accepted; adu excludes the CRC either way.
                    const uint16_t crc = modbus::Crc16(buf.data(), need - 2);
                    if (Device.CheckSum && (buf[need - 2] != uint8_t(crc) || buf[need - 1] != uint8_t(crc >> 8)))
                        return -1;
                    adu.assign(buf.begin(), buf.begin() + std::ptrdiff_t(need - 2));
                    a = modbus::ParseSerialAnswer(adu.data(), adu.size(), UnitId, fn, count);
                    whole = true;
                }
            }
        } else {
            // ASCII answers end with CR LF, and only then is the hex text decoded. Lrc over all
            // decoded bytes, including the received LRC byte, must give 0, and that last byte is
            // then dropped from adu.
            const std::string text(buf.begin(), buf.end());
            if (text.find("\r\n") != std::string::npos) {
                std::vector<uint8_t> bytes;
                if (!modbus::DecodeAscii(text, bytes) || bytes.size() < 4)
                    return -1;
                if (Device.CheckSum && modbus::Lrc(bytes.data(), bytes.size()) != 0)
                    return -1;
                adu.assign(bytes.begin(), bytes.end() - 1);
                a = modbus::ParseSerialAnswer(adu.data(), adu.size(), UnitId, fn, count);
                whole = true;
            }
        }
    }
    if (!whole)
        return -1;
    if (a.kind == modbus::TAnswer::Exception)
        return 256 + a.exceptionCode;
    if (a.kind != modbus::TAnswer::Good)
        return -1;
    // Reads copy the returned coils or registers, one per entry. For the echo of function 5,
    // adu[4] is the high value byte (0xFF for on), so its low bit gives 1 or 0. Function 6 yields
    // the echoed register, and 15 and 16 yield the low byte of the echoed quantity.
    Results.clear();
    switch (fn) {
    case 1: case 2: case 3: case 4:
        for (uint16_t v : a.data)
            Results.push_back(v);
        break;
    case 5:
        Results.push_back(adu[4] & 1);
        break;
    case 6:
        Results.push_back(adu[4] << 8 | adu[5]);
        break;
    default:
        Results.push_back(adu[5]);
        break;
    }
    return 0;
}

std::string TModbusRequest::FormatResult() const
{
    const uint8_t fn = FunctionCode();
    std::vector<uint32_t> r(Results.begin(), Results.end());
    // For reads with SwapBytes, each register's two bytes are exchanged back, so 0x3412 becomes
    // 0x1234.
    if (IsRead() && SwapBytes)
        for (uint32_t& v : r)
            v = (v & 0xFF) << 8 | (v >> 8 & 0xFF);
    // Coils become one bit mask, coil i as bit i, printed 16 bits wide, or 32 when more than 16
    // coils came back; coils past 32 are left out. For example, coils 1,0,1 give 5, or "$0005" in
    // hex format.
    if (fn == 1 || fn == 2) {
        uint32_t mask = 0;
        for (size_t i = 0; i < r.size() && i < 32; ++i)
            if (r[i])
                mask |= 1u << i;
        return FormatValue(mask, r.size() > 16 ? 32 : 16, false, false, Format);
    }
    // Results[0] here is the low byte of the echoed quantity, as Receive stored it.
    if (fn == 15 && !r.empty())
        return std::to_string(r[0]) + " coil(s) written.";
    if (fn == 16 && !r.empty())
        return std::to_string(r[0]) + " register(s) written.";
    std::string text;
    // 32-bit types join register pairs, first register high unless SwapWords, so 0x0001 and 0x1170
    // give 70000. An odd last register of a 32-bit read is ignored.
    const int values = Is32Bit() ? int(r.size() / 2) : int(r.size());
    for (int i = 0; i < values; ++i) {
        uint32_t raw;
        if (Is32Bit()) {
            uint32_t first = r[size_t(2 * i)] & 0xFFFF, second = r[size_t(2 * i + 1)] & 0xFFFF;
            raw = SwapWords ? second << 16 | first : first << 16 | second;
        } else {
            raw = r[size_t(i)] & 0xFFFF;
        }
        if (!text.empty())
            text += ";";
        text += FormatValue(raw, Is32Bit() ? 32 : 16, DataType == 1 || DataType == 3, DataType == 4, Format);
    }
    // An empty text, for example when no registers came back, reads as "SUCCESS!".
    return text.empty() ? "SUCCESS!" : text;
}

// Opens the link only when needed, returns one line of text for every outcome and always
// disconnects afterwards, so each call pays a full connect. The text tells apart no connection,
// failed send, no answer, Modbus exception and the formatted result.
std::string TModbusRequest::Execute()
{
    std::string result = "OK";
    if (!Device.IsConnected())
        Device.Connect();
    const std::string where = Device.Name + " (" + Device.AddressText() + ")";
    if (!Device.IsConnected()) {
        result = (German() ? "Error: Keine Verbindung! " : "Error: No Connection! ") + where;
    } else if (Send() != 0) {
        result = (German() ? "Error: Abfrage fehlgeschlagen! " : "Error: Request failed! ") + where;
    } else {
        const int r = Receive();
        // Receive returns 256 plus the code for exceptions, so r - 256 recovers it: 258 gives code
        // 2.
        if (r > 0)
            result = "Modbus Error: " + ModbusExceptionText(r - 256);
        else if (r < 0)
            result = (German() ? "Error: Keine Antwort " : "Error: No Response ") + where;
        else
            result = FormatResult();
    }
    Device.Disconnect();
    // The pause after each request is slept in steps of at most 10 ms so Canceled() can cut it
    // short. A Pause of 0 or less does not wait.
    for (int64_t end = NowMs() + Pause; NowMs() < end && !Canceled();)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(10, end - NowMs())));
    return result;
}

// Copies the settings and the default write text, but not PinId, CurrentWriteValue, Results or
// Reserved. The device is copied only when src.IsPreset() is false.
void TModbusRequest::CopyFrom(const TModbusRequest& src)
{
    if (&src == this)
        return;
    Name = src.Name;
    FunctionIndex = src.FunctionIndex;
    StartAddress = src.StartAddress;
    DataType = src.DataType;
    NumValues = src.NumValues;
    ResponseTimeout = src.ResponseTimeout;
    Format = src.Format;
    UnitId = src.UnitId;
    OneBased = src.OneBased;
    SwapWords = src.SwapWords;
    SwapBytes = src.SwapBytes;
    Pause = src.Pause;
    DefaultWriteValue = src.DefaultWriteValue;
    if (!src.IsPreset())
        Device.CopyFrom(src.Device);
}

// Writes the device record first, then the request fields, in exactly the order ReadRecord
// expects.
void TModbusRequest::WriteRecord(TWriter& w) const
{
    Device.WriteRecord(w);
    w.WriteString(Name);
    w.WriteString(PinId);
    w.WriteInteger(FunctionIndex);
    w.WriteInteger(StartAddress);
    w.WriteInteger(DataType);
    w.WriteInteger(NumValues);
    w.WriteInteger(ResponseTimeout);
    w.WriteInteger(Format);
    w.WriteBoolean(OneBased);
    w.WriteInteger(UnitId);
    w.WriteBoolean(SwapWords);
    w.WriteBoolean(SwapBytes);
    w.WriteInteger(Pause);
    w.WriteString(DefaultWriteValue);
    w.WriteInteger(Reserved);
}

void TModbusRequest::ReadRecord(TReader& r)
{
    Device.ReadRecord(r);
    Name = r.ReadString();
    PinId = r.ReadString();
    FunctionIndex = ReadIndex(r, 8, "function index");
    StartAddress = r.ReadInteger();
    DataType = ReadIndex(r, 5, "data type");
    // NumValues is a plain integer, so its range 1..125 is checked here, with the position saved
    // first so the error points at this field.
    const size_t at = r.stream().position();
    NumValues = r.ReadInteger();
    if (NumValues < 1 || NumValues > 125)
        r.fail("number of values " + std::to_string(NumValues) + " out of range", at);
    ResponseTimeout = r.ReadInteger();
    Format = ReadIndex(r, 5, "response format");
    OneBased = r.ReadBoolean();
    UnitId = ReadIndex(r, 256, "unit id");
    SwapWords = r.ReadBoolean();
    SwapBytes = r.ReadBoolean();
    Pause = r.ReadInteger();
    DefaultWriteValue = r.ReadString();
    Reserved = r.ReadInteger();
}

// Each list owns its items through unique_ptr, so the returned pointer stays valid when the vector
// grows and lasts until the item is removed or the list cleared.
TModbusRequest* TModbusRequestList::AddRequest()
{
    Items.push_back(std::make_unique<TModbusRequest>());
    return Items.back().get();
}

TPreset* TModbusRequestList::AddPreset()
{
    auto p = std::make_unique<TPreset>();
    // The raw pointer is taken before the move because p is empty afterwards.
    TPreset* raw = p.get();
    Items.push_back(std::move(p));
    return raw;
}

TModbusConnectData* TModbusConnectDataList::AddDevice()
{
    Items.push_back(std::make_unique<TModbusConnectData>());
    return Items.back().get();
}

void TModbusLists::Clear()
{
    Devices.Items.clear();
    Presets.Items.clear();
    Sequence.Items.clear();
}

// ---- lists and files ----

void WriteModbusLists(TWriter& w, const TModbusLists& lists)
{
    // Three sections (devices, presets, requests), each a count followed by that many records;
    // AppendModbusLists reads them in the same order.
    w.WriteInteger(int32_t(lists.Devices.Count()));
    for (const auto& d : lists.Devices.Items)
        d->WriteRecord(w);
    w.WriteInteger(int32_t(lists.Presets.Count()));
    for (const auto& p : lists.Presets.Items)
        p->WriteRecord(w);
    w.WriteInteger(int32_t(lists.Sequence.Count()));
    for (const auto& q : lists.Sequence.Items)
        q->WriteRecord(w);
}

namespace {
int32_t ReadCount(TReader& r, const char* what)
{
    // For example, a count of 1000 with 200 bytes left is rejected before any record is read, so a
    // damaged count cannot start a long loop of record reads.
    const size_t at = r.stream().position();
    int32_t n = r.ReadInteger();
    // Every record takes more than one byte.
    if (n < 0 || size_t(n) > r.stream().remaining())
        r.fail(std::string("count of ") + what + " " + std::to_string(n) + " does not fit the data", at);
    return n;
}
} // namespace

void MoveModbusLists(TModbusLists& from, TModbusLists& to)
{
    // Ownership of every item moves to the end of to, after the items it already holds, in the
    // same order. from is cleared afterwards because its slots are empty after the moves.
    for (auto& x : from.Devices.Items)
        to.Devices.Items.push_back(std::move(x));
    for (auto& x : from.Presets.Items)
        to.Presets.Items.push_back(std::move(x));
    for (auto& x : from.Sequence.Items)
        to.Sequence.Items.push_back(std::move(x));
    from.Clear();
}

void AppendModbusLists(TReader& r, TModbusLists& lists)
{
    // Read whole before anything is added: a damaged stream adds nothing.
    TModbusLists read;
    for (int32_t i = 0, n = ReadCount(r, "devices"); i < n; ++i)
        read.Devices.AddDevice()->ReadRecord(r);
    for (int32_t i = 0, n = ReadCount(r, "presets"); i < n; ++i)
        read.Presets.AddPreset()->ReadRecord(r);
    for (int32_t i = 0, n = ReadCount(r, "requests"); i < n; ++i)
        read.Sequence.AddRequest()->ReadRecord(r);
    MoveModbusLists(read, lists);
}

void ReadModbusLists(TReader& r, TModbusLists& lists)
{
    // lists is cleared only after AppendModbusLists has returned with everything read into the
    // temporary set.
    TModbusLists read;
    AppendModbusLists(r, read);
    lists.Clear();
    MoveModbusLists(read, lists);
}

void SaveModbusFile(const std::string& path, const TModbusLists& lists)
{
    // Serialises everything into a memory stream, then writes the file in one step.
    TStream s(true);
    TWriter w(s);
    WriteModbusLists(w, lists);
    s.saveToFile(path);
}

void LoadModbusFile(const std::string& path, TModbusLists& lists, bool append)
{
    // The whole file is read into a fresh set first; only then are the current lists cleared
    // (unless append) and the new items moved in after any kept ones.
    TStream s = TStream::fromFile(path);
    TReader r(s);
    TModbusLists read;
    AppendModbusLists(r, read);
    if (!append)
        lists.Clear();
    MoveModbusLists(read, lists);
}

void NumberModbusPins(TModbusRequestList& sequence)
{
    // Numbers reads and writes separately, in list order: read, write, read gives $R1, $W1, $R2.
    int reads = 0, writes = 0;
    for (auto& q : sequence.Items)
        q->PinId = q->IsRead() ? "$R" + std::to_string(++reads) : "$W" + std::to_string(++writes);
}

std::shared_ptr<TModbusThread> StartModbusThread(const TModbusRequest& request, TModbusThread::Callback callback)
{
    // The worker gets its own copy of the request, including PinId and CurrentWriteValue, which
    // CopyFrom leaves out, so the caller's request can change while it runs. Cancel is pointed at
    // job->Stop. The lambda holds the shared_ptr, which keeps the job alive after the caller drops
    // it, and the callback runs on the worker thread before Done is set.
    auto job = std::make_shared<TModbusThread>();
    job->Request = std::make_unique<TModbusRequest>();
    job->Request->CopyFrom(request);
    job->Request->PinId = request.PinId;
    job->Request->CurrentWriteValue = request.CurrentWriteValue;
    job->Request->Cancel = &job->Stop;
    std::thread([job, callback = std::move(callback)] {
        job->ResultText = job->Request->Execute();
        job->Request->CurrentWriteValue.clear();
        if (callback)
            callback(*job);
        job->Done = true;
    }).detach();
    return job;
}

} // namespace vk
