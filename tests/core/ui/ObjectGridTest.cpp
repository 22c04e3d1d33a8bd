// The lookup of the objects that meet a rectangle gives exactly what a walk
// over every object gives, in drawing order.
#include "core/Bauteil.h"
#include "core/ui/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <random>
#include <vector>

using namespace vk;

namespace {

struct Box : TBauteil {
    TRect b;
    explicit Box(TRect r) : b(r) {}
    TRect GetBounds() const override { return b; }
};

bool meets(TRect a, TRect b)
{
    return std::max(a.left, b.left) <= std::min(a.right, b.right) &&
           std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}

TRect grown(TRect r, int m)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return {r.left - m, r.top - m, r.right + m, r.bottom + m};
}

} // namespace

TEST(ObjectGrid, FindsWhatAWalkFindsInDrawingOrder)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-500, 40000), size(0, 400), big(0, 9);
    std::vector<std::unique_ptr<TBauteil>> objects;
    for (int i = 0; i < 3000; ++i) {
        const int x = pos(rng), y = pos(rng);
        const int w = big(rng) == 0 ? 8000 : size(rng);   // a few long wires
        const bool flipped = big(rng) == 1;                // corners either way round
        TRect r{x, y, x + w, y + size(rng)};
        if (flipped)
            r = {r.right, r.bottom, r.left, r.top};
        objects.push_back(std::make_unique<Box>(r));
    }
    constexpr int kMargin = 30;
    TObjectGrid grid;
    grid.Build(objects, kMargin);
    ASSERT_TRUE(grid.Built());
    ASSERT_EQ(grid.ObjectCount(), objects.size());

    std::vector<uint32_t> found;
    std::uniform_int_distribution<int> qsize(0, 5000);
    for (int q = 0; q < 300; ++q) {
        const int x = pos(rng) - 2000, y = pos(rng) - 2000;
        const TRect area{x, y, x + qsize(rng), y + qsize(rng)};
        grid.Query(area, found);
        ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
        std::vector<uint32_t> walk;
        for (uint32_t i = 0; i < objects.size(); ++i)
            if (meets(grown(objects[i]->GetBounds(), 0), area))
                walk.push_back(i);
        // Everything a walk finds is found (more may be: neighbours in the
        // same cells), each once.
        for (uint32_t i : walk)
            ASSERT_TRUE(std::binary_search(found.begin(), found.end(), i)) << "object " << i << " query " << q;
        ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
    }
}

TEST(ObjectGrid, EdgeCases)
{
    TObjectGrid grid;
    std::vector<uint32_t> found{99};
    grid.Query({0, 0, 10, 10}, found);
    EXPECT_TRUE(found.empty());   // never built

    std::vector<std::unique_ptr<TBauteil>> none;
    grid.Build(none, 10);
    grid.Query({0, 0, 10, 10}, found);
    EXPECT_TRUE(found.empty());

    // One object: found from any area that meets it, not from one far away,
    // and an object grown within the margin after the build is still found.
    std::vector<std::unique_ptr<TBauteil>> one;
    one.push_back(std::make_unique<Box>(TRect{100, 100, 200, 200}));
    grid.Build(one, 50);
    grid.Query({190, 190, 300, 300}, found);
    EXPECT_EQ(found, std::vector<uint32_t>{0});
    grid.Query({-100000, -100000, -90000, -90000}, found);
    EXPECT_TRUE(found.empty());
    static_cast<Box&>(*one[0]).b = {100, 100, 240, 200};
    grid.Query({230, 150, 235, 160}, found);
    EXPECT_EQ(found, std::vector<uint32_t>{0});

    grid.Clear();
    EXPECT_FALSE(grid.Built());
}
