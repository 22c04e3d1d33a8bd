// The run plan: preparation (nets, drivers, same-net lists), the step and
// the display tick.
#include "core/RunPlan.h"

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

#include <functional>
#include <numeric>
#include <unordered_map>

namespace vk {

namespace {

// The preparation lets the message queue run now and then, so the window
// repaints during a long preparation; once per object would cost more than
// the preparation itself on large circuits.
class ThrottledPump {
public:
    void operator()()
    {
        const uint32_t now = GetClock().TickCountMs();
        if (now - last_ >= 20) {
            last_ = now;
            ProcessMessages();
        }
    }
private:
    uint32_t last_ = GetClock().TickCountMs();
};

TPlatine* ownSheet(TMakro* m)
{
    return m ? m->OwnSheet() : nullptr;
}

// Union-find over the wire pieces of the whole circuit.
struct Nets {
    std::vector<int32_t> parent;
    int32_t find(int32_t i)
    {
        while (parent[size_t(i)] != i) {
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            i = parent[size_t(i)];
        }
        return i;
    }
    void unite(int32_t a, int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    }
};

uint64_t pointKey(int32_t x, int32_t y)
{
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

// Every wire piece of the circuit in preparation order: a sheet's pieces in
// drawing order, then its macros' sheets in turn.
void gatherWires(TPlatine& sheet, std::vector<TSegment*>& all, std::vector<TPlatine*>& sheets)
{
    sheets.push_back(&sheet);
    for (TSegment* w : sheet.Plan.Wires) {
        w->NetNumber = int32_t(all.size());   // index while numbering
        all.push_back(w);
    }
    for (TMakro* m : sheet.Plan.Macros)
        if (TPlatine* s = ownSheet(m))
            gatherWires(*s, all, sheets);
}

// The macro pin component with number n on a sheet, or null.
TBTPin* macroPinNumbered(TPlatine& sheet, int32_t n)
{
    for (auto& o : sheet.Objects)
        if (auto* p = dynamic_cast<TBTPin*>(o.get()); p && p->Number == n)
            return p;
    return nullptr;
}

TSegment* stubOf(TBauteilPin& p)
{
    return static_cast<TSegment*>(p.Stub);
}

int32_t netOf(TBauteilPin& p)
{
    TSegment* s = stubOf(p);
    return s ? s->NetNumber : 0;
}

std::string preparingCaption()
{
    return ByLanguage("Schaltung vorbereiten... ", "Preparing... ", "Préparation... ");
}

} // namespace

// ---- preparation ----

void TRunPlan::collect(TPlatine& top)
{
    ThrottledPump pump;
    Components.clear();
    TickObjects.clear();
    Macros.clear();
    Wires.clear();
    macroSheets_.clear();
    slots_.clear();
    std::vector<TIOBauteil*> hardware;
    const std::function<void()> step = [t = &top] { t->SimStep(); };
    for (size_t i = 0; i < sheet_.Objects.size(); ++i) {
        pump();
        TBauteil* o = sheet_.Objects[i].get();
        if (auto* w = dynamic_cast<TSegment*>(o)) {
            w->NetNumber = 0;
            w->Driver = nullptr;
            Wires.push_back(w);
        } else if (auto* c = dynamic_cast<TIOBauteil*>(o)) {
            if (c->IsHardware()) {
                c->SetRunWait(step);
                hardware.push_back(c);
            }
            Components.push_back(c);
            c->StepSlot = nullptr;   // until this run's slots are built
            c->PrepareStart();
            if (dynamic_cast<TBTPin*>(c))
                c->MacroPinDriver = nullptr;
            if (auto* m = dynamic_cast<TMakro*>(c)) {
                Macros.push_back(m);
                m->InputDrivers.assign(size_t(m->InputCount), nullptr);
                m->OutputDrivers.assign(size_t(m->OutputCount), nullptr);
                if (TPlatine* s = ownSheet(m))
                    macroSheets_.push_back(s);
            }
        }
        if (o->WantsTicks)
            TickObjects.push_back(o);
        o->ShowLineStates = top.ShowLineStates;
        o->LineStateChanged = false;
    }
    for (TIOBauteil* c : hardware)
        c->DetectDevice();
    for (TPlatine* s : macroSheets_)
        s->Plan.collect(top);
}


void TRunPlan::flatComponents(std::vector<TIOBauteil*>& out) const
{
    for (TIOBauteil* c : Components) {
        if (auto* m = dynamic_cast<TMakro*>(c)) {
            if (TPlatine* s = ownSheet(m))
                s->Plan.flatComponents(out);
        } else if (!dynamic_cast<TBTPin*>(c)) {
            out.push_back(c);
        }
    }
}


void TRunPlan::resolveDrivers(const std::vector<TBauteilPin*>& driverOfNet)
{
    ThrottledPump pump;
    auto driverOf = [&](TBauteilPin& p) { return driverOfNet[size_t(netOf(p))]; };
    if (TSheetUi* ui = SheetUi())
        ui->ProgressBegin(preparingCaption() + (sheet_.OwnerMacro ? sheet_.OwnerMacro->MacroName : std::string()), true);
    for (TIOBauteil* c : Components) {
        if (auto* m = dynamic_cast<TMakro*>(c)) {
            for (int i = 0; i < m->InputCount; ++i)
                m->InputDrivers[size_t(i)] = driverOf(m->In(i));
            for (int j = 0; j < m->OutputCount; ++j)
                m->OutputDrivers[size_t(j)] = driverOf(m->Out(j));
        } else {
            const bool macroPin = dynamic_cast<TBTPin*>(c) != nullptr;
            for (auto& in : c->Inputs)
                in->Driver = macroPin ? nullptr : driverOf(*in);
        }
    }
    for (size_t i = 0; i < Wires.size(); ++i) {
        if (TSheetUi* ui = SheetUi())
            ui->ProgressStep(int(RoundHalfEven(Extended(i) * 100 / Extended(Wires.size()))));
        pump();
        Wires[i]->Driver = driverOfNet[size_t(Wires[i]->NetNumber)];
    }
    for (TPlatine* s : macroSheets_)
        s->Plan.resolveDrivers(driverOfNet);
}


void TRunPlan::Prepare()
{
    TSheetUi* ui = SheetUi();
    if (ui)
        ui->ProgressBegin("Start...", true);
    sheet_.SelectAll(false);

    // 1. Collection pass over every sheet.
    collect(sheet_);

    // 2. Nets: pieces joined by a common end point, across macro borders
    //    through the macro pin components.
    std::vector<TSegment*> all;
    std::vector<TPlatine*> sheets;
    gatherWires(sheet_, all, sheets);
    Nets nets;
    nets.parent.resize(all.size());
    std::iota(nets.parent.begin(), nets.parent.end(), 0);
    std::unordered_map<uint64_t, int32_t> firstAt;
    for (TPlatine* s : sheets) {
        firstAt.clear();
        firstAt.reserve(s->Plan.Wires.size() * 2);
        for (TSegment* w : s->Plan.Wires) {
            const int32_t id = w->NetNumber;
            for (uint64_t key : {pointKey(w->X1, w->Y1), pointKey(w->X2, w->Y2)}) {
                auto [it, fresh] = firstAt.try_emplace(key, id);
                if (!fresh)
                    nets.unite(it->second, id);
            }
        }
        for (TMakro* m : s->Plan.Macros) {
            TPlatine* inner = ownSheet(m);
            if (!inner)
                continue;
            auto cross = [&](TBauteilPin& outer, int32_t number) {
                TBTPin* p = macroPinNumbered(*inner, number);
                if (!p || p->InputCount < 1 || !stubOf(outer) || !stubOf(p->In(0)))
                    return;
                nets.unite(stubOf(outer)->NetNumber, stubOf(p->In(0))->NetNumber);
            };
            for (int i = 0; i < m->InputCount; ++i)
                cross(m->In(i), i + 1);
            for (int j = 0; j < m->OutputCount; ++j)
                cross(m->Out(j), m->InputCount + j + 1);
        }
    }
    std::vector<int32_t> numberOfRoot(all.size(), 0);
    int32_t counter = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        int32_t& n = numberOfRoot[size_t(nets.find(int32_t(i)))];
        if (n == 0)
            n = ++counter;
    }
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->NetNumber = numberOfRoot[size_t(nets.find(int32_t(i)))];

