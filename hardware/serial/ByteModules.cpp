/*
 * Runs the step-by-step serial exchange of TCompuLab and TSios, and the polling step of
 * THTronic_USB_Modul. TByteCommandModule::MachEsJetzt keeps one request outstanding. With none
 * pending it purges the input, writes the subclass's output bytes and its request byte in one
 * call, and starts Answer. In later steps it takes one answer byte, or nullptr once Answer
 * expires, passes it to TakeAnswer and flips Phase between 0 and 1. Each subclass keeps its own
 * turn state beside Phase and clears it in ResetExchange, which SimStart calls after the base
 * start; THTronic_USB_Modul leaves the exchange to its analog port and clears that port's state
 * after a thrown error or a lost answer.
 */
#include "hardware/serial/ByteModules.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"

#include <QLoggingCategory>

#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcCompuLab, "velmarok.driver.compulab")
Q_LOGGING_CATEGORY(lcSios, "velmarok.driver.sios")
Q_LOGGING_CATEGORY(lcHTronicUsb, "velmarok.driver.htronic_usb")

namespace {

const TDriverText kDigitalOutputs{"Digitalausgänge", "Digital outputs", "Sorties digitales"};
const TDriverText kDigitalInputs{"Digitaleingänge", "Digital inputs", "Entrées digitales"};
const TDriverText kAnalogInputs{"Analogeingänge", "Analogue inputs", "Entrées analogiques"};

// The byte of an analog output. Scaled by multiplying first, so that the
// middle of the range (2.5 of 0..5) gives exactly 127.5 and rounds to 128.
uint8_t OutputRaw(const TPin& p)
{
    // Worked example with Min 0, Max 5, RawMin 0 and RawMax 255: a value of 2.5 gives 2.5*255/5 =
    // 127.5, a value of 6 gives 306 and is cut to 255, and a span of zero or less gives RawMin
    // without dividing.
    const Extended span = p.Max - p.Min;
    Extended r = span > 0 ? (p.GetValue() - p.Min) * (p.RawMax - p.RawMin) / span + p.RawMin : p.RawMin;
    if (!(r >= p.RawMin)) // below the range, or not a number
        r = p.RawMin;
    if (r > p.RawMax)
        r = p.RawMax;
    // nearbyint rounds in the current rounding mode, which by default sends halves to the even
    // neighbour, so 127.5 becomes 128 and 126.5 becomes 126.
    return uint8_t(std::nearbyint(double(r)));
}

} // namespace

const TSettingsTable& ComByteSettings()
{
    // Built once, on the first call: the serial COM row, with the COM key stored in byte form.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM", TStreamForm::Byte}});
    return table;
}

// ---- the shared exchange ----

void TByteCommandModule::SimStart()
{
    TSerialInterface::SimStart();
    // Called after the base start, so each run begins with Phase 0 and no answer pending, whatever
    // the last run left.
    ResetExchange();
}

void TByteCommandModule::ResetExchange()
{
    Phase = 0;
    Answer.Done();
}

const TSettingsTable& TByteCommandModule::Settings() const { return ComByteSettings(); }

void TByteCommandModule::MachEsJetzt()
{
    TCate* c = GetComm();
    // A port that did not open was reported once at the start; nothing is
    // asked, so nothing is awaited.
    if (!Running || AnyWaiting() || !PortOpen(c))
        return;
    if (!Answer.Pending) {
        // A late answer to a lost request is no answer to this one.
        c->PurgeIn();
        // Three bytes are enough because both OutputBytes overrides return 2 and the request byte
        // follows them; for TCompuLab in phase 0 the write is 'H', the low output byte and 0x40.
        uint8_t bytes[3];
        int n = OutputBytes(bytes);
        bytes[n++] = RequestByte();
        // A short write leaves Answer unstarted, so the next step repeats the whole write, outputs
        // included, with the same Phase.
        if (c->Write(bytes, n) != n) {
            qCWarning(Log()) << Name.c_str() << "request not sent, tried again";
            return;
        }
        Answer.Start();
        return;
    }
    uint8_t b;
    if (c->InQueCount() > 0 && c->Read(&b, 1) == 1) {
        TakeAnswer(&b);
    } else if (Answer.Expired()) {
        qCWarning(Log()) << Name.c_str() << "no answer to request" << Qt::hex << int(RequestByte())
                         << "within" << Qt::dec << kModuleAnswerMs << "ms";
        // A lost answer still goes through TakeAnswer, so the subclass moves on to its next analog
        // input instead of asking the silent one forever.
        TakeAnswer(nullptr);
    } else {
        return;
    }
    Answer.Done();
    // Requests alternate between digital inputs and the next analog input, whether the answer came
    // or was lost.
    Phase = 1 - Phase;
}

// ---- CompuLAB ----

