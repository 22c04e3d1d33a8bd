// The cost of one simulation step per component, beside a plain loop that
// evaluates the same gates over arrays, and the cost of preparing a run, on
// generated circuits of inverter chains (optionally inside macros).
#include "bench/Circuits.h"
#include "platform/Filer.h"

#include <benchmark/benchmark.h>

using namespace vk;
using namespace vkbench;

namespace {

void BM_Step(benchmark::State& state)
{
    registerOnce();
    const int n = int(state.range(0));
    auto sheet = circuit(n, int(state.range(1)));
    sheet->PrepareSimulation();
    for (auto _ : state)
        sheet->SimStep();
    state.counters["ns/component"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Step)->Args({300, 0})->Args({3000, 0})->Args({30000, 0})->Args({100000, 0})
    ->Args({3000, 100})->Args({100000, 100})->Unit(benchmark::kMicrosecond);

// The same inverter chain over plain arrays: what a step cannot beat.
void BM_PlainLoop(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    std::vector<long double> out(n, 0.0L);
    for (auto _ : state) {
        out[0] = 5.0L >= 2.5L ? 0.0L : 5.0L;   // the first input is open: high
        for (size_t k = 1; k < n; ++k)
            out[k] = out[k - 1] >= 2.5L ? 0.0L : 5.0L;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns/component"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->Arg(300)->Arg(3000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Prepare(benchmark::State& state)
{
    registerOnce();
    auto sheet = circuit(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        sheet->PrepareSimulation();
    state.counters["us/component"] = benchmark::Counter(
        double(state.range(0)) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Prepare)->Args({12500, 0})->Args({25000, 0})->Args({50000, 0})->Args({100000, 0})
    ->Args({25000, 100})->Args({50000, 100})->Args({100000, 100})->Unit(benchmark::kMillisecond);

// Reading a circuit back from its object stream, as opening a project does.
void BM_Load(benchmark::State& state)
{
    registerOnce();
    auto sheet = circuit(int(state.range(0)), 0);
    TStream s;
    TWriter w(s);
    sheet->SaveObjects(w, false);
    for (auto _ : state) {
        TPlatine target;
        s.seek(0);
        TReader r(s);
        target.LoadObjects(r, kCurrentVersion);
        benchmark::DoNotOptimize(target.Objects.size());
    }
}
BENCHMARK(BM_Load)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
