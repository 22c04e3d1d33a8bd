/*
 * Drives ELV modules attached through FTDI USB chips: the CSI 8 and UIO88 with eight digital
 * outputs and eight inputs each, the UAD 8 with eight analog inputs and the UDA 7 with eight
 * analog outputs. Each class opens and configures its chip in SimStart and closes it in SimStop or
 * its destructor, so SimStart must come before any step call. Each step does one small exchange,
 * writing one frame or reading what has arrived, so a step never blocks waiting for an answer.
 * Frames are bracketed by control bytes, and data bytes that would look like a control byte are
 * escaped into two-byte pairs. A device number (BaseAddress) of 0 means no module is chosen.
 */
#include "hardware/usb/io_ELV_FTDI.h"

#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/FtdiDevice.h"

#include <algorithm>
#include <cmath>

namespace vk {

namespace {

// SOH and EOT bracket CSI 8 frames; STX and ETX bracket the UIO88, UAD 8 and UDA 7 frames.
constexpr uint8_t SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04;

// Converts a PerformanceCounter stamp to elapsed milliseconds, e.g. 50000 ticks at a frequency of
// 10000000 give 5 ms; gives 0 when the frequency is not positive.
double MsSince(int64_t stamp)
{
    const int64_t freq = PerformanceFrequency();
    return freq > 0 ? double(PerformanceCounter() - stamp) * 1000.0 / double(freq) : 0;
}

// The chips with a description, in index order: the serial numbers and the
// places (from 1) among all chips.
struct TMatches {
    std::vector<std::string> Serials;
    std::vector<int> Places;
};

// Returns empty lists when the FTDI listing fails. Places count from 1 over every chip, e.g. chips
// [other, match, match] give Places {2, 3}.
TMatches ListMatching(const std::string& description)
{
    TMatches m;
    std::vector<TFtdiDeviceEntry> all;
    if (FtdiBackend().List(all) != kFtOk)
        return m;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].Description == description) {
            m.Serials.push_back(all[i].Serial);
            m.Places.push_back(int(i) + 1);
        }
    return m;
}

} // namespace

// Keeps SOH, EOT and the escape byte 0x10 out of a CSI 8 frame's data by writing 0x10 plus a
// marker byte, e.g. 0x04 becomes 0x10 0x14. Returns the count written, so out needs room for two
// bytes.
int Csi8Escape(uint8_t b, uint8_t* out)
{
    switch (b) {
    case 0x01: out[0] = 0x10; out[1] = 0x11; return 2;
    case 0x04: out[0] = 0x10; out[1] = 0x14; return 2;
    case 0x10: out[0] = 0x10; out[1] = 0x20; return 2;
    default: out[0] = b; return 1;
    }
}

// Same scheme for STX frames, with 0x05 as the escape byte, e.g. 0x03 becomes 0x05 0x13.
int StxEscape(uint8_t b, uint8_t* out)
{
    switch (b) {
    case 0x02: out[0] = 0x05; out[1] = 0x12; return 2;
    case 0x03: out[0] = 0x05; out[1] = 0x13; return 2;
    case 0x05: out[0] = 0x05; out[1] = 0x15; return 2;
    default: out[0] = b; return 1;
    }
}

// ---- CSI 8 ------------------------------------------------------------------------

namespace {
// How long ReadByte waits without any byte arriving before it drops a pending acknowledgement or
// answer.
constexpr double kCsi8SilenceMs = 100;
}

TELV_CSI8::TELV_CSI8()
{
    Name = "ELV-CSI 8";
    DeviceDescription = "ELV CSI 8";
    Legacy = true;
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 8, TDriverText::Word(HwTranslate, "Ausgänge"),
         TDriverText::Word(HwTranslate, "Ausgang", " "), "OUT", 0, 5, false, 1, MakePort<TELV_CSI8_DOUT_Port>},
        {TPortKind::DigitalIn, 8, TDriverText::Word(HwTranslate, "Eingänge"),
         TDriverText::Word(HwTranslate, "Eingang", " "), "IN", 0, 5, false, 1, MakePort<TELV_CSI8_DIN_Port>},
    };
    AddPorts(*this, ports);
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

