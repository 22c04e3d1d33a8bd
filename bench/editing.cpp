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
BENCHMARK(BM_Open)->Apply(sizes)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_Clear)->Apply(sizes)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_MoveAll)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Drawing one wire on a large sheet: it is normalised with what it touches.
// The wire meets nothing, so it stays the last object and taking it away
// between the timed draws leaves the sheet as it was (a cheap undo: a draw
// takes microseconds, and the benchmark repeats it many thousand times).
void BM_DrawWire(benchmark::State& state)
{
    TOpened opened(int(state.range(0)));
    TPlatine& target = opened.sheet;
    const size_t objects = target.Objects.size();
    for (auto _ : state) {
        target.AddWire({100, 50}, {100, 400});
        state.PauseTiming();
        target.DeleteObjects({target.Objects.back().get()});
        if (target.Objects.size() != objects)
            state.SkipWithError("the wire drawn changed the sheet");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawWire)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Deleting one gate from a large sheet (its stubs go with it, the wires to
// it stay). Between the timed deletes the gate is pasted back where it was
// and its wires take it again, so every delete meets a sheet of the same size.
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
        target.CopySelection();
        state.ResumeTiming();
        target.DeleteSelected();
        state.PauseTiming();
        target.PasteStream(*target.ClipboardStream, kCurrentVersion);
        target.ToolMode = target.PreviousToolMode;
        target.NormalizeAroundSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteOne)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
