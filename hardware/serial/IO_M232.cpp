/*
 * Drives the ELV M232 module through three ports: digital outputs, digital inputs and six analog
 * inputs, with each of the eight lines' pins placed on the output or the input port by
 * LineIsInput. SimStart sends the analog setup frame. After that, each MachEsJetzt step either
 * sends the frame of the current phase or gathers answer bytes until the acknowledge or the
 * time-out. TakeReply then stores the answer in the pins and the phase moves on: outputs, then
 * inputs, then one analog channel. Settings offers a direction choice per line and streams a
 * hidden flag per line; getKonfigData and ApplyConfig keep the pins in step with those directions.
 */
#include "hardware/serial/IO_M232.h"

#include "core/ByteSequence.h"
#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialReads.h"

#include <QComboBox>
#include <QLoggingCategory>

#include <algorithm>
#include <iterator>

namespace vk {

Q_LOGGING_CATEGORY(lcM232, "velmarok.driver.m232")

namespace {

// Every answer ends with this byte; the bytes received before it form the reply.
constexpr uint8_t kAck = 0x06;
const char* const kLineRows[8] = {"Line0", "Line1", "Line2", "Line3", "Line4", "Line5", "Line6", "Line7"};
const char* const kLineFlags[8] = {"Input0", "Input1", "Input2", "Input3",
                                   "Input4", "Input5", "Input6", "Input7"};
const char* const kLineLabels[8] = {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7"};

// Maps the low four bits to an upper-case hex digit, so the caller passes value >> 4 for the high
// digit.
char HexChar(int v) { return "0123456789ABCDEF"[v & 15]; }

TSettingAccess LineAccess(int n)
{
    TSettingAccess a;
    // The choice lists "Eingang" first, so index 0 means input and 1 means output, which is the
    // reverse of the stored flag in FlagAccess.
    a.GetNumber = [n](TIOInterface& i) { return int64_t(static_cast<TM232&>(i).LineIsInput[n] ? 0 : 1); };
    a.SetNumber = [n](TIOInterface& i, int64_t v) { static_cast<TM232&>(i).LineIsInput[n] = v == 0; };
    return a;
}

TSettingAccess FlagAccess(int n)
{
    TSettingAccess a;
    // The streamed flag holds 1 for an input line, the same sense as LineIsInput.
    a.GetNumber = [n](TIOInterface& i) { return int64_t(static_cast<TM232&>(i).LineIsInput[n]); };
    a.SetNumber = [n](TIOInterface& i, int64_t v) { static_cast<TM232&>(i).LineIsInput[n] = v != 0; };
    return a;
}

} // namespace

// Ports are indexed by position throughout the file: 0 holds the digital outputs, 1 the digital
// inputs and 2 the analog inputs.
TM232::TM232()
{
    Name = "M232-Interface";
    auto out = std::make_unique<TM232DOutPort>();
    auto in = std::make_unique<TM232DInPort>();
    out->Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
    in->Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
    Ports.push_back(std::move(out));
    Ports.push_back(std::move(in));
    auto analog = std::make_unique<TM232AInPort>();
    analog->Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    // Analog pin n is named AN<n>, and TakeReply addresses it through Channel n.
    for (int n = 0; n < 6; ++n)
        analog->AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::to_string(n) + "-Pin " +
                           std::to_string(n + 1),
                       "AN" + std::to_string(n), 0, 5, true);
    analog->SetInputPort(true);
    // The converter's full scale is 1024, one step above its largest reading.
    ScalePins(*analog, 1024, 0, 5);
    Ports.push_back(std::move(analog));
    // With the default directions all eight pins land on the input port.
    RebuildPins(LineIsInput);
    Legacy = true;
    CopyAddressToPorts();
}

void TM232::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___2400, TStopBits::_1);
}

void TM232::RebuildPins(const bool (&lineIsInput)[8])
{
    TIOPort& out = *Ports[0];
    TIOPort& in = *Ports[1];
    out.FreePins();
    in.FreePins();
    for (int n = 0; n < 8; ++n) {
        LineIsInput[n] = lineIsInput[n];
        (LineIsInput[n] ? in : out).AddPin("Digital I/O " + std::to_string(n), "I0" + std::to_string(n), 0, 5, false);
    }
    out.SetInputPort(false);
    in.SetInputPort(true);
    BuildPinList();
}

