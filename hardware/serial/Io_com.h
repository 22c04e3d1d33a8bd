#pragma once
// The COM components: talk to any serial device without a driver of its own.
// One interface class with a mode that decides its single port: send a byte,
// a byte sequence from a table, a formatted value or a text inside a frame;
// receive a byte, a value or a text on a falling clock edge; switch RTS and
// DTR; or send a request and collect its response. Each mode has a thin
// subclass of its own, which is what projects store and the palette shows.
// All components of one COM number share its port object.
#include "core/NumberFormat.h"
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TComInterface;
class THwPropDialog;

enum TComMode : uint8_t {
    cmSendByte = 0,
    cmSendSequence = 1,
    cmSendValue = 2,
    cmReceiveByte = 3,
    cmReceiveValue = 4,
    cmControl = 5,
    cmSendString = 6,
    cmReceiveString = 7,
    cmRequestResponse = 8,
};

// A frame, sync or sequence definition holds at most this many bytes; a
// longer definition is cut there (the stored text is kept as typed).
constexpr size_t kMaxComSequence = 255;
std::vector<uint8_t> ParseComSequence(const std::string& text);

// Ports that know their owning interface.
class TComInterfacePort : public TSerialDInPort {
public:
    TComInterface* Owner = nullptr;
    std::string ClassName() const override { return "TComInterfacePort"; }
};

// A receiving port: idle or receiving.
class TComInPort : public TComInterfacePort {
public:
    bool Receiving = false;
    std::string ClassName() const override { return "TComInPort"; }
};

class TComByteOutPort : public TSerialDOutPort {
public:
    TComByteOutPort();
    std::string ClassName() const override { return "TComByteOutPort"; }
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
};

class TComBytefolgeOutPort : public TSerialDOutPort {
public:
    TComBytefolgeOutPort();
    std::string ClassName() const override { return "TComBytefolgeOutPort"; }
    // Entry 0 is the grid header, entries 1..256 the sequences of the values 0..255.
    const std::vector<std::string>& Sequences() const { return sequences_; }
    // Each sequence is parsed when it is set, so that a send only copies bytes.
    void SetSequences(std::vector<std::string> texts);
    void SetSequence(size_t i, const std::string& text);
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

private:
    std::vector<std::string> sequences_;
    std::vector<std::vector<uint8_t>> bytes_;
};

class TComZahlOutPort : public TSerialDOutPort {
public:
    TComZahlOutPort();
    std::string ClassName() const override { return "TComZahlOutPort"; }
    // The fields of the older number format, kept as read.
    uint8_t LegacyFlags = 1;
    int32_t LegacyDigits = 5;
    int32_t LegacyDecimals = 5;
    TFormat Format;
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

private:
    std::string text_, bytes_; // reused by every send
};

class TComStringOutPort : public TSerialDOutPort {
public:
    TComStringOutPort();
    std::string ClassName() const override { return "TComStringOutPort"; }
    void MachEsJetzt() override;

private:
    std::string bytes_; // reused by every send
};

class TComControlPort : public TSerialDOutPort {
public:
    TComControlPort();
    std::string ClassName() const override { return "TComControlPort"; }
    void MachEsJetzt() override;
};

class TComByteInPort : public TComInPort {
public:
    TComByteInPort();
    std::string ClassName() const override { return "TComByteInPort"; }
    void SimStart() override;
    void StartReceive() override;
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
};

// Base of the ports that end a reception with a sync sequence.
class TComSyncInPort : public TComInPort {
public:
    // Setting it parses the sync bytes; default "13" (carriage return).
    const std::string& SyncString() const { return syncText_; }
    void SetSyncString(const std::string& text);
    // The sync bytes up to the first 0 byte, as they are compared.
    const std::string& SyncBytes() const { return sync_; }
    // The sync-wait option, kept in pin 0's driver setting.
    bool SyncWait() const { return !Pins.empty() && Pins[0]->DriverFlag() != 0; }
    void SetSyncWait(bool on);
    const std::string& Buffer() const { return buffer_; }

    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

protected:
    TComSyncInPort() { SetSyncString("13"); }
    // The sync is in the buffer (never for an empty sync).
    bool SyncFound() const { return !sync_.empty() && buffer_.find(sync_) != std::string::npos; }
    // text without its last sync-length characters, as UTF-8.
    std::string WithoutSync(const std::string& text) const;
    // Appends one byte, dropping the oldest beyond limit.
    void Append(char b, size_t limit);
    bool HasPortNumber() const;

    // One step's share of a text reception. A step takes at most
    // kLineBytesPerStep bytes and sleeps for the sync wait at most once;
    // where it stops before the line runs dry, the text read so far goes on
    // in the next step, so a text that straddles two steps comes whole.
    // Ended by a sync: the text, sync included, is in result_. Ended by
    // length (expected >= 0: that many bytes, no sync): the bytes are in
    // buffer_. Receiving is cleared either way.
    enum class TTextEnd { Open, BySync, ByLength };
    TTextEnd ReceiveText(TCate& c, size_t limit, int expected = -1);
    // A new reception: no text carried over, no sync awaiting its wait.
    void RestartText();
    // The text read so far keeps at most this many characters, the newest.
    static constexpr size_t kResultLimit = 4096;

