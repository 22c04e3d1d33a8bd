#pragma once
// The scroll box of the sheet, the palette, the front panels and the property
// rows: smooth thumb tracking, scroll notifications with the Windows scroll
// codes, and zoom requests from the scroll bars (and the wheel) in zoom mode.
#include <QScrollArea>

#include <cstdint>
#include <functional>

class QKeyEvent;

namespace vk {

class TScrollBoxEx : public QScrollArea {
public:
    // The scroll codes passed to OnScroll.
    enum : uint16_t {
        SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
    };

    explicit TScrollBoxEx(QWidget* parent = nullptr);

    bool SmoothScrolling() const { return smooth_; }
    void SetSmoothScrolling(bool on);
    bool WillsteZoom = false;

    std::function<void(TScrollBoxEx*, uint16_t code, bool horizontal)> OnScroll;
    std::function<void(TScrollBoxEx*)> OnZoomUp;
    std::function<void(TScrollBoxEx*)> OnZoomDown;
    // Key is the Windows virtual-key code of the special key.
    std::function<void(TScrollBoxEx*, uint16_t key, bool& wanted)> OnWantSpecialKey;
    std::function<void(TScrollBoxEx*, QKeyEvent*)> OnKeyDown;
    std::function<void(TScrollBoxEx*, QKeyEvent*)> OnKeyPress;
    std::function<void(TScrollBoxEx*, QKeyEvent*)> OnKeyUp;

    // Whether the box takes a special key itself (arrows, Home, End, pages);
    // keys it does not want go on to its parent. 0 for other keys.
    static uint16_t SpecialKeyCode(int qtKey);
    bool WantsSpecialKey(uint16_t vk);

    // A pending zoom of the horizontal bar: 0 none, 1 up, 2 down.
    int PendingZoom() const { return pending_; }

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Action(int action, bool horizontal);
    void EndScroll(bool horizontal);
    void FireZoom(bool up);

    bool smooth_ = true;
    int pending_ = 0;
    bool wheel_ = false;
    int wheelDir_ = 0; // +1 towards the start (up), -1 towards the end
};

} // namespace vk