TCompuLab::TCompuLab()
{
    Name = "CompuLAB-Interface";
    // The row order fixes the port indices used below: 0 the digital outputs, 1 the digital
    // inputs, 2 the two analog inputs.
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 8, kDigitalOutputs, "Bit ", "DO", 0, 5, false, 0, MakePort<TCompuLabDOutPort>},
        {TPortKind::DigitalIn, 8, kDigitalInputs, "Bit ", "DI", 0, 5, false, 0, MakePort<TCompuLabDInPort>},
        {TPortKind::AnalogIn, 0, kAnalogInputs, "", "", 0, 5, true, 0, MakePort<TCompuLabAInPort>,
         {{{"Analog A", "Analogue A", "Analogique A"}, "AIA", 0, 5, true},
          {{"Analog B", "Analogue B", "Analogique B"}, "AIB", 0, 5, true}}},
    };
    AddPorts(*this, ports);
    // Scales the two analog input pins with 255, 0 and 5, to suit the one-byte answers.
    ScalePins(*Ports[2], 255, 0, 5);
    Legacy = false;
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

void TCompuLab::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::__19200, TStopBits::_2);
}

void TCompuLab::ResetExchange()
{
    TByteCommandModule::ResetExchange();
    // With AnalogToggle false, the first analog request of a run is ':' for input B.
    AnalogToggle = false;
}

int TCompuLab::OutputBytes(uint8_t* out)
{
    // The 'H' byte goes before the eight digital outputs; only the low byte of the port's bits is
    // sent.
    out[0] = 'H';
    out[1] = uint8_t(Ports[0]->GetBits16() & 0xFF);
    return 2;
}

uint8_t TCompuLab::RequestByte() const
{
    // Phase 0 asks for the digital inputs, and TakeAnswer puts that answer into Ports[1].
    if (Phase == 0)
        return 0x40;
    return AnalogToggle ? '<' : ':';
}

void TCompuLab::TakeAnswer(const uint8_t* answer)
{
    if (Phase == 0) {
        // A lost answer leaves the digital inputs at their last values.
        if (answer)
            Ports[1]->SetBits16(*answer);
        return;
    }
    // ':' asks for input B, '<' for input A.
    if (answer)
        Ports[2]->Pins[AnalogToggle ? 0 : 1]->SetRaw(*answer);
    // Flipped even after a lost answer: with AnalogToggle false the request is ':' and its byte
    // goes to Pins[1], so the next analog request is '<' for Pins[0].
    AnalogToggle = !AnalogToggle;
}

const QLoggingCategory& TCompuLab::Log() const { return lcCompuLab(); }

// ---- SIOS ----

TSios::TSios()
{
    Name = "SIOS-Interface";
    // The port indices follow this order: 0 digital outputs, 1 the two analog outputs, 2 digital
    // inputs, 3 the four analog inputs, of which C and D span 0..2.5.
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 8, kDigitalOutputs, "Bit ", "DO", 0, 5, false, 0, MakePort<TSiosDOutPort>},
        {TPortKind::AnalogOut, 0, {"Analogausgänge", "Analogue outputs", "Sorties analogiques"}, "", "", 0, 5,
         true, 0, MakePort<TSiosAOutPort>,
         {{{"Analog Ausgang A", "Analogue output A", "Sortie analogique A"}, "AOA", 0, 5, true},
          {{"Analog Ausgang B", "Analogue output B", "Sortie analogique B"}, "AOB", 0, 5, true}}},
        {TPortKind::DigitalIn, 8, kDigitalInputs, "Bit ", "DI", 0, 5, false, 0, MakePort<TSiosDInPort>},
        {TPortKind::AnalogIn, 0, kAnalogInputs, "", "", 0, 5, true, 0, MakePort<TSiosAInPort>,
         {{{"Analogeingang A", "Analogue input A", "Entrée analogique A"}, "AIA", 0, 5, true},
          {{"Analogeingang B", "Analogue input B", "Entrée analogique B"}, "AIB", 0, 5, true},
          {{"Analogeingang C", "Analogue input C", "Entrée analogique C"}, "AIC", 0, 2.5L, true},
          {{"Analogeingang D", "Analogue input D", "Entrée analogique D"}, "AID", 0, 2.5L, true}}},
    };
    AddPorts(*this, ports);
    // The analog outputs get 255, 0 and 5, the raw range that OutputRaw scales into.
    ScalePins(*Ports[1], 255, 0, 5);
    // Each analog input takes one-byte answers; C and D keep their 0..2.5 range over the same
    // 0..255.
    for (auto& p : Ports[3]->Pins)
        p->RawMax = 255;
    Legacy = true;
    BuildPinList();
    OutputPinCount = 10;
    CopyAddressToPorts();
}

void TSios::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::__19200, TStopBits::_2);
}