// Each configuration call in the && chain runs only if the previous one passed Ok, so the first
// failure stops the rest. Phase 1 makes the first step request the inputs, and sendAll_ makes the
// first output phase send the pattern even if it equals LastByte.
void TELV_CSI8::SimStart()
{
    if (!CheckLibrary())
        return;
    TFTDIDevice::SimStart();
    if (FTHandle != 0) {
        TFtdiBackend& b = FtdiBackend();
        Ok("FT_ResetDevice", b.ResetDevice(FTHandle)) && Ok("FT_SetTimeouts", b.SetTimeouts(FTHandle, 100, 100)) &&
            Ok("FT_SetBaudRate", b.SetBaudRate(FTHandle, 38400)) &&
            Ok("FT_SetDataCharacteristics", b.SetDataCharacteristics(FTHandle, kFtBits8, kFtStopBits2, kFtParityOdd)) &&
            Ok("FT_Purge", b.Purge(FTHandle, kFtPurgeTx)) && Ok("FT_Purge", b.Purge(FTHandle, kFtPurgeRx));
    }
    rxLen_ = 0;
    Out().AckPending = false;
    In().AnswerPending = false;
    Phase = 1;
    sendAll_ = true;
    IntervalElapsed(0);
}

// Restamping lastHeard_ makes the silence time-out count from this send.
void TELV_CSI8::Send(const uint8_t* frame, uint32_t n)
{
    uint32_t written = 0;
    Ok("FT_Write", FtdiBackend().Write(FTHandle, frame, n, written));
    lastHeard_ = PerformanceCounter();
}

// Alternates two phases and leaves a phase only when nothing is pending in it: phase 0 sends the
// output pattern and then reads bytes until its EOT acknowledgement, while phase 1 sends the input
// request and then reads bytes until the answer's EOT. An unchanged pattern with no pending
// acknowledgement moves straight to phase 1.
void TELV_CSI8::MachEsJetzt()
{
    if (!Usable() || !IntervalElapsed(10))
        return;
    if (Phase == 0) {
        if (Out().AckPending) {
            ReadByte();
        } else {
            const uint8_t pattern = uint8_t(Out().GetBits16() & 0xFF);
            if (pattern != Out().LastByte || sendAll_) {
                // Frame: SOH, 0x41, the escaped pattern, the escaped pattern XOR 0x40, then EOT,
                // at most 7 bytes. E.g. pattern 0x01 gives SOH 0x41 0x10 0x11 0x41 EOT.
                uint8_t frame[8];
                uint32_t n = 0;
                frame[n++] = SOH;
                frame[n++] = 0x41;
                n += uint32_t(Csi8Escape(pattern, frame + n));
                n += uint32_t(Csi8Escape(uint8_t(pattern ^ 0x40), frame + n));
                frame[n++] = EOT;
                Send(frame, n);
                if (Fault.Failed)
                    return;
                Out().LastByte = pattern;
                Out().AckPending = true;
                sendAll_ = false;
            }
        }
        if (!Out().AckPending)
            Phase = 1;
        return;
    }
    if (In().AnswerPending) {
        ReadByte();
    } else {
        static const uint8_t request[] = {SOH, 0x44, 0x45, EOT};
        Send(request, sizeof request);
        if (Fault.Failed)
            return;
        rxLen_ = 0;
        In().AnswerPending = true;
    }
    // A bad or timed-out answer also clears AnswerPending, so the outputs are served next and the
    // following input phase asks again.
    if (!In().AnswerPending)
        Phase = 0;
}

// Reads one byte per call. In phase 0 only EOT counts, as the acknowledgement. In phase 1 bytes
// collect up to the buffer size until EOT, and the first one or two bytes are decoded as the input
// pattern.
void TELV_CSI8::ReadByte()
{
    uint8_t b = 0;
    uint32_t got = 0;
    if (!Ok("FT_Read", FtdiBackend().Read(FTHandle, &b, 1, got)))
        return;
    if (got == 0) {
        if (MsSince(lastHeard_) < kCsi8SilenceMs)
            return;
        // A silent module: ask again, and send the outputs again (their
        // change may not have arrived).
        if (Phase == 0) {
            Out().AckPending = false;
            sendAll_ = true;
        } else {
            In().AnswerPending = false;
            rxLen_ = 0;
        }
        return;
    }
    lastHeard_ = PerformanceCounter();
    if (Phase == 0) {
        if (b == EOT)
            Out().AckPending = false;
        return;
    }
    if (rxLen_ < sizeof rx_)
        rx_[rxLen_++] = b;
    if (b != EOT)
        return;
    In().AnswerPending = false;
    const uint32_t len = rxLen_;
    rxLen_ = 0;
    // E.g. the answer 0x10 0x14 EOT decodes to 0x04, and a plain first byte is taken as it is. Any
    // other shape keeps value at -1, so the pins keep their old values.
    int value = -1;
    if (len >= 2 && rx_[0] != 0x10)
        value = rx_[0];
    else if (len >= 3 && rx_[0] == 0x10)
        value = rx_[1] == 0x11 ? 0x01 : rx_[1] == 0x14 ? 0x04 : rx_[1] == 0x20 ? 0x10 : -1;
    if (value < 0) {
        Fault.BadFrame(Name, std::string(reinterpret_cast<const char*>(rx_), len));
        return;
    }
    // Bit i of the pattern sets pin i to 5.0 when set and 0.0 when clear.
    TIOPort& in = In();
    for (int i = 0; i < 8; ++i)
        if (TPin* p = in.Pin(i))
            p->SetValue((value >> i) & 1 ? 5.0L : 0.0L);
}