    // 3. The driver of a net: its first output in flat order.
    std::vector<TIOBauteil*> flat;
    flatComponents(flat);
    std::vector<TBauteilPin*> driverOfNet(size_t(counter) + 1, nullptr);
    for (TIOBauteil* c : flat)
        for (auto& o : c->Outputs)
            if (int32_t n = netOf(*o); n > 0 && !driverOfNet[size_t(n)])
                driverOfNet[size_t(n)] = o.get();
    resolveDrivers(driverOfNet);

    // 4. DDE links.
    for (TIOBauteil* c : flat)
        c->LinkDdeClients();

    // 5. Same-net output lists, in flat order.
    for (TPlatine* s : sheets)
        for (TIOBauteil* c : s->Plan.Components)
            if (!dynamic_cast<TBTPin*>(c))
                for (auto& o : c->Outputs)
                    o->NetOutputs.clear();
    std::vector<int32_t> count(size_t(counter) + 2, 0);
    for (TIOBauteil* c : flat)
        for (auto& o : c->Outputs)
            ++count[size_t(netOf(*o)) + 1];
    std::partial_sum(count.begin(), count.end(), count.begin());
    std::vector<TBauteilPin*> byNet(size_t(count.back()));
    std::vector<int32_t> fill(count.begin(), count.end() - 1);
    for (TIOBauteil* c : flat)
        for (auto& o : c->Outputs)
            byNet[size_t(fill[size_t(netOf(*o))]++)] = o.get();
    for (TIOBauteil* c : flat)
        for (auto& o : c->Outputs) {
            const int32_t n = netOf(*o);
            if (n == 0) {
                o->NetOutputs.assign(1, o.get());   // a pin without a stub drives itself
                continue;
            }
            o->NetOutputs.assign(byNet.begin() + count[size_t(n)], byNet.begin() + count[size_t(n) + 1]);
        }

