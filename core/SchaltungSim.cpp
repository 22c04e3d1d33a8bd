// The run of a circuit: preparation (nets, drivers, same-net lists), the
// step, the display tick and the stop.
#include "core/BtPin.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/SheetUi.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"

#include <numeric>
#include <unordered_map>

namespace vk {

namespace {

TPlatine* ownSheet(TMakro* m)
{
    // Null-safe: a null macro yields no sheet.
    return m ? m->OwnSheet() : nullptr;
}

} // namespace

TPlatine* TPlatine::TopSheet()
{
    // Follows ParentSheet up to the sheet that has none, the one that owns the run.
    TPlatine* s = this;
    while (s->ParentSheet)
        s = s->ParentSheet;
    return s;
}

bool TPlatine::InStep()
{
    // Asks the top sheet's plan, so a macro sheet reports the step of the whole run.
    return TopSheet()->Plan.InStep();
}

void TPlatine::PrepareSimulation()
{
    // Preparation, step, tick and start are all done by Plan; the sheet only forwards them.
    Plan.Prepare();
}

void TPlatine::SimStep()
{
    Plan.Step();
}

void TPlatine::TimerTickAll()
{
    Plan.TimerTick();
}

void TPlatine::SimStartAll()
{
    Plan.StartAll();
}

// ---- stop and display ----

void TPlatine::SimStopAll()
{
    // Each component is stopped, hardware ones lose their run wait, and DDE conversations are
    // freed before the plan is released at the end.
    for (size_t i = 0; i < Objects.size(); ++i) {
        if (auto* c = dynamic_cast<TIOBauteil*>(Objects[i].get())) {
            c->SimStop();
            if (c->IsHardware())
                c->SetRunWait({});
            c->FreeDdeConversations();
        }
    }
    // Nested sheets are found through the plan's macro list, so only the macros the preparation
    // recorded are stopped.
    for (TMakro* m : Plan.Macros)
        if (TPlatine* s = ownSheet(m))
            s->SimStopAll();
    Plan.Release();
}

void TPlatine::UpdateLineStates(const std::function<void(TSegment&)>& paintPiece,
                                const std::function<void(TIOBauteil&)>& paintStubs)
{
    for (TSegment* w : Plan.Wires) {
        // A piece without a driver counts as high; otherwise high means a driver value of at least
        // kThreshold.
        const bool high = !w->Driver || w->Driver->Value >= kThreshold;
        // Only changes are painted, so an unchanged net costs one comparison per piece.
        if (high == w->State)
            continue;
        w->State = high;
        if (paintPiece)
            paintPiece(*w);
        // A changed stub marks its component, which is then painted once however many of its stubs
        // changed.
        if (w->OwnerComponent)
            w->OwnerComponent->LineStateChanged = true;
    }
    for (TIOBauteil* c : Plan.Components)
        if (c->LineStateChanged) {
            if (paintStubs)
                paintStubs(*c);
            // Cleared after painting so the next call repaints only new changes.
            c->LineStateChanged = false;
        }
}

void TPlatine::SetShowLineStates(bool v)
{
    ShowLineStates = v;
    for (auto& o : Objects) {
        // Stale change flags are dropped so nothing painted under the old setting is repainted.
        o->LineStateChanged = false;
        o->ShowLineStates = v;
        if (Visible && OnInvalidate)
            OnInvalidate(*o);
    }
    for (auto& o : Objects)
        if (auto* m = dynamic_cast<TMakro*>(o.get()))
            if (TPlatine* s = ownSheet(m))
                s->SetShowLineStates(v);
}

void TPlatine::SetShowLiveStates(bool v)
{
    ShowLiveStates = v;
    for (auto& o : Objects) {
        o->ShowLiveStates = v;
        // kAlwaysRedraw makes each component redraw its live state the next time, whatever it
        // showed before.
        if (o->Kind == TBauteil::TKind::Component)
            static_cast<TIOBauteil&>(*o).ShownLiveKey = TIOBauteil::kAlwaysRedraw;
        if (Visible && OnInvalidate)
            OnInvalidate(*o);
    }
    for (auto& o : Objects)
        if (auto* m = dynamic_cast<TMakro*>(o.get()))
            if (TPlatine* s = ownSheet(m))
                s->SetShowLiveStates(v);
}

std::string TPlatine::MacroPinLabel(int32_t n) const
{
    // The first pin component with that Number wins; an empty label when none has it.
    for (auto& o : Objects)
        if (auto* p = dynamic_cast<TBTPin*>(o.get()); p && p->Number == n)
            return p->PinLabel;
    return {};
}

int32_t TPlatine::MacroPinCount() const
{
    int32_t n = 0;
    for (auto& o : Objects)
        n += dynamic_cast<TBTPin*>(o.get()) ? 1 : 0;
    return n;
}

} // namespace vk