// ---- UIO88 ------------------------------------------------------------------------

namespace {
// kUio88Description is the chip description that ListMatching looks for. kUio88Wait is what each
// UIO88 port passes to Wait after its exchange.
constexpr const char* kUio88Description = "ELV USB-I/O-Interface";
constexpr double kUio88Wait = 10;
} // namespace

TUIO88::TUIO88()
{
    Name = "ELV-UIO88";
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 8, {"Digitalausgänge", "Digital outputs", "Sorties digitales"},
         {"Ausgang ", "Output ", "Sortie "}, "DO", 0, 5, false, 0, MakePort<TUIO88DOutPort>},
        {TPortKind::DigitalIn, 8, {"Digitaleingänge", "Digital inputs", "Entrées digitales"},
         {"Eingang ", "Input ", "Entrée "}, "DI", 0, 5, false, 0, MakePort<TUIO88DInPort>},
    };
    AddPorts(*this, ports);
    // The ports report write and read results through their owner's Ok and Fault.
    static_cast<TUIO88DOutPort&>(*Ports[0]).Owner = this;
    static_cast<TUIO88DInPort&>(*Ports[1]).Owner = this;
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

TUIO88::~TUIO88()
{
    if (FTHandle != 0)
        FtdiBackend().Close(FTHandle);
}

bool TUIO88::CheckLibrary()
{
    if (FtdiBackend().Available())
        return true;
    ShowDriverMissing(Name);
    return false;
}

// SerialList holds the matching serials in listing order, so entry k-1 belongs to module #k.
void TUIO88::ListDevices() { SerialList = ListMatching(kUio88Description).Serials; }

// Shows BaseAddress in the choice only while it indexes DeviceItems, otherwise item 0 ("Kein").
// E.g. with two modules the items are {Kein, #1, #2}, and BaseAddress 3 shows as 0.
int64_t TUIO88::ListedDeviceNumber() const
{
    return BaseAddress >= 0 && size_t(BaseAddress) < DeviceItems.size() ? BaseAddress : 0;
}

// The hidden hex field and the visible choice both edit BaseAddress.
const TSettingsTable& TUIO88::Settings() const
{
    static const TSettingsTable table{
        {
            {.Kind = TSettingKind::Hex,
             .Id = "Device",
             .Access = Field(&TIOPort::BaseAddress),
             .IniKey = "Device",
             .Min = 0,
             .Max = 0xFFFF,
             .OnPage = false},
            // The key's spelling is what existing settings files hold.
            {.Kind = TSettingKind::Text,
             .Id = "PreferredSerialNo",
             .Access = Field(&TUIO88::PreferredSerialNo),
             .IniKey = "Prefered_SerialNo",
             .OnPage = false},
            {.Kind = TSettingKind::Choice,
             .Id = "DeviceChoice",
             .Label = TDriverText::Word(HwTranslate, "Gerät"),
             .Access = Number<TUIO88>([](TUIO88& u) { return u.ListedDeviceNumber(); },
                                      [](TUIO88& u, int64_t v) { u.BaseAddress = int32_t(v); }),
             .Bad = TBadValue::Default,
             .Width = 130,
             .ChoiceList = [](TIOInterface& itf) { return static_cast<TUIO88&>(itf).DeviceItems; }},
        },
        {{"PreferredSerialNo"}}};
    return table;
}

