// Simulated LabJack UD library: modules opened by type, connection and
// address, each with a request queue that GoOne runs as one batch; results
// are what a test scripted. Every call is journaled. The drivers call it
// from a worker thread: its state is locked, and every entry can be held at
// the gate of ControlSim.h (Sim_Hold with the entry's name) before it runs.
#include "LabJackUD.h"
#include "LabJackUD_sim.h"
#include "../ControlSim.h"

#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using namespace vk::labjackud;

// One queued AddRequest; its user data is not kept.
struct TRequest {
    int32_t io, channel, x1;
    double value;
};
// A scripted result for one IO type and channel, shared by all handles.
struct TResult {
    int32_t io, channel;
    double value;
};
// A scripted error for one entry name; code 0 turns it off.
struct TError {
    std::string entry;
    int32_t code;
};

// Handles are numbered 1..64 in open order and are never reused until Reset.
constexpr int kMaxHandles = 64;
// Caps both the requests one handle can queue per batch and the number of scripted results.
constexpr int kMaxQueue = 256;

struct TSim {
    bool present = true;
    // The count of opens since Reset, which is also the highest valid handle. There is no close.
    int32_t handles = 0;
    // Handle h uses slot h - 1 of the queue and ran arrays.
    TRequest queue[kMaxHandles][kMaxQueue];
    int queued[kMaxHandles] = {};
    // The requests of each handle's last batch.
    TRequest ran[kMaxHandles][kMaxQueue];
    int ranCount[kMaxHandles] = {};
    TResult results[kMaxQueue];
    int resultCount = 0;
    // Up to eight entry names can carry a scripted error; further names are dropped.
    TError errors[8];
    int errorCount = 0;
    std::string log;
    // The lock is not recursive. Entries and control entries each take it once and never call one
    // another while holding it.
    std::mutex m;

    TSim()
    {
        // Room for many steps without growing.
        log.reserve(1 << 20);
    }
    // Counts are zeroed but array contents are left. Nothing past a count is ever read, so they
    // act as empty.
    void Reset()
    {
        present = true;
        handles = 0;
        std::memset(queued, 0, sizeof queued);
        std::memset(ranCount, 0, sizeof ranCount);
        resultCount = 0;
        errorCount = 0;
        log.clear();
    }
    // std::to_chars writes the shortest form that reads back exactly, e.g. 3.0 as "3" and 2.5 as
    // "2.5".
    void Number(double v)
    {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        log.append(buf, r.ptr);
    }
    void Line(const char* entry, std::initializer_list<double> args)
    {
        log += entry;
        for (double a : args) {
            log += ' ';
            Number(a);
        }
        log += '\n';
    }
    // SetError keeps one record per name, so the first match is the only one. A zero code there
    // falls through to kNoError.
    int32_t Error(const char* entry) const
    {
        for (int i = 0; i < errorCount; ++i)
            if (errors[i].entry == entry && errors[i].code != 0)
                return errors[i].code;
        return kNoError;
    }
    bool Valid(int32_t h) const { return h >= 1 && h <= handles; }
};

// The function-local static is built on first use, and its construction is thread-safe under
// C++11.
TSim& Sim()
{
    static TSim sim;
    return sim;
}

// The gate and the count of overlapping calls; its own journal names the
// entries only.
TControlSim S;

// An entry's call: held at the gate first, then the state to itself.
struct TEntry {
    // Members initialise in declaration order, so the gate is passed before the mutex is taken. A
    // held call therefore never blocks a test reading the state.
    explicit TEntry(const char* entry) : call(S.Call(entry, nullptr, {})), lock(Sim().m) {}
    TControlSim::TCall call;
    std::lock_guard<std::mutex> lock;
};

} // namespace

