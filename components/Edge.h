#pragma once
// Edge inputs: a component keeps the level its edge input had in the previous
// step and stores the new one at the end of every step, whatever else the
// step did. A run's start does not reset it: it is low after construction and
// afterwards the last level of the previous run.
namespace vk {

struct TEdge {
    bool Last = false;

    bool Rising(bool now) const { return now && !Last; }
    bool Falling(bool now) const { return !now && Last; }
    void Store(bool now) { Last = now; }
};

} // namespace vk
