// Cost of the pin reads and writes that every component does in every step.
#include "core/Iobt.h"

#include <benchmark/benchmark.h>

using namespace vk;

namespace {

// Three components stand in for a circuit: r's single input is driven by a's output, and b's
// output joins a's net only when shared is set. Argument 0 therefore measures a net with one
// driver, and argument 1 a net with two.
struct Pair {
    std::unique_ptr<TIOBauteil> a = MakeObject<TIOBauteil>();
    std::unique_ptr<TIOBauteil> b = MakeObject<TIOBauteil>();
    std::unique_ptr<TIOBauteil> r = MakeObject<TIOBauteil>();
    explicit Pair(bool shared)
    {
        a->SetOutputCount(1);
        b->SetOutputCount(1);
        r->SetInputCount(1);
        // Each output starts as the only member of its own net. The shared case then overwrites
        // both lists with the same two-member list.
        a->Out(0).NetOutputs = {&a->Out(0)};
        b->Out(0).NetOutputs = {&b->Out(0)};
        if (shared)
            a->Out(0).NetOutputs = b->Out(0).NetOutputs = {&a->Out(0), &b->Out(0)};
        r->In(0).Driver = &a->Out(0);
    }
};

void BM_ValueReadWrite(benchmark::State& state)
{
    Pair p(state.range(0) != 0);
    Extended x = 0;
    for (auto _ : state) {
        p.a->SetOutputValue(0, x);
        // The value read is fed into the next write, so each iteration depends on the one before
        // it.
        x = p.r->InputValue(0) * 0.5L + 1;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_ValueReadWrite)->Arg(0)->Arg(1);

void BM_LogicReadWrite(benchmark::State& state)
{
    Pair p(state.range(0) != 0);
    bool h = false;
    for (auto _ : state) {
        p.a->SetOutputHigh(0, h);
        // The level read is negated before the next write, so the written level keeps changing as
        // long as the read returns the level just written.
        h = !p.r->InputHigh(0);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_LogicReadWrite)->Arg(0)->Arg(1);

void BM_InputWord(benchmark::State& state)
{
    Pair p(false);
    // The value is set on a's output directly, and r reads it through its driver pointer.
    p.a->Out(0).Value = 1234.5L;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.r->InputWord(0));
}
BENCHMARK(BM_InputWord);

} // namespace

BENCHMARK_MAIN();