    // 6. Value cells and pin indexes for the step.
    bindCells(flat);
    // A new run shows every component's live state afresh.
    for (TIOBauteil* c : flat)
        c->ShownLiveKey = TIOBauteil::kAlwaysRedraw;

    // 7. Start values; what starting did to the pins decides which
    //    components the step may run without their objects.
    StepCount = 0;
    StartAll();
    buildSlots();
    if (ui)
        ui->ProgressEnd();
}


// Every output of the circuit gets a cell, in step order, so that a step
// writes side by side; an input reads the cell of its net's driver. String
// outputs keep their value in the pin (an input reads them through it), and
// macros and macro pins read their pins one by one.
void TRunPlan::bindCells(const std::vector<TIOBauteil*>& flat)
{
    size_t nRefs = 0;
    std::unordered_map<const TBauteilPin*, int32_t> cellOf;
    for (TIOBauteil* c : flat) {
        nRefs += c->Inputs.size() + c->Outputs.size();
        for (auto& o : c->Outputs)
            if (!o->IsStringPin())
                cellOf.emplace(o.get(), int32_t(cellOf.size()));
    }
    auto cellOfPin = [&](const TBauteilPin* p) {
        auto it = cellOf.find(p);
        return it == cellOf.end() ? TPinRef::kViaPin : it->second;
    };
    const size_t nCells = cellOf.size();
    // The old cells stay until every pin has moved its value over.
    std::vector<Extended> cells(nCells, 0.0L);
    std::vector<TPinRef> refs;
    refs.reserve(nRefs);
    for (TIOBauteil* c : flat) {
        for (auto& in : c->Inputs) {
            TPinRef r;
            r.inverted = in->Inverted;
            if (!in->Driver)
                r.cell = TPinRef::kOpen;
            else
                r.cell = cellOfPin(in->Driver);
            refs.push_back(r);
        }
        for (auto& o : c->Outputs) {
            TPinRef r;
            r.inverted = o->Inverted;
            r.shared = o->NetOutputs.size() >= 2;
            r.cell = cellOfPin(o.get());
            refs.push_back(r);
            o->Value.Bind(r.cell >= 0 ? &cells[size_t(r.cell)] : nullptr);
        }
    }
    cells_.swap(cells);
    refs_.swap(refs);
    size_t at = 0;
    for (TIOBauteil* c : flat) {
        c->Cells = cells_.data();
        c->InRefs = refs_.data() + at;
        at += c->Inputs.size();
        c->OutRefs = refs_.data() + at;
        at += c->Outputs.size();
    }
}

// The components the step calls, in step order: this sheet's in drawing
// order, then its macros' sheets depth first. Macros and macro pins only
// join nets, which the preparation resolved, so they are left out.
void TRunPlan::stepOrder(std::vector<TIOBauteil*>& out, std::vector<TPlatine*>& sheets)
{
    sheets.push_back(&sheet_);
    slots_.clear();
    for (TIOBauteil* c : Components)
        if (!dynamic_cast<TMakro*>(c) && !dynamic_cast<TBTPin*>(c))
            out.push_back(c);
    for (TPlatine* s : macroSheets_)
        s->Plan.stepOrder(out, sheets);
}

// The top sheet steps the whole circuit from one array, so that a run of
// one kernel goes on across macro borders and a macro costs nothing in a
// step. A kernel sees only the plan's arrays, so a component gets one only
// when every pin is a cell of the plan (or an open input) and no output
// shares its net: those need the pin objects.
void TRunPlan::buildSlots()
{
    std::vector<TIOBauteil*> order;
    stepSheets_.clear();
    stepOrder(order, stepSheets_);
    // Slot 0 is a stop without a kernel, so that a run is cut from behind
    // without knowing where the array begins.
    slots_.assign(order.size() + 1, TStepSlot{});
    for (size_t i = 0; i < order.size(); ++i) {
        TIOBauteil* c = order[i];
        TStepSlot& s = slots_[i + 1];
        s.Component = c;
        c->StepSlot = &s;
        if (!c->InRefs || !c->OutRefs || c->OutRefs != c->InRefs + c->Inputs.size())
            continue;
        const TStepKernel k = c->StepKernel();
        if (!k)
            continue;
        bool plain = true;
        for (size_t j = 0; j < c->Inputs.size(); ++j)
            plain = plain && (c->InRefs[j].cell >= 0 || c->InRefs[j].cell == TPinRef::kOpen);
        for (size_t j = 0; j < c->Outputs.size(); ++j)
            plain = plain && c->OutRefs[j].cell >= 0 && !c->OutRefs[j].shared;
        if (!plain || c->Inputs.size() > size_t(INT16_MAX))
            continue;
        s.Kernel = k;
        if (const void* state = c->StepKernelState()) {
            const ptrdiff_t at = static_cast<const char*>(state) - reinterpret_cast<const char*>(c);
            s.StateAt = at > 0 && at < 0xFFE0 ? uint16_t(at) : 0;
        } else {
            s.Component = nullptr;
        }
        s.Refs = c->InRefs;
        s.Inputs = int16_t(c->Inputs.size());
    }
    for (size_t i = slots_.size(); i-- > 1;) {
        TStepSlot& s = slots_[i];
        if (s.Kernel)
            s.Run = i + 1 < slots_.size() && slots_[i + 1].Kernel == s.Kernel ? slots_[i + 1].Run + 1 : 1;
    }
}

void LeaveStepKernel(TStepSlot& slot, TIOBauteil& component)
{
    const TStepKernel k = slot.Kernel;
    if (!k)
        return;
    slot.Kernel = nullptr;
    slot.Component = &component;
    slot.StateAt = 0;
    slot.Run = 0;
    // The runs before it end where it stood.
    TStepSlot* p = &slot;
    for (int32_t d = 1; (--p)->Kernel == k; ++d)
        p->Run = d;
}

void TRunPlan::Release()
{
    for (TIOBauteil* c : Components) {
        c->InRefs = c->OutRefs = nullptr;
        c->Cells = nullptr;
        c->StepSlot = nullptr;
    }
    for (TStepSlot& s : slots_)
        s.Kernel = nullptr;
}

void TRunPlan::StartAll()
{
    for (TIOBauteil* c : Components)
        c->SimStart();
    for (TPlatine* s : macroSheets_)
        s->Plan.StartAll();
}


// ---- step, tick ----

void TRunPlan::Step()
{
    // Only the top sheet steps: its array holds the macro sheets' components.
    if (sheet_.ParentSheet != nullptr)
        return;
    ++StepCount;
    {
        // A component's error may leave the step; the depth must follow it.
        struct Depth {
            int* d;
            ~Depth() { --*d; }
        } depth{&stepDepth_};
        ++stepDepth_;
        // A slot with a kernel runs on the plan's arrays, which lie side by
        // side in step order; the others call their component, and kernels
        // that keep state read it in theirs. In a circuit that outgrows the
        // caches, fetching what will be read of those components far enough
        // ahead keeps the loads in flight while earlier slots run: the start
        // of the object for Calculate, the state for a kernel (at the
        // object's end, a line the start would not bring). Slots without a
        // component have nothing to fetch. In a small circuit everything is
        // near and the fetches would only cost.
        const TStepSlot* ss = slots_.data();
        const size_t n = slots_.size();
        Extended* const cells = cells_.data();
        constexpr size_t kAhead = 32;
        constexpr size_t kNear = 2048;
        const bool far = n > kNear;
        size_t i = 1;
        while (i < n) {
            const TStepSlot& s = ss[i];
            if (far && i + kAhead < n) {
                const TStepSlot& a = ss[i + kAhead];
                if (a.Component) {
                    const char* at = reinterpret_cast<const char*>(a.Component) + a.StateAt;
                    __builtin_prefetch(at);
                    __builtin_prefetch(at + 31);
                }
            }
            if (s.Kernel) {
                s.Kernel(&s, size_t(s.Run), cells);
                i += size_t(s.Run);
                continue;
            }
            s.Component->Calculate();
            ++i;
        }
    }
    // The sheet shown in the editor (the top or a macro's) redraws its live
    // states at about 57 times a second.
    const int32_t rate = Program().MeasuredStepRate;
    if (rate > 60 && StepCount % (rate / 57) == 0) {
        TSheetUi* ui = nullptr;
        for (TPlatine* s : stepSheets_) {
            if (!s->Visible || !(ui || (ui = SheetUi())))
                continue;
            if (sheet_.ShowLineStates)
                ui->LineStateRedraw(*s);
            if (sheet_.ShowLiveStates)
                ui->LiveStateRedraw(*s);
        }
    }
}


void TRunPlan::TimerTick()
{
    for (TBauteil* o : TickObjects)
        o->TimerTick();
    for (TPlatine* s : macroSheets_)
        s->Plan.TimerTick();
    if (sheet_.Visible) {
        TPlatine* top = sheet_.TopSheet();
        if (TSheetUi* ui = SheetUi()) {
            if (top->ShowLineStates)
                ui->LineStateRedraw(sheet_);
            if (top->ShowLiveStates)
                ui->LiveStateRedraw(sheet_);
        }
    }
}

} // namespace vk
