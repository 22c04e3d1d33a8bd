#pragma once
// The simulated port library as the port-I/O tests and the card tests use it:
// loaded by file name from the simulator's folder like a real port library,
// its control entries bound, its trace read back as short texts. The port
// driver grants nothing, so every access goes through the library.
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/InterfaceRecord.h"
#include "hardware/framework/NT40.h"
#include "hardware/ports/PortIO.h"
#include "platform/Filer.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vk::test {

// A port driver that keeps its permission map, records each control
// request and never goes direct.
class TMapOnlyDevice : public TPortDriverDevice {
public:
    explicit TMapOnlyDevice(bool opens = true) : opens_(opens) {}
    bool Open() override { return opens_; }
    void Close() override {}
    int Control(uint32_t code, const int32_t in[3], int32_t out[3]) override
    {
        calls.push_back({code, in[0], in[1]});
        out[0] = out[1] = out[2] = 0;
        if (code == TNT40::ControlCode(TNT40::kSetMapByte))
            map[size_t(in[0])] = uint8_t(in[1]);
        else if (code == TNT40::ControlCode(TNT40::kGetMapByte))
            out[1] = map[size_t(in[0])];
        return 0;
    }
    bool Granted(uint16_t) const override { return false; }
    uint8_t In8(uint16_t) override { return 0; }
    uint16_t In16(uint16_t) override { return 0; }
    void Out8(uint16_t, uint8_t) override {}
    void Out16(uint16_t, uint16_t) override {}
    // The ports the map opens (a clear bit is an open port).
    std::set<int> OpenPorts() const
    {
        std::set<int> s;
        for (int p = 0; p < 65536; ++p)
            if (!((map[size_t(p >> 3)] >> (p & 7)) & 1))
                s.insert(p);
        return s;
    }

    struct Call {
        uint32_t code;
        int32_t index, value;
    };
    std::vector<Call> calls;
    std::vector<uint8_t> map = std::vector<uint8_t>(8192, 0xFF);

private:
    bool opens_;
};

inline std::set<int> PortRange(int first, int last)
{
    std::set<int> s;
    for (int p = first; p <= last; ++p)
        s.insert(p);
    return s;
}

// The ports an interface asks the port driver for.
template <class I> std::set<int> RequestedPorts(I& itf)
{
    auto dev = std::make_unique<TMapOnlyDevice>(true);
    TMapOnlyDevice* d = dev.get();
    PortDriver().SetDevice(std::move(dev));
    PortDriver().OpenDevice();
    itf.RequestPortAccess();
    std::set<int> open = d->OpenPorts();
    PortDriver().CloseDevice();
    PortDriver().SetDevice(std::make_unique<TMapOnlyDevice>(false));
    return open;
}

struct TPortSim {
    TPortSim() = default;
    explicit TPortSim(void* h) { Bind(h); }

    void (*Reset)() = nullptr;
    void (*AddParallelPort)(uint16_t) = nullptr;
    void (*Add8255)(uint16_t) = nullptr;
    void (*AddInputRegister)(uint16_t) = nullptr;
    void (*AddSerialConverter)(uint16_t, uint16_t) = nullptr;
    void (*SetParallelShiftInput)(uint16_t, uint8_t) = nullptr;
    void (*SetCodeAnswer)(uint16_t, uint8_t, uint8_t) = nullptr;
    void (*SetInput)(uint16_t, uint8_t) = nullptr;
    uint8_t (*GetRegister)(uint16_t) = nullptr;
    void (*SetRegister)(uint16_t, uint8_t) = nullptr;
    int (*TraceCount)() = nullptr;
    int (*TraceEntry)(int, char*, int*, uint16_t*, uint32_t*) = nullptr;
    void (*ClearTrace)() = nullptr;
    int (*OpenCount)() = nullptr;
    int (*IsOpen)() = nullptr;

    void Bind(void* h)
    {
        auto sym = [h](const char* n) {
            void* p = dlsym(h, n);
            EXPECT_NE(p, nullptr) << n;
            return p;
        };
        Reset = reinterpret_cast<decltype(Reset)>(sym("PortSim_Reset"));
        AddParallelPort = reinterpret_cast<decltype(AddParallelPort)>(sym("PortSim_AddParallelPort"));
        Add8255 = reinterpret_cast<decltype(Add8255)>(sym("PortSim_Add8255"));
        AddInputRegister = reinterpret_cast<decltype(AddInputRegister)>(sym("PortSim_AddInputRegister"));
        AddSerialConverter = reinterpret_cast<decltype(AddSerialConverter)>(sym("PortSim_AddSerialConverter"));
        SetParallelShiftInput =
            reinterpret_cast<decltype(SetParallelShiftInput)>(sym("PortSim_SetParallelShiftInput"));
        SetCodeAnswer = reinterpret_cast<decltype(SetCodeAnswer)>(sym("PortSim_SetCodeAnswer"));
        SetInput = reinterpret_cast<decltype(SetInput)>(sym("PortSim_SetInput"));
        GetRegister = reinterpret_cast<decltype(GetRegister)>(sym("PortSim_GetRegister"));
        SetRegister = reinterpret_cast<decltype(SetRegister)>(sym("PortSim_SetRegister"));
        TraceCount = reinterpret_cast<decltype(TraceCount)>(sym("PortSim_TraceCount"));
        TraceEntry = reinterpret_cast<decltype(TraceEntry)>(sym("PortSim_TraceEntry"));
        ClearTrace = reinterpret_cast<decltype(ClearTrace)>(sym("PortSim_ClearTrace"));
        OpenCount = reinterpret_cast<decltype(OpenCount)>(sym("PortSim_OpenCount"));
        IsOpen = reinterpret_cast<decltype(IsOpen)>(sym("PortSim_IsOpen"));
    }

    // The trace as texts: "W 300=5A" for bytes, "W 300=1234w" for words,
    // "R 302" for reads; only writes when writesOnly.
    std::vector<std::string> Trace(bool writesOnly = false) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < TraceCount(); ++i) {
            char op;
            int width;
            uint16_t port;
            uint32_t value;
            TraceEntry(i, &op, &width, &port, &value);
            if (writesOnly && op != 'W')
                continue;
            char buf[40];
            if (op == 'W')
                std::snprintf(buf, sizeof buf, width == 8 ? "W %03X=%02X" : "W %03X=%04Xw", port, value);
            else
                std::snprintf(buf, sizeof buf, width == 8 ? "R %03X" : "R %03Xw", port);
            out.push_back(buf);
        }
        return out;
    }
    std::vector<std::string> Writes() const { return Trace(true); }
};

// Each test starts with no port library, a port driver that does not open
// (so no port permission), messages collected and no failure shown yet.
class PortDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnloadPortDLL();
        TTVicInterface::FailureShown = false;
        PortDriver().SetDevice(std::make_unique<TMapOnlyDevice>(false));
        env.CollectMessages();
    }
    void TearDown() override
    {
        UnloadPortDLL();
        PortDriver().SetDevice(MakeIopermDevice());
        TTVicInterface::FailureShown = false;
    }
    HwTestEnv env;
};

// The same with the simulated library loaded and an empty port space.
class PortSimTest : public PortDriverTest {
protected:
    void SetUp() override
    {
        PortDriverTest::SetUp();
        SetProgramFolder(VK_BINARY_DIR "/vendor-sim");
        ASSERT_TRUE(LoadPortLibrary());
        sim.Bind(PortLibraryHandle());
        sim.Reset();
    }
    TPortSim sim;
};

} // namespace vk::test
