// What a user waits for when editing a large circuit: opening it (the objects
// read and the wires normalised, as the program does on open), clearing it
// (File > New), and moving the whole selection by a few grid steps.
#include "bench/Circuits.h"
#include "platform/Filer.h"

#include <benchmark/benchmark.h>

using namespace vk;
using namespace vkbench;

namespace {

TStream saved(int n)
{
    auto sheet = circuit(n, 0);
    TStream s;
    TWriter w(s);
    sheet->SaveObjects(w, false);
    return s;
}

void open(TPlatine& target, TStream& s)
{
    s.seek(0);
    TReader r(s);
    target.LoadObjects(r, kCurrentVersion);
    target.SelectAll(false);
    target.NormalizeWires();
}

// A sheet opened from the saved circuit of n gates, for benchmarks that edit it.
struct TOpened {
    TPlatine sheet;
    explicit TOpened(int n)
    {
        registerOnce();
        TStream s = saved(n);
        open(sheet, s);
    }
};

void BM_Open(benchmark::State& state)
{
    registerOnce();
    TStream s = saved(int(state.range(0)));
    for (auto _ : state) {
        TPlatine target;
        open(target, s);
        benchmark::DoNotOptimize(target.Objects.size());
        state.PauseTiming();   // the sheet's own teardown is not part of opening
        target.Objects.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Clear(benchmark::State& state)
{
    registerOnce();
    TStream s = saved(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        TPlatine target;
        open(target, s);
        state.ResumeTiming();
        target.SelectAll(true);
        target.DeleteSelected();
        benchmark::DoNotOptimize(target.Objects.size());
    }
}
BENCHMARK(BM_Clear)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Dragging the whole selection: the wires come loose at the first move, every
// selected object moves, and the wires settle when the mouse is let go.
void BM_MoveAll(benchmark::State& state)
{
    TOpened opened(int(state.range(0)));
    TPlatine& target = opened.sheet;
    target.SelectAll(true);
    int32_t d = 60;
    for (auto _ : state) {
        target.DetachSelectedWires();
        for (auto& o : target.Objects)
            if (o->GetSelected())
                o->MoveBy(d, 0);
        target.NormalizeAroundSelection();
        d = -d;
    }
}
BENCHMARK(BM_MoveAll)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Drawing one wire on a large sheet: it is normalised with what it touches.
void BM_DrawWire(benchmark::State& state)
{
    TOpened opened(int(state.range(0)));
    TPlatine& target = opened.sheet;
    for (auto _ : state) {
        target.AddWire({100, 50}, {100, 400});
        state.PauseTiming();
        target.SelectAll(false);
        target.SelectObject(target.Objects.back().get(), true);
        target.DeleteSelected();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawWire)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Deleting one gate with its wire from a large sheet, and putting them back.
void BM_DeleteOne(benchmark::State& state)
{
    TOpened opened(int(state.range(0)));
    TPlatine& target = opened.sheet;
    for (auto _ : state) {
        state.PauseTiming();
        target.SelectAll(false);
        for (auto& o : target.Objects)
            if (o->Kind == TBauteil::TKind::Component) {
                target.SelectObject(o.get(), true);
                break;
            }
        state.ResumeTiming();
        target.DeleteSelected();
    }
}
BENCHMARK(BM_DeleteOne)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
