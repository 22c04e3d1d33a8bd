// Simulated ME-iDS library: two devices (one on PCI, one on USB) with
// subdevices of every type; every call is journaled. A single I/O call is
// journaled as its count and flags followed by device, subdevice, channel,
// direction, value and flags of each entry.
//
// The configuration, I/O and conversion calls pass the gate of ControlSim.h
// first (Sim_Hold and the rest; its own journal is not used): a test holds
// one there as a slow USB device would, and calls that overlap are counted.
#include "meIDSmain.h"
#include "meIDSmain_sim.h"

#include "../ControlSim.h"
#include "../SimBoards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

using namespace vk::meids;

// One subdevice as the simulation reports it: type and subtype are the header's kType and kSubtype
// codes, channels is what meQueryNumberChannels returns, and caps is what meQuerySubdeviceCaps
// returns (0 where a type has no capability flags).
struct TSub {
    int32_t type, subtype, channels, caps;
};
// A simulated device: name is what meQueryNameDevice copies, and count is the number of leading
// entries of subs in use. Entries past count stay zero and cannot be reached, because Sub rejects
// those indices.
struct TDev {
    const char* name;
    TSub subs[8];
    int32_t count;
};
// Indexed by device number. meIDSmain_sim.h describes this same layout for tests, so a change here
// has to be made there as well.
const TDev kDevices[2] = {
    {"ME-4680",
     {{kTypeAO, 0, 4, 0},
      {kTypeAI, 0, 8, 0},
      {kTypeDIO, 0, 24, kCapsByte},
      {kTypeDO, 0, 8, kCapsByte | kCapsSinkSource},
      {kTypeDI, 0, 8, kCapsByte},
      {kTypeCounter, kSubtypeCounter8254, 1, 1 | 2 | 4 | 8},
      {kTypeIrq, 0, 1, 0}},
     7},
    {"ME-RedLab", {{kTypeAI, 0, 8, 0}, {kTypeDIO, 0, 8, kCapsBit}}, 2},
};
// Limits in volts of ranges 0 to 3, read with kRangeMax by the same range index; every range
// reports 65535 as its largest raw value.
const double kRangeMin[4] = {-10, 0, -2.5, 0};
const double kRangeMax[4] = {10, 10, 2.5, 2.5};

// Register names of the board model, in the same order as the enum below (In is register 0, Resets
// register 4), so the two lists must change together.
const char* const kRegs[] = {"in", "out", "config", "ref", "resets"};
enum { In, Out, Config, Ref, Resets };
// Two boards with five registers of 256 slots each. Channel slots are subdevice * 32 + channel, so
// the highest reachable slot on device 0 is 6 * 32 + 31 = 223.
TSimBoards<2, 5, 256> S(kRegs);
TControlSim G; // the gate
// Bus type each device reports through meQueryInfoDevice; set by PowerOn and changed by
// Sim_SetBusType.
int32_t busType[2];

// Returns the simulation to its start: the board model and the gate are reset, and both bus types
// go back to PCI and USB, undoing any Sim_SetBusType.
void PowerOn()
{
    S.Reset(true);
    G.Reset();
    busType[0] = kBusPCI;
    busType[1] = kBusUSB;
}

// A static instance whose constructor runs PowerOn when the library is loaded, so registers and
// bus types hold their start values before the first entry is called.
struct TInit {
    TInit() { PowerOn(); }
} init;

// Null when the device number is not 0 or 1, when the board model marks the device absent, or when
// the subdevice index is outside that device's count. Every caller turns null into kError.
const TSub* Sub(int32_t d, int32_t s)
{
    if (d < 0 || d > 1 || !S.present[d] || s < 0 || s >= kDevices[d].count)
        return nullptr;
    return &kDevices[d].subs[s];
}

// Result of a rejected call; being a constant, it stays 1 whatever success result S.ok holds.
constexpr int32_t kError = 1;

} // namespace

