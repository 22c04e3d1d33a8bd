/*
 * Models pins, ports and interfaces. A TPin holds a value, an optional median filter over its
 * recent values, a linear map to a raw device range and its stream record. A TIOPort owns pins. A
 * TIOInterface is a port that owns further ports and keeps a flat list of copies of their pins,
 * outputs first, which BuildPinList rebuilds. Callers address an interface pin by its flat index;
 * PortOfPin turns that into the owning port and its pin index, so values land in the ports' own
 * pins. A configuration edit runs getKonfigData, the dialog, then ApplyConfig on acceptance or
 * RestoreConfig otherwise.
 */
#include "hardware/framework/Io_ports.h"

#include "core/Globals.h"
#include "core/ui/Default_Dlg.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "platform/EventPump.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <QDialog>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace vk {

// ---- TPin -------------------------------------------------------------------

void TPin::SetValue(Extended x)
{
    // Every call stamps the time, even when the value is unchanged; Changed stays set until
    // TakeChanged reads it.
    TimeStamp = PerformanceCounter();
    // Unordered values (NaN) count as equal.
    if (x < Value || x > Value)
        Changed = true;
    Value = x;
    // A FilterLength of zero or less empties the history, which turns the filter off; a longer
    // length is padded with the new value. With FilterLength 3 from empty, SetValue(4) gives
    // [4,4,4], then SetValue(7) gives [7,4,4].
    size_t len = FilterLength > 0 ? size_t(FilterLength) : 0;
    while (History.size() < len)
        History.push_back(x);
    if (History.size() > len)
        History.erase(History.begin(), History.begin() + ptrdiff_t(History.size() - len));
    if (!History.empty()) {
        // The oldest entry moves to the front and takes the new value, so the
        // history stays newest first without allocating.
        std::rotate(History.begin(), History.end() - 1, History.end());
        History.front() = x;
    }
}

Extended TPin::GetValue() const
{
    size_t n = History.size();
    // With two entries or fewer there is no median to take, so the latest value comes back
    // unfiltered.
    if (n <= 2)
        return Value;
    // The median of a sorted copy; for an even count the upper middle value.
    // The copy stays on the stack for every filter the drivers set (a PT100
    // sensor's 99 values), so reading a pin in a step allocates nothing.
    constexpr size_t kLocal = 128;
    if (n <= kLocal) {
        Extended tmp[kLocal];
        std::copy(History.begin(), History.end(), tmp);
        // Continuing the example, [7,4,4] sorts to [4,4,7] and index 1 gives 4, so a single spike
        // is held back; [1,2,3,4] gives index 2, which is 3.
        std::nth_element(tmp, tmp + n / 2, tmp + n);
        return tmp[n / 2];
    }
    // Longer histories fall back to a heap copy.
    std::vector<Extended> tmp(History);
    std::nth_element(tmp.begin(), tmp.begin() + ptrdiff_t(n / 2), tmp.end());
    return tmp[n / 2];
}

Extended TPin::Step() const
{
    // Value units per raw count: Min 0 and Max 5 over raw 0..255 give 5/255, about 0.0196.
    return (Max - Min) / (Extended(RawMax) - Extended(RawMin));
}

void TPin::SetRaw(uint16_t raw)
{
    TimeStamp = PerformanceCounter();
    // Maps the raw count linearly onto Min..Max, so RawMin gives Min and RawMax gives Max; Value
    // is set directly, not through the filter history.
    Extended v = Step() * (Extended(raw) - Extended(RawMin)) + Min;
    if (v < Value || v > Value)
        Changed = true;
    Value = v;
}

int32_t TPin::GetRaw() const
{
    // The inverse of SetRaw, applied to the filtered value: 2.5 with Min 0, Max 5 and raw 0..255
    // gives r = 127.5 before rounding.
    Extended r = (GetValue() - Min) / Step() + Extended(RawMin);
    if (r < RawMin)
        return RawMin;
    if (r > RawMax)
        return RawMax;
    // NaN fails both comparisons above, so it reaches this check and maps to RawMin.
    if (std::isnan(r))
        return RawMin;
    return int32_t(RoundHalfEven(r));
}

bool TPin::TakeChanged()
{
    // Reads and clears in one call, so each change is reported once.
    bool c = Changed;
    Changed = false;
    return c;
}

int64_t TPin::GetRounded() const { return RoundHalfEven(GetValue()); }

