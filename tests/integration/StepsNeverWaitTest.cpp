// No step of any registered interface waits for its device. Every class the
// program registers is started as a hardware component and stepped while
// everything it could wait for works against it:
//   - its COM line floods it and takes nothing it writes, and the printer
//     ports take nothing either;
//   - every handshake-line call costs a few milliseconds;
//   - its network peer never answers, and its host name takes a while to
//     look up;
//   - every call into a simulated vendor library is held;
//   - a HID report takes 50 ms to write.
// A step that waits for any of these lasts as long as the adversity (seconds);
// a step that does not takes milliseconds. What the test counts does not
// depend on the machine's speed where it can: line calls, HID writes, sleeps,
// timed polls and blocking reads or writes made in a step, and name lookups
// made on the stepping thread at the start or in a step. The clock is used
// with a wide margin. Each class must reach its device (its line, peer,
// library or HID device) or be listed with the reason it cannot; a new driver
// is checked by being registered.
#include "app/ClassRegistration.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/usb/HidDevice.h"
#include "hardware/usb/HidWriter.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/Io_dmm.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/NoPortAccess.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/serial/SerialSettings.h"
#include "hardware/serial/SerialTty.h"
#include "support/NetPeers.h"
#include "support/PtyDevice.h"
#include "support/TempDir.h"

#include "StepsNeverWaitWatch.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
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
using vk::test::Watch;

