// A running circuit that lights LEDs on a shown front panel: every LED is
// lit by its own inverter fed back on itself, so every LED changes in every
// step. Steps run as the fast mode runs them, with the events pumped every
// few steps; the same circuit with the panel hidden is the measure.
#include "bench/Circuits.h"
#include "bench/QtBench.h"
#include "app/Frontpl.h"
#include "app/PanelBinding.h"
#include "app/RunDriver.h"
#include "core/PanelSeam.h"
#include "panel/base/FP_Element.h"
#include "panel/controls/PanelControls.h"
#include "platform/EventPump.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace vk;
using namespace vkbench;

namespace {

struct LedPanel {
    TFrontplatte win;
    TPlatine sheet;
    explicit LedPanel(int leds)
    {
        win.Binding().AttachSheet(sheet);
        SetPanelSeam(&win.Binding());
        TDesign& design = *win.Binding().DesignerOf(sheet);
        for (int k = 0; k < leds; ++k) {
            const int32_t x = 200 + 1200 * (k % 20), y = 300 + 300 * (k / 20);
            const TPoint o = wp(oscillator(sheet, x, y));
            auto led = CreateObjectByName("TBTLed");
            auto& l = static_cast<TIOBauteil&>(*led);
            l.MoveBy(x + 600 - l.X, o.y - l.In(0).Y);
            auto& lr = static_cast<TIOBauteil&>(sheet.AddObject(std::move(led)));
            sheet.AddWirePiece({o.x + 20, o.y}, wp(lr.In(0)));
            TFP_Element* e = win.Binding().CreateComponentElement(lr, design);
            e->setGeometry(10 + 30 * (k % 40), 10 + 30 * (k / 40), 24, 24);
        }
        sheet.RenumberClass("TBTInverter");
        sheet.PrepareSimulation();
    }
    ~LedPanel()
    {
        sheet.Objects.clear();
        SetPanelSeam(nullptr);
    }
};

void BM_PanelSteps(benchmark::State& state)
{
    registerOnce();
    static bool elements = [] {
        RegisterPanelElementClasses();
        RegisterPanelControlClasses();
        return true;
    }();
    (void)elements;
    LedPanel p(int(state.range(0)));
    const bool shown = state.range(1) != 0;
    p.win.resize(1300, 900);
    if (shown)
        p.win.show();
    p.win.SetRunMode(true);
    ProcessMessages();
    for (auto _ : state) {
        for (int i = 0; i < TRunDriver::kFastPumpEvery; ++i)
            p.sheet.SimStep();
        ProcessMessages();
    }
    state.counters["steps/s"] = benchmark::Counter(double(TRunDriver::kFastPumpEvery),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    // What is still queued when the run ends: a stop or the program's end waits for it.
    QElapsedTimer t;
    t.start();
    ProcessMessages();
    state.counters["drain ms"] = double(t.nsecsElapsed()) / 1e6;
    p.sheet.SimStopAll();
    p.win.SetRunMode(false);
}
BENCHMARK(BM_PanelSteps)->Args({100, 0})->Args({100, 1})->Args({300, 0})->Args({300, 1})->Args({1000, 0})
    ->Args({1000, 1})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return vkbench::RunWithQt(argc, argv); }
