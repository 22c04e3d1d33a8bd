/*
 * Holds the tick timers and the repaint helpers used by display elements. While any
 * TManualTickTimers object exists, a new TTickTimer gets no QTimer, so nothing fires it on its
 * own. InvalidateOn routes a repaint through a hook, a batched repaint or a plain widget update.
 * GeneralNumberText formats numbers in general form with up to 15 digits, a capital E exponent and
 * the locale's decimal separator.
 */
#include "panel/controls/DisplayElement.h"

#include "panel/base/ElementRepaints.h"
#include "platform/NumberText.h"
#include "core/NumberFormat.h"

#include <QTimer>

#include <algorithm>

namespace vk {

namespace {
// The number of live TManualTickTimers objects; timers are checked against it only when they are
// created.
int manualScopes = 0;
}

TManualTickTimers::TManualTickTimers() { ++manualScopes; }
TManualTickTimers::~TManualTickTimers() { --manualScopes; }

TTickTimer::TTickTimer(int intervalMs)
    : interval_(-1)
{
    if (manualScopes == 0) {
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Fire(); });
    }
    SetInterval(intervalMs);
}

TTickTimer::~TTickTimer() = default;

void TTickTimer::SetInterval(int ms)
{
    // Negative intervals count as 0, which stops the timer.
    ms = std::max(ms, 0);
    if (ms == interval_)
        return;
    interval_ = ms;
    if (!timer_)
        return;
    if (ms == 0)
        timer_->stop();
    else
        timer_->start(ms);
}

void TTickTimer::Fire()
{
    // Ticks arriving while the interval is 0 are ignored.
    if (interval_ > 0 && OnTick)
        OnTick();
}

void TDisplayElement::InvalidateOn(QWidget& w, const TRect& r)
{
    // A hook takes precedence. Otherwise a batched repaint covers the whole widget, and only the
    // plain path converts the rectangle to a QRect with width and height.
    if (InvalidateHook)
        InvalidateHook(r);
    else if (BatchedRepaints())
        RepaintPart(w);
    else
        w.update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void TDisplayElement::InvalidateOn(QWidget& w)
{
    InvalidateOn(w, {0, 0, w.width(), w.height()});
}

std::string GeneralNumberText(double v)
{
    std::string s = ToGeneral(v, 15);
    // "1e+20" and "1e-07" are written "1E20" and "1E-7".
    if (const auto e = s.find('e'); e != std::string::npos) {
        std::string exponent = s.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
            exponent.erase(0, 1);
        // One digit is always kept, so an all-zero exponent stays "0".
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        s = s.substr(0, e) + (negative ? "E-" : "E") + exponent;
    }
    // Only the first '.' is replaced, and the general form contains at most one.
    const std::string sep = DecimalSeparator();
    if (sep != ".")
        if (auto p = s.find('.'); p != std::string::npos)
            s.replace(p, 1, sep);
    return s;
}

} // namespace vk