// Compares only the pin counts of the two ports with the number of input lines, not which line
// owns which pin.
bool TM232::PinsFollowLines() const
{
    int inputs = 0;
    for (bool b : LineIsInput)
        inputs += b ? 1 : 0;
    return int(Ports[1]->Pins.size()) == inputs && int(Ports[0]->Pins.size()) == 8 - inputs;
}

// Writes five bytes, so out must hold at least five. For example, 0x3C becomes 01 'W' '3' 'C' 0D.
int TM232::OutputFrame(uint8_t value, uint8_t* out)
{
    out[0] = 0x01;
    out[1] = 'W';
    out[2] = uint8_t(HexChar(value >> 4));
    out[3] = uint8_t(HexChar(value));
    out[4] = 0x0D;
    return 5;
}

uint8_t TM232::OutputByte()
{
    uint8_t b = 0xFF;
    size_t k = 0;
    for (int n = 0; n < 8; ++n) {
        if (LineIsInput[n])
            continue;
        TPin* p = Ports[0]->Pin(int(k++));
        if (p && !p->IsHigh())
            b = uint8_t(b & ~(1u << n));
    }
    return b;
}

// If the setup frame cannot be sent, the phase stays Outputs with nothing pending, so the first
// step sends the outputs instead.
void TM232::SimStart()
{
    Exchange = Phase::Outputs;
    Channel = 0;
    Answer.Done();
    Reply.Clear();
    TSerialInterface::SimStart();
    if (PortOpen(GetComm())) {
        // The analog inputs are set up first; the module acknowledges it too.
        static const uint8_t setup[] = {0x01, 'M', '0', 0x0D};
        GetComm()->PurgeIn();
        if (Send(setup, int(sizeof setup))) {
            Exchange = Phase::Setup;
            Answer.Start();
        }
    }
}

// A false result leaves Answer unstarted, so the next step builds and sends the same phase's frame
// again.
bool TM232::Send(const uint8_t* bytes, int n)
{
    TCate* c = GetComm();
    // A late answer to a lost request is no answer to this one.
    c->PurgeIn();
    Reply.Clear();
    if (c->Write(bytes, n) != n) {
        qCWarning(lcM232) << Name.c_str() << "frame not sent, tried again";
        return false;
    }
    return true;
}

void TM232::MachEsJetzt()
{
    TCate* c = GetComm();
    // A closed port was reported once at the start: nothing is awaited.
    if (!Running || AnyWaiting() || !PortOpen(c))
        return;
    // With no answer pending, the current phase's frame is sent. Setup is handled like Outputs
    // here.
    if (!Answer.Pending) {
        uint8_t frame[8];
        int n = 0;
        switch (Exchange) {
        case Phase::Setup:
        case Phase::Outputs:
            Exchange = Phase::Outputs;
            n = OutputFrame(OutputByte(), frame);
            break;
        case Phase::Inputs:
            frame[n++] = 0x01;
            frame[n++] = 'w';
            frame[n++] = 0x0D;
            break;
        case Phase::Analog:
            frame[n++] = 0x01;
            frame[n++] = 'a';
            frame[n++] = uint8_t('0' + Channel);
            frame[n++] = 0x0D;
            break;
        }
        if (Send(frame, n))
            Answer.Start();
        return;
    }
    // The read stops at the acknowledge; the bytes before it are collected in Reply.
    bool answered = false;
    // One byte a read: what follows the acknowledge stays on the line.
    TakeLineBytes<1>(*c, kLineBytesPerStep, [&](uint8_t b) {
        if (b == kAck)
            return answered = true;
        Reply.Add(b);
        return false;
    });
    // Both an acknowledged answer and an expired wait end the exchange and advance the phase, so a
    // lost answer skips to the next exchange rather than repeating it.
    if (answered) {
        TakeReply();
    } else if (Answer.Expired()) {
        qCWarning(lcM232) << Name.c_str() << "no answer within" << kModuleAnswerMs << "ms";
    } else {
        return;
    }
    Answer.Done();
    Reply.Clear();
    switch (Exchange) {
    case Phase::Setup: Exchange = Phase::Outputs; break;
    case Phase::Outputs: Exchange = Phase::Inputs; break;
    case Phase::Inputs: Exchange = Phase::Analog; break;
    case Phase::Analog:
        Exchange = Phase::Outputs;
        // Only one analog channel is read per round, so each channel is refreshed every sixth
        // round.
        Channel = Channel >= 5 ? 0 : Channel + 1;
        break;
    }
}

