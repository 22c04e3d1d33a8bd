// A driver for a made-up device, written in a few lines with the driver kit
// (vendor-library binding, port rows, a settings table): a temperature logger with four temperature channels and two alarm
// outputs, behind its simulated library loaded by file name from the program
// folder. Registered like every driver and run in a prepared, stepped circuit.
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/framework/HwTestEnv.h"
#include "support/CircuitParts.h"
#include "support/TempDir.h"
#include "platform/IniFile.h"
#include "vendor/ThermoLog/ThermoLog.h"
#include "vendor/ThermoLog/ThermoLog_sim.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// ---- the driver -------------------------------------------------------------------

struct TThermoEntries {
    thermolog::OpenDevice_t OpenDevice = nullptr;
    thermolog::CloseDevice_t CloseDevice = nullptr;
    thermolog::ReadTemperatures_t ReadTemperatures = nullptr;
    thermolog::SetOutputs_t SetOutputs = nullptr;
    thermolog::SetAveraging_t SetAveraging = nullptr; // may be null
};
TThermoEntries Thermo;
bool ThermoLoaded = false;

TVendorLibrary& ThermoLibrary()
{
    using E = TThermoEntries;
    static TVendorBinding<E> lib("ThermoLog.dll", Thermo, ThermoLoaded,
                                 {{"OpenDevice", &E::OpenDevice},
                                  {"CloseDevice", &E::CloseDevice},
                                  {"ReadTemperatures", &E::ReadTemperatures},
                                  {"SetOutputs", &E::SetOutputs},
                                  Optional("SetAveraging", &E::SetAveraging)});
    return lib;
}

// Temperatures in °C on pins T1..T4; alarm outputs A1, A2 from the circuit,
// sent when they change. The base address is the logger's unit number; the
// averaging (1..16 readings) is a setting of the page, the settings file and
// the project file.
class TThermoLogger : public TIOInterface {
public:
    static constexpr const char* kClassName = "TThermoLogger";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "TL"; }

    TThermoLogger()
    {
        Name = "Thermo logger";
        static const std::vector<TPortRow> ports = {
            {TPortKind::AnalogIn, 4, {"Temperaturen", "Temperatures", "Températures"}, "T", "T", -200, 850,
             false, 1, MakePort<TIOPort>},
            {TPortKind::DigitalOut, 2, {"Alarme", "Alarms", "Alarmes"}, "A", "A", 0, 5, false, 1,
             MakePort<TIOPort>}};
        AddPorts(*this, ports);
        BuildPinList();
    }
    const TSettingsTable& Settings() const override
    {
        static const TSettingsTable table = TIOInterface::Settings().With(
            {{.Kind = TSettingKind::Integer, .Id = "Averaging", .Label = {"Mittelung", "Averaging", "Moyenne"},
              .Access = Field(&TThermoLogger::Averaging), .IniKey = "Averaging", .Min = 1, .Max = 16,
              .Default = 4, .Editor = TSettingEditor::Spin}},
            {{"Averaging"}});
        return table;
    }
    void SimStart() override
    {
        TIOInterface::SimStart();
        handle_ = ThermoLibrary().Load() ? Thermo.OpenDevice(uint32_t(BaseAddress)) : -1;
        if (handle_ >= 0 && Thermo.SetAveraging)
            Thermo.SetAveraging(handle_, Averaging);
        sent_ = -1;
    }
    void SimStop() override
    {
        if (ThermoLoaded && handle_ >= 0)
            Thermo.CloseDevice(handle_);
        handle_ = -1;
        TIOInterface::SimStop();
    }
    void MachEsJetzt() override
    {
        if (!Running || !ThermoLoaded || handle_ < 0)
            return;
        int32_t milli[4] = {};
        if (Thermo.ReadTemperatures(handle_, milli, 4) == 4)
            for (int i = 0; i < 4; ++i)
                Ports[0]->SetValue(i, Extended(milli[i]) / 1000);
        const int32_t bits = Ports[1]->GetBits16();
        if (bits != sent_ && Thermo.SetOutputs(handle_, uint32_t(bits)) == 0)
            sent_ = bits;
    }
    int32_t Averaging = 4;

private:
    int32_t handle_ = -1;
    int32_t sent_ = -1;
};

// ---- end of the driver --------------------------------------------------------------

const std::string kFolder = VK_BINARY_DIR "/vendor-sim/ThermoLog";

// The simulated logger's control entries, on a reference of the test's own.
struct TLoggerSim {
    void* h = dlopen((kFolder + "/ThermoLog.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ~TLoggerSim()
    {
        if (h)
            dlclose(h);
    }
    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }
};
#define THERMO_SIM(sim, name) (sim).fn<decltype(&name)>(#name)

} // namespace

