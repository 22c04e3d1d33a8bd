#pragma once
// The run plan of one sheet, built by the preparation of a run: what each
// step calculates (the components in drawing order, then the macro sheets
// depth first), what each display tick reaches, and the nets with their
// drivers. The step only walks these lists and allocates nothing.
#include "core/PinCell.h"

#include <cstdint>

#include <vector>

namespace vk {

class TBauteil;
class TBauteilPin;
class TIOBauteil;
class TMakro;
class TPlatine;
class TSegment;

class TRunPlan {
public:
    explicit TRunPlan(TPlatine& sheet) : sheet_(sheet) {}
    TRunPlan(const TRunPlan&) = delete;
    TRunPlan& operator=(const TRunPlan&) = delete;

    // Numbers the nets, gives every input its driving output and every output
    // the outputs of its net, then starts every component. Called on the top
    // sheet; the macro sheets get their plans on the way.
    void Prepare();
    // One step: every component in drawing order, then the macro sheets depth
    // first. Re-entrant: hardware waits call it from inside a component.
    void Step();
    void TimerTick();
    void StartAll();
    // True while this (top) sheet is inside a step (also a nested one).
    bool InStep() const { return stepDepth_ > 0; }

    std::vector<TIOBauteil*> Components;
    std::vector<TBauteil*> TickObjects;
    std::vector<TMakro*> Macros;
    std::vector<TSegment*> Wires;
    int32_t StepCount = 0;

    // This sheet's components let go of the plan's pin arrays (the end of a
    // run; each sheet's stop calls it): they read their pins one by one again
    // until the next preparation.
    void Release();

private:
    void collect(TPlatine& top);
    void resolveDrivers(const std::vector<TBauteilPin*>& driverOfNet);
    void flatComponents(std::vector<TIOBauteil*>& out) const;
    void bindCells(const std::vector<TIOBauteil*>& flat);
    void buildSlots();
    void stepOrder(std::vector<TIOBauteil*>& out, std::vector<TPlatine*>& sheets);

    TPlatine& sheet_;
    std::vector<TPlatine*> macroSheets_;   // the sheets of Macros, for the step
    int stepDepth_ = 0;
    // Built by the top sheet's preparation: one value cell for every output
    // of the circuit, in step order, and every component's pins as indexes.
    std::vector<Extended> cells_;
    std::vector<TPinRef> refs_;
    // The top sheet's step: the components of every sheet in step order, with
    // the kernels they offer (empty on macro sheets), and every sheet, for
    // the live redraw of the one shown.
    std::vector<TStepSlot> slots_;
    std::vector<TPlatine*> stepSheets_;
};

} // namespace vk