// Copies the description and driver fields only. Value, History, FilterLength, Text, TimeStamp,
// Changed and Used are left as they were, so an interface's pin copies carry no live state.
void TPin::Assign(const TPin& o)
{
    Name = o.Name;
    ShortName = o.ShortName;
    Min = o.Min;
    Max = o.Max;
    Configurable = o.Configurable;
    RawMin = o.RawMin;
    RawMax = o.RawMax;
    Factor = o.Factor;
    Extra = o.Extra;
    IsOutput = o.IsOutput;
    DriverByte1 = o.DriverByte1;
    DriverByte2 = o.DriverByte2;
    DirectionSelectable = o.DirectionSelectable;
    std::copy(std::begin(o.DriverInts), std::end(o.DriverInts), DriverInts);
    PinIndex = o.PinIndex;
    PortIndex = o.PortIndex;
}

namespace {

// "^" separates a stored name from its format version.
std::string VersionedName(std::string& name, int version)
{
    // Changes the name in place: its first '^' becomes a space. "A^B" with version 1 leaves the
    // name "A B" and stores "A B^1".
    auto p = name.find('^');
    if (p != std::string::npos)
        name[p] = ' ';
    return name + "^" + std::to_string(version);
}

// Splits "Name^1" into the name and the version (0 without "^").
std::string SplitVersionedName(const std::string& stored, int& version)
{
    auto p = stored.find('^');
    if (p == std::string::npos) {
        version = 0;
        return stored;
    }
    // atoi gives 0 for digits it cannot read, so such a record reads as version 0.
    version = std::atoi(stored.c_str() + p + 1);
    return stored.substr(0, p);
}

// The smallest pin record: two one-byte strings, two small integers, two
// floats, a Boolean, a float and two small integers.
constexpr size_t kMinPinRecord = 2 + 2 + 2 + 2 + 11 + 11 + 1 + 11 + 2 + 2;

} // namespace

void TPin::WriteToStream(TWriter& w)
{
    // The field order here must match ReadFromStream; the value stored is the filtered one.
    w.WriteString(VersionedName(Name, Version));
    w.WriteString(ShortName);
    w.WriteInteger(PortIndex);
    w.WriteInteger(PinIndex);
    w.WriteFloat(Min);
    w.WriteFloat(Max);
    w.WriteBoolean(Configurable);
    w.WriteFloat(GetValue());
    w.WriteInteger(RawMin);
    w.WriteInteger(RawMax);
    w.WriteFloat(Factor);
    w.WriteFloat(Extra);
    w.WriteInteger(IsOutput);
    w.WriteInteger(DriverByte1);
    w.WriteInteger(DriverByte2);
    w.WriteInteger(DirectionSelectable);
    for (int32_t v : DriverInts)
        w.WriteInteger(v);
}

void TPin::ReadFromStream(TReader& r, bool withNames)
{
    int version = 0;
    std::string name = SplitVersionedName(r.ReadString(), version);
    std::string shortName = r.ReadString();
    // Without names, the constructor's names stay, as while the palette reads its library.
    if (withNames) {
        Name = name;
        ShortName = shortName;
    }
    r.ReadInteger(); // port and pin index: the owner sets them
    r.ReadInteger();
    Min = r.ReadFloat();
    Max = r.ReadFloat();
    Configurable = r.ReadBoolean();
    // Goes through SetValue, so the value read also fills the filter history and marks the pin
    // changed if it differs.
    SetValue(r.ReadFloat());
    RawMin = uint16_t(r.ReadInteger());
    RawMax = uint16_t(r.ReadInteger());
    // Version 0 records end after RawMax, so the later fields take these defaults.
    if (version < 1) {
        Factor = 1.0;
        Extra = 0;
        IsOutput = 0;
        DriverByte1 = DriverByte2 = 0;
        DirectionSelectable = 0;
        std::fill(std::begin(DriverInts), std::end(DriverInts), 0);
        return;
    }
    Factor = r.ReadFloat();
    Extra = r.ReadFloat();
    IsOutput = uint8_t(r.ReadInteger());
    DriverByte1 = uint8_t(r.ReadInteger());
    DriverByte2 = uint8_t(r.ReadInteger());
    DirectionSelectable = uint8_t(r.ReadInteger());
    // The array's size fixes how many integers both reader and writer handle.
    for (int32_t& v : DriverInts)
        v = r.ReadInteger();
}

