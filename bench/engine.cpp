// The cost of one simulation step per component, beside a plain loop that
// evaluates the same gates over arrays, and the cost of preparing a run, on
// generated circuits of inverter chains (optionally inside macros).
#include "bench/Circuits.h"
#include "platform/Filer.h"

#include <algorithm>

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

// Circuits are made of more than gates: blocks of an 8-bit counter, an
// 8-bit adder, an 8-bit comparator, a D flip-flop, an XOR and an analog
// adder, each block with the oscillator that makes them all change in
// every step (seven components a block). Compare per component with the
// plain loop above.
std::unique_ptr<TPlatine> mixed(int components)
{
    auto sheet = std::make_unique<TPlatine>();
    const int blocks = std::max(1, components / 7);
    for (int b = 0; b < blocks; ++b) {
        TFedColumn col(*sheet, 200 + 3000 * (b % 40), 200 + 6000 * (b / 40));
        col.Add<TBTCNT8>({0});
        col.Add<TBTADD8>({0, 1, 2, 3, 4, 5, 6, 7});
        col.Add<TBTVGL8>({0, 1, 2, 3, 4, 5, 6, 7});
        col.Add<TBTDFFF>({1, 2});
        col.Add<TBTExor>({0});
        col.Add<TBTAdd>({0, 1});
        col.Close();
    }
    for (const char* cls : {"TBTInverter", "TBTCNT8", "TBTADD8", "TBTVGL8", "TBTDFFF", "TBTExor", "TBTAdd"})
        sheet->RenumberClass(cls);
    return sheet;
}

void BM_StepMixed(benchmark::State& state)
{
    registerOnce();
    auto sheet = mixed(int(state.range(0)));
    sheet->PrepareSimulation();
    double n = 0;   // components, not wire pieces
    for (auto& o : sheet->Objects)
        n += dynamic_cast<TIOBauteil*>(o.get()) ? 1 : 0;
    for (auto _ : state)
        sheet->SimStep();
    state.counters["ns/component"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepMixed)->Arg(300)->Arg(3000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same blocks written out over plain arrays, each block's pins side by
// side and its state beside them, inputs that are open taken as high: what
// a step of that circuit cannot beat.
struct PlainBlock {
    long double osc = 0, cnt[9] = {}, sum[9] = {}, cmp[3] = {}, dq[2] = {}, x = 0, a = 0;
    int32_t count = 0;
    bool carry = false, cntClock = false, dClock = false, master = false, q = false;
};

inline long double Level(bool h) { return h ? 5.0L : 0.0L; }

void BM_PlainMixed(benchmark::State& state)
{
    const size_t blocks = size_t(std::max<int64_t>(1, state.range(0) / 7));
    std::vector<PlainBlock> b(blocks);
    for (auto _ : state) {
        for (PlainBlock& k : b) {
            k.osc = Level(!(k.osc >= 2.5L));
            const bool ck = k.osc >= 2.5L;
            // 8-bit counter, counting on the falling clock, carry a step late.
            int32_t count = k.count;
            if (k.cntClock && !ck)
                count = count >= 255 ? 0 : count + 1;
            if (count != k.count) {
                for (int i = 0; i < 8; ++i)
                    k.cnt[8 - i] = Level((count >> i) & 1);
                k.count = count;
            }
            k.cnt[0] = Level(k.carry);
            k.carry = count == 255;
            k.cntClock = ck;
            // 8-bit adder: A from the clock, B and the carry in open.
            const uint32_t sum = (ck ? 255u : 0u) + 255u + 1u;
            for (int j = 0; j <= 8; ++j)
                k.sum[j] = Level((sum >> (8 - j)) & 1);
            // 8-bit comparator against open B.
            const uint32_t a = ck ? 255u : 0u;
            k.cmp[0] = Level(a == 255u);
            k.cmp[1] = Level(a > 255u);
            k.cmp[2] = Level(a < 255u);
            // Master-slave D flip-flop, D and clock from the clock.
            bool q = k.q;
            if (k.dClock && !ck)
                q = k.master;
            else if (!k.dClock && ck)
                k.master = ck;
            if (q != k.q) {
                k.q = q;
                k.dq[0] = Level(!q);
                k.dq[1] = Level(q);
            }
            k.dClock = ck;
            k.x = Level(ck != true);
            k.a = k.osc + k.osc;
        }
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["ns/component"] = benchmark::Counter(double(blocks * 7),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainMixed)->Arg(300)->Arg(3000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A ripple counter of 64 JK flip-flops, J and K open (high): each one's Q
// clocks the next, the first is clocked by an oscillator.
void BM_StepJKRipple(benchmark::State& state)
{
    registerOnce();
    auto sheet = std::make_unique<TPlatine>();
    const TBauteilPin& osc = oscillator(*sheet, 200, 400);
    TPoint prev = wp(osc);
    for (int k = 0; k < 64; ++k) {
        auto& ff = put(*sheet, at<TBTJKFF>(1000 + 800 * k, 300));
        const TPoint ck = wp(ff.In(2));
        const int32_t midX = ck.x - 100;
        sheet->AddWirePiece(prev, {midX, prev.y});
        sheet->AddWirePiece({midX, prev.y}, {midX, ck.y});
        sheet->AddWirePiece({midX, ck.y}, ck);
        prev = wp(ff.Out(1));
    }
    sheet->RenumberClass("TBTJKFF");
    sheet->PrepareSimulation();
    for (auto _ : state)
        sheet->SimStep();
    state.counters["ns/component"] =
        benchmark::Counter(65, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepJKRipple)->Unit(benchmark::kNanosecond);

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
