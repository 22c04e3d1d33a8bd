/*
 * Drives the DIGI 35 CPU through one output port. At the start of a run RTS and DTR are dropped,
 * the remembered values are set to the kUnsent markers, and a first pass sends the settings. Each
 * later step sends only what SettingChanged reports as changed. Voltage and current are limited,
 * formatted by Digi35Number into V and C commands, and every command is followed by a 75 ms wait.
 * At the end of a run the keyboard is enabled and the output is given time to drain before the
 * port closes.
 */
#include "hardware/serial/IO_Digi35CPU.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/DRV_Com.h"

#include <QLoggingCategory>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace vk {

Q_LOGGING_CATEGORY(lcDigi35, "velmarok.driver.digi35")

namespace {
// Markers for nothing sent yet; the state marker can never equal the 0 or 1 that a pass compares
// it with.
constexpr Extended kUnsent = 2147483647.0L;
constexpr int32_t kUnsentState = std::numeric_limits<int32_t>::max();
} // namespace

size_t Digi35Number(Extended x, char* out)
{
    // Example: 1.25 becomes 12.5, rounds to 12 (halves to even) and prints "012"; 0.25 gives
    // "002".
    const long long n = std::llrint(std::nearbyint(x * 10));
    const int len = std::snprintf(out, 24, "%03lld", n);
    // A formatting error yields length 0, so only the command letter and the line ending are sent.
    return len > 0 ? size_t(len) : 0;
}

TVoltcraft_Digi35CPUStatusPort::TVoltcraft_Digi35CPUStatusPort()
{
    static const TPortRow row{TPortKind::AnalogOut, 0, {"Steuerport", "Control port", "Contrôle port"}, "", "",
                              0, 5, false, 1, nullptr,
                              {{{"Ausgangsspannung", "Output voltage", "Tension sortie"}, "U", 0, kDigi35MaxVoltage},
                               {{"Strombegrenzung", "Current control", "Contrôle ampérage"}, "I", 0,
                                kDigi35MaxCurrent},
                               {{"Tastaturentriegelung", "Keyboard enable", "Clavier actif"}, "EN"}}};
    BuildPort(*this, row);
}

void TVoltcraft_Digi35CPUStatusPort::SimStart()
{
    TIOPort::SimStart();
    if (!PortOpen(Comm))
        return;
    try {
        Comm->SetRTS(false);
        Comm->SetDTR(false);
    } catch (const ECommError& e) {
        qCWarning(lcDigi35) << e.what();
    }
    SentVoltage = SentCurrent = kUnsent;
    SentEnable = kUnsentState;
    // The first pass runs at the start itself, without waiting for the first step.
    Pass();
}

void TVoltcraft_Digi35CPUStatusPort::SimStop()
{
    if (PortOpen(Comm)) {
        Comm->Write("E\r", 2);
        // The port's output is purged and the port closed right after: let
        // the command leave first, the queue and then what a UART's FIFO may
        // still hold (16 characters take 17 ms at 9600 baud).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (Comm->OutQueCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TIOPort::SimStop();
}

void TVoltcraft_Digi35CPUStatusPort::MachEsJetzt()
{
    if (PortOpen(Comm))
        Pass();
}

void TVoltcraft_Digi35CPUStatusPort::Send(const char* text, size_t length)
{
    if (Comm->Write(text, int(length)) != int(length))
        qCWarning(lcDigi35) << "command not sent:" << QByteArray(text, int(length)).trimmed();
    // The wait follows every command, including one whose write failed.
    Wait(kDigi35WaitMs);
}

void TVoltcraft_Digi35CPUStatusPort::Pass()
{
    char text[32];
    if (const Extended u = GetValue(0); SettingChanged(u, SentVoltage)) {
        text[0] = 'V';
        // Example: 1.25 V gives "012", so the text is "V012" CR LF and n is 6.
        size_t n = 1 + Digi35Number(LimitSetting(u, 0, kDigi35MaxVoltage), text + 1);
        text[n++] = '\r';
        text[n++] = '\n';
        // The unlimited pin value is stored, so a pin held at 40 V sends "V350" once and not at
        // every step.
        SentVoltage = u;
        Send(text, n);
    }
    if (const Extended i = GetValue(1); SettingChanged(i, SentCurrent)) {
        text[0] = 'C';
        // Multiplying by 10 before Digi35Number's own factor of 10 gives hundredths: 1.25 A gives
        // "C125".
        size_t n = 1 + Digi35Number(10 * LimitSetting(i, 0, kDigi35MaxCurrent), text + 1);
        text[n++] = '\r';
        text[n++] = '\n';
        SentCurrent = i;
        Send(text, n);
    }
    if (const int32_t on = GetValue(2) > 2.5L; on != SentEnable) {
        SentEnable = on;
        // A high pin enables the keyboard with "E", a low pin locks it with "L".
        Send(on ? "E\r" : "L\r", 2);
    }
}

TVoltcraft_Digi35CPU::TVoltcraft_Digi35CPU()
{
    Name = "Voltcraft DIGI 35 CPU";
    Legacy = true;
    Ports.push_back(std::make_unique<TVoltcraft_Digi35CPUStatusPort>());
    CopyAddressToPorts();
    BuildPinList();
}

void TVoltcraft_Digi35CPU::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    c->SetBaudRate(TBaudRate::___9600);
    c->SetDatabits(TDataBits::_8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_1);
    c->SetFlowControl(TFlowControl::fcNone);
    c->SetMultimeter(false);
    c->SetBisteGDM(false);
}

const TSettingsTable& TVoltcraft_Digi35CPU::Settings() const
{
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

} // namespace vk
