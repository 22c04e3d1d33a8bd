#pragma once
// The Modbus client engine of the request lists: a device (how to reach a
// server over TCP, RTU or ASCII), a request (one function on one device, with
// its value conversion and result text), request templates, the lists of
// them with their ".mbdef" records, and the worker that runs one request.
//
// A request is self-contained: Execute connects its device, sends, waits for
// the answer, turns it into a result text and values and disconnects again.
// Every failure is a result text containing "Error"; nothing throws.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vk {

class TNetConnection;
class TReader;
class TWriter;

enum : uint8_t { kModbusTcp = 0, kModbusRtu = 1, kModbusAscii = 2 };

// The editor's lists; the device's indexes point into them.
const std::vector<std::string>& ModbusBaudList();     // "110" ... "921600"
const std::vector<std::string>& ModbusDataBitsList(); // "4" .. "8"
const std::vector<std::string>& ModbusStopBitsList(); // "1" "1,5" "2"
const std::vector<std::string>& ModbusParityList();   // "None" "Odd" "Even" "Mark" "Space"
const std::vector<std::string>& ModbusFlowList();     // "None" "RTS / CTS" "DTR / DSR"

// "Illegal Function" ... by the UI language (German or English).
std::string ModbusExceptionText(int code);

class TModbusConnectData {
public:
    TModbusConnectData();
    ~TModbusConnectData();
    TModbusConnectData(const TModbusConnectData&) = delete;
    TModbusConnectData& operator=(const TModbusConnectData&) = delete;

    std::string Name = "Modbus Device";
    uint8_t Kind = kModbusTcp;
    std::string Host = "127.0.0.1";
    int32_t TcpPort = 502;
    int32_t ComNumber = 0; // 0 none, 1..99
    uint8_t BaudIndex = 6; // 9600
    uint8_t DataBitsIndex = 4; // 8
    uint8_t StopBitsIndex = 0;
    uint8_t ParityIndex = 0;
    uint8_t FlowIndex = 0;
    int32_t ConnectTimeout = 5000; // ms
    bool CheckSum = true;

    // Failures leave it unconnected; nothing throws.
    void Connect();
    void Disconnect();
    bool IsConnected() const;
    // "host:port" for TCP, "COM<n>" otherwise.
    std::string AddressText() const;
    void CopyFrom(const TModbusConnectData& o);

    // Whole frames; 0 or -1.
    int Send(const std::vector<uint8_t>& bytes);
    // Bytes that arrive within timeoutMs of the call, appended to buf; false
    // when none came or the link failed.
    bool ReadMore(std::vector<uint8_t>& buf, int timeoutMs);
    // Drops what is waiting.
    void Flush();

    void WriteRecord(TWriter& w) const;
    void ReadRecord(TReader& r);

private:
    std::unique_ptr<TNetConnection> tcp_;
    int fd_ = -1; // serial device of RTU and ASCII
};

class TModbusRequest {
public:
    TModbusRequest();
    virtual ~TModbusRequest();
    TModbusRequest(const TModbusRequest&) = delete;
    TModbusRequest& operator=(const TModbusRequest&) = delete;
    virtual bool IsPreset() const { return false; }

    TModbusConnectData Device;
    std::string Name = "Modbus Request";
    std::string PinId; // "$R<n>" or "$W<n>", set when the sequence is listed
    uint8_t FunctionIndex = 0; // 0..7 -> 1, 2, 3, 4, 5, 6, 15, 16
    int32_t StartAddress = 1;
    bool OneBased = true;
    uint8_t DataType = 0; // 0 WORD, 1 INT16, 2 DWORD, 3 INT32, 4 FLOAT
    int32_t NumValues = 1;
    int32_t ResponseTimeout = 3000; // ms
    uint8_t Format = 0; // 0 decimal, 1 hex, 2 binary, 3 Boolean, 4 float
    int32_t Reserved = 0;
    uint8_t UnitId = 1;
    bool SwapWords = false;
    bool SwapBytes = false;
    int32_t Pause = 0; // ms after the request
    std::string DefaultWriteValue = "0";
    std::string CurrentWriteValue;
    std::vector<int32_t> Results;

    uint8_t FunctionCode() const;
    bool IsRead() const { return FunctionIndex < 4; }
    bool Is32Bit() const { return DataType >= 2 && DataType <= 4; }
    int RegisterCount() const;
    std::string ValueItem(int i) const;
    uint16_t RegisterValue(int i) const;
    // Unit, function, address and the function's fields.
    std::vector<uint8_t> Pdu() const;
    // The frame as the device's kind sends it; tid for TCP.
    std::vector<uint8_t> Frame(uint16_t tid) const;

    // 0, or -1 when the write failed.
    int Send();
    // 0 good answer (Results filled), 256 + exception code, -1 none valid.
    int Receive();
    std::string FormatResult() const;
    std::string Execute();
    // Everything but the device; the device too when src is a request.
    void CopyFrom(const TModbusRequest& src);

    void WriteRecord(TWriter& w) const;
    void ReadRecord(TReader& r);

    // Set to end waits early (the run stopped).
    const std::atomic<bool>* Cancel = nullptr;

private:
    bool Canceled() const { return Cancel && Cancel->load(); }
    uint16_t tid_ = 0;
};

class TPreset : public TModbusRequest {
public:
    bool IsPreset() const override { return true; }
};

class TModbusRequestList {
public:
    std::vector<std::unique_ptr<TModbusRequest>> Items;
    TModbusRequest* AddRequest();
    TPreset* AddPreset();
    size_t Count() const { return Items.size(); }
    TModbusRequest* operator[](size_t i) const { return Items[i].get(); }
};

class TModbusConnectDataList {
public:
    std::vector<std::unique_ptr<TModbusConnectData>> Items;
    TModbusConnectData* AddDevice();
    size_t Count() const { return Items.size(); }
    TModbusConnectData* operator[](size_t i) const { return Items[i].get(); }
};

// The three lists of a request-list interface.
struct TModbusLists {
    TModbusConnectDataList Devices;
    TModbusRequestList Presets;
    TModbusRequestList Sequence;
    void Clear();
};

// ".mbdef" layout: devices, presets, sequence, each a count and its records.
void WriteModbusLists(TWriter& w, const TModbusLists& lists);
// Reads all three lists and appends them; on a damaged stream it throws
// (StreamError) and appends nothing.
void AppendModbusLists(TReader& r, TModbusLists& lists);
// As AppendModbusLists, but the lists are replaced (only when all was read).
void ReadModbusLists(TReader& r, TModbusLists& lists);
// Files; they throw std::runtime_error with the reason and change nothing.
void SaveModbusFile(const std::string& path, const TModbusLists& lists);
void LoadModbusFile(const std::string& path, TModbusLists& lists, bool append);

// The pin ids of the sequence: reads "$R1".., writes "$W1"...
void NumberModbusPins(TModbusRequestList& sequence);

// A request run in a thread of its own: the request is a copy, so the job
// outlives whoever started it; the callback runs in the worker when done.
class TModbusThread {
public:
    using Callback = std::function<void(TModbusThread&)>;
    std::unique_ptr<TModbusRequest> Request;
    std::string ResultText;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{false};
};

// Copies the request, starts a detached worker on the copy and returns the
// shared job; the worker keeps the job alive until it ends.
std::shared_ptr<TModbusThread> StartModbusThread(const TModbusRequest& request, TModbusThread::Callback callback);

} // namespace vk
