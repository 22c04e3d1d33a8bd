/*
 * Indexes rectangles in a uniform grid stored as compressed per-cell lists. Build counts each
 * cell's entries, turns the counts into start offsets with a prefix sum, then fills items_. Query
 * walks the cells under a rectangle and reports each object once using the seen_ stamps, then
 * sorts the result. Build must run before Query returns anything.
 */
#include "core/ui/ObjectGrid.h"

#include "core/Bauteil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk {

namespace {

// Orders the corners, so left <= right and top <= bottom.
TRect normal(const TRect& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

} // namespace

// fill_ is not freed, so its storage is reused by the next Build.
void TObjectGrid::Clear()
{
    built_ = false;
    count_ = 0;
    cols_ = rows_ = 0;
    start_.clear();
    items_.clear();
    seen_.clear();
}

void TObjectGrid::Build(const std::vector<std::unique_ptr<TBauteil>>& objects, int32_t margin)
{
    std::vector<TRect> bounds(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        bounds[i] = objects[i]->GetBounds();
    Build(bounds, margin);
}

void TObjectGrid::Build(const std::vector<TRect>& bounds, int32_t margin)
{
    Clear();
    count_ = bounds.size();
    built_ = true;
    // An empty sheet counts as built with no cells; Query then returns nothing.
    if (bounds.empty())
        return;
    const auto box = [margin](const TRect& r) {
        const TRect b = normal(r);
        return TRect{b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
    };
    // The extents are kept in 64 bits, so the width and height below cannot overflow.
    int64_t minX = std::numeric_limits<int32_t>::max(), minY = minX;
    int64_t maxX = std::numeric_limits<int32_t>::min(), maxY = maxX;
    for (const TRect& r : bounds) {
        const TRect b = box(r);
        minX = std::min<int64_t>(minX, b.left);
        minY = std::min<int64_t>(minY, b.top);
        maxX = std::max<int64_t>(maxX, b.right);
        maxY = std::max<int64_t>(maxY, b.bottom);
    }
    // About one object a cell; never so fine that big objects fill many.
    const double w = double(maxX - minX + 1), h = double(maxY - minY + 1);
    // The side is the square root of the area per object: 1000 by 1000 units with 100 objects
    // gives 100. The side is never below 64.
    const double side = std::sqrt(w * h / double(bounds.size()));
    cell_ = int32_t(std::clamp(side, 64.0, 1e9));
    x0_ = int32_t(minX);
    y0_ = int32_t(minY);
    // At most 4096 columns and rows; objects past the last cell are clamped into it.
    cols_ = int32_t(std::min<int64_t>((maxX - minX) / cell_ + 1, 4096));
    rows_ = int32_t(std::min<int64_t>((maxY - minY) / cell_ + 1, 4096));
    const auto cellsOf = [&](const TRect& b, auto&& each) {
        const int32_t c0 = std::clamp((b.left - x0_) / cell_, 0, cols_ - 1);
        const int32_t c1 = std::clamp((b.right - x0_) / cell_, 0, cols_ - 1);
        const int32_t r0 = std::clamp((b.top - y0_) / cell_, 0, rows_ - 1);
        const int32_t r1 = std::clamp((b.bottom - y0_) / cell_, 0, rows_ - 1);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c)
                each(size_t(r) * size_t(cols_) + size_t(c));
    };
    // One extra entry: counts go to k + 1, so after the prefix sum start_[k] is where cell k's
    // list begins and start_.back() is the total.
    start_.assign(size_t(cols_) * size_t(rows_) + 1, 0);
    for (const TRect& r : bounds)
        cellsOf(box(r), [&](size_t k) { ++start_[k + 1]; });
    for (size_t k = 1; k < start_.size(); ++k)
        start_[k] += start_[k - 1];
    items_.resize(start_.back());
    // Kept between builds: a sheet indexed again and again allocates nothing.
    fill_.assign(start_.begin(), start_.end() - 1);
    // Objects are visited in order, so each cell's list is ascending.
    for (size_t i = 0; i < bounds.size(); ++i)
        cellsOf(box(bounds[i]), [&](size_t k) { items_[fill_[k]++] = uint32_t(i); });
    seen_.assign(bounds.size(), 0);
    stamp_ = 0;
}

void TObjectGrid::Query(const TRect& area, std::vector<uint32_t>& out) const
{
    out.clear();
    if (!built_ || cols_ == 0)
        return;
    const TRect r = normal(area);
    // An area wholly left of, above, right of or below the grid finds nothing; an area that
    // overlaps partly is clamped to the grid.
    if (r.right < x0_ || r.bottom < y0_ || (r.left - x0_) / cell_ >= cols_ || (r.top - y0_) / cell_ >= rows_)
        return;
    // When the stamp wraps to 0, old stamps could match again, so every mark is cleared first.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    const int32_t c0 = std::clamp((r.left - x0_) / cell_, 0, cols_ - 1);
    const int32_t c1 = std::clamp((r.right - x0_) / cell_, 0, cols_ - 1);
    const int32_t r0 = std::clamp((r.top - y0_) / cell_, 0, rows_ - 1);
    const int32_t r1 = std::clamp((r.bottom - y0_) / cell_, 0, rows_ - 1);
    for (int32_t row = r0; row <= r1; ++row)
        for (int32_t c = c0; c <= c1; ++c) {
            const size_t k = size_t(row) * size_t(cols_) + size_t(c);
            for (uint32_t j = start_[k]; j < start_[k + 1]; ++j) {
                const uint32_t i = items_[j];
                // An object listed in several cells is reported once per query.
                if (seen_[i] != stamp_) {
                    seen_[i] = stamp_;
                    out.push_back(i);
                }
            }
        }
    // The cells' lists are appended one after another, so the result is ascending only after this
    // sort.
    std::sort(out.begin(), out.end());
}

} // namespace vk