// ---- TIOPort ----------------------------------------------------------------

TIOPort::TIOPort() = default;
TIOPort::~TIOPort() = default;

int TIOPort::PinCount() const { return int(Pins.size()); }
void TIOPort::MachEsJetzt() {}

void TIOPort::SetValue(int i, Extended x)
{
    // Missing pins are ignored on writes here and read as 0 or empty in the lookups below.
    if (TPin* p = Pin(i))
        p->SetValue(x);
}

void TIOPort::SetText(int i, const std::string& s)
{
    if (TPin* p = Pin(i))
        p->Text = s;
}

Extended TIOPort::GetValue(int i)
{
    TPin* p = Pin(i);
    return p ? p->GetValue() : 0;
}

Extended TIOPort::GetInputValue(int i)
{
    if (i < 0 || i >= PinCount())
        return 0;
    return GetValue(i);
}

std::string TIOPort::getStringInput(int i)
{
    TPin* p = Pin(i);
    return p ? p->Text : std::string();
}

int64_t TIOPort::GetInputTime(int i)
{
    TPin* p = Pin(i);
    return p ? p->TimeStamp : 0;
}

void TIOPort::Reset()
{
    // Goes through SetValue, so a nonzero pin is marked changed and its filter history takes the
    // 0.
    for (int i = 0; i < PinCount(); ++i)
        SetValue(i, 0);
}

// At this level, applying a configuration only refreshes the info lines.
void TIOPort::ApplyConfig() { BuildInfoLines(); }
void TIOPort::getKonfigData() {}

void TIOPort::writeToStream(TStream&, TWriter& w)
{
    // The base record holds the name with format version, the address, the direction, the pin
    // count and each pin.
    w.WriteString(VersionedName(Name, FormatVersion));
    w.WriteInteger(BaseAddress);
    w.WriteBoolean(IsInputPort);
    w.WriteInteger(int32_t(Pins.size()));
    for (auto& p : Pins)
        p->WriteToStream(w);
}

void TIOPort::readPortRecord(TReader& r)
{
    // ReadVersion takes the record's version, which readFromStream checks after the pins are read.
    std::string name = SplitVersionedName(r.ReadString(), ReadVersion);
    // Only these drivers keep a stored name: the user picks their model, and
    // the name says which. Every other port keeps its name in the current
    // language.
    static const char* const kKeepsName[] = {
        "TDMMInterface", "THygrotecInterface", "THID_DMM", "TSartoriusInterface",
        "TMIDIInterface", "TMIDIReceiveInterface", "TMIDIThruInterface", "TTrumeter",
        "TPCEInterface"};
    // The match against the class name is exact and case-sensitive.
    std::string cls = ClassName();
    for (const char* k : kKeepsName)
        if (cls == k)
            Name = name;
    BaseAddress = r.ReadInteger();
    // Also sets IsOutput of every existing pin from the direction.
    SetInputPort(r.ReadBoolean());
}

void TIOPort::readFromStream(TStream&, TReader& r)
{
    readPortRecord(r);
    // The position is taken before the count, so a failure report points at the count.
    size_t at = r.stream().position();
    int32_t n = r.ReadInteger();
    // Each pin record takes at least kMinPinRecord, 46 bytes, so with 460 bytes left at most 10
    // pins can follow. A negative or larger count is reported instead of read.
    if (n < 0 || size_t(n) > r.stream().remaining() / kMinPinRecord)
        r.fail("pin count " + std::to_string(n) + " of port \"" + Name +
                   "\" exceeds what the stream holds",
               at);
    // While the palette loads and the count matches, the stored values go into the existing pins
    // so their constructor names stay; this path writes into the live pins as it reads.
    if (n != PinCount() || !IsPaletteLoading()) {
        // Read into new pins first, so a damaged record leaves the port as it was.
        std::vector<std::unique_ptr<TPin>> fresh;
        fresh.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            auto p = std::make_unique<TPin>();
            p->ReadFromStream(r, true);
            p->PinIndex = i;
            fresh.push_back(std::move(p));
        }
        // PortIndex of the new pins is not set here.
        Pins = std::move(fresh);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            Pins[size_t(i)]->ReadFromStream(r, false);
            Pins[size_t(i)]->PinIndex = i;
        }
    }
    // Older records carry no direction per pin, so every pin takes the port's direction.
    if (ReadVersion < 1)
        for (auto& p : Pins)
            p->IsOutput = IsInputPort ? 0 : 1;
}

