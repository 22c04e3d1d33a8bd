/*
 * Drives Teracom relay and sensor modules over SNMP, with each model described by a TTeracomModel
 * table of write pins, read pins and controls, each with an OID suffix. A device turns the table
 * into a write port, a read port and a control port that ends in a Busy pin. It builds OID lists
 * whose indices match those pins, using one of two enterprise prefixes chosen by BaseAddress.
 * RequestNow turns control-pin edges into PendingControls bits, and BuildRequest sends those as
 * one SET or, when none are pending, a GET of the read OIDs. HandleReply maps reply bindings back
 * to read pins by OID, and a missing reply zeroes the read pins and switches to the other prefix.
 */
#include "comm/io_Teracom_CW100.h"

#include "core/Publics.h"

#include <algorithm>
#include <cmath>

namespace vk {

// ---- TTeracomSNMP ----------------------------------------------------------------

TTeracomSNMP::TTeracomSNMP()
{
    // BaseAddress 1 selects the second of the two prefixes.
    BaseAddress = 1;
    CopyAddressToPorts();
    // Called from the base constructor, this reaches only the base version, which just clears the
    // lists. TTeracomDevice's constructor calls it again once its ports exist.
    BuildOIDLists();
}

const std::array<std::string, 2>& TTeracomSNMP::EnterprisePrefixes()
{
    static const std::array<std::string, 2> prefixes = {"1.3.6.1.4.1.17095", "1.3.6.1.4.1.38783"};
    return prefixes;
}

// Both this and MapID use the same prefix choice: BaseAddress 1 picks the second prefix and any
// other value the first. MapID expects a suffix that starts with a dot, such as ".3.2.0".
std::string TTeracomSNMP::EnterpiseID() const
{
    return EnterprisePrefixes()[BaseAddress == 1 ? 1 : 0] + ".";
}

std::string TTeracomSNMP::MapID(const std::string& suffix) const
{
    return EnterprisePrefixes()[BaseAddress == 1 ? 1 : 0] + suffix;
}

void TTeracomSNMP::BuildOIDLists()
{
    ReadOIDs.clear();
    WriteOIDs.clear();
}

void TTeracomSNMP::readFromStream(TStream& s, TReader& r)
{
    // The lists are rebuilt from the restored settings.
    TSNMPC::readFromStream(s, r);
    BuildOIDLists();
}

void TTeracomSNMP::OnNoReply()
{
    // 1 becomes 0 and any other value becomes 1, so a module that stays silent is tried on the two
    // prefixes in turn.
    BaseAddress = BaseAddress == 1 ? 0 : 1;
    CopyAddressToPorts();
    BuildOIDLists();
}

// ---- the device classes ------------------------------------------------------------

TTeracomDevice::TTeracomDevice(const TTeracomModel& model) : model_(model)
{
    Name = model.Name;
    Host = model.DefaultHost;
    Legacy = model.Legacy;
    auto addPort = [this](const char* name, const std::vector<TTeracomPin>& pins, bool fromDevice) {
        auto port = std::make_unique<TIOPort>();
        port->Name = name;
        for (const TTeracomPin& p : pins)
            port->AddPin(p.Name, p.ShortName, 0, p.Max, false);
        port->SetInputPort(fromDevice);
        Ports.push_back(std::move(port));
    };
    addPort("Status (Write)", model.Write, false);
    addPort("Status (Read)", model.Read, true);
    auto control = std::make_unique<TIOPort>();
    control->Name = "Control";
    for (const TTeracomControl& c : model.Controls)
        control->AddPin(c.Name, c.ShortName, 0, 5, false);
    control->SetInputPort(false);
    control->AddPin("Busy", "BSY", 0, 5, false)->IsOutput = 0;
    Ports.push_back(std::move(control));
    CopyAddressToPorts();
    BuildPinList();
    BuildOIDLists();
}

// Index n of WriteOIDs belongs to write pin n, and index i of ReadOIDs to read pin i. BuildRequest
// and HandleReply rely on this.
void TTeracomDevice::BuildOIDLists()
{
    TTeracomSNMP::BuildOIDLists();
    for (const TTeracomPin& p : model_.Write)
        WriteOIDs.push_back(MapID(p.Suffix));
    for (const TTeracomPin& p : model_.Read)
        ReadOIDs.push_back(MapID(p.Suffix));
}

void TTeracomDevice::SimStart()
{
    TSNMPC::SimStart();
    // For phased models, every control pin except Busy starts with LastState false. A pulse-length
    // pin that is already high at the start therefore counts as a rising edge, and its length is
    // taken on the first RequestNow.
    if (model_.PhasedPolls) {
        auto& pins = ControlPort().Pins;
        for (size_t i = 0; i + 1 < pins.size(); ++i)
            pins[i]->LastState = false;
    }
}

bool TTeracomDevice::RequestNow()
{
    // After a SET, the next call returns true once without looking at the pins, so a read follows
    // the write.
    if (pollAfterSet_) {
        pollAfterSet_ = false;
        return true;
    }
    // A falling edge on control pin i queues it as bit i of PendingControls. A rising edge on a
    // pulse-length pin only stores the length. The loop stops before Busy and at the end of
    // model.Controls.
    bool added = false;
    auto& pins = ControlPort().Pins;
    for (size_t i = 0; i + 1 < pins.size() && i < model_.Controls.size(); ++i) {
        TPin& pin = *pins[i];
        const bool high = pin.IsHigh();
        if (high == pin.LastState)
            continue;
        const TTeracomControl& c = model_.Controls[i];
        if (!high) {
            PendingControls |= 1u << i;
            added = true;
        } else if (c.Action == TTeracomAction::PulseLength && c.Relay >= 0 && c.Relay < int(PulseLengths.size())) {
            // The pin carries milliseconds, 100 ms to 24 h; the module counts tenths
            // of a second (nearest, halves to even).
            const double ms = std::clamp(double(pin.GetValue()), 100.0, 8.64e7);
            // 1500 ms gives 15, 250 ms gives 2.5 rounded to 2, and 50 ms is raised to 100 and
            // gives 1.
            PulseLengths[size_t(c.Relay)] = int32_t(std::nearbyint(ms / 100.0));
        }
        pin.LastState = high;
    }
    return added;
}

void TTeracomDevice::BuildRequest(snmp::TMessage& request)
{
    // Busy goes high with every request. HandleReply clears it, and OnNoReply clears it unless the
    // model keeps it on.
    BusyPin().SetBool(true);
    if (PendingControls != 0) {
        request.Community = WriteCommunity;
        request.PduType = snmp::kSetRequest;
        // The write pin's level is sent as "1" or "0". Indices beyond the OID list or the pins are
        // skipped.
        auto relay = [&](size_t n) {
            if (n < WriteOIDs.size() && n < WritePort().Pins.size())
                request.Bindings.push_back({WriteOIDs[n], WritePort().Pins[n]->IsHigh() ? "1" : "0", snmp::kInteger});
        };
        for (size_t i = 0; i < model_.Controls.size(); ++i) {
            if (!(PendingControls & (1u << i)))
                continue;
            const TTeracomControl& c = model_.Controls[i];
            // SetAll writes every relay and SetRelay writes one relay. One writes 1 to the
            // control's own OID, and PulseLength writes the stored length in tenths for the
            // control's relay.
            switch (c.Action) {
            case TTeracomAction::SetAll:
                for (size_t n = 0; n < WriteOIDs.size(); ++n)
                    relay(n);
                break;
            case TTeracomAction::SetRelay:
                relay(size_t(c.Relay));
                break;
            case TTeracomAction::One:
                request.Bindings.push_back({MapID(c.Suffix), "1", snmp::kInteger});
                break;
            case TTeracomAction::PulseLength:
                request.Bindings.push_back(
                    {MapID(c.Suffix), std::to_string(PulseLengths[size_t(c.Relay) % PulseLengths.size()]),
                     snmp::kInteger});
                break;
            }
        }
        // Acted on once: a SET that gets no answer is not sent again.
        PendingControls = 0;
        // pollAfterSet_ makes RequestNow report a request once, so a GET follows the SET.
        pollAfterSet_ = true;
        return;
    }
    // Each read OID goes out with an empty value and the null type.
    request.PduType = snmp::kGetRequest;
    size_t first = 0, end = ReadOIDs.size();
    if (model_.PhasedPolls) {
        // Small requests: the "a" sensors, the "b" sensors, then the rest.
        static const size_t kRanges[3][2] = {{12, 20}, {20, 28}, {0, 12}};
        // PollPhase cycles 0, 1, 2. With the TCW240B read list (12 relay, input and volt entries,
        // then 8 "a" and 8 "b" sensors), each phase asks for 8 or 12 OIDs. std::min keeps the
        // ranges inside a shorter list.
        const size_t phase = PollPhase % 3;
        first = std::min(kRanges[phase][0], ReadOIDs.size());
        end = std::min(kRanges[phase][1], ReadOIDs.size());
        PollPhase = uint8_t((phase + 1) % 3);
    }
    for (size_t i = first; i < end; ++i)
        request.Bindings.push_back({ReadOIDs[i], "", snmp::kNull});
}

// Bindings are matched by OID text, so their order in the reply does not matter and unknown OIDs
// are ignored. Pin Text keeps the raw string, and Tenth scales the number, so "235" gives 23.5.
void TTeracomDevice::HandleReply(const snmp::TMessage& reply)
{
    BusyPin().SetBool(false);
    auto& pins = ReadPort().Pins;
    for (const snmp::TBinding& b : reply.Bindings) {
        const auto it = std::find(ReadOIDs.begin(), ReadOIDs.end(), b.Oid);
        if (it == ReadOIDs.end())
            continue;
        const size_t i = size_t(it - ReadOIDs.begin());
        if (i >= pins.size() || i >= model_.Read.size())
            continue;
        TPin& pin = *pins[i];
        pin.Text = b.Value;
        const Extended x = TextToNumber(b.Value);
        switch (model_.Read[i].Read) {
        case TTeracomRead::Logic: pin.SetBool(x != 0); break;
        case TTeracomRead::Value: pin.SetValue(x); break;
        case TTeracomRead::Tenth: pin.SetValue(x / 10); break;
        }
    }
}

void TTeracomDevice::OnNoReply()
{
    // Every read pin shows "no reply" and value 0 before the base switches the prefix for the next
    // try.
    for (auto& pin : ReadPort().Pins) {
        pin->Text = "no reply";
        pin->SetValue(0);
    }
    if (!model_.BusyStaysOnNoReply)
        BusyPin().SetBool(false);
    TTeracomSNMP::OnNoReply();
}

// ---- the models ----------------------------------------------------------------------

namespace {

// N("REL", 3) gives "REL3", and N(".3.", 4, ".0") gives ".3.4.0".
std::string N(const char* stem, int n, const char* tail = "") { return stem + std::to_string(n) + tail; }

TTeracomPin Logic(std::string name, std::string shortName, std::string suffix)
{
    return {std::move(name), std::move(shortName), std::move(suffix), TTeracomRead::Logic};
}
TTeracomPin Value(std::string name, std::string shortName, std::string suffix,
                  TTeracomRead read = TTeracomRead::Value, Extended max = 5)
{
    return {std::move(name), std::move(shortName), std::move(suffix), read, max};
}

TTeracomModel Tcw180(const char* name, const char* praefix, const char* caption, bool legacy)
{
    TTeracomModel m{name, praefix, caption, legacy};
    for (int n = 1; n <= 8; ++n)
        m.Write.push_back(Logic(N("REL", n), N("RL", n), N(".3.", n + 1, ".0")));
    m.Read = m.Write;
    m.Read.push_back(Logic("DIN", "DI", ".3.1.0"));
    for (int n = 1; n <= 8; ++n) {
        m.Controls.push_back({N("Set REL", n), N("|SR", n), TTeracomAction::SetRelay, n - 1});
        m.Controls.push_back({N("Pulse REL", n), N("|PR", n), TTeracomAction::One, 0, N(".3.", n + 9, ".0")});
    }
    m.Controls.push_back({"ALL ON", "A1", TTeracomAction::One, 0, ".3.18.0"});
    m.Controls.push_back({"ALL OFF", "A0", TTeracomAction::One, 0, ".3.19.0"});
    m.Controls.push_back({"ALL PULSE", "AP", TTeracomAction::One, 0, ".3.20.0"});
    return m;
}

// The two relays read back at indices 0 and 1, followed by two inputs and six values given in
// tenths.
TTeracomModel Tcw121(const char* name, const char* praefix, const char* caption, bool legacy)
{
    TTeracomModel m{name, praefix, caption, legacy};
    m.Write = {Logic("REL1", "RL1", ".3.3.0"), Logic("REL2", "RL2", ".3.5.0")};
    m.Read = {Logic("REL1", "RL1", ".3.3.0"), Logic("REL2", "RL2", ".3.5.0"), Logic("DIN1", "DI1", ".3.1.0"),
              Logic("DIN2", "DI2", ".3.2.0")};
    const char* values[][3] = {{"Volt1", "V1", ".3.7.0"}, {"Volt2", "V2", ".3.8.0"},  {"Temp1", "T1", ".3.9.0"},
                               {"Temp2", "T2", ".3.10.0"}, {"Humi1", "H1", ".3.11.0"}, {"Humi2", "H2", ".3.12.0"}};
    for (auto& v : values)
        m.Read.push_back(Value(v[0], v[1], v[2], TTeracomRead::Tenth));
    m.Controls = {{"Set REL1", "|SR1", TTeracomAction::SetRelay, 0},
                  {"Pulse REL1", "|PR1", TTeracomAction::One, 0, ".3.4.0"},
                  {"Set REL2", "|SR2", TTeracomAction::SetRelay, 1},
                  {"Pulse REL2", "|PR2", TTeracomAction::One, 0, ".3.6.0"}};
    return m;
}

} // namespace

const TTeracomModel& TCW120Model()
{
    // Built once on first call. Its analog and temperature values are taken as they come, not in
    // tenths, and its single SetAll control writes both relays together.
    static const TTeracomModel m = [] {
        TTeracomModel m{"Teracom TCW120", "TCW2B-", "TCW120", true, "192.168.32.182"};
        m.Write = {Logic("REL1", "RL1", ".3.1.1.0"), Logic("REL2", "RL2", ".3.1.2.0")};
        m.Read = {Logic("REL1", "RL1", ".3.1.1.0"),   Logic("REL2", "RL2", ".3.1.2.0"),
                  Logic("DIN1", "DI1", ".3.3.1.0"),   Logic("DIN2", "DI2", ".3.3.2.0"),
                  Value("AIN1", "A1", ".3.2.1.0"),    Value("AIN2", "A2", ".3.2.3.0"),
                  Value("TEMP [°C]", "T", ".3.4.0")};
        m.Controls = {{"Set REL", "|SET", TTeracomAction::SetAll},
                      {"Pulse REL1", "|PR1", TTeracomAction::One, 0, ".3.1.3.0"},
                      {"Pulse REL2", "|PR2", TTeracomAction::One, 0, ".3.1.4.0"}};
        m.BusyStaysOnNoReply = true;
        return m;
    }();
    return m;
}

const TTeracomModel& TCW110Model()
{
    // Like TCW120 but with one relay. The read pin names it "REL" while the write pin is "REL1".
    static const TTeracomModel m = [] {
        TTeracomModel m{"Teracom TCW110", "TCW110-", "TCW110", true};
        m.Write = {Logic("REL1", "RL1", ".3.1.1.0")};
        m.Read = {Logic("REL", "RL", ".3.1.1.0"), Logic("DIN", "DI", ".3.3.1.0"), Value("AIN", "AI", ".3.2.1.0"),
                  Value("TEMP [°C]", "T", ".3.4.0")};
        m.Controls = {{"Set REL", "|SET", TTeracomAction::SetAll},
                      {"Pulse REL", "|PR1", TTeracomAction::One, 0, ".3.1.3.0"}};
        m.BusyStaysOnNoReply = true;
        return m;
    }();
    return m;
}

const TTeracomModel& TCW112Model()
{
    // Unlike TCW110, values are in tenths and humidity spans 0..100.
    static const TTeracomModel m = [] {
        TTeracomModel m{"Teracom TCW112", "TCW112-", "TCW112", false};
        m.Write = {Logic("REL1", "RL1", ".3.2.0")};
        m.Read = {Logic("REL", "RL", ".3.2.0"), Logic("DIN", "DI", ".3.1.0"),
                  Value("AIN", "AI", ".3.4.0", TTeracomRead::Tenth),
                  Value("TEMP [°C]", "T", ".3.5.0", TTeracomRead::Tenth),
                  Value("HUM [%]", "RH", ".3.6.0", TTeracomRead::Tenth, 100)};
        m.Controls = {{"Set REL", "|SET", TTeracomAction::SetAll},
                      {"Pulse REL", "|PR1", TTeracomAction::One, 0, ".3.3.0"}};
        m.BusyStaysOnNoReply = true;
        return m;
    }();
    return m;
}

const TTeracomModel& TCW180Model()
{
    // TCW180 and TCW181 share one layout and differ only in names and the legacy flag. The same
    // holds for TCW121 and TCW122 below.
    static const TTeracomModel m = Tcw180("Teracom TCW180", "TCW180-", "TCW180", true);
    return m;
}

const TTeracomModel& TCW181Model()
{
    static const TTeracomModel m = Tcw180("Teracom TCW181", "TCW181-", "TCW181", false);
    return m;
}

const TTeracomModel& TCW121Model()
{
    static const TTeracomModel m = Tcw121("Teracom TCW121", "TCW121-", "TCW121", true);
    return m;
}

const TTeracomModel& TCW122Model()
{
    static const TTeracomModel m = Tcw121("Teracom TCW122", "TCW122-", "TCW122", false);
    return m;
}

const TTeracomModel& TCW240BModel()
{
    // The read list is 4 relays, 4 inputs, 4 volts, then sensors 1a..8a and 1b..8b: 28 entries, in
    // the order the phased polls expect. Each relay has a Set control and a PulseLength control.
    // The PulseLength control's Relay index n-1 selects its stored length, and its suffix
    // ".1.3.4.n.2.0" receives that length.
    static const TTeracomModel m = [] {
        TTeracomModel m{"Teracom TCW240B", "TCW240B-", "TCW240B", false};
        for (int n = 1; n <= 4; ++n)
            m.Write.push_back(Logic(N("REL", n), N("RL", n), N(".1.3.4.", n, ".1.0")));
        m.Read = m.Write;
        for (int n = 1; n <= 4; ++n)
            m.Read.push_back(Logic(N("DIN", n), N("DI", n), N(".1.3.3.", n, ".0")));
        for (int n = 1; n <= 4; ++n)
            m.Read.push_back(Value(N("Volt", n), N("V", n), N(".1.3.2.", n, ".0"), TTeracomRead::Tenth));
        for (const char* half : {"a", "b"})
            for (int n = 1; n <= 8; ++n)
                m.Read.push_back(Value(N("Sens", n, half), N("S", n, half),
                                       N(".1.3.1.", n, half[0] == 'a' ? ".1.0" : ".2.0"), TTeracomRead::Tenth));
        for (int n = 1; n <= 4; ++n) {
            m.Controls.push_back({N("Set REL", n), N("|SR", n), TTeracomAction::SetRelay, n - 1});
            m.Controls.push_back(
                {N("Pulse REL", n), N("|PR", n), TTeracomAction::PulseLength, n - 1, N(".1.3.4.", n, ".2.0")});
        }
        m.PhasedPolls = true;
        return m;
    }();
    return m;
}

} // namespace vk
