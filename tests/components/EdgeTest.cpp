#include "components/Edge.h"

#include <gtest/gtest.h>

using vk::TEdge;

TEST(Edge, RisingAndFallingAgainstTheLastStoredLevel)
{
    TEdge e;
    struct Step { bool level; bool rising; bool falling; } steps[] = {
        {false, false, false}, {true, true, false}, {true, false, false}, {false, false, true}, {false, false, false}};
    for (auto s : steps) {
        EXPECT_EQ(e.Rising(s.level), s.rising);
        EXPECT_EQ(e.Falling(s.level), s.falling);
        e.Store(s.level);
    }
    // a high level kept from an earlier run gives no rising edge at the start
    e.Store(true);
    EXPECT_FALSE(e.Rising(true));
}