// The list is built only once, while it is empty; item k corresponds to BaseAddress k and to
// SerialList[k-1].
void TUIO88::getKonfigData()
{
    if (DeviceItems.empty()) {
        DeviceItems.push_back(HwTranslate("Kein"));
        ListDevices();
        for (size_t k = 1; k <= SerialList.size(); ++k)
            DeviceItems.push_back("ELV - UIO88 #" + std::to_string(k));
    }
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

// Stores the chosen module's serial so that SimStart opens the same module even if the listing
// order changes. A BaseAddress beyond the list leaves the stored serial as it was.
void TUIO88::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    ListDevices();
    if (BaseAddress > 0 && SerialList.size() >= size_t(BaseAddress))
        PreferredSerialNo = SerialList[size_t(BaseAddress) - 1];
    CopyAddressToPorts();
}

// An earlier handle is closed first, and ServeOutputs makes the first step write the outputs.
void TUIO88::SimStart()
{
    Fault.Reset();
    if (FTHandle != 0) {
        FtdiBackend().Close(FTHandle);
        FTHandle = 0;
    }
    ServeOutputs = true;
    // Device number 0: no module chosen, nothing to do in this run.
    if (BaseAddress <= 0 || !CheckLibrary())
        return;
    ListDevices();
    TFtdiBackend& b = FtdiBackend();
    // Opens the stored serial first; only if that fails is the BaseAddress-th listed module
    // opened, and its serial is then stored.
    int st = b.OpenBySerial(PreferredSerialNo, FTHandle);
    if (st != kFtOk && SerialList.size() >= size_t(BaseAddress)) {
        // The preferred module is gone: the n-th listed one takes its place.
        PreferredSerialNo = SerialList[size_t(BaseAddress) - 1];
        st = b.OpenBySerial(PreferredSerialNo, FTHandle);
    }
    if (st != kFtOk) {
        FTHandle = 0;
        Fault.NotFound(Name, "ELV - UIO88 #" + std::to_string(BaseAddress));
        return;
    }
    // 9600 baud, 8 data bits, even parity, one stop bit, no flow control, a 1 ms read time-out and
    // a 0 write time-out, so a step's read returns at once.
    Ok("FT_SetBaudRate", b.SetBaudRate(FTHandle, 9600)) &&
        Ok("FT_SetDataCharacteristics", b.SetDataCharacteristics(FTHandle, kFtBits8, kFtStopBits1, kFtParityEven)) &&
        Ok("FT_SetFlowControl", b.SetFlowControl(FTHandle, kFtFlowNone, 0x11, 0x13)) &&
        Ok("FT_SetTimeouts", b.SetTimeouts(FTHandle, 1, 0));
    // The ports write and read themselves, so each port needs its own copy of the handle.
    for (auto& p : Ports) {
        if (auto* o = dynamic_cast<TUIO88DOutPort*>(p.get()))
            o->FTHandle = FTHandle;
        if (auto* i = dynamic_cast<TUIO88DInPort*>(p.get()))
            i->FTHandle = FTHandle;
    }
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

// The ports' copies are cleared together with the interface's handle, so no port keeps a closed
// handle.
void TUIO88::SimStop()
{
    TIOInterface::SimStop();
    if (FTHandle != 0)
        FtdiBackend().Close(FTHandle);
    FTHandle = 0;
    for (auto& p : Ports) {
        if (auto* o = dynamic_cast<TUIO88DOutPort*>(p.get()))
            o->FTHandle = 0;
        if (auto* i = dynamic_cast<TUIO88DInPort*>(p.get()))
            i->FTHandle = 0;
    }
}

// Serves outputs and inputs in turn, one port per step, and skips every step while PortWaiting()
// reports a wait.
void TUIO88::MachEsJetzt()
{
    if (BaseAddress <= 0 || PortWaiting() || !Running || FTHandle == 0 || Fault.Failed)
        return;
    if (ServeOutputs) {
        Ports[0]->MachEsJetzt();
        ServeOutputs = false;
    } else {
        Ports[1]->MachEsJetzt();
        ServeOutputs = true;
    }
}

void TUIO88DOutPort::SimStart()
{
    TIOPort::SimStart();
    sendAll_ = true;
}

// Frame: STX, 'o', the escaped byte, then ETX. E.g. 0x02 gives STX 'o' 0x05 0x12 ETX.
void TUIO88DOutPort::MachEsJetzt()
{
    if (!Running || !Owner)
        return;
    const uint8_t byte = uint8_t(GetBits16() & 0xFF);
    if (byte != LastByte || sendAll_) {
        uint8_t frame[6];
        uint32_t n = 0;
        frame[n++] = STX;
        frame[n++] = 'o';
        n += uint32_t(StxEscape(byte, frame + n));
        frame[n++] = ETX;
        uint32_t written = 0;
        // A failed write leaves LastByte and sendAll_ as they were, so the next output turn tries
        // again.
        if (!Owner->Ok("FT_Write", FtdiBackend().Write(FTHandle, frame, n, written)))
            return;
        LastByte = byte;
        sendAll_ = false;
    }
    Wait(kUio88Wait);
}

void TUIO88DInPort::SimStart()
{
    TIOPort::SimStart();
    AnswerPending = false;
    rxLen_ = 0;
}

// The first turn purges the receive queue and sends STX 'I' ETX; each later turn reads one byte
// until ETX completes the answer.
void TUIO88DInPort::MachEsJetzt()
{
    if (!Running || !Owner)
        return;
    TFtdiBackend& b = FtdiBackend();
    if (!AnswerPending) {
        static const uint8_t request[] = {STX, 'I', ETX};
        uint32_t written = 0;
        // Purging first keeps stale bytes out of the answer.
        if (!Owner->Ok("FT_Purge", b.Purge(FTHandle, kFtPurgeRx)) ||
            !Owner->Ok("FT_Write", b.Write(FTHandle, request, sizeof request, written)))
            return;
        AnswerPending = true;
        Wait(kUio88Wait);
        return;
    }
    uint8_t c = 0;
    uint32_t got = 0;
    if (!Owner->Ok("FT_Read", b.Read(FTHandle, &c, 1, got)) || got == 0)
        return;
    if (rxLen_ < sizeof rx_)
        rx_[rxLen_++] = c;
    if (c != ETX)
        return;
    const uint32_t len = rxLen_;
    rxLen_ = 0;
    int value = -1;
    // Accepts STX 'I' data ETX (4 bytes) or STX 'I' 0x05 marker ETX (5 bytes). E.g. STX 'I' 0x05
    // 0x15 ETX gives 0x05, which raises inputs 0 and 2.
    if (len >= 4 && rx_[0] == STX && rx_[1] == 'I') {
        if (rx_[2] != 0x05 && len == 4)
            value = rx_[2];
        else if (rx_[2] == 0x05 && len == 5)
            value = rx_[3] == 0x12 ? 0x02 : rx_[3] == 0x13 ? 0x03 : rx_[3] == 0x15 ? 0x05 : -1;
    }
    if (value < 0) {
        // Dropped; the request stands until a valid answer comes.
        Owner->Fault.BadFrame(Owner->Name, std::string(reinterpret_cast<const char*>(rx_), len));
        return;
    }
    SetBits16(uint16_t(value));
    AnswerPending = false;
}

// ---- UAD 8 / UDA 7 ----------------------------------------------------------------

TElvConverter::~TElvConverter()
{
    // Closes a handle that a run left open.
    if (FTHandle != 0)
        FtdiBackend().Close(FTHandle);
}

bool TElvConverter::CheckLibrary()
{
    if (FtdiBackend().Available())
        return true;
    ShowDriverMissing(Name);
    return false;
}

// Same mapping as in TUIO88: a BaseAddress outside DeviceItems shows as item 0.
int64_t TElvConverter::ListedDeviceNumber() const
{
    return BaseAddress >= 0 && size_t(BaseAddress) < DeviceItems.size() ? BaseAddress : 0;
}

const TSettingsTable& TElvConverter::Settings() const
{
    static const TSettingsTable table{{
        {.Kind = TSettingKind::Hex,
         .Id = "Device",
         .Access = Field(&TIOPort::BaseAddress),
         .IniKey = "Device",
         .Min = 0,
         .Max = 0xFFFF,
         .OnPage = false},
        {.Kind = TSettingKind::Choice,
         .Id = "DeviceChoice",
         .Label = TDriverText::Word(HwTranslate, "Gerät"),
         .Access = Number<TElvConverter>([](TElvConverter& c) { return c.ListedDeviceNumber(); },
                                         [](TElvConverter& c, int64_t v) { c.BaseAddress = int32_t(v); }),
         .Bad = TBadValue::Default,
         .Width = 130,
         .ChoiceList = [](TIOInterface& itf) { return static_cast<TElvConverter&>(itf).DeviceItems; }},
    }};
    return table;
}

// Item k is the k-th matching chip, which OpenDevice opens for BaseAddress k.
void TElvConverter::getKonfigData()
{
    if (DeviceItems.empty()) {
        DeviceItems.push_back(HwTranslate("Kein"));
        // Each item names the module's place among all FTDI chips.
        if (CheckLibrary())
            for (int place : ListMatching(DeviceDescription).Places)
                DeviceItems.push_back(BiboName() + " #" + std::to_string(place));
    }
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TElvConverter::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    BuildPinList();
    CopyAddressToPorts();
}

// Returns true with nothing open when no module is chosen. Otherwise it opens the BaseAddress-th
// chip that carries DeviceDescription and reports NotFound on failure. Opened then tells the
// caller whether a module is really open.
bool TElvConverter::OpenDevice()
{
    Fault.Reset();
    Opened = false;
    if (FTHandle != 0) {
        FtdiBackend().Close(FTHandle);
        FTHandle = 0;
    }
    if (BaseAddress <= 0)
        return true;
    std::vector<TFtdiDeviceEntry> all;
    int seen = 0;
    // E.g. the listing [match, other, match] with BaseAddress 2 opens list index 2.
    if (FtdiBackend().List(all) == kFtOk)
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].Description != DeviceDescription || ++seen != BaseAddress)
                continue;
            if (FtdiBackend().OpenByIndex(int(i), FTHandle) != kFtOk)
                FTHandle = 0;
            break;
        }
    Opened = FTHandle != 0;
    if (!Opened)
        Fault.NotFound(Name, BiboName() + " #" + std::to_string(BaseAddress));
    return Opened;
}

