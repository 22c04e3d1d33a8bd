#pragma once
// The serial-port object through which the COM-port drivers talk to a port.
//
// A COM number (1..100) maps to a device path through the setting
// "Settings/SERIAL.INI", section "Ports", key "COM<n>" (default /dev/ttyS<n-1>).
// The device is opened non-blocking and exclusively (flock), set to raw mode,
// and watched by one event thread that hands every line event to the
// user-interface thread and waits until it has been handled there. Neither
// reads nor writes wait: what the line does not take at once waits in the
// port's write queue, which later writes and the event thread send on.
//
// The COM-number map, the problem reporter and the modem-line backend that
// every port object shares are in SerialSettings.h.
//
// Threads: open, close, the setters and the events belong to the
// user-interface thread. Read, Write, Escape and GetModemLine may be called
// from any thread; the port's lock serialises them with each other and with
// the whole of Open and Close, so they only ever see a closed port or a fully
// set-up one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vk {

// The least room a port's write queue has, whatever its WriteBufferSize.
constexpr int kMinWriteQueue = 4096;

class TSerialLines;
class TCustomComm;
class TCate;

// Enumerations in their stored order (the list index is the value).
enum class TBaudRate : uint8_t {
    ____110, ____300, ____600, ___1200, ___2400, ___4800, ___9600, __14400, __19200,
    __38400, __56000, __57600, _115200, _128000, _256000, _230400, _460800, _921600
};
enum class TParity : uint8_t { None, Odd, Even, Mark, Space };
enum class TDataBits : uint8_t { _4, _5, _6, _7, _8 };
enum class TStopBits : uint8_t { _1, _1_5, _2 };
enum class TFlowControl : uint8_t { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
enum TCommOption : uint8_t { coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip };
enum TCommEventType : uint8_t { evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };

// Sets: bit i stands for the enumeration value i.
using TCommOptions = uint8_t;
using TCommEvents = uint16_t;
constexpr TCommEvents AllCommEvents = 0x1FF;
constexpr TCommEvents CommEvent(TCommEventType t) { return TCommEvents(1u << t); }

// Event-mask bits as the line-event notification reports them.
enum : uint32_t {
    EV_RXCHAR = 0x0001,
    EV_RXFLAG = 0x0002,
    EV_TXEMPTY = 0x0004,
    EV_CTS = 0x0008,
    EV_DSR = 0x0010,
    EV_RLSD = 0x0020,
    EV_BREAK = 0x0040,
    EV_ERR = 0x0080,
    EV_RING = 0x0100,
};
uint32_t EventMaskOf(TCommEvents events);

uint32_t BaudRateValue(TBaudRate b);
int DataBitsValue(TDataBits d);

// Extended functions of TCate.Escape.
enum : int {
    SETXOFF = 1, SETXON = 2, SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6, SETBREAK = 8, CLRBREAK = 9
};

class ECommError : public std::runtime_error {
public:
    // The text is the message followed by " (Error: <code>) ".
    ECommError(const std::string& message, int code);
    int ErrorCode;
};

class TCommEventChars {
public:
    explicit TCommEventChars(TCustomComm* owner) : owner_(owner) {}
    uint8_t XonChar() const { return xon_; }
    uint8_t XoffChar() const { return xoff_; }
    uint8_t ErrorChar() const { return error_; }
    uint8_t EofChar() const { return eof_; }
    uint8_t EvtChar() const { return evt_.load(); }
    // Each setter re-applies the owner's line settings.
    void SetXonChar(uint8_t c);
    void SetXoffChar(uint8_t c);
    void SetErrorChar(uint8_t c);
    void SetEofChar(uint8_t c);
    void SetEvtChar(uint8_t c);
    void Assign(const TCommEventChars& other);

private:
    void Changed();
    TCustomComm* owner_;
    uint8_t xon_ = 17, xoff_ = 19, error_ = 0, eof_ = 0;
    std::atomic<uint8_t> evt_{0};  // also read by the event thread
};

class TCustomComm {
public:
    using TNotifyEvent = std::function<void(TCustomComm* sender)>;
    using TCommErrorEvent = std::function<void(TCustomComm* sender, uint32_t errors)>;
    using TCommRxCharEvent = std::function<void(TCustomComm* sender, int count)>;

    TCustomComm();
    virtual ~TCustomComm();
    TCustomComm(const TCustomComm&) = delete;
    TCustomComm& operator=(const TCustomComm&) = delete;

    bool IsOpen() const { return fd_.load() >= 0; }
    void Open();
    void Close();

