/*
 * Talks to the MXG-9810A counter through a single status port. Each step sends "D" if no request
 * is out, or resends it once the wait has run past two seconds plus the gate time last shown. At
 * most every 200 ms it reads the received text and splits it into lines. DecodeMxg9810A turns each
 * 23-character "FRQ" record into the five status pins, and any valid record ends the wait.
 */
#include "hardware/serial/IO_MXG9810A.h"
#include "hardware/serial/SerialReads.h"

#include "core/Publics.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcMxg, "velmarok.driver.mxg9810a")

bool DecodeMxg9810A(std::string_view c, TMxgReading& out, bool& frq)
{
    frq = false;
    if (c.size() != 23)
        return false;
    // Characters are counted from 1 in the record's description: c[i - 1].
    frq = c.substr(17, 3) == "FRQ";
    // Records of another function are accepted but leave out untouched.
    if (!frq)
        return true;
    const char prefix = c[10];
    // For example, c[10] == 'M' scales by 1e6; any letter other than G, K or M leaves the number
    // unscaled.
    const Extended factor = prefix == 'G' ? 1e9L : prefix == 'K' ? 1e3L : prefix == 'M' ? 1e6L : 1;
    out.Frequency = TextToNumber(c.substr(0, 10)) * factor;
    out.GateTime = TextToNumber(c.substr(15, 2));
    out.ChannelA = c[13] == 'A';
    out.Hold = c[20] == 'H';
    out.Attenuator = c[21] == 'A' || c[22] == 'B';
    return true;
}

TVoltcraft_MXG9810AStatusPort::TVoltcraft_MXG9810AStatusPort()
{
    // Pin order: 0 frequency, 1 gate time, 2 channel, 3 hold, 4 attenuator; the booleans are shown
    // as 5 or 0.
    static const TPortRow row{TPortKind::AnalogIn, 0, "Status", "", "", 0, 5, false, 1, nullptr,
                              {{{"Frequenz", "Frequency", "Fréquence"}, "FRQ", 0, 0},
                               {{"Torzeit", "Gate time", "Gate time"}, "GT", 0, 10},
                               {{"Kanal A/B", "Channel A/B", "Canal A/B"}, "A/B"},
                               {{"Halten", "Hold", "Hold"}, "HLD"},
                               {{"Abschwächer", "Attenuator", "Atténuateur"}, "ATT"}}};
    BuildPort(*this, row);
}

void TVoltcraft_MXG9810AStatusPort::SimStart()
{
    TIOPort::SimStart();
    LastRead = 0;
    ReplyPending = false;
    text_.Clear();
}

void TVoltcraft_MXG9810AStatusPort::MachEsJetzt()
{
    if (!PortOpen(Comm))
        return;
    const uint32_t now = GetClock().TickCountMs();
    if (ReplyPending) {
        // A reading takes a gate time; what has not come well after it is lost.
        const Extended gate = LimitSetting(GetValue(1), 0, 10);
        // For example, a gate time of 10 gives a limit of 2000 + 10000 = 12000 ms.
        const uint32_t limit = kMxgAnswerMs + uint32_t(gate * 1000);
        // Unsigned subtraction keeps the elapsed time correct across a tick-count wrap.
        if (uint32_t(now - Asked) > limit) {
            qCInfo(lcMxg) << "no answer within" << limit << "ms, asking again";
            ReplyPending = false;
        }
    }
    if (!ReplyPending) {
        Comm->Write("D", 1);
        ReplyPending = true;
        Asked = now;
    }
    // The request logic above runs on every step; only reading is paced.
    if (uint32_t(now - LastRead) < kMxgReadPaceMs)
        return;
    LastRead = now;
    text_.ReadFrom(*Comm, kLineBytesPerStep);
    char line[kMxgMaxLine];
    size_t length = 0;
    while (text_.TakeLine(line, kMxgMaxLine, length))
        HandleLine(std::string_view(line, length));
}

void TVoltcraft_MXG9810AStatusPort::HandleLine(std::string_view line)
{
    TMxgReading r;
    bool frq = false;
    // Lines that arrive with no request out, or that have the wrong length, are dropped without
    // ending the wait.
    if (!ReplyPending || !DecodeMxg9810A(line, r, frq)) {
        qCDebug(lcMxg) << "line dropped," << line.size() << "characters";
        return;
    }
    ReplyPending = false;
    if (!frq)
        return;
    SetValue(0, r.Frequency);
    SetValue(1, r.GateTime);
    SetValue(2, r.ChannelA ? 5.0L : 0.0L);
    SetValue(3, r.Hold ? 5.0L : 0.0L);
    SetValue(4, r.Attenuator ? 5.0L : 0.0L);
    // All five pins share one stamp because they come from the same record.
    const int64_t stamp = PerformanceCounter();
    for (auto& p : Pins)
        p->TimeStamp = stamp;
}

TVoltcraft_MXG9810A::TVoltcraft_MXG9810A()
{
    Name = "Voltcraft MXG-9810A";
    Ports.push_back(std::make_unique<TVoltcraft_MXG9810AStatusPort>());
    CopyAddressToPorts();
    BuildPinList();
}

void TVoltcraft_MXG9810A::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1, true);
}

const TSettingsTable& TVoltcraft_MXG9810A::Settings() const
{
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

} // namespace vk