void TElvConverter::SimStop()
{
    TIOInterface::SimStop();
    if (Opened && FTHandle != 0)
        FtdiBackend().Close(FTHandle);
    FTHandle = 0;
    Opened = false;
}

TUAD8::TUAD8()
{
    Name = "ELV-UAD 8";
    DeviceDescription = "ELV USB-AD-Wandler";
    Legacy = true;
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 8, "ELV-UAD 8", "AD ", "AD", 0, 2.5, false, 0, MakePort<TUAD8AINPort>},
    };
    AddPorts(*this, ports);
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

// With no module chosen, OpenDevice returns true but Opened stays false, so the base SimStart
// still runs while the chip setup below is skipped.
void TUAD8::SimStart()
{
    if (!CheckLibrary())
        return;
    const bool found = OpenDevice();
    AnswerPending = false;
    rxLen_ = 0;
    Channel = 1;
    if (!found)
        return;
    CopyAddressToPorts();
    TIOInterface::SimStart();
    // Sets 38400 baud, 8 data bits, even parity and one stop bit, then writes the fixed start
    // frame.
    if (!Opened)
        return;
    TFtdiBackend& b = FtdiBackend();
    static const uint8_t start[] = {STX, 'k', '/', ETX};
    uint32_t written = 0;
    Ok("FT_SetBaudRate", b.SetBaudRate(FTHandle, 38400)) &&
        Ok("FT_SetDataCharacteristics", b.SetDataCharacteristics(FTHandle, kFtBits8, kFtStopBits1, kFtParityEven)) &&
        Ok("FT_Write", b.Write(FTHandle, start, sizeof start, written));
}