TEST(ThermoLogger, RegisteredDriverCarriesTemperaturesAndAlarmsThroughACircuit)
{
    HwTestEnv env;
    env.CollectMessages();
    RegisterCoreClasses();
    RegisterHardwareClasses();
    RegisterClass<TTestSource>();
    RegisterClass<TTestProbe>();
    RegisterInterfaceClass<TThermoLogger>();
    SetProgramFolder(kFolder);
    TLoggerSim sim;
    ASSERT_NE(sim.h, nullptr) << dlerror();
    THERMO_SIM(sim, SimThermo_Reset)();

    TPlatine sheet;
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(CreateInterface("TThermoLogger"));
    dev->MoveBy(2000 - dev->X, 1000 - dev->Y);
    auto& hw = static_cast<TBTHardware&>(sheet.AddObject(std::move(dev)));
    ASSERT_EQ(hw.Outputs.size(), 4u);
    ASSERT_EQ(hw.Inputs.size(), 2u);
    // A source before each alarm input, a probe after each temperature output.
    std::vector<TTestSource*> alarm;
    for (const char* name : {"A1", "A2"}) {
        TBauteilPin& in = PinNamed(hw.Inputs, name);
        auto s = MakeObject<TTestSource>();
        TPoint from{in.X - 200, in.Y};
        s->MoveBy(from.x - s->Out(0).X, from.y - s->Out(0).Y);
        alarm.push_back(&static_cast<TTestSource&>(sheet.AddObject(std::move(s))));
        sheet.AddWire(from, WiringPoint(in));
    }
    std::vector<TTestProbe*> temp;
    for (const char* name : {"T1", "T2", "T3", "T4"}) {
        TBauteilPin& out = PinNamed(hw.Outputs, name);
        auto p = MakeObject<TTestProbe>();
        TPoint to{out.X + 200, out.Y};
        p->MoveBy(to.x - p->In(0).X, to.y - p->In(0).Y);
        temp.push_back(&static_cast<TTestProbe&>(sheet.AddObject(std::move(p))));
        sheet.AddWire(WiringPoint(out), to);
    }
    sheet.SelectAll(false);

    const int32_t milli[4] = {21500, -12250, 0, 849999};
    for (int i = 0; i < 4; ++i)
        THERMO_SIM(sim, SimThermo_SetTemperature)(i, milli[i]);
    alarm[1]->SetHigh(true);
    // The averaging comes from the settings file, limited to its range.
    {
        test::TempDir dir;
        TIniFile ini(dir.path() + "hardware.ini");
        ini.WriteString("TL1", "Averaging", "99");
        hw.Interface->LoadSettings(ini, "TL1");
        EXPECT_EQ(static_cast<TThermoLogger&>(*hw.Interface).Averaging, 16);
        ini.WriteString("TL1", "Averaging", "6");
        hw.Interface->LoadSettings(ini, "TL1");
    }
    sheet.PrepareSimulation();
    EXPECT_EQ(THERMO_SIM(sim, SimThermo_IsOpen)(), 1);
    EXPECT_EQ(THERMO_SIM(sim, SimThermo_Averaging)(), 6) << "the optional entry is there and used";
    sheet.SimStep();
    sheet.SimStep();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(double(temp[size_t(i)]->Value), milli[i] / 1000.0, 1e-9) << "T" << i + 1;
    EXPECT_EQ(THERMO_SIM(sim, SimThermo_Outputs)(), 0b10);
    const int32_t sends = THERMO_SIM(sim, SimThermo_OutputCalls)();

    // A new reading and an alarm change come through; unchanged alarms are not sent again.
    THERMO_SIM(sim, SimThermo_SetTemperature)(0, 30000);
    alarm[0]->SetHigh(true);
    alarm[1]->SetHigh(false);
    sheet.SimStep();
    sheet.SimStep();
    sheet.SimStep();
    EXPECT_NEAR(double(temp[0]->Value), 30.0, 1e-9);
    EXPECT_EQ(THERMO_SIM(sim, SimThermo_Outputs)(), 0b01);
    EXPECT_EQ(THERMO_SIM(sim, SimThermo_OutputCalls)(), sends + 1);

    sheet.SimStopAll();
    EXPECT_EQ(THERMO_SIM(sim, SimThermo_IsOpen)(), 0);
    UnloadVendorLibraries();
    EXPECT_FALSE(ThermoLoaded);
    EXPECT_EQ(Thermo.ReadTemperatures, nullptr);
    EXPECT_TRUE(env.messages.empty()) << env.messages.front();
}
