/*
 * Keeps the replaceable pump in a function-local static; ProcessMessages calls it when set and
 * falls back to Qt event processing otherwise.
 */
#include "platform/EventPump.h"

#include <QCoreApplication>

namespace vk {

namespace {

std::function<void()>& pump()
{
    static std::function<void()> p;
    return p;
}

} // namespace

void ProcessMessages()
{
    if (auto& p = pump()) {
        p();
        return;
    }
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void SetEventPump(std::function<void()> p) { pump() = std::move(p); }

// previous_ holds a copy of the pump in use, which is moved back when the scope ends.
ScopedEventPump::ScopedEventPump(std::function<void()> p) : previous_(pump()) { SetEventPump(std::move(p)); }
ScopedEventPump::~ScopedEventPump() { SetEventPump(std::move(previous_)); }

} // namespace vk
