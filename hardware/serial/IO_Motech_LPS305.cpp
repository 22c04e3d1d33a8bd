/*
 * Drives an LPS-300 series supply through two ports that the interface serves on alternate steps,
 * and skips steps while a port is waiting. The control port sends only the settings whose pins
 * changed since they were last sent, each followed by its own wait. At the start of a run it
 * clears the sent values so every setting goes out once. The status port cycles through the
 * queries VOUT1, VOUT2 and STATUS, moving on only after a usable answer, and spreads the status
 * word over the thirteen status pins.
 */
#include "hardware/serial/IO_Motech_LPS305.h"
#include "hardware/serial/SerialReads.h"

#include "core/Publics.h"
#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/DRV_Com.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstring>

namespace vk {

Q_LOGGING_CATEGORY(lcLps, "velmarok.driver.lps300")

namespace {

// These are the control port's pin indices, in the same order as its row.
enum : int { kV1, kV2, kOutput, kI1, kI2, kTrack1, kTrack2, kDigital3, kDigital5, kBeeper, kCompensation };

// Sent first at the start of a run, whatever the pins hold.
constexpr Extended kUnsent = 2147483647.0L;
constexpr int32_t kUnsentState = std::numeric_limits<int32_t>::max();

} // namespace

// ---------------------------------------------------------------------------
// Control port

TMotech_LPS305ControlPort::TMotech_LPS305ControlPort()
{
    static const TPortRow row{
        TPortKind::AnalogOut, 0, {"Steuerregister", "Control register", "Registre contôle"}, "", "", 0, 5, false, 1,
        nullptr,
        {{{"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)"}, "V1+", 0, kLpsMaxVoltage},
         {{"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)"}, "V2-", 0, kLpsMaxVoltage},
         {{"Ausgänge ein/aus", "Output Enable", "Sortie activée"}, "OE"},
         {{"Strom I1", "Current I1", "Courant I1"}, "I1+", 0, kLpsMaxCurrent},
         {{"Strom I2", "Current I2", "Courant I2"}, "I2-", 0, kLpsMaxCurrent},
         {{"Tracking K1", "Tracking CH1", "Tracking CH1"}, "TR1"},
         {{"Tracking K2", "Tracking CH2", "Tracking CH2"}, "TR2"},
         {{"Digitalausgang 3.3 V", "Digital voltage 3.3 V", "Tension digitale 3.3 V"}, "VD3"},
         {{"Digitalausgang 5 V", "Digital voltage 5 V", "Tension digitale 5 V"}, "VD5"},
         {{"Signalton ein/aus", "Beeper enable", "Bip activé"}, "BPE"},
         {{"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC"}, "LOW"}}};
    BuildPort(*this, row);
}

void TMotech_LPS305ControlPort::SimStart()
{
    TIOPort::SimStart();
    // On a closed port the sent values are not reset and nothing is sent.
    if (!PortOpen(Comm))
        return;
    SentV1 = SentV2 = SentI1 = SentI2 = kUnsent;
    SentOutput = SentTracking = SentDigital = SentBeeper = SentCompensation = kUnsentState;
    Pass();
}

void TMotech_LPS305ControlPort::MachEsJetzt()
{
    if (PortOpen(Comm))
        Pass();
}

void TMotech_LPS305ControlPort::Send(const char* text, size_t length, double waitMs)
{
    if (Comm->Write(text, int(length)) != int(length))
        qCWarning(lcLps) << "command not sent:" << QByteArray(text, int(length - 1));
    Wait(waitMs);
}

void TMotech_LPS305ControlPort::SendNumber(const char* command, Extended value, Extended max)
{
    char text[80];
    size_t n = std::strlen(command);
    std::memcpy(text, command, n);
    text[n++] = ' ';
    // The value is limited to 0 to max before formatting, so for example VSET1 goes out as "VSET1
    // ", the limited voltage and CR.
    n += DecimalText(LimitSetting(value, 0, max), text + n);
    text[n++] = '\r';
    Send(text, n, kLpsSetWaitMs);
}

void TMotech_LPS305ControlPort::Pass()
{
    // A pin counts as on above 2.5, half of the 0 to 5 logic range.
    auto on = [this](int pin) { return GetValue(pin) > 2.5L; };
    auto sendText = [this](const char* text, double waitMs) { Send(text, std::strlen(text), waitMs); };

    if (const Extended v = GetValue(kV1); SettingChanged(v, SentV1)) {
        SentV1 = v;
        SendNumber("VSET1", v, kLpsMaxVoltage);
    }
    if (const Extended v = GetValue(kV2); SettingChanged(v, SentV2)) {
        SentV2 = v;
        SendNumber("VSET2", v, kLpsMaxVoltage);
    }
    bool outputSwitchedOn = false;
    if (const int32_t s = on(kOutput); s != SentOutput) {
        SentOutput = s;
        outputSwitchedOn = s == 1;
        sendText(s ? "OUT1\r" : "OUT0\r", kLpsSwitchWaitMs);
    }
    if (const Extended v = GetValue(kI1); SettingChanged(v, SentI1)) {
        SentI1 = v;
        SendNumber("ISET1", v, kLpsMaxCurrent);
    }
    if (const Extended v = GetValue(kI2); SettingChanged(v, SentI2)) {
        SentI2 = v;
        SendNumber("ISET2", v, kLpsMaxCurrent);
    }
    // Both pins are folded into one number: TR1 alone gives 1 (TRACK1), TR2 alone gives 2
    // (TRACK2), and none or both give TRACK0.
    if (const int32_t t = int32_t(on(kTrack1)) + 2 * int32_t(on(kTrack2)); t != SentTracking) {
        SentTracking = t;
        sendText(t == 1 ? "TRACK1\r" : t == 2 ? "TRACK2\r" : "TRACK0\r", kLpsSwitchWaitMs);
    }
    // Switching the outputs on sends the digital output setting again.
    if (const int32_t d = int32_t(on(kDigital3)) + 2 * int32_t(on(kDigital5));
        d != SentDigital || outputSwitchedOn) {
        SentDigital = d;
        sendText(d == 1 ? "VDD3\r" : d == 2 ? "VDD5\r" : "VDD0\r", kLpsSwitchWaitMs);
    }
    if (const int32_t s = on(kBeeper); s != SentBeeper) {
        SentBeeper = s;
        sendText(s ? "BEEP1\r" : "BEEP0\r", kLpsSwitchWaitMs);
    }
    if (const int32_t s = on(kCompensation); s != SentCompensation) {
        SentCompensation = s;
        sendText(s ? "LOWA1\r" : "LOWA0\r", kLpsSwitchWaitMs);
    }
}

// ---------------------------------------------------------------------------
// Status port

TMotech_LPS305StatusPort::TMotech_LPS305StatusPort()
{
    static const TPortRow row{
        TPortKind::AnalogIn, 0, {"Statusregister", "Status register", "Registre état"}, "", "", 0, 5, false, 1,
        nullptr,
        {{{"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)"}, "V1+", 0, kLpsMaxVoltage},
         {{"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)"}, "V2-", 0, kLpsMaxVoltage},
         {{"CC/CV Modus K1", "CC/CV Mode CH1", "CC/CV Mode CH1"}, "CC1"},
         {{"CC/CV Modus K2", "CC/CV Mode CH2", "CC/CV Mode CH2"}, "CC2"},
         {{"Tracking K1", "Tracking CH1", "Tracking CH1"}, "TR1"},
         {{"Tracking K2", "Tracking CH2", "Tracking CH2"}, "TR2"},
         {{"Digitalausgang ein/aus", "Digital output enabled", "Sortie digital activée"}, "VDE"},
         {{"Digitalausgang 3.3 V/5 V", "Digital voltage 3.3 V/5 V", "Tension digitale 3.3 V/5 V"}, "VD3"},
         {{"Ausgang ein/aus", "Output enabled", "Sortie activée"}, "OE"},
         {{"Digital Überlast", "Digital overload", "Surcharge digitale"}, "DOL"},
         {{"Lüfter ein/aus", "Fan on/off", "Ventilateur on/off"}, "FAN"},
         {{"Signalton ein/aus", "Beeper enabled", "Bip activé"}, "BPE"},
         {{"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC"}, "CCC"}}};
    BuildPort(*this, row);
}

void TMotech_LPS305StatusPort::MachEsJetzt()
{
    if (!PortOpen(Comm))
        return;
    static const char* const kQueries[3] = {"VOUT1\r", "VOUT2\r", "STATUS\r"};
    // A QueryState outside 0 to 2 falls back to VOUT1.
    const char* query = kQueries[QueryState >= 0 && QueryState <= 2 ? QueryState : 0];
    // The query for the current state goes out on every status step, whether or not the last one
    // was answered.
    Comm->Write(query, int(std::strlen(query)));
    Wait(kLpsQueryWaitMs);
    ReplyPending = true;
    text_.ReadFrom(*Comm, kLineBytesPerStep);
    char line[kLpsMaxLine];
    size_t length = 0;
    while (text_.TakeLine(line, kLpsMaxLine, length))
        HandleLine(std::string_view(line, length));
}

void TMotech_LPS305StatusPort::HandleLine(std::string_view line)
{
    if (!ReplyPending || line.empty())
        return;
    // The supply's answer to a command it did not take: the same query
    // goes out again at the next status step.
    if (line.find("ERROR") != std::string_view::npos || line.find("OK") != std::string_view::npos)
        return;
    switch (QueryState) {
    case 0:
        SetValue(0, TextToNumber(line));
        QueryState = 1;
        break;
    case 1:
        SetValue(1, TextToNumber(line));
        QueryState = 2;
        break;
    default: {
        const Extended n = TextToNumber(line);
        // Non-finite, negative or out-of-range readings become 0, which clears every status pin.
        const int32_t s = std::isfinite(n) && n >= 0 && n < 2147483648.0L ? int32_t(n) : 0;
        auto bit = [s](int b) { return (s >> b) & 1 ? 5.0L : 0.0L; };
        SetValue(2, bit(0));
        SetValue(3, bit(1));
        // Bits 2 and 3 form the tracking field. For example, s = 8 gives a field of 2, which sets
        // TR1; a field of 3 sets TR2.
        const int tracking = (s >> 2) & 3;
        SetValue(4, tracking == 2 ? 5.0L : 0.0L);
        SetValue(5, tracking == 3 ? 5.0L : 0.0L);
        // Status bits 4 to 10 map onto pins 6 to 12.
        for (int b = 4; b <= 10; ++b)
            SetValue(b + 2, bit(b));
        QueryState = 0;
        break;
    }
    }
    ReplyPending = false;
}

// ---------------------------------------------------------------------------
// TMotech_LPS305

TMotech_LPS305::TMotech_LPS305()
{
    Name = ByLanguage("MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "Série MOTECH LPS-300");
    Legacy = true;
    Ports.push_back(std::make_unique<TMotech_LPS305ControlPort>());
    Ports.push_back(std::make_unique<TMotech_LPS305StatusPort>());
    CopyAddressToPorts();
    BuildPinList();
}

std::string TMotech_LPS305::BiboName()
{
    return ByLanguage("MOTECH LPS\r300 Serie", "MOTECH LPS\r300 Series", "Série 300\rMOTECH LPS");
}

std::string TMotech_LPS305::Beschriftung()
{
    return ByLanguage("MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "Série MOTECH LPS-300");
}

void TMotech_LPS305::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___2400, TStopBits::_1);
}

void TMotech_LPS305::MachEsJetzt()
{
    // Steps run inside one of the supply's pauses leave it alone.
    if (PortWaiting())
        return;
    // NextPort 1 serves the status port and any other value serves the control port; it then
    // flips, so the two ports alternate step by step.
    TIOPort& port = *Ports[size_t(NextPort == 1 ? 1 : 0)];
    NextPort = NextPort == 1 ? 0 : 1;
    port.MachEsJetzt();
}

const TSettingsTable& TMotech_LPS305::Settings() const
{
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

} // namespace vk
