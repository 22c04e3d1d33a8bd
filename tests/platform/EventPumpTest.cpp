/*
 * Tests ProcessMessages, which runs one pass of the Qt event loop unless a ScopedEventPump has put
 * a replacement function in its place. Replacements nest, and each one restores the one before it.
 */
#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vk;

TEST(EventPump, DefaultPumpRunsQueuedEvents)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    bool ran = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { ran = true; });
    // A zero-delay timer may need more than one pass, so up to 20 passes are allowed.
    for (int i = 0; i < 20 && !ran; ++i)
        ProcessMessages();
    EXPECT_TRUE(ran);
}

TEST(EventPump, ReplacedPumpCountsPassesAndIsRestored)
{
    int outer = 0, inner = 0;
    {
        ScopedEventPump a([&] { ++outer; });
        ProcessMessages();
        {
            ScopedEventPump b([&] { ++inner; });
            ProcessMessages();
            ProcessMessages();
        }
        ProcessMessages();
    }
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 2);

    // Back to the real loop: the fake pump no longer counts, queued events run.
    bool ran = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { ran = true; });
    for (int i = 0; i < 20 && !ran; ++i)
        ProcessMessages();
    EXPECT_TRUE(ran);
    EXPECT_EQ(outer, 2);
}
