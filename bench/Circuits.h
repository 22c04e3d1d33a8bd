#pragma once
// Generated circuits for the benchmarks: chains of inverters wired output to
// input, on one sheet or inside macros.
#include "components/Gates.h"
#include "components/Library.h"
#include "core/BtPin.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Schaltung.h"

#include <memory>
#include <utility>

namespace vkbench {

using namespace vk;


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