    // Never waits: the line gets what it takes now and the rest waits in the
    // port's write queue (WriteBufferSize, at least kMinWriteQueue bytes),
    // which later writes and the event thread send on. count when all of it
    // was accepted; -1, with nothing of it accepted, when the queue has no
    // room for it, when the queue has gone WriteTimeout ms without the line
    // taking a byte of it (the queued bytes are then dropped, and this write
    // or the next one fails), or when the device is gone; 0 when closed.
    int Write(const void* buffer, int count);
    // Bytes read (never waits); 0 when closed or for a count of 0.
    int Read(void* buffer, int count);
    // Bytes waiting; -1 when closed. OutQueCount counts the write queue and
    // the device's own output queue.
    int InQueCount();
    int OutQueCount();
    void PurgeIn();
    void PurgeOut();

    uint8_t Port() const { return port_; }
    // Reads never wait (they return what has arrived), so ReadTimeout is only
    // kept; WriteTimeout is how long queued bytes may wait for the line to
    // take some of them (program clock; taken at open and at each write).
    int ReadTimeout() const { return readTimeout_; }
    int WriteTimeout() const { return writeTimeout_; }
    void SetReadTimeout(int ms) { readTimeout_ = ms; }
    void SetWriteTimeout(int ms) { writeTimeout_ = ms; }
    int ReadBufferSize() const { return readBufferSize_; }
    int WriteBufferSize() const { return writeBufferSize_; }
    void SetReadBufferSize(int n);
    void SetWriteBufferSize(int n);
    TCommEvents Events() const { return events_; }
    void SetEvents(TCommEvents e);
    TBaudRate BaudRate() const { return baudRate_; }
    TParity Parity() const { return parity_; }
    TStopBits Stopbits() const { return stopBits_; }
    TDataBits Databits() const { return dataBits_; }
    TCommEventChars& EventChars() { return eventChars_; }
    const TCommEventChars& EventChars() const { return eventChars_; }
    TCommOptions Options() const { return options_; }
    TFlowControl FlowControl() const { return flowControl_; }
    bool Multimeter() const { return multimeter_; }
    bool BisteGDM() const { return bisteGDM_; }
    void SetMultimeter(bool b) { multimeter_ = b; }
    void SetBisteGDM(bool b) { bisteGDM_ = b; }

    // The device path of the last open and why it failed or was lost
    // (empty while all is well).
    const std::string& DevicePath() const { return devicePath_; }
    std::string LastError() const;
    // The device went away while open (unplugged, pty closed): reads give 0,
    // writes -1, until the port is closed.
    bool DeviceLost() const;

    TNotifyEvent OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnRxFlag, OnTxEmpty;
    TCommErrorEvent OnErr;
    TCommRxCharEvent OnRxChar;
    TNotifyEvent OnReceive;

    // Re-applies the line settings to an open device.
    virtual void UpdateDCB() {}

protected:
    // Opens the device of Port; leaves the port closed on failure.
    virtual void CreateHandle();
    // Runs on the user-interface thread with the reported event mask.
    virtual void HandleEvents(uint32_t mask) {}

    uint8_t port_ = 0;
    std::atomic<int> fd_{-1};
    int readTimeout_ = 1000;
    int writeTimeout_ = 1000;
    int readBufferSize_ = 4096;
    int writeBufferSize_ = 2048;
    TCommEvents events_ = AllCommEvents;
    TBaudRate baudRate_ = TBaudRate::___9600;
    TParity parity_ = TParity::None;
    TStopBits stopBits_ = TStopBits::_1;
    TDataBits dataBits_ = TDataBits::_8;
    TCommEventChars eventChars_{this};
    TCommOptions options_ = 0;
    TFlowControl flowControl_ = TFlowControl::fcDefault;
    bool multimeter_ = true;
    bool bisteGDM_ = false;
    std::string devicePath_;

    TSerialLines* Lines() const;
    // The lock that Read, Write, Open and Close hold.
    std::mutex& PortLock() const;
    void SetLastError(std::string text);
    // Reads and clears the error bits gathered since the last call.
    uint32_t TakeErrorBits();

private:
    // Close with the port's lock held.
    void CloseLocked();

    struct Impl;
    friend class TCommEventThread;
    std::unique_ptr<Impl> d_;
};

class TCate : public TCustomComm {
public:
    TCate() = default;
    ~TCate() override;

    // PurgeIn, PurgeOut, Close when open, store n, Open when n is not 0.
    // Setting the same number again closes and reopens.
    void SetPort(uint8_t n);
    void SetBaudRate(TBaudRate b);
    void SetParity(TParity p);
    void SetStopbits(TStopBits s);
    void SetDatabits(TDataBits d);
    void SetOptions(TCommOptions o);
    void SetFlowControl(TFlowControl f);

    void UpdateDCB() override;

    // line 1 CTS, 2 DSR, 3 RING, 4 RLSD; false otherwise or when unknown.
    bool GetModemLine(int line);
    // Set or clear DTR, RTS or break. False when the device has no such
    // line (a pseudo-terminal); raises on other failures.
    bool Escape(int function);
    void SetDTR(bool on);
    void SetRTS(bool on);
    // Also discards both queues.
    void SetBreak(bool on);

protected:
    void HandleEvents(uint32_t mask) override;
};

} // namespace vk
