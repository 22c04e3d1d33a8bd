// The cost of one simulation step per component, beside a plain loop that
// evaluates the same gates over arrays, and the cost of preparing a run, on
// generated circuits of inverter chains (optionally inside macros).
#include "components/Gates.h"
#include "components/Library.h"
#include "core/BtPin.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "platform/Filer.h"

#include <benchmark/benchmark.h>

using namespace vk;

namespace {

// Adds an object the way a fast loader would: no per-object renumbering.
template <class T>
T& put(TPlatine& sheet, std::unique_ptr<T> o)
{
    T& ref = *o;
    ref.Sheet = &sheet;
    sheet.Objects.push_back(std::move(o));
    if constexpr (std::is_base_of_v<TIOBauteil, T>)
        sheet.AttachPinWires(ref);
    return ref;
}

template <class T>
std::unique_ptr<T> at(int32_t x, int32_t y)
{
    auto o = MakeObject<T>();
    o->MoveBy(x - o->X, y - o->Y);
    return o;
}

TPoint wp(const TBauteilPin& p) { return {p.X, p.Y}; }

// A chain of n inverters on one row of a sheet, wired output to input.
// Returns the first input and the last output.
std::pair<TBauteilPin*, TBauteilPin*> chain(TPlatine& sheet, int n, int32_t x0, int32_t y)
{
    TBauteilPin* first = nullptr;
    TBauteilPin* prev = nullptr;
    for (int k = 0; k < n; ++k) {
        auto& g = put(sheet, at<TBTInverter>(x0 + 300 * (k % 60), y + 200 * (k / 60)));
        if (!first)
            first = &g.In(0);
        if (prev) {
            if (prev->Y == g.In(0).Y) {
                sheet.AddWirePiece(wp(*prev), wp(g.In(0)));
            } else {   // next row: down, then left
                TPoint a = wp(*prev), b = wp(g.In(0));
                sheet.AddWirePiece(a, {a.x + 20, a.y});
                sheet.AddWirePiece({a.x + 20, a.y}, {a.x + 20, b.y - 100});
                sheet.AddWirePiece({a.x + 20, b.y - 100}, {b.x - 20, b.y - 100});
                sheet.AddWirePiece({b.x - 20, b.y - 100}, {b.x - 20, b.y});
                sheet.AddWirePiece({b.x - 20, b.y}, b);
            }
        }
        prev = &g.Out(0);
    }
    return {first, prev};
}

// n components: either one chain, or chains of `perMacro` inverters inside
// macros, the macros chained on the top sheet.
std::unique_ptr<TPlatine> circuit(int n, int perMacro)
{
    auto sheet = std::make_unique<TPlatine>();
    if (perMacro == 0) {
        chain(*sheet, n, 100, 100);
    } else {
        TBauteilPin* prevOut = nullptr;
        for (int m = 0; m < n / perMacro; ++m) {
            auto& mac = put(*sheet, at<TMakro>(200 + 400 * (m % 40), 200 + 400 * (m / 40)));
            mac.EnsureSheet(*sheet);
            TPlatine& inner = *mac.OwnSheet();
            auto& pinIn = put(inner, at<TBTPin>(100, 100));
            auto& pinOut = put(inner, at<TBTPin>(100, 10000));
            inner.RenumberClass("TBTPin");
            auto [first, last] = chain(inner, perMacro - 2, 400, 100);
            inner.AddWirePiece(wp(pinIn.In(0)), {pinIn.In(0).X, first->Y});
            inner.AddWirePiece({pinIn.In(0).X, first->Y}, wp(*first));
            inner.AddWirePiece(wp(*last), {last->X, pinOut.In(0).Y});
            inner.AddWirePiece({last->X, pinOut.In(0).Y}, wp(pinOut.In(0)));
            inner.UpdateOwnerMacroPins();
            sheet->RemovePinStubs(mac);
            sheet->AttachPinWires(mac);
            if (prevOut) {
                TPoint a = wp(*prevOut), b = wp(mac.In(0));
                sheet->AddWirePiece(a, {a.x, b.y});
                sheet->AddWirePiece({a.x, b.y}, b);
            }
            prevOut = &mac.Out(0);
        }
    }
    sheet->RenumberClass("TBTInverter");
    sheet->RenumberClass("TMakro");
    return sheet;
}

void registerOnce()
{
    static bool done = [] {
        RegisterCoreClasses();
        RegisterComponentClasses();
        return true;
    }();
    (void)done;
}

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