    std::string syncText_;
    std::string sync_;
    std::string buffer_;
    std::string result_;
    // The last step stopped before the line ran dry: its text goes on.
    bool carry_ = false;
    // A sync was found after the step had slept once: the next step waits for it.
    bool syncPending_ = false;
};

class TComZahlInPort : public TComSyncInPort {
public:
    TComZahlInPort();
    std::string ClassName() const override { return "TComZahlInPort"; }
    void SimStart() override;
    void StartReceive() override;
    void MachEsJetzt() override;
};

class TComStringInPort : public TComSyncInPort {
public:
    TComStringInPort();
    std::string ClassName() const override { return "TComStringInPort"; }
    void SimStart() override;
    void StartReceive() override;
    void MachEsJetzt() override;
};

class TComRequestResponsePort : public TComSyncInPort {
public:
    TComRequestResponsePort();
    std::string ClassName() const override { return "TComRequestResponsePort"; }
    enum : int { pCK, pBRK, pFLSH, pREQ, pRDL, pRES, pERR, pBSY };
    void SimStart() override;
    void MachEsJetzt() override;

private:
    bool prevCK_ = false, prevBRK_ = false, prevFLSH_ = false;
    int expected_ = 0;
};

class TComInterface : public TSerialInterface {
public:
    TComInterface();
    static constexpr const char* kClassName = "TComInterface";
    std::string ClassName() const override { return kClassName; }

    uint8_t Mode() const { return mode_; }
    void SetMode(int m);

    // The frame around the data of the send modes and the request.
    std::string PrefixText, SuffixText;
    void SetFrame(const std::string& prefix, const std::string& suffix);
    const std::vector<uint8_t>& PrefixBytes() const { return prefix_; }
    const std::vector<uint8_t>& SuffixBytes() const { return suffix_; }
    // Writes bytes through the shared port object; false when they did not go out.
    bool WriteBytes(const uint8_t* data, size_t n);
    bool WriteText(const std::string& utf8);

    std::string Praefix() override;
    std::string BiboName() override;
    std::string Beschriftung() override;

    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void SetValue(int i, Extended x) override;
    void SetText(int i, const std::string& s) override;
    Extended GetInputValue(int i) override;
    std::string getStringInput(int i) override;
    std::string InputPinName(int i) override;
    std::string InputPinShortName(int i) override;
    std::string OutputPinName(int i) override;
    std::string OutputPinShortName(int i) override;
    void SetPinUsed(int i, bool used) override;
    void SetInputUsed(int i, bool used) override;
    int ClockInputPin() const override { return HasClock() ? 0 : -1; }
    void getKonfigData() override;
    void ApplyConfig() override;
    void RestoreConfig() override;
    const TSettingsTable& Settings() const override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    // Values the settings page edits until OK.
    struct TPage {
        std::string Prefix, Suffix, Sync;
        bool SyncWait = false;
        int SequenceResult = 1;
        std::vector<std::string> Sequences;
        TFormat Format;
    } Page;

    // The clock of the receive modes is a component input, no port pin.
    bool HasClock() const
    {
        return mode_ == cmReceiveByte || mode_ == cmReceiveValue || mode_ == cmReceiveString;
    }

protected:
    explicit TComInterface(int mode);

private:
    void FixPinCounts();
    void AddPageRows(THwPropDialog& d);

    uint8_t mode_ = cmReceiveByte;
    std::vector<uint8_t> prefix_, suffix_;
    std::string sendBytes_; // reused by every request
    bool prevLevel_ = false;
    bool armed_ = false;
};

#define VK_COM_COMPONENT(Class, ModeValue)                                                         \
    class Class : public TComInterface {                                                           \
    public:                                                                                        \
        Class() : TComInterface(ModeValue) {}                                                      \
        static constexpr const char* kClassName = #Class;                                          \
        std::string ClassName() const override { return kClassName; }                              \
    };

VK_COM_COMPONENT(TComByteSenden, cmSendByte)
VK_COM_COMPONENT(TComBytefolgeSenden, cmSendSequence)
VK_COM_COMPONENT(TComZahlSenden, cmSendValue)
VK_COM_COMPONENT(TComByteEmpfangen, cmReceiveByte)
VK_COM_COMPONENT(TComZahlEmpfangen, cmReceiveValue)
VK_COM_COMPONENT(TComControl, cmControl)
VK_COM_COMPONENT(TComStringSenden, cmSendString)
VK_COM_COMPONENT(TComStringEmpfangen, cmReceiveString)
VK_COM_COMPONENT(TComRequestResponse, cmRequestResponse)
#undef VK_COM_COMPONENT

} // namespace vk
