#pragma once
// Work that must run on the thread owning a widget or the application (web
// requests and message boxes arrive on other threads).
#include <functional>

class QObject;

namespace vk {

// Runs f on the thread of owner and returns when it has run; at once when
// the caller is already on that thread.
void RunOnThreadOf(QObject* owner, const std::function<void()>& f);

} // namespace vk