void TSios::ResetExchange()
{
    TByteCommandModule::ResetExchange();
    OutputToggle = false;
    AnalogOutToggle = false;
    // A run starts by writing the digital outputs, then analog output B, and asks analog input 0
    // first.
    Channel = 0;
}

void TSios::SimStart()
{
    TByteCommandModule::SimStart();
    ResetModule();
}

void TSios::Reset()
{
    // The turn state is cleared before the base reset, and the module is zeroed last.
    ResetExchange();
    TSerialInterface::Reset();
    ResetModule();
}

void TSios::ResetModule()
{
    // Ports 2 and 3 are the inputs; they read 0 until the module answers.
    for (size_t p : {size_t(2), size_t(3)})
        for (auto& pin : Ports[p]->Pins)
            pin->SetValue(0);
    TCate* c = GetComm();
    // With the port closed only the pins are zeroed, and nothing is reported.
    if (PortOpen(c)) {
        // One command byte and a zero for each output, using the command bytes OutputBytes uses:
        // 0x10 for digital, 0x40 for analog A, 0x41 for analog B.
        static const uint8_t zero[] = {0x10, 0x00, 0x40, 0x00, 0x41, 0x00};
        if (c->Write(zero, int(sizeof zero)) != int(sizeof zero))
            qCWarning(lcSios) << Name.c_str() << "outputs not reset";
    }
}

int TSios::OutputBytes(uint8_t* out)
{
    // Digital and analog outputs take turns; the analog port itself
    // alternates between its two outputs.
    const bool analog = OutputToggle;
    // From a reset the writes run digital, B, digital, A, digital, B, so each analog output is
    // refreshed with every fourth request.
    OutputToggle = !OutputToggle;
    if (!analog) {
        out[0] = 0x10;
        out[1] = uint8_t(Ports[0]->GetBits16() & 0xFF);
        return 2;
    }
    const bool a = AnalogOutToggle;
    AnalogOutToggle = !AnalogOutToggle;
    out[0] = a ? 0x40 : 0x41;
    // Pin 0 is A and pin 1 is B; OutputRaw turns the pin's value into a byte.
    out[1] = OutputRaw(*Ports[1]->Pins[a ? 0 : 1]);
    return 2;
}

// Phase 1 asks analog inputs 0..3 with 0x30..0x33.
uint8_t TSios::RequestByte() const { return Phase == 0 ? 0x20 : uint8_t(0x30 + Channel); }

void TSios::TakeAnswer(const uint8_t* answer)
{
    if (Phase == 0) {
        if (answer)
            Ports[2]->SetBits16(*answer);
        return;
    }
    if (answer)
        Ports[3]->Pins[size_t(Channel)]->SetRaw(*answer);
    // Channel moves on after lost answers too; since Phase alternates, each analog input is asked
    // with every eighth request.
    Channel = Channel >= 3 ? 0 : Channel + 1;
}

const QLoggingCategory& TSios::Log() const { return lcSios(); }

// ---- H-TRONIC USB ----

THTronic_USB_ModulAInPort::THTronic_USB_ModulAInPort()
{
    Request = "s9";
    HighMask = 0x03;
    // These replace the inherited analog port's request, mask and answer time.
    AnswerMs = kModuleAnswerMs;
}

THTronic_USB_Modul::THTronic_USB_Modul()
{
    Name = "H-TRONIC USB";
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 8, kAnalogInputs, {"Kanal ", "Channel ", "Canal "}, "IN", 0, 2.047L, false, 0,
         MakePort<THTronic_USB_ModulAInPort>},
    };
    AddPorts(*this, ports);
    // Ten-bit readings, 0..1023, over 0..2.047.
    ScalePins(*Ports[0], 1023, 0, 2.047L);
    Legacy = true;
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
}

void THTronic_USB_Modul::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::_115200, TStopBits::_1);
}

void THTronic_USB_Modul::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    THTronic_USB_ModulAInPort& a = Analog();
    try {
        a.MachEsJetzt();
    } catch (const std::exception& e) {
        // Asked again in the next step.
        qCWarning(lcHTronicUsb) << Name.c_str() << e.what();
        // Clearing RequestPending makes the port send a new request in the next step.
        a.RequestPending = false;
        return;
    }
    // Lost is set by the analog port; while it is false, the answer is still on its way or has
    // been taken.
    if (!a.Lost)
        return;
    // The answer is given up (what came of it too) and the next request goes out.
    qCWarning(lcHTronicUsb) << Name.c_str() << "no complete answer within" << kModuleAnswerMs << "ms, got"
                            << a.Buffer.size() << "bytes";
    a.Lost = false;
    a.RequestPending = false;
    a.Buffer.clear();
    // Purging drops bytes of the lost answer that arrive late, so they cannot start the next
    // answer.
    if (a.Comm)
        a.Comm->PurgeIn();
}

const TSettingsTable& THTronic_USB_Modul::Settings() const { return ComByteSettings(); }

} // namespace vk
