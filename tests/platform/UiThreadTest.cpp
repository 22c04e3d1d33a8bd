#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vk;

TEST(UiThread, WorkFromAnotherThreadRunsOnTheOwnersThreadAndIsWaitedFor)
{
    QObject owner;
    QThread* ui = QThread::currentThread();
    QThread* ranOn = nullptr;
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread worker([&] {
        RunOnThreadOf(&owner, [&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        // The call came back only after the work ran.
        EXPECT_EQ(value, 42);
        returned = true;
    });
    while (!returned)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(ranOn, ui);

    // On the owner's thread the work runs at once, with no event loop.
    bool now = false;
    RunOnThreadOf(&owner, [&] { now = true; });
    EXPECT_TRUE(now);
}
