#pragma once
// What the display elements share: a repeating timer that tests can fire by
// hand (pointer inertia, bar attack and decay), an invalidation seam that
// tests can watch, and the general number text of range labels.
#include "panel/base/FP_Element.h"

#include <functional>
#include <memory>

class QTimer;

namespace vk {

// A repeating timer in the user-interface thread. An interval of 0 stops it.
// While a TManualTickTimers scope is open, new timers start no Qt timer and
// ticks come only from Fire.
class TTickTimer {
public:
    explicit TTickTimer(int intervalMs);
    ~TTickTimer();
    TTickTimer(const TTickTimer&) = delete;
    TTickTimer& operator=(const TTickTimer&) = delete;

    void SetInterval(int ms);
    int Interval() const { return interval_; }
    // One tick, as the timer would deliver it (nothing while stopped).
    void Fire();

    std::function<void()> OnTick;

private:
    int interval_;
    std::unique_ptr<QTimer> timer_;
};

class TManualTickTimers {
public:
    TManualTickTimers();
    ~TManualTickTimers();
    TManualTickTimers(const TManualTickTimers&) = delete;
    TManualTickTimers& operator=(const TManualTickTimers&) = delete;
};

// Base of the display elements that repaint only what changed.
class TDisplayElement : public TFP_Element {
public:
    using TFP_Element::TFP_Element;
    // Watches every area the element or one of its painters invalidates;
    // the widgets' update() runs when unset.
    std::function<void(const TRect&)> InvalidateHook;

    // Invalidates r of the widget w (the element or one of its children).
    void InvalidateOn(QWidget& w, const TRect& r);
    void InvalidateOn(QWidget& w);
};

// The general number format: up to 15 significant digits, the decimal
// separator of the program.
std::string GeneralNumberText(double v);

} // namespace vk
