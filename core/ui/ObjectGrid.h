#pragma once
// Which objects of a sheet meet a rectangle, without walking them all: the
// sheet is cut into square cells, each listing the objects whose bounds
// (grown by a margin) meet it, by their place in the drawing order.
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vk {

class TBauteil;

class TObjectGrid {
public:
    // Objects whose bounds change later by less than the margin are still
    // found.
    void Build(const std::vector<std::unique_ptr<TBauteil>>& objects, int32_t margin);
    // From the objects' bounds already taken, in drawing order.
    void Build(const std::vector<TRect>& bounds, int32_t margin);
    void Clear();
    bool Built() const { return built_; }
    size_t ObjectCount() const { return count_; }
    // The places of the objects whose cells meet r (sheet units, either
    // corner order), ascending: the drawing order.
    void Query(const TRect& r, std::vector<uint32_t>& out) const;

private:
    bool built_ = false;
    size_t count_ = 0;
    int32_t x0_ = 0, y0_ = 0, cell_ = 1, cols_ = 0, rows_ = 0;
    std::vector<uint32_t> start_;   // per cell, where its list begins in items_
    std::vector<uint32_t> items_;
    std::vector<uint32_t> fill_;
    mutable std::vector<uint32_t> seen_;
    mutable uint32_t stamp_ = 0;
};

} // namespace vk