extern "C" {

// Journals the flags and returns S.ok unconditionally; no state depends on it, so the other
// entries work without it.
int32_t meOpen(int32_t flags)
{
    S.Log("meOpen", {flags});
    return S.ok;
}

// Reports two devices even when the board model marks one absent; absence shows only in
// meQueryInfoDevice's plugged value and in the calls that go through Sub.
int32_t meQueryNumberDevices(int32_t* count)
{
    S.Log("meQueryNumberDevices", {});
    if (count)
        *count = 2;
    return S.ok;
}

// Checks the device number but not presence. snprintf cuts the name to size - 1 characters and
// zero-terminates it, so size 4 gives "ME-" for device 0; nothing is written when name is null or
// size is not positive.
int32_t meQueryNameDevice(int32_t device, char* name, int32_t size, int32_t flags)
{
    S.Log("meQueryNameDevice", {device, size, flags});
    if (device < 0 || device > 1)
        return kError;
    if (name && size > 0)
        std::snprintf(name, size_t(size), "%s", kDevices[device].name);
    return S.ok;
}

// Like the name query, this answers for an absent device too; the count is the number of used
// subdevices, 7 or 2.
int32_t meQueryNumberSubdevices(int32_t device, int32_t* count)
{
    S.Log("meQueryNumberSubdevices", {device});
    if (device < 0 || device > 1)
        return kError;
    if (count)
        *count = kDevices[device].count;
    return S.ok;
}

// This and the other subdevice queries are not journaled, and they fail with kError for an absent
// device.
int32_t meQueryNumberChannels(int32_t device, int32_t subdevice, int32_t* count)
{
    const TSub* s = Sub(device, subdevice);
    if (!s)
        return kError;
    if (count)
        *count = s->channels;
    return S.ok;
}

int32_t meQuerySubdeviceType(int32_t device, int32_t subdevice, int32_t* type, int32_t* subtype)
{
    const TSub* s = Sub(device, subdevice);
    if (!s)
        return kError;
    if (type)
        *type = s->type;
    if (subtype)
        *subtype = s->subtype;
    return S.ok;
}

int32_t meQuerySubdeviceCaps(int32_t device, int32_t subdevice, int32_t* caps)
{
    const TSub* s = Sub(device, subdevice);
    if (!s)
        return kError;
    if (caps)
        *caps = s->caps;
    return S.ok;
}

// Four voltage ranges for analog input or output when the unit asked for is volts or any unit; 0
// for other subdevice types or for amperes, still with success.
int32_t meQueryNumberRanges(int32_t device, int32_t subdevice, int32_t unit, int32_t* count)
{
    const TSub* s = Sub(device, subdevice);
    if (!s)
        return kError;
    if (count)
        *count = (s->type == kTypeAI || s->type == kTypeAO) && (unit == kUnitVolt || unit == kUnitAny) ? 4 : 0;
    return S.ok;
}

// Fails for a range outside 0 to 3 or for a non-analog subdevice. Otherwise it reports volts, the
// limits from the two range tables and 65535; for example, range 2 gives -2.5 to 2.5 V.
int32_t meQueryRangeInfo(int32_t device, int32_t subdevice, int32_t range, int32_t* unit, double* min, double* max,
                         int32_t* maxData)
{
    const TSub* s = Sub(device, subdevice);
    if (!s || range < 0 || range > 3 || (s->type != kTypeAI && s->type != kTypeAO))
        return kError;
    if (unit)
        *unit = kUnitVolt;
    if (min)
        *min = kRangeMin[range];
    if (max)
        *max = kRangeMax[range];
    if (maxData)
        *maxData = 65535;
    return S.ok;
}

// Answers for either device whether present or not. Vendor, id, serial and the bus location fields
// are set to 0, bus is the current busType, and plugged is 1 only when the board model marks the
// device present.
int32_t meQueryInfoDevice(int32_t device, int32_t* vendor, int32_t* deviceId, int32_t* serial, int32_t* bus,
                          int32_t* busNo, int32_t* deviceNo, int32_t* functionNo, int32_t* plugged)
{
    S.Log("meQueryInfoDevice", {device});
    if (device < 0 || device > 1)
        return kError;
    for (int32_t* p : {vendor, deviceId, serial, busNo, deviceNo, functionNo})
        if (p)
            *p = 0;
    if (bus)
        *bus = busType[device];
    if (plugged)
        *plugged = S.present[device] ? 1 : 0;
    return S.ok;
}

// Stores config and reference in slot subdevice * 32 + channel. The channel is checked against 32
// rather than the subdevice's channel count, so channel 10 of the 4-channel analog output is
// accepted and stored in slot 10.
int32_t meIOSingleConfig(int32_t device, int32_t subdevice, int32_t channel, int32_t config, int32_t reference,
                         int32_t trigChannel, int32_t trigType, int32_t trigEdge, int32_t flags)
{
    // The gate object lives until the entry returns. A held call waits here before anything is
    // journaled or stored, and calls that overlap are counted.
    const auto gate = G.Call("meIOSingleConfig", nullptr, {});
    S.Log("meIOSingleConfig", {device, subdevice, channel, config, reference, trigChannel, trigType, trigEdge, flags});
    const TSub* s = Sub(device, subdevice);
    if (!s || channel < 0 || channel >= 32)
        return kError;
    S.Put(device, Config, subdevice * 32 + channel, uint32_t(config));
    S.Put(device, Ref, subdevice * 32 + channel, uint32_t(reference));
    return S.ok;
}

int32_t meIOSingle(TSingleEntry* entries, int32_t count, int32_t flags)
{
    const auto gate = G.Call("meIOSingle", nullptr, {});
    const size_t from = S.log.size();
    S.Log("meIOSingle", {count, flags});
    // Drops the last character Log wrote, so each entry's six fields continue the same journal
    // line; the line is ended again after the loop.
    S.log.pop_back();
    // The call fails if any entry fails, but every entry is still handled and journaled, and each
    // gets its own Error.
    int32_t result = S.ok;
    for (int32_t i = 0; entries && i < count; ++i) {
        TSingleEntry& e = entries[i];
        // The fields are journaled before validation, so rejected entries appear too; TimeOut and
        // Error are left out.
        for (long long a : {e.Device, e.Subdevice, e.Channel, e.Direction, e.Value, e.Flags}) {
            S.log += ' ';
            S.log += std::to_string(a);
        }
        const TSub* s = Sub(e.Device, e.Subdevice);
        // An invalid entry gets kError and leaves the registers untouched.
        if (!s || e.Channel < 0 || e.Channel >= 32) {
            e.Error = kError;
            result = kError;
            continue;
        }
        const int32_t slot = e.Subdevice * 32 + e.Channel;
        // Any direction other than kDirOutput reads, replacing Value with the in register of the
        // slot; an output stores Value in the out register. Device 0, subdevice 2, channel 5 uses
        // slot 2 * 32 + 5 = 69.
        if (e.Direction == kDirOutput)
            S.Put(e.Device, Out, slot, uint32_t(e.Value));
        else
            e.Value = int32_t(S.Get(e.Device, In, slot));
        e.Error = 0;
    }
    S.log += '\n';
    (void)from;
    return result;
}

// Counts resets per subdevice in the resets register, whose slot is the subdevice alone; the
// channel registers are kept.
int32_t meIOResetSubdevice(int32_t device, int32_t subdevice, int32_t flags)
{
    const auto gate = G.Call("meIOResetSubdevice", nullptr, {});
    S.Log("meIOResetSubdevice", {device, subdevice, flags});
    if (!Sub(device, subdevice))
        return kError;
    S.Put(device, Resets, subdevice, S.Get(device, Resets, subdevice) + 1);
    return S.ok;
}

// Maps linearly onto 0..maxData, rounds, then clamps. For range 0 (-10..10 V, 65535), 0 V gives
// 32767.5, rounded to 32768; 12 V gives 72088.5, clamped to 65535. The limit check also rejects
// NaN limits.
int32_t meUtilityPhysicalToDigital(double min, double max, int32_t maxData, double physical, int32_t* digital)
{
    const auto gate = G.Call("meUtilityPhysicalToDigital", nullptr, {});
    if (!(max > min) || maxData <= 0)
        return kError;
    const double d = std::round((physical - min) / (max - min) * maxData);
    if (digital)
        *digital = int32_t(std::clamp(d, 0.0, double(maxData)));
    return S.ok;
}

// The reverse mapping, without clamping, and the two unnamed arguments are ignored. For example,
// 32768 in range 0 gives -10 + 655360 / 65535, about 0.000153 V.
int32_t meUtilityDigitalToPhysical(double min, double max, int32_t maxData, int32_t digital, int32_t, double,
                                   double* physical)
{
    const auto gate = G.Call("meUtilityDigitalToPhysical", nullptr, {});
    if (!(max > min) || maxData <= 0)
        return kError;
    if (physical)
        *physical = min + double(digital) * (max - min) / maxData;
    return S.ok;
}

// Out-of-range device numbers are ignored; the bus type holds until the next PowerOn.
void Sim_SetBusType(int32_t device, int32_t bus)
{
    if (device >= 0 && device < 2)
        busType[device] = bus;
}

} // extern "C"

