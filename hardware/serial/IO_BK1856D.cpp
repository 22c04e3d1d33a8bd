/*
 * Drives the BK 1856D counter through two ports that share one COM object. The control port sends
 * the remote, function, gate and hold commands when a pin differs from what was last sent, then
 * asks for a reading with "D0" at every step. The data port collects reply bytes up to CR and
 * splits each line into a 10-character value field and a following unit field. The Sent fields are
 * reset in SimStart, so the first step of a run sends the remote state and, in remote mode, every
 * setting. The interface copies its address into both ports after construction and after loading.
 */
#include "hardware/serial/IO_BK1856D.h"

#include "core/Publics.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/MeterProtocols.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialLines.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcBk1856, "velmarok.driver.bk1856d")

namespace {

// Control pin indices in row order: GATE 0, MODE 1, /HOLD 2, REMOTE 3.
enum : int { kGate, kMode, kHold, kRemote };
// Data pin indices in row order: the numeric value, then the raw data and unit texts.
enum : int { kValue, kDataText, kUnitText };

// The function letters of MODE 0..4.
constexpr char kFunctions[5] = {'0', '2', '3', '4', '5'};

} // namespace

// ---------------------------------------------------------------------------
// Control port

TBK1856DControlPort::TBK1856DControlPort()
{
    static const TPortRow row{TPortKind::AnalogOut, 0, "CONTROL", "", "", 0, 5, false, 1, nullptr,
                              {{"GATE", "GT", 0, 3},
                               {"MODE", "MOD", 0, 2},
                               {"/HOLD", "/HLD", 0, 5},
                               {"REMOTE", "RM", 0, 5}}};
    BuildPort(*this, row);
}

void TBK1856DControlPort::SimStart()
{
    // -1 equals no 0/1 state and no rounded setting in 0..4, so the first step of a run sends
    // everything.
    RemoteSent = HoldSent = -1;
    ModeSent = GateSent = -1;
    TIOPort::SimStart();
}

bool TBK1856DControlPort::Send(char a, char b)
{
    const char command[3] = {a, b, '\r'};
    if (Comm->Write(command, 3) != 3)
        qCWarning(lcBk1856) << "command not sent:" << QByteArray(command, 2);
    // A failed write is only logged and the pause still follows; the caller stops its command
    // sequence once Running has gone false.
    Wait(kBkCommandWaitMs);
    return Running;
}

void TBK1856DControlPort::MachEsJetzt()
{
    if (!PortOpen(Comm))
        return;
    // Set only when the remote state changes, so switching into remote mode resends mode and gate;
    // hold is resent only on its own change.
    bool forced = false;
    // A pin above 2.5 counts as high, so 3.0 gives 1 and 2.5 gives 0.
    const int remote = GetValue(kRemote) > 2.5L ? 1 : 0;
    if (remote != RemoteSent) {
        RemoteSent = remote;
        forced = true;
        if (!Send('R', remote ? '1' : '0'))
            return;
    }
    if (remote) {
        // The pins are rounded and limited in place, so they show what the counter got.
        auto setting = [this](int pin, Extended max) {
            const Extended v = GetValue(pin);
            // Example: MODE 2.6 rounds to 3, which sends "F4"; GATE 1.5 rounds to 2 (halves go to
            // even), which sends "G2". A NaN pin is passed on unrounded.
            const Extended n = LimitSetting(std::isnan(double(v)) ? v : Extended(std::nearbyint(double(v))), 0, max);
            if (!(n == v))
                SetValue(pin, n);
            return n;
        };
        if (const Extended mode = setting(kMode, 4); forced || !(mode == ModeSent)) {
            ModeSent = mode;
            if (!Send('F', kFunctions[int(mode)]))
                return;
        }
        if (const Extended gate = setting(kGate, 3); forced || !(gate == GateSent)) {
            GateSent = gate;
            if (!Send('G', char('0' + int(gate))))
                return;
        }
        if (const int hold = GetValue(kHold) > 2.5L ? 1 : 0; hold != HoldSent) {
            HoldSent = hold;
            // Inverted, as the /HOLD name says: a high pin sends "H0", a low one "H1".
            if (!Send('H', hold ? '0' : '1'))
                return;
        }
    }
    // The reading is requested every step, in and out of remote mode, unless an earlier Send
    // reported the end of the run.
    Send('D', '0');
}

