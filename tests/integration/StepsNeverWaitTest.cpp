// No step of any registered interface waits for its device. Every class the
// program registers is started as a hardware component and stepped while
// everything it could wait for works against it:
//   - its COM line floods it and takes nothing it writes;
//   - every handshake-line call costs a few milliseconds;
//   - its network peer never answers, and a host name must be looked up;
//   - every call into a simulated vendor library is held;
//   - a HID report takes 50 ms to write.
// A step that waits for any of these lasts as long as the adversity (seconds);
// a step that does not takes milliseconds. What the test counts does not
// depend on the machine's speed where it can (line calls, HID writes and name
// lookups made on the stepping thread); the clock is used with a wide margin.
// A new driver is checked by being registered.
#include "app/ClassRegistration.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/usb/HidDevice.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/Io_dmm.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/serial/SerialSettings.h"
#include "hardware/serial/SerialTty.h"
#include "support/NetPeers.h"
#include "support/PtyDevice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace vk;

namespace {

using Clock = std::chrono::steady_clock;

// What the sweep watches while the classes step. Set on the stepping thread
// before the adversity begins; read from any thread.
struct SweepWatch {
    std::atomic<bool> adverse{false};
    std::thread::id stepper;
    std::atomic<int> lineCalls{0};   // handshake-line calls on the stepping thread
    std::atomic<int> hidWrites{0};   // HID reports written on the stepping thread
    std::atomic<int> lookups{0};     // host names looked up on the stepping thread
    std::atomic<int> outside{0};     // sends refused: not to this machine
    // Line input discarded, on any thread, by descriptor: started and ended.
    static constexpr int kFds = 8192;
    std::atomic<int> purgeStarts[kFds] = {};
    std::atomic<int> purgeEnds[kFds] = {};
    bool OnStepper() const { return adverse.load() && std::this_thread::get_id() == stepper; }
};
SweepWatch& Watch()
{
    static SweepWatch w;
    return w;
}
// The sweep's own network traffic guard: while it runs, nothing leaves
// 127.0.0.0/8 or ::1, whatever address a driver's defaults name.
std::atomic<bool> gStepsNeverWaitGuard{false};

bool StepsNeverWaitLoopback(const sockaddr* a)
{
    if (!a)
        return true;
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&in6))
            return true;
        if (IN6_IS_ADDR_V4MAPPED(&in6))
            return in6.s6_addr[12] == 127;
        return false;
    }
    return true; // local sockets, netlink
}

