/*
 * Implements the general COM component: one TComInterface holds one port chosen by its mode, which
 * sends a byte, a sequence picked by eight pins, a formatted value or a string, drives RTS/DTR,
 * receives a byte, value or string, or runs request/response. Send modes write prefix, port
 * payload and suffix on a falling edge of the send pin. Clocked receive modes start in SetValue on
 * a falling clock edge and read from the shared serial object in later steps, ending at a sync
 * text or a length. The settings page edits line settings, frame, sync and per-mode options, and
 * the stream stores the mode first so reading can rebuild the port.
 */
#include "hardware/serial/Io_com.h"

#include "core/ByteSequence.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Props.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DLG_Byte.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/serial/SerialSettings.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vk {

Q_LOGGING_CATEGORY(lcCom, "velmarok.driver.com")

namespace {

// Range of the value and text pins.
constexpr Extended kTextMin = -1E99L;
constexpr Extended kTextMax = 1E99L;
// Windows kept while looking for a sync; the request/response port uses the longer one.
constexpr size_t kShortBuffer = 250;  // number and text receptions
constexpr size_t kLongBuffer = 995;   // request/response

std::string Bit(int i) { return std::to_string(i); }

// The byte of pins 0..7, bit i set when pin i is high.
uint8_t ByteOfPins(TIOPort& p)
{
    uint8_t b = 0;
    // Only pins 0..7 count: pins 0 and 3 high give 0x09.
    for (int i = 0; i < 8 && i < p.PinCount(); ++i)
        if (p.Pins[size_t(i)]->IsHigh())
            b |= uint8_t(1u << i);
    return b;
}

void AddSendPin(TIOPort& p)
{
    p.AddPin(ByLanguage("Senden bei neg. Flanke", "Send at neg. edge", "Envoyer sur front desc."), "|SND", 0, 5,
             false);
}

// The shared object of the port, null until CopyAddressToPorts sets it.
TCate* CommOf(TIOPort& p) { return static_cast<TSerialPort&>(p).Comm; }

// Blocks the calling thread; only the 5 ms sync wait uses it.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

std::vector<uint8_t> ParseComSequence(const std::string& text)
{
    std::vector<uint8_t> bytes = ParseByteSequence(text);
    // A text that parses to more than kMaxComSequence bytes is cut to that length.
    if (bytes.size() > kMaxComSequence)
        bytes.resize(kMaxComSequence);
    return bytes;
}

// ---------------------------------------------------------------------------
// Send ports

TComByteOutPort::TComByteOutPort()
{
    Name = ByLanguage("Byte senden", "Send byte", "Envoyer octet");
    // The base pins go so that each pin gets the names of this port; pin 8 becomes the send pin
    // the interface watches.
    FreePins();
    for (int i = 0; i < 8; ++i)
        AddPin("Bit " + Bit(i), "DO" + Bit(i), 0, 5, false);
    AddSendPin(*this);
    SetInputPort(false);
}

void TComByteOutPort::MachEsJetzt()
{
    const uint8_t b = ByteOfPins(*this);
    // Without a serial object nothing is written.
    if (TCate* c = CommOf(*this))
        c->Write(&b, 1);
}

void TComByteOutPort::writeToStream(TStream& s, TWriter& w)
{
    TSerialDOutPort::writeToStream(s, w);
    // One extra integer follows the base record; readFromStream reads and drops it.
    w.WriteInteger(0);
}

void TComByteOutPort::readFromStream(TStream& s, TReader& r)
{
    TSerialDOutPort::readFromStream(s, r);
    r.ReadInteger();
}

// 257 entries: index 0 holds the title, 1..256 one sequence per byte value of the pins.
TComBytefolgeOutPort::TComBytefolgeOutPort() : sequences_(257), bytes_(257)
{
    Name = ByLanguage("Bytefolge senden", "Send sequence", "Envoyer séquence");
    sequences_[0] = " Definition";
    FreePins();
    for (int i = 0; i < 8; ++i)
        AddPin("Bit " + Bit(i), "DS" + Bit(i), 0, 5, false);
    AddSendPin(*this);
    SetInputPort(false);
}

void TComBytefolgeOutPort::MachEsJetzt()
{
    // The pin byte 0..255 picks sequence 1..256; an empty sequence sends nothing.
    const size_t index = size_t(ByteOfPins(*this)) + 1;
    TCate* c = CommOf(*this);
    if (!c)
        return;
    if (index < bytes_.size() && !bytes_[index].empty())
        c->Write(bytes_[index].data(), int(bytes_[index].size()));
}

void TComBytefolgeOutPort::SetSequences(std::vector<std::string> texts)
{
    // The list is padded or cut to 257, and entry 0 keeps its title whatever the caller passed.
    texts.resize(sequences_.size());
    texts[0] = sequences_[0];
    sequences_ = std::move(texts);
    for (size_t i = 1; i < sequences_.size(); ++i)
        bytes_[i] = ParseComSequence(sequences_[i]);
}

void TComBytefolgeOutPort::SetSequence(size_t i, const std::string& text)
{
    if (i == 0 || i >= sequences_.size())
        return;
    sequences_[i] = text;
    bytes_[i] = ParseComSequence(text);
}

void TComBytefolgeOutPort::writeToStream(TStream& s, TWriter& w)
{
    TSerialDOutPort::writeToStream(s, w);
    w.WriteInteger(0);
    // Only entries 1..256 are stored; the title is not.
    for (size_t i = 1; i <= 256; ++i)
        w.WriteString(sequences_[i]);
}

void TComBytefolgeOutPort::readFromStream(TStream& s, TReader& r)
{
    TSerialDOutPort::readFromStream(s, r);
    r.ReadInteger();
    std::vector<std::string> read(257);
    for (size_t i = 1; i <= 256; ++i)
        read[i] = r.ReadString();
    SetSequences(std::move(read));
}

TComZahlOutPort::TComZahlOutPort()
{
    Name = ByLanguage("Zahlenwert senden", "Send value", "Envoyer valeur");
    FreePins();
    AddPin(ByLanguage("Zahlenwert", "Value", "Valeur"), "Z", kTextMin, kTextMax, false);
    AddSendPin(*this);
    SetInputPort(false);
}

void TComZahlOutPort::MachEsJetzt()
{
    if (TCate* c = CommOf(*this)) {
        // The value is formatted, converted to CP-1252, and written only when the text is not
        // empty.
        Format.FormatValue(double(Pins[0]->GetValue()), text_);
        Utf8ToCp1252(text_, bytes_);
        if (!bytes_.empty())
            c->Write(bytes_.data(), int(bytes_.size()));
    }
}

void TComZahlOutPort::writeToStream(TStream& s, TWriter& w)
{
    TSerialDOutPort::writeToStream(s, w);
    w.WriteInteger(0);
    // The old fields are still written, followed by the marker 255 and the format.
    WriteRaw8(w, LegacyFlags);
    w.WriteInteger(LegacyDigits);
    w.WriteInteger(LegacyDecimals);
    w.WriteInteger(255);
    Format.SaveToStream(w);
}

void TComZahlOutPort::readFromStream(TStream& s, TReader& r)
{
    TSerialDOutPort::readFromStream(s, r);
    r.ReadInteger();
    LegacyFlags = ReadRaw8(r);
    LegacyDigits = r.ReadInteger();
    LegacyDecimals = r.ReadInteger();
    const int32_t c = r.ReadInteger();
    // Without the marker the integer just read is the decimal count of an older record.
    if (c == 255) {
        Format.LoadFromStream(r);
    } else {
        // Older files kept the format in the fields themselves.
        Format.Flags = LegacyFlags;
        // Bit 2 of the old flags picks the old digit field; otherwise the old decimals field gives
        // the digits.
        Format.Digits = (LegacyFlags & 4) ? LegacyDigits : LegacyDecimals;
        Format.Decimals = c;
    }
}

TComStringOutPort::TComStringOutPort()
{
    Name = ByLanguage("String senden", "Send string", "Envoyer string");
    FreePins();
    AddPin("String", "$", kTextMin, kTextMax, false);
    AddSendPin(*this);
    SetInputPort(false);
}

void TComStringOutPort::MachEsJetzt()
{
    if (TCate* c = CommOf(*this)) {
        // The string pin's text goes out as CP-1252; an empty text sends nothing.
        Utf8ToCp1252(Pins[0]->Text, bytes_);
        if (!bytes_.empty())
            c->Write(bytes_.data(), int(bytes_.size()));
    }
}

TComControlPort::TComControlPort()
{
    Name = "RTS / DTR";
    FreePins();
    AddPin("RTS", "RTS", 0, 5, false);
    AddPin("DTR", "DTR", 0, 5, false);
    SetInputPort(false);
}

void TComControlPort::MachEsJetzt()
{
    TCate* c = CommOf(*this);
    // Nothing is set while the object is closed.
    if (!c || !c->IsOpen())
        return;
    try {
        c->SetRTS(Pins[0]->IsHigh());
        c->SetDTR(Pins[1]->IsHigh());
    } catch (const std::exception& e) {
        // A line the device refuses is not worth stopping the run for.
        qCDebug(lcCom) << "RTS/DTR:" << e.what();
    }
}

// ---------------------------------------------------------------------------
// Receive ports

TComByteInPort::TComByteInPort()
{
    Name = ByLanguage("Byte empfangen", "Receive byte", "Recevoir octet");
    FreePins();
    for (int i = 0; i < 8; ++i)
        AddPin("Bit " + Bit(i), "DI" + Bit(i), 0, 5, false);
    // Pin 8 is the busy pin: high from StartReceive until a byte arrives.
    AddPin(ByLanguage("BSY - Warten auf Byte", "BSY - Wait for data", "BSY - Attente données"), "BSY", 0, 5, false);
    SetInputPort(true);
}

void TComByteInPort::SimStart()
{
    TComInPort::SimStart();
    Receiving = false;
    for (auto& p : Pins)
        p->SetValue(0);
}

void TComByteInPort::StartReceive()
{
    // A start during a reception changes nothing.
    if (Receiving)
        return;
    Receiving = true;
    Pins[8]->SetValue(5);
}

void TComByteInPort::MachEsJetzt()
{
    TCate* c = CommOf(*this);
    // A step reads only while receiving and at least one byte is queued, and then exactly one
    // byte.
    if (!Receiving || !c || c->InQueCount() <= 0)
        return;
    uint8_t b = 0;
    if (c->Read(&b, 1) != 1)
        return;
    // Bit i of the byte drives pin i; busy then goes low and the reception ends.
    for (int i = 0; i < 8; ++i)
        Pins[size_t(i)]->SetBool(b & (1u << i));
    Pins[8]->SetValue(0);
    Receiving = false;
}

void TComByteInPort::writeToStream(TStream& s, TWriter& w)
{
    TComInPort::writeToStream(s, w);
    w.WriteInteger(0);
}

void TComByteInPort::readFromStream(TStream& s, TReader& r)
{
    TComInPort::readFromStream(s, r);
    // Reads and drops the extra integer written by writeToStream.
    r.ReadInteger();
}

void TComSyncInPort::SetSyncString(const std::string& text)
{
    // The text is kept as typed for the page and stream; only the parsed bytes are compared.
    syncText_ = text;
    const std::vector<uint8_t> bytes = ParseComSequence(text);
    // Compared as a text: it ends at the first 0 byte.
    sync_.clear();
    for (uint8_t b : bytes) {
        if (b == 0)
            break;
        sync_.push_back(char(b));
    }
}

void TComSyncInPort::SetSyncWait(bool on)
{
    // Sync wait lives in the driver flag of pin 0; a port without pins keeps none.
    if (!Pins.empty())
        Pins[0]->DriverFlag() = on ? 1 : 0;
}

std::string TComSyncInPort::WithoutSync(const std::string& text) const
{
    // The last sync-length bytes are taken as the sync and cut off; a text shorter than the sync
    // gives an empty result.
    const size_t n = text.size() >= sync_.size() ? text.size() - sync_.size() : 0;
    return Cp1252ToUtf8(std::string_view(text).substr(0, n));
}

void TComSyncInPort::Append(char b, size_t limit)
{
    buffer_.push_back(b);
    // A sliding window: past the limit the oldest byte goes.
    if (buffer_.size() > limit)
        buffer_.erase(0, 1);
}

bool TComSyncInPort::HasPortNumber() const
{
    TCate* c = Comm;
    // Only a set number is checked, not whether the object is open.
    return c && c->Port() != 0;
}

void TComSyncInPort::RestartText()
{
    result_.clear();
    carry_ = false;
    syncPending_ = false;
}

TComSyncInPort::TTextEnd TComSyncInPort::ReceiveText(TCate& c, size_t limit, int expected)
{
    // A text carried over from the last step keeps what it gathered; otherwise a new text starts
    // empty.
    if (!carry_)
        result_.clear();
    carry_ = false;
    bool slept = false;
    // A sync ends the text unless sync wait is on and more bytes follow
    // within 5 ms. Bytes already waiting follow without a sleep; a step
    // sleeps once at most, and a later sync waits for the next step.
    enum TAfterSync { End, GoOn, Later };
    auto afterSync = [&] {
        if (!SyncWait())
            return End;
        if (c.InQueCount() > 0)
            return GoOn;
        if (slept)
            return Later;
        SleepMs(5);
        slept = true;
        return c.InQueCount() > 0 ? GoOn : End;
    };
    // A sync found at the end of the last step, when the sleep was already used, is decided here
    // before any new byte.
    if (syncPending_) {
        syncPending_ = false;
        if (afterSync() == End) {
            Receiving = false;
            return TTextEnd::BySync;
        }
    }
    TTextEnd end = TTextEnd::Open;
    // One byte a read: what follows the end stays on the line.
    TakeLineBytes<1>(c, kLineBytesPerStep, [&](uint8_t b) {
        buffer_.push_back(char(b));
        if (expected >= 0) {
            // With a length given, only the byte count ends the text; the sync is not searched.
            if (int(buffer_.size()) == expected) {
                end = TTextEnd::ByLength;
                return true;
            }
        } else if (SyncFound()) {
            // The part up to and including the sync joins the result, so WithoutSync strips the
            // last sync when the text ends.
            result_ += buffer_;
            // A line that keeps following its syncs never ends the text: the newest part stays.
            if (result_.size() > kResultLimit)
                result_.erase(0, result_.size() - kResultLimit);
            buffer_.clear();
            switch (afterSync()) {
            case End: end = TTextEnd::BySync; return true;
            case GoOn: return false;
            // The sync waits for the next step, which decides first whether the text ends.
            case Later: syncPending_ = true; return true;
            }
        }
        // Without a sync (or short of the length) only the newest bytes stay.
        if (buffer_.size() > limit)
            buffer_.erase(0, 1);
        return false;
    });
    if (end != TTextEnd::Open) {
        Receiving = false;
        return end;
    }
    // The next call keeps the result when a sync is pending or bytes are still waiting; otherwise
    // it starts a new text.
    carry_ = syncPending_ || c.InQueCount() > 0;
    return TTextEnd::Open;
}

void TComSyncInPort::writeToStream(TStream& s, TWriter& w)
{
    TComInPort::writeToStream(s, w);
    w.WriteInteger(0);
    // The sync is stored as typed; readFromStream parses it again through SetSyncString.
    w.WriteString(syncText_);
}

void TComSyncInPort::readFromStream(TStream& s, TReader& r)
{
    TComInPort::readFromStream(s, r);
    r.ReadInteger();
    SetSyncString(r.ReadString());
}

TComZahlInPort::TComZahlInPort()
{
    Name = ByLanguage("Zahlenwert empfangen", "Receive value", "Valeur reçue");
    FreePins();
    AddPin(ByLanguage("Zahlenwert", "Value", "Value"), "Z", kTextMin, kTextMax, false);
    AddPin(ByLanguage("BSY - Warten auf Zahl", "BSY - Wait for data", "BSY - Attente données"), "BSY", 0, 5, false);
    SetInputPort(true);
}

void TComZahlInPort::SimStart()
{
    TComSyncInPort::SimStart();
    Receiving = false;
    buffer_.clear();
    buffer_.reserve(kShortBuffer + 1);
    // Pin 1 is busy and pin 0 the value; both start at 0.
    Pins[1]->SetValue(0);
    Pins[0]->SetValue(0);
}

void TComZahlInPort::StartReceive()
{
    if (Receiving)
        return;
    Pins[1]->SetValue(5);
    Receiving = true;
    // Old bytes are dropped, so a sync must come after the start.
    buffer_.clear();
}

void TComZahlInPort::MachEsJetzt()
{
    if (!HasPortNumber())
        return;
    if (Receiving) {
        // One byte a read: what follows the sync stays for the next reception.
        TakeLineBytes<1>(*Comm, kLineBytesPerStep, [this](uint8_t b) {
            buffer_.push_back(char(b));
            if (SyncFound()) {
                // The number is read from the gathered text without its sync.
                Pins[0]->SetValue(TextToNumber(WithoutSync(buffer_)));
                Receiving = false;
                buffer_.clear();
                return true;
            }
            // The window keeps the newest 250 bytes while no sync comes.
            if (buffer_.size() > kShortBuffer)
                buffer_.erase(0, 1);
            return false;
        });
    }
    // Busy follows the reception every step, also when the port has no bytes.
    if (!Receiving)
        Pins[1]->SetValue(0);
}

TComStringInPort::TComStringInPort()
{
    Name = ByLanguage("String empfangen", "Receive String", "String reçue");
    FreePins();
    AddPin("String", "$", kTextMin, kTextMax, false);
    AddPin(ByLanguage("BSY - Warten auf Daten", "BSY - Wait for data", "BSY - Attente données"), "BSY", 0, 5, false);
    SetInputPort(true);
}

void TComStringInPort::SimStart()
{
    TComSyncInPort::SimStart();
    Receiving = false;
    buffer_.clear();
    buffer_.reserve(kShortBuffer + 1);
    RestartText();
    // Reserved for the longest result plus one window, so appending does not reallocate during a
    // run.
    result_.reserve(kResultLimit + kShortBuffer + 1);
    Pins[1]->SetValue(0);
    Pins[0]->Text.clear();
}

void TComStringInPort::StartReceive()
{
    if (Receiving)
        return;
    Pins[1]->SetValue(5);
    Receiving = true;
    buffer_.clear();
    RestartText();
}

void TComStringInPort::MachEsJetzt()
{
    if (!HasPortNumber())
        return;
    // Only a sync end sets the string pin; an open text waits for later steps.
    if (Receiving && ReceiveText(*Comm, kShortBuffer) == TTextEnd::BySync)
        Pins[0]->Text = WithoutSync(result_);
    if (!Receiving)
        Pins[1]->SetValue(0);
}

TComRequestResponsePort::TComRequestResponsePort()
{
    Name = "Request/Response";
    FreePins();
    AddPin("Clock", "|CK", 0, 5, false);
    AddPin("Break", "|BRK", 0, 5, false);
    AddPin("Flush", "|FLSH", 0, 5, false);
    AddPin("Request String", "$REQ", kTextMin, kTextMax, false);
    AddPin("Read Length", "RDL", 0, 100, false);
    AddPin("Response String", "$RES", kTextMin, kTextMax, false);
    AddPin("Error", "ERR", 0, 5, false);
    AddPin("Busy", "BSY", 0, 5, false);
    IsInputPort = false;
    // The first five pins (clock, break, flush, request, read length) are set by the circuit;
    // response, error and busy are set by the port.
    for (size_t i = 0; i < Pins.size(); ++i)
        Pins[i]->IsOutput = i < 5 ? 1 : 0;
}

void TComRequestResponsePort::SimStart()
{
    Receiving = false;
    // Clock, flush and break start high with their previous levels low, so the first step finds no
    // falling edge on any of them.
    for (int i : {pCK, pFLSH, pBRK})
        Pins[size_t(i)]->SetValue(5);
    prevCK_ = prevBRK_ = prevFLSH_ = false;
    Pins[pBSY]->SetValue(0);
    Pins[pERR]->SetValue(0);
    Pins[pRES]->Text.clear();
    buffer_.clear();
    buffer_.reserve(kLongBuffer + 1);
    RestartText();
    result_.reserve(kResultLimit + kLongBuffer + 1);
    expected_ = 0;
    TComSyncInPort::SimStart();
}

void TComRequestResponsePort::MachEsJetzt()
{
    const bool brk = Pins[pBRK]->IsHigh();
    // A falling edge of break cancels the reception and clears busy.
    if (!brk && prevBRK_) {
        Receiving = false;
        Pins[pBSY]->SetValue(0);
    }
    prevBRK_ = brk;

    TCate* c = Comm;
    // Without an open port on a set number the error pin goes high and the step ends before flush
    // and clock are looked at.
    if (!c || c->Port() == 0 || !c->IsOpen()) {
        Pins[pERR]->SetValue(5);
        return;
    }
    const bool flush = Pins[pFLSH]->IsHigh();
    // A falling edge of flush empties both queues and cancels the reception.
    if (!flush && prevFLSH_) {
        c->PurgeIn();
        c->PurgeOut();
        Receiving = false;
    }
    prevFLSH_ = flush;

    const bool ck = Pins[pCK]->IsHigh();
    // A request comes only on a falling clock edge while no reception runs; edges during a
    // reception are ignored.
    const bool request = !ck && prevCK_ && !Receiving;
    if (!request) {
        if (Receiving) {
            // With the read-length pin in use the response ends by length, otherwise by sync.
            switch (ReceiveText(*c, kLongBuffer, Pins[pRDL]->Used ? expected_ : -1)) {
            case TTextEnd::ByLength:
                // A length end delivers the whole window, with nothing cut off.
                Pins[pRES]->Text = Cp1252ToUtf8(buffer_);
                buffer_.clear();
                break;
            case TTextEnd::BySync: Pins[pRES]->Text = WithoutSync(result_); break;
            case TTextEnd::Open: break;
            }
        }
        // After a request prevCK_ keeps its old level one step longer; Receiving is then true, so
        // no second request follows.
        prevCK_ = ck;
        Pins[pBSY]->SetValue(Receiving ? 5 : 0);
        return;
    }
    if (Pins[pRDL]->Used) {
        const Extended v = std::round(Pins[pRDL]->GetValue());
        // The length is rounded and clamped: 12.6 gives 13, -3 gives 0, 1200 gives 995.
        expected_ = v < 0 ? 0 : v > Extended(kLongBuffer) ? int(kLongBuffer) : int(v);
    }
    Pins[pERR]->SetValue(0);
    Receiving = true;
    RestartText();
    bool ok = true;
    if (Owner) {
        // Each write comes before the && so it runs even after an earlier one failed; any failure
        // sets the error pin.
        ok = Owner->WriteBytes(Owner->PrefixBytes().data(), Owner->PrefixBytes().size()) && ok;
        ok = Owner->WriteText(Pins[pREQ]->Text) && ok;
        ok = Owner->WriteBytes(Owner->SuffixBytes().data(), Owner->SuffixBytes().size()) && ok;
    }
    if (!ok)
        Pins[pERR]->SetValue(5);
    Pins[pBSY]->SetValue(5);
}

// ---------------------------------------------------------------------------
// The interface

TComInterface::TComInterface()
{
    Name = ByLanguage("serielle Schnittstelle", "Serial interface", "Interface série");
    HelpContext = 41000;
    // The default mode builds a receive-byte port.
    SetMode(cmReceiveByte);
    BaseAddress = 0;
    CopyAddressToPorts();
}

// The delegated constructor builds a receive-byte port first, which SetMode replaces.
TComInterface::TComInterface(int mode) : TComInterface() { SetMode(mode); }

void TComInterface::SetMode(int m)
{
    // A mode out of range becomes receive byte.
    if (m < 0 || m > cmRequestResponse)
        m = cmReceiveByte;
    mode_ = uint8_t(m);
    FreePorts();
    std::unique_ptr<TIOPort> port;
    bool lineEnd = false;
    switch (mode_) {
    // Send byte clears the suffix; sequence, value and string set "13 10"; the other modes keep
    // the frame texts as they are.
    case cmSendByte: port = std::make_unique<TComByteOutPort>(); SuffixText.clear(); break;
    case cmSendSequence: port = std::make_unique<TComBytefolgeOutPort>(); lineEnd = true; break;
    case cmSendValue: port = std::make_unique<TComZahlOutPort>(); lineEnd = true; break;
    case cmReceiveByte: port = std::make_unique<TComByteInPort>(); break;
    case cmReceiveValue: port = std::make_unique<TComZahlInPort>(); break;
    case cmControl: port = std::make_unique<TComControlPort>(); break;
    case cmSendString: port = std::make_unique<TComStringOutPort>(); lineEnd = true; break;
    case cmReceiveString: port = std::make_unique<TComStringInPort>(); break;
    default: port = std::make_unique<TComRequestResponsePort>(); break;
    }
    if (lineEnd)
        SuffixText = "13 10";
    Ports.push_back(std::move(port));
    // The frame texts are parsed again into the bytes that are sent.
    SetFrame(PrefixText, SuffixText);
    CopyAddressToPorts();
    FixPinCounts();
}

void TComInterface::FixPinCounts()
{
    BuildPinList();
    // With a clock the only output pin is the clock; request/response has its five.
    if (HasClock())
        OutputPinCount = 1;
    else if (mode_ == cmRequestResponse)
        OutputPinCount = 5;
    // The port needs its owner to write through the interface.
    if (!Ports.empty())
        if (auto* in = dynamic_cast<TComInterfacePort*>(Ports[0].get()))
            in->Owner = this;
}

void TComInterface::SetFrame(const std::string& prefix, const std::string& suffix)
{
    PrefixText = prefix;
    SuffixText = suffix;
    prefix_ = ParseComSequence(prefix);
    suffix_ = ParseComSequence(suffix);
}

bool TComInterface::WriteBytes(const uint8_t* data, size_t n)
{
    if (n == 0)
        return true;
    TCate* c = GetComm();
    // True only when every byte was written.
    return c->Write(data, int(n)) == int(n);
}

bool TComInterface::WriteText(const std::string& utf8)
{
    // The text is converted to CP-1252 before writing.
    Utf8ToCp1252(utf8, sendBytes_);
    return WriteBytes(reinterpret_cast<const uint8_t*>(sendBytes_.data()), sendBytes_.size());
}

namespace {

struct TModeTexts {
    const char* Prefix;
    const char* Bibo[3];
    const char* Caption[3];
};

// One row per mode, indexed by mode_, in the order of the mode values; SetMode keeps mode_ in
// range.
const TModeTexts kModeTexts[] = {
    {"CBS", {"COM\rByte senden", "COM\rSend byte", "COM\rEnvoyer octet"},
     {"Byte senden", "Send byte", "Envoyer octet"}},
    {"CTS", {"COM\rBytefolge senden", "COM\rSend sequence", "COM\rEnvoyer séquence"},
     {"Bytefolge senden", "Send sequence", "Envoyer séquence"}},
    {"CVS", {"COM\rZahl senden", "COM\rSend value", "COM\rEnvoyer valeur"}, {"COM", "COM", "COM"}},
    {"CRB", {"COM\rByte empfangen", "COM\rReceive byte", "COM\rRecevoir octet"},
     {"Byte empfangen", "Receive byte", "Recevoir octet"}},
    {"CRV", {"COM\rZahl empfangen", "COM\rReceive value", "COM\rRecevoir valeur"}, {"COM", "COM", "COM"}},
    {"OCTR", {"COM\rRTS / DTR", "COM\rRTS / DTR", "COM\rRTS / DTR"}, {"OCTR", "OCTR", "OCTR"}},
    {"$CS", {"COM\rString senden", "COM\rSend string", "COM\rEnvoyer string"}, {"COM", "COM", "COM"}},
    {"$CR", {"COM\rString empfangen", "COM\rReceive string", "COM\rRecevoir string"}, {"COM", "COM", "COM"}},
    {"$RR", {"COM\rRequest/Response", "COM\rRequest/Response", "COM\rRequest/Response"},
     {"COM Request", "COM Request", "COM Request"}},
};

} // namespace

std::string TComInterface::Praefix() { return kModeTexts[mode_].Prefix; }

std::string TComInterface::BiboName()
{
    const auto& t = kModeTexts[mode_].Bibo;
    return ByLanguage(t[0], t[1], t[2]);
}

std::string TComInterface::Beschriftung()
{
    const auto& t = kModeTexts[mode_].Caption;
    return ByLanguage(t[0], t[1], t[2]);
}

void TComInterface::SetComDefaults()
{
    // The RTS/DTR component uses the port as the others set it up.
    if (mode_ == cmControl)
        return;
    TSerialInterface::SetComDefaults();
}

void TComInterface::SimStart()
{
    // Edge state is reset and pin counts rebuilt before the base opens the port; both queues are
    // then emptied.
    prevLevel_ = false;
    armed_ = false;
    FixPinCounts();
    TSerialInterface::SimStart();
    TCate* c = GetComm();
    c->PurgeIn();
    c->PurgeOut();
}

void TComInterface::MachEsJetzt()
{
    // Without a COM number the component does nothing.
    if (ComNumber() < 1 || Ports.empty())
        return;
    TIOPort& port = *Ports[0];
    if (port.Waiting)
        return;
    if (auto* in = dynamic_cast<TComInterfacePort*>(&port))
        in->Owner = this;
    switch (mode_) {
    case cmSendByte:
    case cmSendSequence:
    case cmSendValue:
    case cmSendString: {
        // The send pin follows the data pins: pin 8 after the eight bits of byte and sequence, pin
        // 1 after the value or string pin.
        const int sendPin = mode_ <= cmSendSequence ? 8 : 1;
        const bool level = port.Pins[size_t(sendPin)]->IsHigh();
        // A falling edge writes prefix, payload and suffix in that order.
        if (!level && prevLevel_) {
            WriteBytes(prefix_.data(), prefix_.size());
            port.MachEsJetzt();
            WriteBytes(suffix_.data(), suffix_.size());
        }
        prevLevel_ = level;
        break;
    }
    case cmControl:
        port.MachEsJetzt();
        break;
    default:
        // The step that started a reception reads nothing.
        if (armed_) {
            armed_ = false;
            return;
        }
        port.MachEsJetzt();
        break;
    }
}

void TComInterface::SetValue(int i, Extended x)
{
    // Without a clock the pins go to the base as usual.
    if (!HasClock()) {
        TSerialInterface::SetValue(i, x);
        return;
    }
    if (i != 0)
        return;
    // With a clock only pin 0 counts, high above 2.5; a falling edge while the port is not
    // receiving arms the interface and starts a reception.
    const bool level = x > 2.5L;
    if (level == prevLevel_)
        return;
    prevLevel_ = level;
    auto* in = Ports.empty() ? nullptr : dynamic_cast<TComInPort*>(Ports[0].get());
    if (!level && in && !in->Receiving) {
        armed_ = true;
        StartReceive();
    }
}

void TComInterface::SetText(int i, const std::string& s)
{
    if (!HasClock())
        TSerialInterface::SetText(i, s);
}

// With a clock, every pin of the port is an input of the interface.
Extended TComInterface::GetInputValue(int i)
{
    if (!HasClock())
        return TSerialInterface::GetInputValue(i);
    // With a clock the inputs come straight from the port's pins.
    return Ports.empty() ? 0 : Ports[0]->GetInputValue(i);
}

std::string TComInterface::getStringInput(int i)
{
    if (!HasClock())
        return TSerialInterface::getStringInput(i);
    return Ports.empty() ? std::string() : Ports[0]->getStringInput(i);
}

std::string TComInterface::InputPinName(int i)
{
    if (!HasClock())
        return TSerialInterface::InputPinName(i);
    TPin* p = Ports.empty() ? nullptr : Ports[0]->Pin(i);
    return p ? p->Name : "Pin nicht vorhanden!";
}

std::string TComInterface::InputPinShortName(int i)
{
    if (!HasClock())
        return TSerialInterface::InputPinShortName(i);
    TPin* p = Ports.empty() ? nullptr : Ports[0]->Pin(i);
    return p ? p->ShortName : "!!!";
}

std::string TComInterface::OutputPinName(int i)
{
    // With a clock the single output is the clock.
    if (HasClock())
        return i == 0 ? "Clock" : "Pin nicht vorhanden!";
    return TSerialInterface::OutputPinName(i);
}

std::string TComInterface::OutputPinShortName(int i)
{
    if (HasClock())
        return i == 0 ? "|CK" : "!!!";
    return TSerialInterface::OutputPinShortName(i);
}

void TComInterface::SetPinUsed(int i, bool used)
{
    // With a clock the used state of output pins is ignored.
    if (!HasClock())
        TSerialInterface::SetPinUsed(i, used);
}

void TComInterface::SetInputUsed(int i, bool used)
{
    if (!HasClock()) {
        TSerialInterface::SetInputUsed(i, used);
        return;
    }
    // With a clock the used state goes to the port's pin of that index, if it has one.
    if (TPin* p = Ports.empty() ? nullptr : Ports[0]->Pin(i))
        p->Used = used;
}

// ---- settings page ------------------------------------------------------------

const TSettingsTable& TComInterface::Settings() const
{
    // The custom row follows the COM row; it is built once and shared.
    static const TSettingsTable table = TSerialInterface::Settings().With(
        {{.Kind = TSettingKind::Custom, .Id = "ComRows", .Build = [](TIOInterface& i, THwPropDialog& d) {
              static_cast<TComInterface&>(i).AddPageRows(d);
          }}});
    return table;
}

void TComInterface::AddPageRows(THwPropDialog& d)
{
    // RTS/DTR shows only the COM row.
    if (mode_ == cmControl)
        return;
    TSerialLineChoice& ch = SerialLineChoice();
    d.AddCaption(HwTranslate("Parameter"));
    d.AddCombo("Baud", ch.BaudRate, 90, SerialBaudRateList());
    d.AddCombo("Data", ch.DataBits, 90, SerialDataBitsList());
    d.AddCombo("Parity", ch.Parity, 90, SerialParityList());
    d.AddCombo("Stop", ch.StopBits, 90, SerialStopBitsList());
    TPropScrollbox& box = *d.PropScrollbox;
    if (mode_ == cmRequestResponse) {
        d.AddCaption("Request");
        box.AddFrame(HwTranslate("Rahmen"), Page.Prefix, Page.Suffix);
        d.AddCaption("Response");
        box.AddSync(HwTranslate("Trennzeichen"), Page.Sync);
        d.AddCheck("Sync wait 5ms", Page.SyncWait);
        return;
    }
    d.AddCaption(HwTranslate("Optionen"));
    if (mode_ == cmSendSequence) {
        // The result starts at 1; the dialog's sequences are taken only when it is still 1 after
        // the dialog closes.
        Page.SequenceResult = 1;
        auto* dlg = new TByte_Dlg(&d);
        dlg->SetSequences(Page.Sequences);
        TDialogProp* row = box.AddDialog(HwTranslate("Abfolgen"), Page.SequenceResult, dlg);
        row->AfterShow = [this, dlg](TDialogProp&) {
            if (Page.SequenceResult == 1)
                Page.Sequences = dlg->Sequences();
        };
    }
    if (mode_ == cmSendValue)
        box.AddFormat(HwTranslate("Format"), Page.Format);
    if (mode_ == cmReceiveValue || mode_ == cmReceiveString)
        box.AddSync(HwTranslate("Trennzeichen"), Page.Sync);
    if (mode_ == cmReceiveString)
        d.AddCheck("Sync wait 5ms", Page.SyncWait);
    if (mode_ == cmSendByte || mode_ == cmSendSequence || mode_ == cmSendValue || mode_ == cmSendString)
        box.AddFrame(HwTranslate("Rahmen"), Page.Prefix, Page.Suffix);
}

void TComInterface::getKonfigData()
{
    // The page starts from defaults and is filled from the current port, so values of another mode
    // do not carry over.
    Page = TPage{};
    Page.Prefix = PrefixText;
    Page.Suffix = SuffixText;
    if (!Ports.empty()) {
        if (auto* s = dynamic_cast<TComSyncInPort*>(Ports[0].get())) {
            Page.Sync = s->SyncString();
            Page.SyncWait = s->SyncWait();
        }
        if (auto* q = dynamic_cast<TComBytefolgeOutPort*>(Ports[0].get()))
            Page.Sequences = q->Sequences();
        if (auto* z = dynamic_cast<TComZahlOutPort*>(Ports[0].get()))
            Page.Format = z->Format;
    }
    // The base runs last: it fills the shared line settings and the COM row.
    TSerialInterface::getKonfigData();
}

void TComInterface::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    if (!Ports.empty()) {
        // Sequences are applied only when the dialog result is 1 and the list has all 257 entries.
        if (auto* q = dynamic_cast<TComBytefolgeOutPort*>(Ports[0].get());
            q && Page.SequenceResult == 1 && Page.Sequences.size() == 257)
            q->SetSequences(Page.Sequences);
        if (auto* z = dynamic_cast<TComZahlOutPort*>(Ports[0].get()))
            z->Format = Page.Format;
        if (auto* s = dynamic_cast<TComSyncInPort*>(Ports[0].get())) {
            s->SetSyncString(Page.Sync);
            // Sync wait is set only for string reception and request/response; other sync ports
            // keep theirs.
            if (mode_ == cmReceiveString || mode_ == cmRequestResponse)
                s->SetSyncWait(Page.SyncWait);
        }
    }
    // The port opens with DTR on and RTS off: devices fed from DTR get power.
    TCate* c = GetComm();
    c->SetBisteGDM(false);
    c->SetMultimeter(true);
    // The frame is parsed, pins are rebuilt and ports pointed at the object of the possibly new
    // number.
    SetFrame(Page.Prefix, Page.Suffix);
    FixPinCounts();
    CopyAddressToPorts();
}

void TComInterface::RestoreConfig()
{
    TSerialInterface::RestoreConfig();
    FixPinCounts();
}

// ---- stream -------------------------------------------------------------------

void TComInterface::writeToStream(TStream& s, TWriter& w)
{
    // The mode comes first so readFromStream can build the right port before the base record is
    // read.
    w.WriteInteger(mode_);
    TSerialInterface::writeToStream(s, w);
    WriteComLine(w);
    w.WriteString(PrefixText);
    w.WriteString(SuffixText);
}

void TComInterface::readFromStream(TStream& s, TReader& r)
{
    const size_t at = r.stream().position();
    const int32_t mode = r.ReadInteger();
    // An unknown mode is reported with the position where it was read.
    if (mode < 0 || mode > cmRequestResponse)
        r.fail("COM mode " + std::to_string(mode) + " unknown", at);
    SetMode(mode);
    TSerialInterface::readFromStream(s, r);
    ReadComLine(r);
    std::string prefix = r.ReadString();
    std::string suffix = r.ReadString();
    // The frame is applied after the line settings, then pins and port pointers follow the final
    // state.
    SetFrame(prefix, suffix);
    FixPinCounts();
    CopyAddressToPorts();
}

} // namespace vk