// ---------------------------------------------------------------------------
// Data port

TBK1856DDataPort::TBK1856DDataPort()
{
    static const TPortRow row{TPortKind::AnalogIn, 0, "DATA", "", "", 0, 5, false, 1, nullptr,
                              {{"VALUE", "V"}, {"$DATA", "$D"}, {"$UNIT", "$U"}}};
    BuildPort(*this, row);
}

void TBK1856DDataPort::SimStart()
{
    // A partial line left from the previous run is discarded.
    size_ = 0;
    overflowed_ = false;
    TIOPort::SimStart();
}

Extended TBK1856DDataPort::UnitFactor(std::string_view unit)
{
    // Only the prefix counts: "RPM" is no mega, "mins" no milli-nano.
    const std::string_view u = TrimControls(unit);
    // An empty unit, or one made only of control characters, gives factor 1.
    return u.empty() ? 1.0L : Extended(PrefixFactor(u));
}

void TBK1856DDataPort::TakeLine()
{
    const std::string_view line(text_, size_);
    // Example: a 14-character line gives data from characters 0 to 9 and unit from 10 to 13; an
    // 8-character line gives all 8 as data and an empty unit.
    const std::string_view data = line.substr(0, std::min<size_t>(10, line.size()));
    const std::string_view unit = line.size() > 10 ? line.substr(10, 4) : std::string_view();
    SetText(kDataText, std::string(data));
    SetText(kUnitText, std::string(unit));
    SetValue(kValue, TextToValue(data) * UnitFactor(unit));
}

void TBK1856DDataPort::MachEsJetzt()
{
    if (!PortOpen(Comm))
        return;
    char chunk[256];
    int taken = 0;
    // At most kBkMaxReadPerStep bytes per step; the rest stays queued for the next step.
    while (taken < kBkMaxReadPerStep && Comm->InQueCount() > 0) {
        const int got = Comm->Read(chunk, std::min<int>(int(sizeof chunk), kBkMaxReadPerStep - taken));
        // A failed or empty read ends the step; the partial line stays in text_ for later bytes.
        if (got <= 0)
            return;
        taken += got;
        for (int i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == '\r') {
                // A line longer than kBkMaxLine is dropped whole at its CR, not cut, and both the
                // count and the flag are reset for the next line.
                if (overflowed_)
                    qCWarning(lcBk1856) << "reply longer than" << kBkMaxLine << "characters dropped";
                else
                    TakeLine();
                size_ = 0;
                overflowed_ = false;
            } else if (c == '\n') {
                // The LF of a CR LF ending would shift the columns of the next reply.
            } else if (size_ < kBkMaxLine) {
                text_[size_++] = c;
            } else {
                overflowed_ = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// TBK1856D

TBK1856D::TBK1856D()
{
    Name = "BK 1856D";
    Ports.push_back(std::make_unique<TBK1856DControlPort>());
    Ports.push_back(std::make_unique<TBK1856DDataPort>());
    // The four output pins are those of the control port.
    OutputPinCount = 4;
    CopyAddressToPorts();
    BuildPinList();
}

void TBK1856D::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1, true);
    GetComm()->SetBisteGDM(false);
}

void TBK1856D::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    // Loading can change the address, and the ports carry their own copy of it.
    CopyAddressToPorts();
}

const TSettingsTable& TBK1856D::Settings() const
{
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM"}});
    return table;
}

} // namespace vk
