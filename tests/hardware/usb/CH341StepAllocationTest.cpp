// The steps of the CH341 family allocate nothing: the chip component's text
// function, the DAC's bit stream, the ADC's scan, the PT100's conversions
// into its 99-value median, the relay board's shifting and the nine-output
// module's changed outputs, each handed to its device worker and its results
// taken in the step after.
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/DLL_CH341A.h"
#include "hardware/usb/DLL_USBKAP9.h"
#include "hardware/usb/IO_SORVEK_USBKAP9.h"
#include "hardware/usb/io_CH341A.h"
#include "hardware/usb/io_SORVEK_ADC.h"
#include "hardware/usb/io_SORVEK_ADC_PT100.h"
#include "hardware/usb/io_SORVEK_DAC.h"
#include "hardware/usb/io_SORVEK_TQB.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/vendor/SimControl.h"

#include "support/AllocCounter.h"
#include "hardware/usb/CH341Sim.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using namespace vk;
using TCH341StepAllocationSim = vk::test::TCH341Sim;
using vk::test::Ch341SimFolder;


TEST(CH341StepAllocation, StepsWithChangesDoNotAllocate)
{
    HwTestEnv env;
    SetEventPump([] {});
    Program().FastMode = true;
    FakeClock clock;
    ScopedClock scoped(clock);
    SetProgramFolder(Ch341SimFolder());
    UnloadCH341DLL();
    UnloadUKAP9DLL();
    TCH341StepAllocationSim ch341("CH341DLL"), ukap9("UKAP9DLL");
    ASSERT_TRUE(ch341.h && ukap9.h) << dlerror();

    TCH341A chip;
    chip.Function = 19; // BitStreamSPI: "$w1" out, "$r1" back, longer than a string keeps inline
    chip.Port().Pins[TCH341APort::WA]->SetValue(40);
    std::string& w1 = chip.Port().Pins[TCH341APort::W1]->Text;
    w1.assign(30, 'a');
    TSORVEK_DAC dac;
    TSORVEK_ADC adc;
    TSORVEK_ADC_PT100 pt100;
    TSORVEK_TQB tqb;
    TUSBKAP9 kap9;
    std::vector<TIOInterface*> all{&chip, &dac, &adc, &pt100, &tqb, &kap9};
    int nested = 0;
    for (TIOInterface* i : all) {
        auto onWait = [&] {
            ++nested;
            clock.AdvanceMs(1);
        };
        i->OnWait = onWait;
        for (auto& p : i->Ports)
            p->OnWait = onWait;
        i->SimStart();
        i->MachEsJetzt();
    }
    vk::test::SettleWorkers();
    ASSERT_TRUE(CH341Loaded);
    ASSERT_EQ(pt100.Sensors().Pins[0]->FilterLength, 99);
    ch341.Clear();
    ukap9.Clear();

    VK_REQUIRE_ALLOC_COUNTING();
    vk::test::AllocCounter allocations;
    for (int k = 0; k < 120; ++k) {
        const bool odd = k % 2;
        TPin& clk = *chip.Port().Pins[TCH341APort::Clock];
        w1[0] = odd ? 'A' : 'B';
        clk.SetValue(5);
        chip.MachEsJetzt();
        clk.SetValue(0);
        chip.MachEsJetzt();
        dac.Outputs().Pins[0]->SetValue(k * 0.01L);
        dac.Outputs().Pins[1]->SetValue(4 - k * 0.01L);
        ch341.Set("adc", 0x80, uint32_t(1000 + 10 * k));
        ch341.Set("adc", 0xC0, uint32_t(900 + k));
        ch341.Set("adc", 0x00, odd ? 0x900u : 300u);
        tqb.Relays().Pins[size_t(k % 8)]->SetValue(odd ? 5 : 0);
        kap9.Outputs().Pins[size_t(k % 9)]->SetValue(odd ? 5 : 0);
        for (TIOInterface* i : all)
            if (i != &chip)
                i->MachEsJetzt();
        // The calls made before the next steps take their results.
        ASSERT_TRUE(TLibraryWorker::WaitAllIdle(20000));
    }
    // The chip component's last call reaches its pins.
    chip.MachEsJetzt();
    EXPECT_EQ(allocations.Stop(), 0);
    EXPECT_GT(nested, 0);
    EXPECT_EQ(chip.Port().Pins[TCH341APort::R1]->Text, "A" + std::string(29, 'a') + std::string(10, '\0'));
    EXPECT_GT(ch341.Get("dacwords"), 200u);
    EXPECT_NE(pt100.Sensors().Pins[0]->GetValue(), 0);
    EXPECT_NE(adc.Inputs().Value[0], 0);
    EXPECT_NE(ukap9.Get("output"), 0u);
    for (TIOInterface* i : all)
        i->SimStop();
    UnloadCH341DLL();
    UnloadUKAP9DLL();
}