// Alternates between writing a request for the current channel and reading everything queued, up
// to 90 bytes, so each channel costs at least two steps.
void TUAD8::MachEsJetzt()
{
    if (!Usable())
        return;
    TFtdiBackend& b = FtdiBackend();
    if (!AnswerPending) {
        // Channel runs from 1 to 8, so the request carries the digits '1' to '8'.
        const uint8_t request[] = {STX, uint8_t('0' + Channel), ETX};
        uint32_t written = 0;
        if (Ok("FT_Write", b.Write(FTHandle, request, sizeof request, written)))
            AnswerPending = true;
        return;
    }
    uint32_t n = 0;
    if (!Ok("FT_GetQueueStatus", b.QueueStatus(FTHandle, n)))
        return;
    uint8_t buf[90];
    n = std::min<uint32_t>(n, sizeof buf);
    uint32_t got = 0;
    if (n == 0 || !Ok("FT_Read", b.Read(FTHandle, buf, n, got)) || got == 0)
        return;
    // The next step asks again, whether the answer is complete or not.
    AnswerPending = false;
    // Zero bytes are dropped. Bytes that arrive short of a full answer stay in rx_ while the next
    // step requests again.
    for (uint32_t i = 0; i < got; ++i)
        if (buf[i] != 0 && rxLen_ < sizeof rx_)
            rx_[rxLen_++] = buf[i];
    if (rxLen_ < 6)
        return;
    // The answer must be STX, four decimal digits of millivolts, then ETX at index 5. E.g. STX '1'
    // '2' '3' '4' ETX sets the channel's pin to 1.234. Bytes beyond the sixth are discarded with
    // the rest.
    const uint8_t* stx = std::find(rx_, rx_ + rxLen_, STX);
    const uint8_t* etx = std::find(rx_, rx_ + rxLen_, ETX);
    bool ok = stx == rx_ && etx == rx_ + 5;
    int mv = 0;
    for (int i = 1; ok && i <= 4; ++i) {
        if (rx_[i] < '0' || rx_[i] > '9')
            ok = false;
        else
            mv = mv * 10 + (rx_[i] - '0');
    }
    if (ok) {
        if (TPin* p = Ports[0]->Pin(Channel - 1))
            p->SetValue(Extended(mv) / 1000.0L);
    } else {
        // The channel keeps its value; the next one is asked for.
        Fault.BadFrame(Name, std::string(reinterpret_cast<const char*>(rx_), rxLen_));
    }
    rxLen_ = 0;
    // The channel advances whether the answer was good or bad, wrapping from 8 back to 1.
    Channel = Channel >= 8 ? 1 : uint8_t(Channel + 1);
}

