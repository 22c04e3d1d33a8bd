#pragma once
// One pass of the user-interface event loop, as the run driver, waits and
// long loops give it. Tests replace the pump to run without a display and to
// count the passes.
#include <functional>

namespace vk {

// Runs the installed pump: by default QCoreApplication::processEvents() when
// an application object exists, else nothing.
void ProcessMessages();

// Replaces the pump; an empty function restores the default. Set it from the
// user-interface thread while nothing is pumping.
void SetEventPump(std::function<void()> pump);

// Installs a pump for one scope and restores the previous one.
class ScopedEventPump {
public:
    explicit ScopedEventPump(std::function<void()> pump);
    ~ScopedEventPump();
    ScopedEventPump(const ScopedEventPump&) = delete;
    ScopedEventPump& operator=(const ScopedEventPump&) = delete;
private:
    std::function<void()> previous_;
};

} // namespace vk
