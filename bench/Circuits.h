#pragma once
// Generated circuits for the benchmarks: chains of inverters wired output to
// input, on one sheet or inside macros.
#include "components/Adder.h"
#include "components/Arithmetic.h"
#include "components/Counters.h"
#include "components/FlipFlops.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/BtPin.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Schaltung.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace vkbench {

using namespace vk;

// The circuit sizes the editing and view benchmarks run at: doubling, so
// that the growth per doubling reads straight off the table.
inline void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {2500, 5000, 10000, 20000, 40000})
        b->Arg(n);
}

// Adds an object the way a fast loader would: no per-object renumbering.
template <class T>
inline T& put(TPlatine& sheet, std::unique_ptr<T> o)
{
    T& ref = *o;
    ref.Sheet = &sheet;
    sheet.Objects.push_back(std::move(o));
    if constexpr (std::is_base_of_v<TIOBauteil, T>)
        sheet.AttachPinWires(ref);
    return ref;
}

template <class T>
inline std::unique_ptr<T> at(int32_t x, int32_t y)
{
    auto o = MakeObject<T>();
    o->MoveBy(x - o->X, y - o->Y);
    return o;
}

inline TPoint wp(const TBauteilPin& p) { return {p.X, p.Y}; }

// A chain of n inverters on one row of a sheet, wired output to input.
// Returns the first input and the last output.
inline std::pair<TBauteilPin*, TBauteilPin*> chain(TPlatine& sheet, int n, int32_t x0, int32_t y)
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
inline std::unique_ptr<TPlatine> circuit(int n, int perMacro)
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

// An inverter whose output feeds its own input: it toggles in every step.
// Returns its output's wiring point, from where a trunk may go on at x + 20.
inline TBauteilPin& oscillator(TPlatine& sheet, int32_t x, int32_t y)
{
    auto& inv = put(sheet, at<TBTInverter>(x, y));
    const TPoint o = wp(inv.Out(0)), i = wp(inv.In(0)), j{o.x + 20, o.y};
    sheet.AddWirePiece(o, j);
    sheet.AddWirePiece(j, {j.x, j.y - 100});
    sheet.AddWirePiece({j.x, j.y - 100}, {i.x - 20, j.y - 100});
    sheet.AddWirePiece({i.x - 20, j.y - 100}, {i.x - 20, i.y});
    sheet.AddWirePiece({i.x - 20, i.y}, i);
    return inv.Out(0);
}

// A column of components fed from one oscillator: a vertical trunk left of
// them, split where each fed input branches off to the right.
struct TFedColumn {
    TPlatine& sheet;
    int32_t trunkX;
    int32_t nextY;
    std::vector<TPoint> joints;

    TFedColumn(TPlatine& s, int32_t x, int32_t y) : sheet(s), trunkX(x + 1000), nextY(y)
    {
        TBauteilPin& out = oscillator(sheet, x, y);
        const TPoint o = wp(out);
        sheet.AddWirePiece({o.x + 20, o.y}, {trunkX, o.y});
        joints.push_back({trunkX, o.y});
        nextY = o.y + 300;
    }
    // Places a component below the last one; `fed` lists the inputs the
    // oscillator drives (the others stay open).
    template <class T>
    T& Add(std::initializer_list<int> fed)
    {
        auto& c = put(sheet, at<T>(trunkX + 600, nextY));
        for (int i : fed) {
            const TPoint p = wp(c.In(i));
            sheet.AddWirePiece({trunkX, p.y}, p);
            joints.push_back({trunkX, p.y});
        }
        int32_t bottom = nextY;
        for (auto& pin : c.Inputs)
            bottom = std::max(bottom, pin->Y);
        for (auto& pin : c.Outputs)
            bottom = std::max(bottom, pin->Y);
        nextY = bottom + 300;
        return c;
    }
    void Close()
    {
        for (size_t k = 1; k < joints.size(); ++k)
            sheet.AddWirePiece(joints[k - 1], joints[k]);
    }
};

inline void registerOnce()
{
    static bool done = [] {
        RegisterCoreClasses();
        RegisterComponentClasses();
        return true;
    }();
    (void)done;
}

} // namespace vkbench