extern "C" {

int32_t OpenLabJack(int32_t deviceType, int32_t connectionType, const char* address, int32_t firstFound,
                    int32_t* handle)
{
    TEntry entry("OpenLabJack");
    TSim& s = Sim();
    // The address is text, so this line is built by hand rather than with Line.
    s.log += "OpenLabJack ";
    s.log += std::to_string(deviceType) + ' ' + std::to_string(connectionType) + ' ' + (address ? address : "") +
             ' ' + std::to_string(firstFound) + '\n';
    // A scripted error is returned before presence and the handle limit are checked, and no handle
    // is consumed.
    if (int32_t e = s.Error("OpenLabJack"))
        return e;
    if (!s.present || s.handles >= kMaxHandles)
        return kNoDevice;
    // With a null handle pointer the open still succeeds but consumes no handle number.
    if (handle)
        *handle = ++s.handles;
    return kNoError;
}

int32_t ePut(int32_t handle, int32_t ioType, int32_t channel, double value, int32_t x1)
{
    TEntry entry("ePut");
    TSim& s = Sim();
    // ePut only journals and checks the handle; its value is not stored anywhere.
    s.Line("ePut", {double(handle), double(ioType), double(channel), value, double(x1)});
    if (int32_t e = s.Error("ePut"))
        return e;
    return s.Valid(handle) ? kNoError : kInvalidHandle;
}

int32_t eGet(int32_t handle, int32_t ioType, int32_t channel, double* value, int32_t x1)
{
    TEntry entry("eGet");
    TSim& s = Sim();
    // eGet journals the incoming *value (0 for null) and never writes it, so the caller's variable
    // is left as it was.
    s.Line("eGet", {double(handle), double(ioType), double(channel), value ? *value : 0.0, double(x1)});
    if (int32_t e = s.Error("eGet"))
        return e;
    return s.Valid(handle) ? kNoError : kInvalidHandle;
}

// AddRequest writes no journal line of its own. GoOne journals the queued requests when it runs
// them.
int32_t AddRequest(int32_t handle, int32_t ioType, int32_t channel, double value, int32_t x1, double)
{
    TEntry entry("AddRequest");
    TSim& s = Sim();
    if (int32_t e = s.Error("AddRequest"))
        return e;
    if (!s.Valid(handle))
        return kInvalidHandle;
    int& n = s.queued[handle - 1];
    // A full queue rejects the request with kNoResult and leaves the queue as it was.
    if (n >= kMaxQueue)
        return kNoResult;
    // Aggregate order follows TRequest: io, channel, x1, value.
    s.queue[handle - 1][n++] = {ioType, channel, x1, value};
    return kNoError;
}

int32_t GoOne(int32_t handle)
{
    TEntry entry("GoOne");
    TSim& s = Sim();
    // The handle is checked before any scripted error. The batch then runs and the queue empties
    // even when GoOne returns that error.
    s.Line("GoOne", {double(handle)});
    if (!s.Valid(handle))
        return kInvalidHandle;
    const int h = handle - 1;
    for (int i = 0; i < s.queued[h]; ++i) {
        const TRequest& q = s.queue[h][i];
        s.log += ' ';
        // The extra space plus the one in " AddRequest" indents each batched request by two spaces
        // under its GoOne line.
        s.Line(" AddRequest", {double(q.io), double(q.channel), q.value, double(q.x1)});
        s.ran[h][i] = q;
    }
    // The new batch replaces the previous one for this handle; requests never carry over.
    s.ranCount[h] = s.queued[h];
    s.queued[h] = 0;
    return s.Error("GoOne");
}

// A result is given only for an IO type and channel asked for in this handle's last batch. Its
// value is the scripted one, or 0 when none was scripted.
int32_t GetResult(int32_t handle, int32_t ioType, int32_t channel, double* value)
{
    TEntry entry("GetResult");
    TSim& s = Sim();
    if (int32_t e = s.Error("GetResult"))
        return e;
    if (!s.Valid(handle))
        return kInvalidHandle;
    const int h = handle - 1;
    bool asked = false;
    for (int i = 0; i < s.ranCount[h] && !asked; ++i)
        asked = s.ran[h][i].io == ioType && s.ran[h][i].channel == channel;
    if (!asked)
        return kNoResult;
    double v = 0;
    for (int i = 0; i < s.resultCount; ++i)
        if (s.results[i].io == ioType && s.results[i].channel == channel)
            v = s.results[i].value;
    if (value)
        *value = v;
    return kNoError;
}

// The gate is reset outside the lock, like every gate use.
void SimLJ_Reset(void)
{
    S.Reset();
    std::lock_guard<std::mutex> g(Sim().m);
    Sim().Reset();
}

void SimLJ_SetPresent(int32_t present)
{
    std::lock_guard<std::mutex> g(Sim().m);
    Sim().present = present != 0;
}

// Scripting the same IO type and channel again replaces the value. A new pair beyond 256 is
// silently dropped.
void SimLJ_SetResult(int32_t ioType, int32_t channel, double value)
{
    TSim& s = Sim();
    std::lock_guard<std::mutex> g(s.m);
    for (int i = 0; i < s.resultCount; ++i)
        if (s.results[i].io == ioType && s.results[i].channel == channel) {
            s.results[i].value = value;
            return;
        }
    if (s.resultCount < kMaxQueue)
        s.results[s.resultCount++] = {ioType, channel, value};
}

// A null name is ignored. A known name has its code replaced, so SetError(name, 0) clears it.
void SimLJ_SetError(const char* entry, int32_t code)
{
    TSim& s = Sim();
    std::lock_guard<std::mutex> g(s.m);
    if (!entry)
        return;
    for (int i = 0; i < s.errorCount; ++i)
        if (s.errors[i].entry == entry) {
            s.errors[i].code = code;
            return;
        }
    if (s.errorCount < 8)
        s.errors[s.errorCount++] = {entry, code};
}

int32_t SimLJ_OpenHandles(void)
{
    std::lock_guard<std::mutex> g(Sim().m);
    return Sim().handles;
}

// The full length is returned, so a caller can detect truncation, e.g. a 10-byte log and size 4
// copy 3 bytes plus a zero and return 10.
int32_t SimLJ_CallLog(char* buffer, int32_t size)
{
    std::lock_guard<std::mutex> g(Sim().m);
    const std::string& log = Sim().log;
    if (buffer && size > 0) {
        const size_t n = log.size() < size_t(size - 1) ? log.size() : size_t(size - 1);
        std::memcpy(buffer, log.data(), n);
        buffer[n] = 0;
    }
    return int32_t(log.size());
}

// Only the model's log is cleared. The gate's journal, queues, results and scripted errors remain.
void SimLJ_ClearCalls(void)
{
    std::lock_guard<std::mutex> g(Sim().m);
    Sim().log.clear();
}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)

// The entries match the types the drivers bind them to.
static_assert(std::is_same_v<decltype(&OpenLabJack), vk::labjackud::OpenLabJack_t>);
// Compilation fails if an entry's signature differs from the pointer type the drivers bind.
static_assert(std::is_same_v<decltype(&eGet), vk::labjackud::eGet_t>);
static_assert(std::is_same_v<decltype(&ePut), vk::labjackud::ePut_t>);
static_assert(std::is_same_v<decltype(&AddRequest), vk::labjackud::AddRequest_t>);
static_assert(std::is_same_v<decltype(&GoOne), vk::labjackud::GoOne_t>);
static_assert(std::is_same_v<decltype(&GetResult), vk::labjackud::GetResult_t>);