template <class F> F StepsNeverWaitNext(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The program's own calls of these go through the sweep's guards while it
// runs, and straight to the C library otherwise.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res)
{
    static auto next = StepsNeverWaitNext<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>(
        "getaddrinfo");
    if (node && Watch().OnStepper()) {
        in6_addr a6;
        in_addr a4;
        if (inet_pton(AF_INET, node, &a4) != 1 && inet_pton(AF_INET6, node, &a6) != 1)
            ++Watch().lookups;
    }
    return next(node, service, hints, res);
}

// A step (or a device's worker) that discards what waits on its line takes
// it without waiting for it: the bytes it took are then not counted as read.
extern "C" int ioctl(int fd, unsigned long request, ...)
{
    static auto next = StepsNeverWaitNext<int (*)(int, unsigned long, ...)>("ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    const bool purge = request == TCFLSH && fd >= 0 && fd < SweepWatch::kFds &&
                       (reinterpret_cast<intptr_t>(arg) == TCIFLUSH || reinterpret_cast<intptr_t>(arg) == TCIOFLUSH);
    if (!purge)
        return next(fd, request, arg);
    ++Watch().purgeStarts[fd];
    const int r = next(fd, request, arg);
    ++Watch().purgeEnds[fd];
    return r;
}

extern "C" int connect(int fd, const sockaddr* addr, socklen_t len)
{
    static auto next = StepsNeverWaitNext<int (*)(int, const sockaddr*, socklen_t)>("connect");
    if (gStepsNeverWaitGuard.load() && !StepsNeverWaitLoopback(addr)) {
        ++Watch().outside;
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, addr, len);
}

extern "C" ssize_t sendto(int fd, const void* buf, size_t n, int flags, const sockaddr* addr, socklen_t len)
{
    static auto next = StepsNeverWaitNext<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>(
        "sendto");
    if (gStepsNeverWaitGuard.load() && !StepsNeverWaitLoopback(addr)) {
        ++Watch().outside;
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, buf, n, flags, addr, len);
}

extern "C" ssize_t sendmsg(int fd, const msghdr* msg, int flags)
{
    static auto next = StepsNeverWaitNext<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    if (gStepsNeverWaitGuard.load() && msg &&
        !StepsNeverWaitLoopback(static_cast<const sockaddr*>(msg->msg_name))) {
        ++Watch().outside;
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, msg, flags);
}

namespace {

// Handshake lines whose every call costs what a USB serial adapter's control
// transfer does, counted when the stepping thread makes it.
class StepsNeverWaitLines final : public TSerialLines {
public:
    int SetLine(int, TLine, bool) override { return Call(); }
    int GetModemStatus(int, uint32_t& bits) override
    {
        bits = 0;
        return Call();
    }
    int GetLineCounts(int, TSerialLineCounts& counts) override
    {
        counts = {};
        return Call();
    }

private:
    static int Call()
    {
        if (Watch().OnStepper())
            ++Watch().lineCalls;
        if (Watch().adverse.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }
};

// HID devices of every maker the drivers know, whose reports take 50 ms to
// write and which have nothing to say.
class StepsNeverWaitHid final : public THidBackend {
public:
    StepsNeverWaitHid()
    {
        const std::pair<uint16_t, uint16_t> ids[] = {
            {0x18EF, 0xE01A}, {0x1A86, 0xE008}, {0x0925, 0x1234}, {0x04D8, 0x0004}, {0x1B67, 0x000A}};
        for (const auto& [v, p] : ids)
            Add(v, p);
        for (uint16_t p = 1; p <= 20; ++p)
            Add(0x1B67, p);
    }
    std::vector<THidDeviceEntry> Enumerate() override { return devices_; }
    int Open(const std::string& path) override
    {
        for (size_t i = 0; i < devices_.size(); ++i)
            if (devices_[i].Path == path) {
                ++opened;
                return int(i);
            }
        return -1;
    }
    void Close(int) override {}
    int Read(int, uint8_t*, size_t, int timeoutMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(timeoutMs, 0, 10)));
        return 0;
    }
    bool Write(int, const uint8_t*, size_t) override { return Slow(); }
    bool SendFeature(int, const uint8_t*, size_t) override { return Slow(); }
    void Flush(int) override {}
    std::atomic<int> opened{0};

private:
    void Add(uint16_t v, uint16_t p)
    {
        char path[32];
        std::snprintf(path, sizeof path, "/dev/hidraw%zu", devices_.size());
        devices_.push_back({v, p, path, "sweep device"});
    }
    static bool Slow()
    {
        if (Watch().OnStepper())
            ++Watch().hidWrites;
        if (Watch().adverse.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }
    std::vector<THidDeviceEntry> devices_;
};

// Classes the sweep cannot drive, and why. Each is checked by its own tests.
const std::map<std::string, std::string>& StepsNeverWaitNotDriven()
{
    static const std::map<std::string, std::string> list = {
    };
    return list;
}

// Serial classes whose line the step does not open, and why.
const std::map<std::string, std::string>& StepsNeverWaitNoLineInTheStep()
{
    static const std::map<std::string, std::string> list = {
        {"TSORVEK_DURIX18", "a network module unless its form chooses the serial line"},
    };
    return list;
}

// The device a page offers to choose (a HID meter's cable, say) is chosen
// as a user would: the page opens, the first device of its list is picked
// where none is, and the page is taken with OK.
void StepsNeverWaitChooseDevice(TBTHardware& hw)
{
    TIOInterface& itf = *hw.Interface;
    SetModalRunner([&itf](QDialog& d) {
        auto* page = qobject_cast<THwPropDialog*>(&d);
        if (!page)
            return 2;
        for (const TSettingRow& row : itf.Settings().Rows)
            if (row.Kind == TSettingKind::Choice && std::string_view(row.Id).find("Device") != std::string_view::npos)
                if (auto* box = qobject_cast<QComboBox*>(itf.SettingsEditor(row.Id)))
                    if (box->count() > 0 && box->currentIndex() < 0)
                        box->setCurrentIndex(0);
        page->OkClick();
        return d.result();
    });
    hw.EditProperties();
    SetModalRunner([](QDialog&) { return 2; });
}

// Text and number settings that name a peer: a host (a name, so that it is
// looked up) and a port (the silent peer's).
void StepsNeverWaitPointAtPeer(TIOInterface& itf, int port)
{
    static const std::regex host("host|address|adresse|server|ip", std::regex::icase);
    static const std::regex portId("port", std::regex::icase);
    for (const TSettingRow& row : itf.Settings().Rows) {
        if (row.Kind == TSettingKind::Text && row.Access.SetText && std::regex_search(row.Id, host))
            row.Access.SetText(itf, "localhost");
        else if (row.Kind == TSettingKind::Integer && row.Access.SetNumber && std::regex_search(row.Id, portId) &&
                 row.Max >= 1024 && port >= row.Min && port <= row.Max)
            row.Access.SetNumber(itf, port);
    }
}

struct StepsNeverWaitClass {
    std::string name;
    std::unique_ptr<TBTHardware> hw;
    TIOInterface* itf = nullptr;
    int com = 0;
    test::PtyPair* pty = nullptr;
    TCate* comm = nullptr; // the open port of a serial class
    std::atomic<int> waitTurns{0};
    double startMs = 0, stopMs = 0, worstStepMs = 0;
    int worstLineCalls = 0, hidWrites = 0, lookups = 0, hidOpened = 0, worstTaken = 0;
    bool serial = false, lineOpen = false;
    // The descriptors open on the class's line (the port object's).
    std::vector<int> fds;
    int Purges() const
    {
        int n = 0;
        for (int fd : fds)
            n += Watch().purgeStarts[fd].load();
        return n;
    }
    bool Purging() const
    {
        for (int fd : fds)
            if (Watch().purgeStarts[fd].load() != Watch().purgeEnds[fd].load())
                return true;
        return false;
    }
};

// The descriptors of this process open on path.
std::vector<int> StepsNeverWaitFdsOf(const std::string& path)
{
    std::vector<int> fds;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(e.path().filename().c_str());
        if (fd >= 0 && fd < SweepWatch::kFds && fs::read_symlink(e.path(), ec) == path)
            fds.push_back(fd);
    }
    return fds;
}

double MsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A line that takes nothing more: the port object writes until neither the
// kernel nor the port takes more, and the peer never reads.
void StepsNeverWaitStall(TCate& comm)
{
    const int timeout = comm.WriteTimeout();
    comm.SetWriteTimeout(0);
    static const std::string junk(4096, '\0');
    for (int k = 0; k < 16 && comm.Write(junk.data(), int(junk.size())) > 0; ++k) {
    }
    comm.SetWriteTimeout(timeout);
}

} // namespace

TEST(StepsNeverWait, NoRegisteredInterfaceWaitsForItsDeviceInAStep)
{
    HwTestEnv env;
    env.CollectMessages();
    SetModalRunner([](QDialog&) { return 2; });
    test::TempDir folder;
    // Every simulated vendor library beside the program, as a user who
    // copied them there would have them.
    namespace fs = std::filesystem;
    for (const char* sub : {"Cards", "Usb", "K8055D", "K8061", "CH341", "Hygrosens"})
        for (const auto& f : fs::directory_iterator(fs::path(VK_BINARY_DIR) / "vendor-sim" / sub))
            if (f.path().extension() == ".so")
                fs::copy_file(f.path(), fs::path(folder.path()) / f.path().filename(),
                              fs::copy_options::skip_existing);
    SetProgramFolder(folder.path());
    RegisterAllClasses();

    Watch().stepper = std::this_thread::get_id();
    SetSerialLinesFactory([] { return std::make_unique<StepsNeverWaitLines>(); });
    auto hidOwned = std::make_unique<StepsNeverWaitHid>();
    StepsNeverWaitHid& hid = *hidOwned;
    SetHidBackend(std::move(hidOwned));
    // A peer that takes every connection and datagram and never answers.
    test::SilentTcpPeer peer;
    gStepsNeverWaitGuard = true;
    struct Restore {
        ~Restore()
        {
            gStepsNeverWaitGuard = false;
            Watch().adverse = false;
            SetSerialLinesFactory({});
            SetHidBackend(nullptr);
        }
    } restore;

    // Classes in batches: a serial class needs a COM number of its own.
    std::vector<std::string> names;
    for (const std::string& cls : RegisteredInterfaceClassNames())
        if (!StepsNeverWaitNotDriven().count(cls))
            names.push_back(cls);
    std::vector<std::unique_ptr<StepsNeverWaitClass>> all;
    constexpr size_t kBatch = 90;
    for (size_t first = 0; first < names.size(); first += kBatch) {
        test::ScopedComMap comMap;
        std::vector<std::unique_ptr<test::PtyPair>> ptys;
        // The printer ports are lines that take nothing either.
        for (int lpt = 1; lpt <= 3; ++lpt) {
            ptys.push_back(std::make_unique<test::PtyPair>());
            comMap.MapLpt(lpt, ptys.back()->SlavePath());
        }
        std::vector<StepsNeverWaitClass*> batch;
        int com = 0;
        for (size_t i = first; i < std::min(names.size(), first + kBatch); ++i) {
            auto c = std::make_unique<StepsNeverWaitClass>();
            c->name = names[i];
            c->hw = MakeObject<TBTHardware>("TBTHardware");
            c->hw->SetInterface(CreateInterface(c->name));
            c->itf = c->hw->Interface.get();
            if (auto* s = dynamic_cast<TSerialInterface*>(c->itf)) {
                ptys.push_back(std::make_unique<test::PtyPair>());
                c->pty = ptys.back().get();
                c->com = ++com;
                comMap.Map(c->com, c->pty->SlavePath());
                s->SetComNumber(c->com);
            }
            StepsNeverWaitChooseDevice(*c->hw);
            StepsNeverWaitPointAtPeer(*c->itf, peer.Port());
            batch.push_back(c.get());
            all.push_back(std::move(c));
        }

        Program().Running = true;
        for (StepsNeverWaitClass* c : batch) {
            SCOPED_TRACE(c->name);
            PrepareHardwareRun(*c->hw, [c] { ++c->waitTurns; });
            // Every pin counts as wired, so that the driver serves it.
            for (int i = 0; i < c->itf->OutputPinCount; ++i)
                c->itf->SetPinUsed(i, true);
            for (int i = 0; i < c->itf->PinCount() - c->itf->OutputPinCount; ++i)
                c->itf->SetInputUsed(i, true);
            const int opened = hid.opened.load();
            const auto t = Clock::now();
            c->itf->SimStart();
            c->startMs = MsSince(t);
            c->hidOpened = hid.opened.load() - opened;
            // A meter reads its own port object on its timer's thread, off
            // the step.
            if (auto* s = dynamic_cast<TSerialInterface*>(c->itf);
                s && !dynamic_cast<TDMMInterface*>(c->itf) && !StepsNeverWaitNoLineInTheStep().count(c->name)) {
                TCate* comm = s->GetComm();
                c->serial = true;
                if (comm && comm->IsOpen()) {
                    c->comm = comm;
                    c->lineOpen = true;
                    c->fds = StepsNeverWaitFdsOf(c->pty->SlavePath());
                }
            }
        }
        // A few ordinary steps: devices open, workers take their first jobs.
        for (int k = 0; k < 3; ++k)
            for (StepsNeverWaitClass* c : batch)
                c->itf->MachEsJetzt();
        TLibraryWorker::WaitAllIdle(3000);

        // The adversity: each lasts until the deadline, so a step that waits
        // for it lasts seconds.
        constexpr int kAdverseMs = 2500;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kAdverseMs);
        std::vector<void*> held;
        for (const auto& f : fs::directory_iterator(folder.path()))
            if (void* h = dlopen(f.path().c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                if (auto hold = reinterpret_cast<void (*)(const char*)>(dlsym(h, "Sim_Hold"))) {
                    hold("*");
                    held.push_back(h);
                } else {
                    dlclose(h);
                }
            }
        std::vector<int> masters;
        for (const auto& p : ptys) {
            fcntl(p->Master(), F_SETFL, fcntl(p->Master(), F_GETFL) | O_NONBLOCK);
            masters.push_back(p->Master());
        }
        std::thread adversity([&] {
            // Every line floods: bytes that end no frame, as fast as the
            // lines take them.
            const std::string fill(4096, 'U');
            while (Clock::now() < deadline) {
                bool wrote = false;
                for (int m : masters)
                    wrote |= ::write(m, fill.data(), fill.size()) > 0;
                if (!wrote)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (void* h : held)
                if (auto release = reinterpret_cast<void (*)()>(dlsym(h, "Sim_Release")))
                    release();
        });
        Watch().adverse = true;
        const auto stepping = Clock::now();
        for (int round = 0; round < 12 || MsSince(stepping) < 1200; ++round) {
            if (Clock::now() >= deadline)
                break;
            for (StepsNeverWaitClass* c : batch) {
                // The circuit drives every input of the device: clocks,
                // enables and values change from round to round.
                for (int i = 0; i < c->itf->OutputPinCount; ++i)
                    c->itf->SetValue(i, round % 2 ? 5 : 0);
                const int purged = c->Purges();
                int before = -1;
                if (c->comm) {
                    StepsNeverWaitStall(*c->comm);
                    // The line holds more than a step may take.
                    const auto until = Clock::now() + std::chrono::milliseconds(50);
                    while ((before = c->comm->InQueCount()) < 2048 && Clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                const int turns = c->waitTurns.load(), lines = Watch().lineCalls.load(),
                          writes = Watch().hidWrites.load(), looked = Watch().lookups.load();
                const auto t = Clock::now();
                c->itf->MachEsJetzt();
                const double ms = MsSince(t);
                // The port's own waits step the circuit on: they are not the
                // driver waiting in a step.
                if (c->waitTurns.load() == turns)
                    c->worstStepMs = std::max(c->worstStepMs, ms);
                if (c->comm && before >= 2048 && c->comm->IsOpen()) {
                    const int taken = before - std::max(c->comm->InQueCount(), 0);
                    if (c->Purges() == purged && !c->Purging())
                        c->worstTaken = std::max(c->worstTaken, taken);
                }
                c->worstLineCalls = std::max(c->worstLineCalls, Watch().lineCalls.load() - lines);
                c->hidWrites += Watch().hidWrites.load() - writes;
                c->lookups += Watch().lookups.load() - looked;
            }
            QCoreApplication::processEvents();
        }
        Watch().adverse = false;
        adversity.join();
        for (void* h : held)
            dlclose(h);

        for (StepsNeverWaitClass* c : batch) {
            const auto t = Clock::now();
            c->itf->SimStop();
            c->stopMs = MsSince(t);
            ClearHardwareWait(*c->hw);
            c->comm = nullptr;
        }
        Program().Running = false;
        // The components go before the port objects they hold.
        for (StepsNeverWaitClass* c : batch) {
            c->itf = nullptr;
            c->hw.reset();
        }
    }

    // A step that waits for the adversity lasts most of kAdverseMs; bounded
    // work lasts milliseconds even on a loaded machine.
    constexpr double kWaitedMs = 400;
    // More line calls than a step's own outputs and inputs take are a bit
    // sequence clocked out in the step.
    constexpr int kLineCallsOfAStep = 4;
    // A driver takes at most kLineBytesPerStep of its line a step. What the
    // port counts as waiting can drop by more in one step while the event
    // thread moves bytes on a loaded machine, but a read that goes on while
    // bytes come takes the whole flood (15 000 bytes and more).
    constexpr int kBytesOfAStep = 32 * kLineBytesPerStep;
    std::ostringstream found;
    for (const auto& c : all) {
        std::string why;
        if (c->worstStepMs > kWaitedMs)
            why += " a step took " + std::to_string(int(c->worstStepMs)) + " ms;";
        if (c->startMs > 2000)
            why += " the start took " + std::to_string(int(c->startMs)) + " ms;";
        if (c->stopMs > 2000)
            why += " the stop took " + std::to_string(int(c->stopMs)) + " ms;";
        if (c->worstTaken > kBytesOfAStep)
            why += " took " + std::to_string(c->worstTaken) + " bytes of a flooding line in one step;";
        if (c->worstLineCalls > kLineCallsOfAStep)
            why += " " + std::to_string(c->worstLineCalls) + " line calls in one step;";
        if (c->hidWrites > 0)
            why += " " + std::to_string(c->hidWrites) + " HID reports written in steps;";
        if (c->lookups > 0)
            why += " " + std::to_string(c->lookups) + " host names looked up in steps;";
        if (c->serial && !c->lineOpen)
            why += " its line did not open;";
        if (!why.empty())
            found << "\n  " << c->name << ":" << why;
    }
    if (std::getenv("VK_SWEEP_TABLE"))
        for (const auto& c : all)
            std::printf("%-32s open %d com %3d taken %5d start %7.1f stop %7.1f step %7.1f lines %4d hid %d/%3d lookups %3d\n",
                        c->name.c_str(), int(c->lineOpen), c->com, c->worstTaken, c->startMs, c->stopMs, c->worstStepMs,
                        c->worstLineCalls, c->hidOpened, c->hidWrites, c->lookups);
    EXPECT_EQ(found.str(), "") << "steps that waited for their device";
    // The sweep reached the devices it is about.
    EXPECT_GT(std::count_if(all.begin(), all.end(), [](const auto& c) { return c->lineOpen; }), 50);
    EXPECT_GT(hid.opened.load(), 0);
    EXPECT_EQ(Watch().outside.load(), 0) << "traffic meant for another machine was held back";
}