extern "C" {
// Thin wrappers over the gate G; Sim_Held turns its boolean into 1 or 0 for C callers.
void Sim_Hold(const char* entry) { G.Hold(entry); }
int32_t Sim_Held(int32_t timeoutMs) { return G.Held(timeoutMs) ? 1 : 0; }
void Sim_Release(void) { G.Release(); }
int32_t Sim_Holding(void) { return G.Holding(); }
int32_t Sim_Overlaps(void) { return G.Overlaps(); }
} // extern "C"

// Adds the control entries shared by the simulated card libraries, bound to S and PowerOn; the
// next line adds the entry that sets S.ok.
VK_SIM_CONTROL_ENTRIES(S, PowerOn)
VK_SIM_SUCCESS_ENTRY(S)

static_assert(std::is_same_v<decltype(&meOpen), vk::meids::Open_t>);
// These checks fail the build when an entry's signature drifts from the function-pointer type
// meIDSmain.h declares for it.
static_assert(std::is_same_v<decltype(&meQueryNameDevice), vk::meids::QueryNameDevice_t>);
static_assert(std::is_same_v<decltype(&meQueryRangeInfo), vk::meids::QueryRangeInfo_t>);
static_assert(std::is_same_v<decltype(&meQueryInfoDevice), vk::meids::QueryInfoDevice_t>);
static_assert(std::is_same_v<decltype(&meIOSingleConfig), vk::meids::IOSingleConfig_t>);
static_assert(std::is_same_v<decltype(&meIOSingle), vk::meids::IOSingle_t>);
static_assert(std::is_same_v<decltype(&meUtilityPhysicalToDigital), vk::meids::PhysicalToDigital_t>);
static_assert(std::is_same_v<decltype(&meUtilityDigitalToPhysical), vk::meids::DigitalToPhysical_t>);