void TIOPort::FreePins() { Pins.clear(); }

void TIOPort::SimStart()
{
    // Pins are counted while Running is still false, since CountUsedPins only counts, and clears
    // unused inputs, while stopped.
    CountUsedPins();
    Running = true;
    // With 0 ms this moves IntervalStamp to the present once any tick has passed, so a driver's
    // first interval counts from the start.
    IntervalElapsed(0);
}

void TIOPort::SimStop() { Running = false; }
void TIOPort::DetectDevice() {}

void TIOPort::BuildInfoLines()
{
    InfoLines.clear();
    // Addresses up to 254 count as none: 888 shows as "0378", while 200 shows as "keine".
    if (BaseAddress > 254)
        InfoLines.push_back(Name + ": " + Hex4(BaseAddress));
    else
        InfoLines.push_back(Name + ": keine");
}

void TIOPort::StartReceive() {}
int TIOPort::RequestPortAccess() { return 0; }

void TIOPort::SetPinUsed(int i, bool used)
{
    if (TPin* p = Pin(i))
        p->Used = used;
}

void TIOPort::SetInputUsed(int i, bool used)
{
    if (TPin* p = Pin(i))
        p->Used = used;
}

TPin* TIOPort::AddPin(const std::string& name, const std::string& shortName, Extended min,
                      Extended max, bool configurable)
{
    auto p = std::make_unique<TPin>();
    p->Name = name;
    p->ShortName = shortName;
    p->Min = min;
    p->Max = max;
    p->Configurable = configurable;
    // The value is set before the raw range. New pins default to raw 0..255 and take the next
    // index.
    p->SetValue(0);
    p->RawMin = 0;
    p->RawMax = 255;
    p->PinIndex = int32_t(Pins.size());
    Pins.push_back(std::move(p));
    return Pins.back().get();
}

void TIOPort::SetInputPort(bool flag)
{
    // The direction applies to the pins present now; the generic port constructors call this after
    // adding theirs.
    IsInputPort = flag;
    for (auto& p : Pins)
        p->IsOutput = flag ? 0 : 1;
}

int TIOPort::CountUsedPins()
{
    // While running, the count taken at SimStart is returned unchanged.
    if (Running)
        return UsedPinCount;
    int n = 0;
    // While stopped, unused input pins are also reset to 0.
    for (auto& p : Pins) {
        if (p->Used)
            ++n;
        else if (!p->IsOutput)
            p->SetValue(0);
    }
    UsedPinCount = n;
    return n;
}

