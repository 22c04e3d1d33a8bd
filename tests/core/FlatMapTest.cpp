// The flat map against the standard map: random inserts, look-ups and
// erases (which shift entries back in their probe runs) must agree.
#include "core/FlatMap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace vk {
namespace {

TEST(FlatMap, AgreesWithTheStandardMapUnderRandomEdits)
{
    std::mt19937_64 rng(7);
    // Few distinct keys: many hits, many erases inside probe runs.
    for (uint64_t keySpace : {uint64_t(40), uint64_t(5000)}) {
        TFlatMap<int> flat;
        std::unordered_map<uint64_t, int> ref;
        for (int step = 0; step < 60000; ++step) {
            const uint64_t k = rng() % keySpace * 0x10000;   // spaced like packed points
            switch (rng() % 4) {
            case 0:
            case 1:
                flat[k] += 1;
                ref[k] += 1;
                break;
            case 2:
                EXPECT_EQ(flat.erase(k), ref.erase(k) == 1);
                break;
            default: {
                const int* v = flat.find(k);
                const auto it = ref.find(k);
                ASSERT_EQ(v != nullptr, it != ref.end()) << step;
                if (v)
                    EXPECT_EQ(*v, it->second);
            }
            }
            ASSERT_EQ(flat.size(), ref.size()) << step;
        }
        for (const auto& [k, v] : ref)
            ASSERT_NE(flat.find(k), nullptr);
        flat.clear();
        EXPECT_TRUE(flat.empty());
        EXPECT_EQ(flat.find(ref.empty() ? 0 : ref.begin()->first), nullptr);
    }
}

TEST(FlatMap, EmplaceKeepsTheFirstValue)
{
    TFlatMap<size_t> m;
    EXPECT_TRUE(m.emplace(42, 1).second);
    EXPECT_FALSE(m.emplace(42, 2).second);
    EXPECT_EQ(*m.find(42), 1u);
    EXPECT_EQ(m.find(43), nullptr);
    EXPECT_FALSE(m.erase(43));
}

} // namespace
} // namespace vk