namespace {

using Clock = std::chrono::steady_clock;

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
        if (Watch().InStep())
            ++Watch().lineCalls;
        if (Watch().adverse.load())
            test::SweepOwnSleep(2);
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
        if (timeoutMs != 0 && Watch().InStep())
            test::SweepWaited("a HID read of %d ms", timeoutMs);
        test::SweepOwnSleep(std::clamp(timeoutMs, 0, 10));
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
        if (Watch().InStep())
            ++Watch().hidWrites;
        if (Watch().adverse.load())
            test::SweepOwnSleep(50);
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

// Classes that reach no device here, and why: they are stepped all the
// same, and the tests named exchange with their device.
const std::map<std::string, std::string>& StepsNeverWaitNoDevice()
{
    static const std::string input = "reads input event devices, of which a test machine has none (JoystickTest)";
    static const std::string ftdi = "an FTDI chip on USB, of which a test machine has none (FtdiModulesTest)";
    static const std::string midi = "ALSA sequencer ports, which a test machine lacks (MidiInterfaceTest)";
    static const std::string opc = "an OPC server program with items, set in a form of its own (OpcClientTest)";
    static const std::map<std::string, std::string> list = {
        {"TIOInterface", "the interface of a component with no device chosen"},
        {"TJoystick", input},
        {"TGamePad", input},
        {"TSuper4Rel", ftdi},
        {"TTop16", ftdi},
        {"TELV_CSI8", ftdi},
        {"TUIO88", ftdi},
        {"TUAD8", ftdi},
        {"TUDA7", ftdi},
        {"TCompulab_USB", "its driver exists only for Windows (DriverChannelBoardsTest)"},
        {"TSerai812_USB", "an EZ-USB board on libusb that needs its 8051 program (DriverChannelBoardsTest)"},
        {"TMIDIInterface", midi},
        {"TMIDIReceiveInterface", midi},
        {"TMIDIThruInterface", midi},
        {"TModbusList", "asks nothing until its requests are built in its own editor (ModbusListTest)"},
        {"TOPC_DA2_ReadClient", opc},
        {"TOPC_DA2_WriteClient", opc},
    };
    return list;
}

// The class's own COM line, where its page names one.
constexpr const char* kOwnCom = "$COM";

// What a user enters on a class's page so that it talks to the simulated
// device, where the defaults name none (a port address, device or serial
// number of 0, no printer port): the row's id and the text typed or the
// index chosen.
const std::map<std::string, std::map<std::string, std::string>>& StepsNeverWaitSettings()
{
    using Rows = std::map<std::string, std::string>;
    // Port I/O goes to the simulated port library, which answers anywhere.
    static const Rows printerPort = {{"Address", "0378"}}, card = {{"Address", "0300"}};
    static const Rows first = {{"Device", "1"}}, phidget = {{"SerialNo", "1"}}, deditec = {{"Interface", "1"}};
    static const std::map<std::string, Rows> list = {
        {"TLPTInterface", printerPort},
        {"TCSI7001", printerPort},
        {"TELVAnalyser", printerPort},
        {"TWatchdogRel", printerPort},
        {"TLCD", printerPort},
        {"T8255Interface", card},
        {"TDAC416", card},
        {"TPCIDigitalkarte", card},
        {"TOpto3", card},
        {"TAD12LC", card},
        {"TPCIAnalogkarte", card},
        {"TPIO32", card},
        {"TwPort", card},
        {"TrPort", card},
        {"TwPort16", card},
        {"TrPort16", card},
        {"TRelaiskarte", {{"LPT", "1"}}},
        {"TCOM_D", {{"COM", kOwnCom}}},
        // The third cable of the HID list is the meter of the default model.
        {"THID_DMM", {{"Device", "3"}}},
        {"TPhidgets_IFK", phidget},
        {"TPhidgets_TEMP", phidget},
        {"TPhidgets_ACCEL", phidget},
        {"TPhidgets_Encoder", phidget},
        {"TPhidgets_Servo", phidget},
        {"TPhidgets_AdvancedServo", phidget},
        {"TPhidgets_Spatial", phidget},
        {"TPhidgets_Motor", phidget},
        {"TRoboInterface", first},
        {"TDEDITEC_ReadDI", deditec},
        {"TDEDITEC_WriteDO", deditec},
        {"TDEDITEC_WriteDA", deditec},
        {"TDEDITEC_ReadAD", deditec},
        {"TDEDITEC_Timeout", deditec},
        {"TDEDITEC_SpecialCmd", deditec},
        {"TDEDITEC_GetCounter", deditec},
        {"TWarrior", first},
        {"TWarrior56", first},
        {"TBMCMEMPIO", {{"Device", "0001"}}},
        {"TBMCUSBPIO", {{"Device", "0001"}}},
        {"TBMC_PC20", {{"Card", "1"}}},
        {"TOpenLayer_AD", first},
        {"TOpenLayer_DA", first},
        {"TOpenLayer_DIN", first},
        {"TOpenLayer_DOUT", first},
        {"TOpenLayer_CT", first},
        {"TWasco", {{"Board", "1"}}},
    };
    return list;
}

bool StepsNeverWaitOwnsCom(const std::string& cls)
{
    const auto given = StepsNeverWaitSettings().find(cls);
    if (given == StepsNeverWaitSettings().end())
        return false;
    return std::any_of(given->second.begin(), given->second.end(), [](const auto& v) { return v.second == kOwnCom; });
}

// The page opens as a user would: the settings above are entered, the first
// device of a device list (a HID meter's cable, say) is picked where none is,
// and the page is taken with OK.
void StepsNeverWaitEditPage(TBTHardware& hw, const std::string& cls, int com)
{
    TIOInterface& itf = *hw.Interface;
    const auto given = StepsNeverWaitSettings().find(cls);
    SetModalRunner([&](QDialog& d) {
        auto* page = qobject_cast<THwPropDialog*>(&d);
        if (!page)
            return 2;
        for (const TSettingRow& row : itf.Settings().Rows) {
            QWidget* editor = itf.SettingsEditor(row.Id);
            if (given != StepsNeverWaitSettings().end())
                if (const auto v = given->second.find(row.Id); v != given->second.end()) {
                    const std::string value = v->second == kOwnCom ? std::to_string(com) : v->second;
                    if (auto* line = qobject_cast<QLineEdit*>(editor))
                        line->setText(QString::fromStdString(value));
                    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
                        spin->setValue(std::stoi(value));
                    else if (auto* box = qobject_cast<QComboBox*>(editor))
                        box->setCurrentIndex(std::stoi(value));
                    else
                        ADD_FAILURE() << cls << ": no editor for " << row.Id;
                    continue;
                }
            if (row.Kind == TSettingKind::Choice && std::string_view(row.Id).find("Device") != std::string_view::npos)
                if (auto* box = qobject_cast<QComboBox*>(editor))
                    if (box->count() > 0 && box->currentIndex() < 0)
                        box->setCurrentIndex(0);
        }
        page->OkClick();
        return d.result();
    });
    hw.EditProperties();
    SetModalRunner([](QDialog&) { return 2; });
}

// Text and number settings that name a peer: a host (a name, whose lookup
// takes a while) and a port (the class's silent peer). False when the class
// has no port to point.
bool StepsNeverWaitPointAtPeer(TIOInterface& itf, int port)
{
    static const std::regex host("host|address|adresse|server|ip", std::regex::icase);
    static const std::regex portId("port", std::regex::icase);
    bool pointed = false;
    for (const TSettingRow& row : itf.Settings().Rows) {
        if (row.Kind == TSettingKind::Text && row.Access.SetText && std::regex_search(row.Id, host)) {
            row.Access.SetText(itf, test::kPeerHost);
        } else if (row.Kind == TSettingKind::Integer && row.Access.SetNumber && std::regex_search(row.Id, portId) &&
                   row.Max >= 1024 && port >= row.Min && port <= row.Max) {
            row.Access.SetNumber(itf, port);
            pointed = true;
        }
    }
    return pointed;
}

struct StepsNeverWaitClass {
    std::string name;
    std::unique_ptr<TBTHardware> hw;
    TIOInterface* itf = nullptr;
    int com = 0;
    test::PtyPair* pty = nullptr;
    TCate* comm = nullptr; // the open port of a serial class
    // A peer of its own, for a class that has a port to point at it.
    std::unique_ptr<test::SilentTcpPeer> peer;
    std::atomic<int> waitTurns{0};
    double startMs = 0, stopMs = 0, worstStepMs = 0;
    int worstLineCalls = 0, hidWrites = 0, lookups = 0, hidOpened = 0, worstTaken = 0, waits = 0;
    std::string aWait; // what one of its waits was
    bool serial = false, lineOpen = false;
    std::string reached; // the devices it reached
    bool Exchanged() const { return !reached.empty(); }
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
    bool PeerReached() const
    {
        return peer && (peer->Connections() > 0 || peer->Datagrams() > 0 || !peer->Received().empty());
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
        if (fd >= 0 && fd < test::SweepWatch::kFds && fs::read_symlink(e.path(), ec) == path)
            fds.push_back(fd);
    }
    return fds;
}

double MsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// What each simulated device has seen so far: the calls of every vendor
// library loaded from the folder (the port library's accesses among them),
// the HID devices opened, the bytes on the printer lines.
using StepsNeverWaitTraffic = std::map<std::string, long long>;
StepsNeverWaitTraffic StepsNeverWaitTrafficNow(const std::string& folder, const StepsNeverWaitHid& hid,
                                               const std::vector<std::unique_ptr<test::PtyPair>>& printers)
{
    // A HID device counts as it opens: a meter's own timer writes its
    // requests whichever class steps.
    StepsNeverWaitTraffic seen{{"HID", hid.opened.load()}};
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(folder, ec))
        if (void* h = dlopen(f.path().c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            long long& n = seen[f.path().filename().string()];
            // Each simulated library journals its calls under one of these names.
            for (const char* entry : {"Sim_CallLog", "SimK8055_CallLog", "SimK8061_CallLog", "HygroSim_CallLog"})
                if (auto journal = reinterpret_cast<int32_t (*)(char*, int32_t)>(dlsym(h, entry)))
                    n += journal(nullptr, 0);
            // ... or counts them, or says it is open.
            for (const char* entry : {"PortSim_TraceCount", "SimThermo_OutputCalls", "SimThermo_IsOpen"})
                if (auto count = reinterpret_cast<int32_t (*)()>(dlsym(h, entry)))
                    n += count();
            dlclose(h);
        }
    for (const auto& p : printers) {
        int waiting = 0;
        if (::ioctl(p->Master(), FIONREAD, &waiting) == 0)
            seen["printer"] += waiting;
    }
    return seen;
}

// The devices that saw something between two readings.
std::string StepsNeverWaitReached(const StepsNeverWaitTraffic& before, const StepsNeverWaitTraffic& after)
{
    std::string reached;
    for (const auto& [device, n] : after) {
        const auto was = before.find(device);
        if (n != (was == before.end() ? 0 : was->second))
            reached += " " + device;
    }
    return reached;
}

// The circuit drives every input of the device: clocks, enables and values
// change from step to step, neighbours in turn, so that an edge of any pin
// comes with data that is not all zeros.
void StepsNeverWaitDrive(TIOInterface& itf, int step)
{
    for (int i = 0; i < itf.OutputPinCount; ++i)
        itf.SetValue(i, (step + i) % 2 ? 0 : 5);
    // A clock input may lie beyond the data pins.
    if (const int clock = itf.ClockInputPin(); clock >= itf.OutputPinCount)
        itf.SetValue(clock, step % 2 ? 0 : 5);
}

// One step of a class, with what it did on the stepping thread.
void StepsNeverWaitStep(StepsNeverWaitClass& c)
{
    test::SweepWatch& w = Watch();
    const int turns = c.waitTurns.load(), lines = w.lineCalls.load(), writes = w.hidWrites.load(),
              looked = w.lookups.load(), waits = w.waits.load();
    w.watching = true;
    w.stepping = true;
    const auto t = Clock::now();
    c.itf->MachEsJetzt();
    const double ms = MsSince(t);
    w.stepping = false;
    w.watching = false;
    test::SweepStepEnded();
    // The port's own waits step the circuit on: they are not the driver
    // waiting in a step.
    if (c.waitTurns.load() == turns)
        c.worstStepMs = std::max(c.worstStepMs, ms);
    c.worstLineCalls = std::max(c.worstLineCalls, w.lineCalls.load() - lines);
    c.hidWrites += w.hidWrites.load() - writes;
    c.lookups += w.lookups.load() - looked;
    if (w.waits.load() != waits) {
        c.waits += w.waits.load() - waits;
        if (c.aWait.empty())
            c.aWait = w.lastWait;
    }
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

// A printer that takes nothing more: its line is filled and never read.
void StepsNeverWaitFillPrinter(const test::PtyPair& printer)
{
    const int fd = ::open(printer.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    static const std::string junk(4096, '\0');
    while (::write(fd, junk.data(), junk.size()) > 0) {
    }
    ::close(fd);
}

} // namespace

TEST(StepsNeverWait, NoRegisteredInterfaceWaitsForItsDeviceInAStep)
{
    HwTestEnv env;
    env.CollectMessages();
    SetModalRunner([](QDialog&) { return 2; });
    // The slow run: a port's own wait pauses between the turns it gives.
    Program().FastMode = false;
    test::TempDir folder;
    // Every simulated vendor library beside the program, as a user who
    // copied them there would have them, and the port library.
    namespace fs = std::filesystem;
    const fs::path sims = fs::path(VK_BINARY_DIR) / "vendor-sim";
    for (const char* sub : {"Cards", "Usb", "K8055D", "K8061", "CH341", "Hygrosens", "ThermoLog"})
        for (const auto& f : fs::directory_iterator(sims / sub))
            if (f.path().extension() == ".so" || f.path().extension() == ".drv")
                fs::copy_file(f.path(), fs::path(folder.path()) / f.path().filename(),
                              fs::copy_options::skip_existing);
    fs::copy_file(sims / "TVicPort.so", fs::path(folder.path()) / "TVicPort.so");
    SetProgramFolder(folder.path());
    RegisterAllClasses();
    PortDriver().SetDevice(std::make_unique<test::TNoPortAccess>());
    // A board of each HYGROSENS type is plugged in, as card 0.
    std::vector<void*> boards;
    for (const char* lib : {"USB8IO.so", "USB32IO.so", "USB8IOADD.so"}) {
        void* h = dlopen((fs::path(folder.path()) / lib).c_str(), RTLD_NOW);
        ASSERT_NE(h, nullptr) << lib;
        auto plug = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(h, "HygroSim_Plug"));
        ASSERT_NE(plug, nullptr) << lib;
        plug(0);
        boards.push_back(h);
    }

    Watch().stepper = std::this_thread::get_id();
    SetSerialLinesFactory([] { return std::make_unique<StepsNeverWaitLines>(); });
    auto hidOwned = std::make_unique<StepsNeverWaitHid>();
    StepsNeverWaitHid& hid = *hidOwned;
    SetHidBackend(std::move(hidOwned));
    Watch().guard = true;
    struct Restore {
        ~Restore()
        {
            Watch().guard = false;
            Watch().adverse = false;
            Watch().watching = false;
            Watch().stepping = false;
            SetSerialLinesFactory({});
            SetHidBackend(nullptr);
            PortDriver().SetDevice(MakeIopermDevice());
        }
    } restore;

    // Classes in batches: a serial class needs a COM number of its own.
    std::vector<std::string> names;
    // VK_SWEEP_CLASSES=A,B sweeps only those (to look at one driver).
    const std::string only = std::getenv("VK_SWEEP_CLASSES") ? std::getenv("VK_SWEEP_CLASSES") : "";
    for (const std::string& cls : RegisteredInterfaceClassNames())
        if (!StepsNeverWaitNotDriven().count(cls) &&
            (only.empty() || ("," + only + ",").find("," + cls + ",") != std::string::npos))
            names.push_back(cls);
    std::vector<std::unique_ptr<StepsNeverWaitClass>> all;
    constexpr size_t kBatch = 90;
    for (size_t first = 0; first < names.size(); first += kBatch) {
        test::ScopedComMap comMap;
        std::vector<std::unique_ptr<test::PtyPair>> ptys, printers;
        for (int lpt = 1; lpt <= 3; ++lpt) {
            printers.push_back(std::make_unique<test::PtyPair>());
            comMap.MapLpt(lpt, printers.back()->SlavePath());
        }
        std::vector<StepsNeverWaitClass*> batch;
        int com = 0;
        for (size_t i = first; i < std::min(names.size(), first + kBatch); ++i) {
            auto c = std::make_unique<StepsNeverWaitClass>();
            c->name = names[i];
            c->hw = MakeObject<TBTHardware>("TBTHardware");
            c->hw->SetInterface(CreateInterface(c->name));
            c->itf = c->hw->Interface.get();
            auto* s = dynamic_cast<TSerialInterface*>(c->itf);
            if (s || StepsNeverWaitOwnsCom(c->name)) {
                ptys.push_back(std::make_unique<test::PtyPair>());
                c->pty = ptys.back().get();
                c->com = ++com;
                comMap.Map(c->com, c->pty->SlavePath());
                if (s)
                    s->SetComNumber(c->com);
            }
            StepsNeverWaitEditPage(*c->hw, c->name, c->com);
            // A peer that takes every connection and datagram and never answers.
            c->peer = std::make_unique<test::SilentTcpPeer>();
            if (!StepsNeverWaitPointAtPeer(*c->itf, c->peer->Port()))
                c->peer.reset();
            batch.push_back(c.get());
            all.push_back(std::move(c));
        }

        Program().Running = true;
        for (StepsNeverWaitClass* c : batch) {
            SCOPED_TRACE(c->name);
            PrepareHardwareRun(*c->hw, [c] {
                ++c->waitTurns;
                test::SweepPortTurn();
            });
            // Every pin counts as wired, so that the driver serves it.
            for (int i = 0; i < c->itf->OutputPinCount; ++i)
                c->itf->SetPinUsed(i, true);
            for (int i = 0; i < c->itf->PinCount() - c->itf->OutputPinCount; ++i)
                c->itf->SetInputUsed(i, true);
            const StepsNeverWaitTraffic traffic = StepsNeverWaitTrafficNow(folder.path(), hid, printers);
            const int opened = hid.opened.load(), looked = Watch().lookups.load();
            Watch().watching = true;
            const auto t = Clock::now();
            c->itf->SimStart();
            c->startMs = MsSince(t);
            Watch().watching = false;
            c->lookups += Watch().lookups.load() - looked;
            c->hidOpened = hid.opened.load() - opened;
            if (c->pty)
                c->fds = StepsNeverWaitFdsOf(c->pty->SlavePath());
            if (auto* s = dynamic_cast<TSerialInterface*>(c->itf)) {
                // A meter reads its own port object on its timer's thread,
                // off the step.
                if (!dynamic_cast<TDMMInterface*>(c->itf) && !StepsNeverWaitNoLineInTheStep().count(c->name)) {
                    TCate* comm = s->GetComm();
                    c->serial = true;
                    if (comm && comm->IsOpen()) {
                        c->comm = comm;
                        c->lineOpen = true;
                    }
                }
            }
            // Ordinary steps, a clock edge among them, until the class's
            // device saw it or a while passed: the device opens, a worker
            // takes its first jobs. What reached a device meanwhile is this
            // class's.
            const auto window = Clock::now();
            for (int k = 0; !c->Exchanged() && (k < 3 || MsSince(window) < 100); ++k) {
                StepsNeverWaitDrive(*c->itf, k);
                StepsNeverWaitStep(*c);
                if (k < 2)
                    continue;
                // Between steps the program takes its events (an answered
                // lookup, a connection made); the exchanges asked for end.
                QCoreApplication::processEvents();
                TLibraryWorker::WaitAllIdle(k == 2 ? 3000 : 10);
                c->reached = StepsNeverWaitReached(traffic, StepsNeverWaitTrafficNow(folder.path(), hid, printers));
                if (!c->fds.empty())
                    c->reached += " line";
            }
        }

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
        for (const auto& p : printers)
            StepsNeverWaitFillPrinter(*p);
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
                StepsNeverWaitDrive(*c->itf, round);
                const int purged = c->Purges();
                int before = -1;
                if (c->comm) {
                    StepsNeverWaitStall(*c->comm);
                    // The line holds more than a step may take.
                    const auto until = Clock::now() + std::chrono::milliseconds(50);
                    while ((before = c->comm->InQueCount()) < 2048 && Clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                StepsNeverWaitStep(*c);
                if (c->comm && before >= 2048 && c->comm->IsOpen()) {
                    const int taken = before - std::max(c->comm->InQueCount(), 0);
                    if (c->Purges() == purged && !c->Purging())
                        c->worstTaken = std::max(c->worstTaken, taken);
                }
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
            if (c->PeerReached())
                c->reached += " peer";
        }
        Program().Running = false;
        // The components go before the port objects they hold.
        for (StepsNeverWaitClass* c : batch) {
            c->itf = nullptr;
            c->hw.reset();
            c->peer.reset();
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
    std::ostringstream found, unreached;
    int exchanged = 0;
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
        if (c->waits > 0)
            why += " waited " + std::to_string(c->waits) + " times in steps (" + c->aWait + ", say);";
        if (c->lookups > 0)
            why += " " + std::to_string(c->lookups) + " name lookups on the stepping thread;";
        if (c->serial && !c->lineOpen)
            why += " its line did not open;";
        if (!why.empty())
            found << "\n  " << c->name << ":" << why;
        exchanged += c->Exchanged();
        const bool listed = StepsNeverWaitNoDevice().count(c->name) > 0;
        if (!c->Exchanged() && !listed)
            unreached << "\n  " << c->name << ": reached no device";
        else if (c->Exchanged() && listed)
            unreached << "\n  " << c->name << ": listed as reaching no device, but it reached" << c->reached;
    }
    if (std::getenv("VK_SWEEP_TABLE"))
        for (const auto& c : all)
            std::printf("%-32s dev %d open %d com %3d taken %5d start %7.1f stop %7.1f step %7.1f lines %4d "
                        "hid %d/%3d lookups %3d waits %3d %s reached%s\n",
                        c->name.c_str(), int(c->Exchanged()), int(c->lineOpen), c->com, c->worstTaken, c->startMs,
                        c->stopMs, c->worstStepMs, c->worstLineCalls, c->hidOpened, c->hidWrites, c->lookups,
                        c->waits, c->aWait.c_str(), c->reached.c_str());
    std::printf("%d of %zu classes exchanged with their device\n", exchanged, all.size());
    EXPECT_EQ(found.str(), "") << "steps that waited for their device";
    EXPECT_EQ(unreached.str(), "") << "give each class the settings that reach its simulated device, or list why "
                                      "it cannot reach one";
    // The sweep reached the devices it is about.
    if (only.empty()) {
        EXPECT_GT(std::count_if(all.begin(), all.end(), [](const auto& c) { return c->lineOpen; }), 50);
        EXPECT_GT(hid.opened.load(), 0);
    }
    EXPECT_EQ(Watch().outside.load(), 0) << "traffic meant for another machine was held back";
    for (void* h : boards)
        dlclose(h);
}