void TM232::TakeReply()
{
    const char* why = nullptr;
    int d[3] = {0, 0, 0};
    // The inputs answer carries two hex digits and an analog answer three; setup and output
    // answers are the acknowledge alone.
    const int want = Exchange == Phase::Inputs ? 2 : Exchange == Phase::Analog ? 3 : 0;
    if (Reply.Overlong || Reply.Count != want) {
        why = Reply.Count < want ? "short" : "overlong";
    } else {
        for (int i = 0; i < want && !why; ++i)
            if ((d[i] = HexDigitValue(char(Reply.Bytes[i]))) < 0)
                why = "not a hex digit";
    }
    if (!why && Exchange == Phase::Inputs) {
        // For example, "A5" gives 165, and bit n of that value sets line n's input pin when line n
        // is an input.
        const int value = d[0] * 16 + d[1];
        size_t k = 0;
        for (int n = 0; n < 8; ++n)
            if (LineIsInput[n])
                if (TPin* p = Ports[1]->Pin(int(k++)))
                    p->SetBool(value & (1 << n));
    } else if (!why && Exchange == Phase::Analog) {
        // For example, "3FF" gives 1023. A value of 1024 still passes, matching the full scale
        // given to ScalePins.
        const int raw = d[0] * 256 + d[1] * 16 + d[2];
        if (raw > 1024)
            why = "reading out of range";
        else if (TPin* p = Ports[2]->Pin(Channel))
            p->SetRaw(uint16_t(raw));
    }
    if (why)
        qCWarning(lcM232) << Name.c_str() << "answer dropped:" << why;
}

const TSettingsTable& TM232::Settings() const
{
    // The table is built once and shared by every instance; the lambdas reach each module through
    // the interface passed to them.
    static const TSettingsTable table = [] {
        std::vector<TSettingRow> rows{SerialComRow()};
        std::vector<TStreamField> stream{{"COM", TStreamForm::Byte}};
        // The directions are edited only while no run is on.
        auto editable = [](TIOInterface& i) { return CardTypeEditable(i); };
        rows.push_back({.Kind = TSettingKind::Caption,
                        .Id = "IO",
                        .Label = TDriverText::Computed([](TIOInterface&) { return "I/O (" + HwTranslate("Digital") + ")"; }),
                        .Shown = editable});
        for (int n = 0; n < 8; ++n)
            rows.push_back({.Kind = TSettingKind::Choice,
                            .Id = kLineRows[n],
                            .Label = TDriverText::Word(HwTranslate, "Digital", kLineLabels[n]),
                            .Access = LineAccess(n),
                            .Max = 1,
                            .Width = 130,
                            .Choices = {TDriverText::Word(HwTranslate, "Eingang"), TDriverText::Word(HwTranslate, "Ausgang")},
                            .Shown = editable});
        // These hidden flags carry the directions in the stream, with Default 1 meaning input.
        for (int n = 0; n < 8; ++n) {
            rows.push_back({.Kind = TSettingKind::Flag, .Id = kLineFlags[n], .Access = FlagAccess(n), .Max = 1,
                            .Default = 1, .OnPage = false});
            stream.push_back({kLineFlags[n]});
        }
        return TSettingsTable{std::move(rows), std::move(stream)};
    }();
    return table;
}

// If any direction editor is missing, no handler is connected and the pins stay as they were.
void TM232::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    QComboBox* rows[8];
    for (int n = 0; n < 8; ++n)
        if (!(rows[n] = qobject_cast<QComboBox*>(SettingsEditor(kLineRows[n]))))
            return; // a run is on: the directions stay
    // The pins follow a new direction at once; Cancel brings the stored ones back.
    for (QComboBox* row : rows)
        QObject::connect(row, &QComboBox::currentIndexChanged, d, [this, rows] {
            bool input[8];
            for (int n = 0; n < 8; ++n)
                input[n] = rows[n]->currentIndex() == 0;
            RebuildPins(input);
            PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
        });
}

// ApplyConfig runs after the base class stores the settings, so LineIsInput already holds the new
// directions.
void TM232::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    // The rows change the pins at once; lines set without them (a page that
    // was never shown) get their pins here.
    if (!PinsFollowLines())
        RebuildPins(LineIsInput);
    BuildPinList();
}

} // namespace vk
