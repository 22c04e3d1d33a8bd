// End to end: a switch on a front panel drives data bit 0 of a parallel port
// (seen in the simulated port library's access trace), and a status line of
// the port reaches a circuit input, in a prepared and stepped circuit.
#include "app/Frontpl.h"
#include "panel/base/FP_Designer.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/ports/LPTInterface.h"
#include "hardware/framework/NT40.h"
#include "hardware/ports/PortIO.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/controls/PanelControls.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/NoPortAccess.h"
#include "support/CircuitParts.h"

#include <QApplication>
#include <QMouseEvent>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Looks up an exported name in the library handle and casts it to F; a name that is not found
// gives null, which the assertion after the lookups rejects.
template <class F>
F sym(void* h, const char* name)
{
    return reinterpret_cast<F>(dlsym(h, name));
}

// Press then release at the widget's centre. Both go through sendEvent, so the widget has handled
// them before click returns.
void click(QWidget& w)
{
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

} // namespace

TEST(PanelSwitchPort, SwitchTogglesDataBitAndStatusReachesTheCircuit)
{
    HwTestEnv env;
    env.CollectMessages();
    RegisterCoreClasses();
    RegisterComponentClasses();
    RegisterPanelElementClasses();
    RegisterPanelControlClasses();
    RegisterHardwareClasses();
    // Drops any loaded port library and swaps the driver's device before the library in vendor-sim
    // is loaded; the end of the test restores an ioperm device.
    UnloadPortDLL();
    PortDriver().SetDevice(std::make_unique<TNoPortAccess>());
    SetProgramFolder(VK_BINARY_DIR "/vendor-sim");
    ASSERT_TRUE(LoadPortLibrary());
    void* lib = PortLibraryHandle();
    auto reset = sym<void (*)()>(lib, "PortSim_Reset");
    auto addPort = sym<void (*)(uint16_t)>(lib, "PortSim_AddParallelPort");
    auto setInput = sym<void (*)(uint16_t, uint8_t)>(lib, "PortSim_SetInput");
    auto traceCount = sym<int (*)()>(lib, "PortSim_TraceCount");
    auto traceEntry = sym<int (*)(int, char*, int*, uint16_t*, uint32_t*)>(lib, "PortSim_TraceEntry");
    auto clearTrace = sym<void (*)()>(lib, "PortSim_ClearTrace");
    ASSERT_TRUE(reset && addPort && setInput && traceCount && traceEntry && clearTrace);
    // Starts the simulated library empty, with a single parallel port at 0x378.
    reset();
    addPort(0x378);
    // Keeps the values of 'W' entries to 0x378 in trace order, so back() is the most recent data
    // write.
    auto dataWrites = [&] {
        std::vector<uint32_t> out;
        for (int i = 0; i < traceCount(); ++i) {
            char op;
            int width;
            uint16_t port;
            uint32_t value;
            traceEntry(i, &op, &width, &port, &value);
            if (op == 'W' && port == 0x378)
                out.push_back(value);
        }
        return out;
    };

    {
        TFrontplatte win;
        TPlatine sheet;
        win.Binding().AttachSheet(sheet);
        SetPanelSeam(&win.Binding());

        // switch -> D0 of the port; ACK -> a readout. The switch first: a
        // click shows in the same step.
        auto sw = CreateObjectByName("TBTSchalter");
        sw->MoveBy(200 - sw->X, 100 - sw->Y);
        auto& swc = static_cast<TIOBauteil&>(sheet.AddObject(std::move(sw)));
        TFP_Element* element = win.Binding().CreateComponentElement(swc, *win.Binding().DesignerOf(sheet));
        ASSERT_NE(element, nullptr);
        auto* swe = dynamic_cast<TSchalter*>(element);
        ASSERT_NE(swe, nullptr);
        // Gives the switch a definite size; click aims at its centre.
        swe->resize(60, 60);

        auto hw = MakeObject<TBTHardware>();
        auto lpt = std::make_unique<TLPTInterface>();
        lpt->BaseAddress = 0x378;
        // Runs after BaseAddress is set, so the copied address is 0x378.
        lpt->CopyAddressToPorts();
        hw->SetInterface(std::move(lpt));
        hw->MoveBy(800 - hw->X, 100 - hw->Y);
        auto& hwc = static_cast<TBTHardware&>(sheet.AddObject(std::move(hw)));
        auto rd = MakeObject<TTestProbe>();
        TBauteilPin& ack = PinNamed(hwc.Outputs, "ACK");
        // Puts the probe 40 above the ACK pin's row.
        rd->MoveBy(1400 - rd->X, ack.Y - 40 - rd->Y);
        auto& readout = static_cast<TTestProbe&>(sheet.AddObject(std::move(rd)));

        TBauteilPin& d0 = PinNamed(hwc.Inputs, "D0");
        const TPoint from = WiringPoint(swc.Out(0)), to = WiringPoint(d0);
        // Three wires route from the switch output 100 to the right, down or up to D0's row, then
        // across to D0.
        sheet.AddWire(from, {from.x + 100, from.y});
        sheet.AddWire({from.x + 100, from.y}, {from.x + 100, to.y});
        sheet.AddWire({from.x + 100, to.y}, to);
        sheet.AddWire(WiringPoint(ack), WiringPoint(readout.In(0)));
        sheet.SelectAll(false);

        Program().Running = true;
        sheet.PrepareSimulation();
        win.SetRunMode(true);   // elements are operated, not designed
        // After preparation, D0 must be driven by the switch output.
        ASSERT_EQ(d0.Driver, &swc.Out(0));
        // The trace is cleared before each step so dataWrites sees only that step. Bit 0 of the
        // last write is 0, then 1 after one click, then 0 after the second.
        clearTrace();
        sheet.SimStep();
        ASSERT_FALSE(dataWrites().empty());
        EXPECT_EQ(dataWrites().back() & 1u, 0u);

        click(*swe);
        clearTrace();
        sheet.SimStep();
        ASSERT_FALSE(dataWrites().empty());
        EXPECT_EQ(dataWrites().back() & 1u, 1u);

        click(*swe);
        clearTrace();
        sheet.SimStep();
        ASSERT_FALSE(dataWrites().empty());
        EXPECT_EQ(dataWrites().back() & 1u, 0u);

        // status bit 6 set: ACK high; bit 7 alone: ACK low
        setInput(0x379, 0x40);
        sheet.SimStep();
        EXPECT_EQ(readout.Value, 5.0L);
        setInput(0x379, 0x80);
        sheet.SimStep();
        EXPECT_EQ(readout.Value, 0.0L);

        // Leaves run mode and stops the simulation before Running is cleared.
        win.SetRunMode(false);
        sheet.SimStopAll();
        Program().Running = false;
    }
    // The streamed message is evaluated only when the check fails, so front() is read only when
    // messages is not empty.
    EXPECT_TRUE(env.messages.empty()) << env.messages.front();
    UnloadPortDLL();
    PortDriver().SetDevice(MakeIopermDevice());
}