void TIOPort::Wait(double ms)
{
    // A nested wait of the same port must not clear the outer wait's flag.
    struct Guard {
        bool& flag;
        bool old;
        ~Guard() { flag = old; }
    } guard{Waiting, Waiting};
    Waiting = true;
    // A negative ms waits its magnitude but skips the hook, the event pump and the sleep, so it
    // spins; 0 returns at once.
    const double span = std::fabs(ms);
    const int64_t freq = PerformanceFrequency();
    const int64_t start = PerformanceCounter();
    for (;;) {
        // Without a counter frequency, the wait ends at once.
        double elapsed = freq > 0 ? double(PerformanceCounter() - start) / double(freq) * 1000.0 : span;
        // Stopping the port or the program ends the wait early.
        if (elapsed >= span || !Running || Program().StopRequested)
            break;
        if (ms > 0) {
            if (OnWait)
                OnWait();
            if (!NoProcessMessages)
                ProcessMessages();
            if (!HwFastMode())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

bool TIOPort::IntervalElapsed(uint32_t ms)
{
    int64_t freq = PerformanceFrequency();
    int64_t now = PerformanceCounter();
    if (freq <= 0)
        return false;
    // If the counter went backwards, the interval restarts instead of waiting for the old stamp.
    if (now < IntervalStamp)
        IntervalStamp = now;
    // With frequency 1,000,000, stamp 0, now 150,000 and ms 100: 0.15 s > 0.1 s, so the call
    // returns true and the stamp moves to 150,000.
    if (double(now - IntervalStamp) / double(freq) > double(ms) / 1000.0) {
        IntervalStamp = now;
        return true;
    }
    return false;
}

void TIOPort::SetBits16(uint16_t mask)
{
    int64_t now = PerformanceCounter();
    for (size_t i = 0; i < Pins.size(); ++i) {
        // Writes Value directly, with no Changed mark and no history entry. Bit i gives 5.0 or
        // 0.0, and pins past the mask's width get 0; mask 0x0005 sets pins 0 and 2.
        Pins[i]->Value = i < 16 && (mask >> i) & 1 ? 5.0L : 0.0L;
        Pins[i]->TimeStamp = now;
    }
}

void TIOPort::SetBits32(int32_t mask)
{
    int64_t now = PerformanceCounter();
    uint32_t m = uint32_t(mask);
    for (size_t i = 0; i < Pins.size(); ++i) {
        Pins[i]->Value = i < 32 && (m >> i) & 1 ? 5.0L : 0.0L;
        Pins[i]->TimeStamp = now;
    }
}

uint16_t TIOPort::GetBits16()
{
    uint16_t m = 0;
    // A pin counts as set above 2.5, read through the filter; pins past the 16th are ignored.
    for (size_t i = 0; i < Pins.size() && i < 16; ++i)
        if (Pins[i]->GetValue() > 2.5L)
            m |= uint16_t(1u << i);
    return m;
}

int32_t TIOPort::GetBits32()
{
    uint32_t m = 0;
    for (size_t i = 0; i < Pins.size() && i < 32; ++i)
        if (Pins[i]->GetValue() > 2.5L)
            m |= 1u << i;
    return int32_t(m);
}

uint16_t TIOPort::TakeChangedBits16()
{
    uint16_t m = 0;
    // Clears the Changed flag of each of the first 16 pins as it reads them.
    for (size_t i = 0; i < Pins.size() && i < 16; ++i)
        if (Pins[i]->TakeChanged())
            m |= uint16_t(1u << i);
    return m;
}

// ---- generic ports ----------------------------------------------------------

TDOutPort::TDOutPort()
{
    Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
    // Eight pins ranging 0 to 5, which SetInputPort then marks as outputs.
    for (int n = 0; n < 8; ++n)
        AddPin("Bit " + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

TDInPort::TDInPort()
{
    Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
    for (int n = 0; n < 8; ++n)
        AddPin("Bit " + std::to_string(n), "DI" + std::to_string(n), 0, 5, false);
    SetInputPort(true);
}

TAOutPort::TAOutPort()
{
    Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
    // Analogue ports start without pins.
    SetInputPort(false);
}

TAInPort::TAInPort()
{
    Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    SetInputPort(true);
}

// ---- TIOInterface -------------------------------------------------------------

namespace {
// The configuration of the interface whose dialog is open; one edit at a time.
std::unique_ptr<TStream>& ConfigSnapshot()
{
    // One snapshot serves all interfaces: opening a second configuration replaces the first one's.
    static std::unique_ptr<TStream> snapshot;
    return snapshot;
}
} // namespace

TIOInterface::TIOInterface() = default;

TIOInterface::~TIOInterface() { FreePorts(); }

bool TIOInterface::HasConfigSnapshot() { return ConfigSnapshot() != nullptr; }

TIOPort* TIOInterface::PortOfPin(int i, int& k)
{
    // The flat list holds copies; their PortIndex and PinIndex lead to the real pin in its port. k
    // is set only when a port is found.
    TPin* p = Pin(i);
    if (!p || p->PortIndex < 0 || p->PortIndex >= int(Ports.size()))
        return nullptr;
    k = p->PinIndex;
    return Ports[size_t(p->PortIndex)].get();
}

std::string TIOInterface::InputPinName(int i)
{
    // Inputs follow the outputs in the flat list, so input i sits at OutputPinCount + i; a
    // negative i is refused even when that index lands on an output.
    TPin* p = Pin(OutputPinCount + i);
    return p && i >= 0 ? p->Name : "Pin nicht vorhanden!";
}

std::string TIOInterface::OutputPinName(int i)
{
    TPin* p = Pin(i);
    return p ? p->Name : "Pin nicht vorhanden!";
}

std::string TIOInterface::InputPinShortName(int i)
{
    TPin* p = Pin(OutputPinCount + i);
    return p && i >= 0 ? p->ShortName : "!!!";
}

std::string TIOInterface::OutputPinShortName(int i)
{
    TPin* p = Pin(i);
    return p ? p->ShortName : "!!!";
}

int TIOInterface::RunConfigDialog()
{
    int r;
    // Dialogs of the shared class run their own ShowModal; others go through the modal runner. Any
    // result but 1 restores the snapshot.
    if (auto* d = dynamic_cast<TDefault_Dlg*>(ConfigDialog))
        r = d->ShowModal();
    else
        r = HwExecDialog(ConfigDialog);
    if (r != 1)
        RestoreConfig();
    return r;
}

QDialog* TIOInterface::CreateConfigDialog()
{
    auto* d = new THwPropDialog();
    d->HelpContext = 0;
    d->SetCaption(Name);
    d->ShowPinBtn(true);
    return d;
}

void TIOInterface::RestoreConfig()
{
    // The settings page is dropped uncommitted. The snapshot is moved out, so it is read once and
    // then cleared.
    settingsPage_.reset();
    auto& snap = ConfigSnapshot();
    if (snap) {
        std::unique_ptr<TStream> s = std::move(snap);
        s->seek(0);
        TReader r(*s);
        r.setContext(ClassName());
        readFromStream(*s, r);
    }
    // Runs even without a snapshot, so the flat list matches the ports afterwards.
    BuildPinList();
}

void TIOInterface::CopyAddressToPorts()
{
    for (auto& p : Ports)
        p->BaseAddress = BaseAddress;
}

void TIOInterface::FreePorts()
{
    // The flat pin copies go first; ports are then destroyed from the last back.
    Pins.clear();
    while (!Ports.empty())
        Ports.pop_back();
}

const TSettingsTable& TIOInterface::Settings() const
{
    // Built once and shared by every instance: a single row for the base address.
    static const TSettingsTable table{{BaseAddressIniRow()}};
    return table;
}

QWidget* TIOInterface::SettingsEditor(const char* id) const
{
    return settingsPage_ ? settingsPage_->Editor(id) : nullptr;
}

std::string TIOInterface::UnreadableSetting() const
{
    return settingsPage_ ? settingsPage_->Unreadable() : std::string();
}

void TIOInterface::SaveSettings(TIniFile& ini, const std::string& section)
{
    ini.WriteString(section, "Name", Name);
    WriteSettingsIni(Settings(), *this, ini, section);
}

void TIOInterface::LoadSettings(TIniFile& ini, const std::string& section)
{
    ReadSettingsIni(Settings(), *this, ini, section);
    // The ports take the loaded address.
    CopyAddressToPorts();
}

int TIOInterface::PinCount() const
{
    // Counts the ports' own pins, not the flat list, so it holds before BuildPinList runs.
    int n = 0;
    for (auto& p : Ports)
        n += p->PinCount();
    return n;
}

bool TIOInterface::PortWaiting() const
{
    for (auto& p : Ports)
        if (p->Waiting)
            return true;
    return false;
}

void TIOInterface::MachEsJetzt()
{
    // Steps run from inside one of this device's waits leave it alone.
    for (auto& p : Ports) {
        // Checked before each port, so a step that arrives here while any port waits runs no port;
        // ports after one that starts waiting are skipped too.
        if (PortWaiting())
            return;
        p->MachEsJetzt();
    }
}

void TIOInterface::SetValue(int i, Extended x)
{
    int k;
    if (TIOPort* p = PortOfPin(i, k))
        p->SetValue(k, x);
}

void TIOInterface::SetText(int i, const std::string& s)
{
    int k;
    if (TIOPort* p = PortOfPin(i, k))
        p->SetText(k, s);
}

Extended TIOInterface::GetValue(int i)
{
    int k;
    TIOPort* p = PortOfPin(i, k);
    return p ? p->GetValue(k) : 0;
}

Extended TIOInterface::GetInputValue(int i)
{
    int k;
    // A negative i is refused before OutputPinCount is added, or -1 would reach the last output.
    TIOPort* p = i >= 0 ? PortOfPin(OutputPinCount + i, k) : nullptr;
    return p ? p->GetInputValue(k) : 0;
}

std::string TIOInterface::getStringInput(int i)
{
    int k;
    TIOPort* p = i >= 0 ? PortOfPin(OutputPinCount + i, k) : nullptr;
    return p ? p->getStringInput(k) : std::string();
}

int64_t TIOInterface::GetInputTime(int i)
{
    int k;
    TIOPort* p = i >= 0 ? PortOfPin(OutputPinCount + i, k) : nullptr;
    return p ? p->GetInputTime(k) : 0;
}

void TIOInterface::Reset()
{
    for (auto& p : Ports)
        p->Reset();
}

void TIOInterface::ApplyConfig()
{
    // Accepting drops the snapshot, commits the page's edits and frees the page.
    ConfigSnapshot().reset();
    if (settingsPage_)
        settingsPage_->Apply();
    settingsPage_.reset();
}

void TIOInterface::getKonfigData()
{
    auto& snap = ConfigSnapshot();
    // The current state is written before the dialog shows, for RestoreConfig to read back.
    snap = std::make_unique<TStream>();
    TWriter w(*snap);
    writeToStream(*snap, w);
    AddressText = Hex4(BaseAddress);
    settingsPage_ = std::make_unique<TSettingsPage>(*this, Settings());
    // Only a property dialog gets the settings rows.
    if (auto* d = qobject_cast<THwPropDialog*>(ConfigDialog))
        settingsPage_->Build(*d);
}

void TIOInterface::writeToStream(TStream& s, TWriter& w)
{
    // Writes the interface's own record, then each port's, then the settings rows; readFromStream
    // reads in the same order over the ports it already has.
    TIOPort::writeToStream(s, w);
    for (auto& p : Ports)
        p->writeToStream(s, w);
    WriteSettingsStream(Settings(), *this, w);
}

void TIOInterface::readFromStream(TStream& s, TReader& r)
{
    // The base call reads the interface's own pin records into Pins; BuildPinList below replaces
    // them with copies taken from the ports.
    TIOPort::readFromStream(s, r);
    for (auto& p : Ports)
        p->readFromStream(s, r);
    BuildPinList();
    ReadSettingsStream(Settings(), *this, r);
}

void TIOInterface::SimStart()
{
    TNT40& drv = PortDriver();
    drv.OpenDevice();
    // DirectIO is on when RequestPortAccess returns 0.
    DirectIO = RequestPortAccess() == 0;
    drv.ActivateMap();
    // Running is set before the ports start.
    Running = true;
    for (auto& p : Ports)
        p->SimStart();
}

void TIOInterface::SimStop()
{
    Running = false;
    PortDriver().CloseDevice();
    // The wait hooks are dropped, so a later run calls none left from this one.
    OnWait = nullptr;
    for (auto& p : Ports) {
        p->SimStop();
        p->OnWait = nullptr;
    }
}

void TIOInterface::BuildInfoLines()
{
    InfoLines.clear();
    // Collects only the ports' lines; the interface adds none of its own.
    for (auto& p : Ports) {
        p->BuildInfoLines();
        InfoLines.insert(InfoLines.end(), p->InfoLines.begin(), p->InfoLines.end());
    }
}

void TIOInterface::StartReceive()
{
    for (auto& p : Ports)
        p->StartReceive();
}

void TIOInterface::SetPinUsed(int i, bool used)
{
    int k;
    if (TIOPort* p = PortOfPin(i, k))
        p->SetPinUsed(k, used);
}

void TIOInterface::SetInputUsed(int i, bool used)
{
    int k;
    if (TIOPort* p = i >= 0 ? PortOfPin(OutputPinCount + i, k) : nullptr)
        p->SetInputUsed(k, used);
}

void TIOInterface::BuildPinList()
{
    Pins.clear();
    OutputPinCount = 0;
    // Pass 0 takes outputs (IsOutput 1) and pass 1 all others, each in port and pin order, and the
    // real pins get their indices on the way. Ports with 2 outputs, 3 inputs and 1 output give the
    // list port.pin [0.0, 0.1, 2.0, 1.0, 1.1, 1.2] with OutputPinCount 3.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t p = 0; p < Ports.size(); ++p) {
            auto& pins = Ports[p]->Pins;
            for (size_t k = 0; k < pins.size(); ++k) {
                TPin& pin = *pins[k];
                pin.PortIndex = int32_t(p);
                pin.PinIndex = int32_t(k);
                bool out = pin.IsOutput == 1;
                if (out != (pass == 0))
                    continue;
                auto copy = std::make_unique<TPin>();
                copy->Assign(pin);
                Pins.push_back(std::move(copy));
                if (out)
                    ++OutputPinCount;
            }
        }
    }
}

int TIOInterface::InputCount()
{
    // Rebuilds the flat list on each call, so the count follows the ports' present directions.
    BuildPinList();
    return PinCount() - OutputPinCount;
}

} // namespace vk