TUDA7::TUDA7()
{
    Name = "ELV-UDA 7";
    DeviceDescription = "ELV USB-DA-Wandler";
    Legacy = true;
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogOut, 8, "ELV-UDA 7", "DA ", "DA", 0, 2.55, false, 0, MakePort<TUDA7AOutPort>},
    };
    AddPorts(*this, ports);
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

// Uses 19200 baud, 8 data bits, even parity and one stop bit. Setting each LastValue to its value
// minus 1 makes every channel differ once. Since Channel is advanced before use, the first step
// serves channel 2, then 3 through 8, then 1.
void TUDA7::SimStart()
{
    if (!CheckLibrary())
        return;
    const bool found = OpenDevice();
    Channel = 1;
    if (!found)
        return;
    CopyAddressToPorts();
    TIOInterface::SimStart();
    if (Opened) {
        TFtdiBackend& b = FtdiBackend();
        Ok("FT_SetBaudRate", b.SetBaudRate(FTHandle, 19200)) &&
            Ok("FT_SetDataCharacteristics", b.SetDataCharacteristics(FTHandle, kFtBits8, kFtStopBits1, kFtParityEven));
    }
    // Every channel is sent once at the start of each run.
    for (auto& p : Ports[0]->Pins)
        p->LastValue = p->GetValue() - 1;
}

// Serves one channel per step in turn; a channel whose value equals LastValue costs the step
// without any write.
void TUDA7::MachEsJetzt()
{
    if (!Usable())
        return;
    Channel = Channel >= 8 ? 1 : uint8_t(Channel + 1);
    TPin* p = Ports[0]->Pin(Channel - 1);
    if (!p)
        return;
    const Extended v = p->GetValue();
    if (v == p->LastValue)
        return;
    // NaN becomes 0 and the value is clamped to 0..2.55, then sent in hundredths: 1.234 becomes
    // 123 and 3.0 becomes 255. The frame is STX, the channel digit, the escaped byte, then ETX.
    const Extended clamped = std::clamp<Extended>(std::isnan(double(v)) ? 0 : v, 0, 2.55L);
    const uint8_t value = uint8_t(std::lround(double(clamped) * 100.0));
    uint8_t frame[6];
    uint32_t n = 0;
    frame[n++] = STX;
    frame[n++] = uint8_t('0' + Channel);
    n += uint32_t(StxEscape(value, frame + n));
    frame[n++] = ETX;
    uint32_t written = 0;
    // LastValue keeps the unclamped value and changes only after a successful write, so a failed
    // write is repeated on the channel's next turn.
    if (Ok("FT_Write", FtdiBackend().Write(FTHandle, frame, n, written)))
        p->LastValue = v;
}

} // namespace vk
