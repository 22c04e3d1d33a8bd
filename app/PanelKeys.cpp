// The front-panel window's keys (in a run the function keys and the
// elements' hotkeys, in design mode the moves of the selection), its grid and
// the tool panel that opens under the mouse.
#include "app/Frontpl.h"

#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Publics.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/PanelGlobals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace vk {

// ---------------------------------------------------------------------------
// Grid and keys

void TFrontplatte::SetRaster(int step)
{
    PanelGlobals().GridStep = step;
    if (current_) {
        current_->update();
        current_->RefreshTransparency();
    }
}

void TFrontplatte::SB_CursorClick(int tag)
{
    if (!current_ || current_->SelectionList.empty())
        return;
    const int g = PanelGlobals().GridStep;
    int dx = 0, dy = 0;
    switch (tag) {
    case 1: dx = -g; break;
    case 2: dy = -g; break;
    case 3: dy = g; break;
    case 4: dx = g; break;
    default: return;
    }
    current_->KeyboardMove(dx, dy);
}

void TFrontplatte::FormKeyDown(int qtKey, Qt::KeyboardModifiers mods)
{
    if (qtKey == Qt::Key_Escape) {
        if (OnStop)
            OnStop();
        return;
    }
    if (qtKey == Qt::Key_F9) {
        if (OnStart)
            OnStart();
        return;
    }
    if (runMode_) {
        switch (qtKey) {
        case Qt::Key_F1: HelpBtnClick(); break;
        case Qt::Key_F2: SaveBtnClick(); break;
        case Qt::Key_F3: OpenBtnClick(); break;
        case Qt::Key_F4: CopyBtnClick(); break;
        case Qt::Key_F5: PrintBtnClick(); break;
        case Qt::Key_F6: HWBtnClick(); break;
        case Qt::Key_F7: SetupBtnClick(); break;
        case Qt::Key_F8:
            // As the click: the button and the hints switch together.
            if (buttonShown(HintBtn)) {
                HintBtn->setChecked(!HintBtn->isChecked());
                HintBtnClick();
            }
            break;
        default: break;
        }
        const uint16_t code = HotkeyCodeFromQt(qtKey);
        const uint8_t shift = ShiftStateFromQt(mods);
        root_->HotkeyDown(code, shift);
        for (THotkey* h : HotkeyReceivers())
            h->KeyDown(code, shift);
        return;
    }
    if (Program().RunOnly)
        return;
    auto& g = PanelGlobals();
    const int saved = g.GridStep;
    if (mods & Qt::ControlModifier)
        g.GridStep = 1;
    switch (qtKey) {
    case Qt::Key_Left: SB_CursorClick(1); break;
    case Qt::Key_Up: SB_CursorClick(2); break;
    case Qt::Key_Down: SB_CursorClick(3); break;
    case Qt::Key_Right: SB_CursorClick(4); break;
    case Qt::Key_F1:
        // The program's help, as every other help command opens it.
        ShowHelpContext(0);
        break;
    default: break;
    }
    g.GridStep = saved;
}

void TFrontplatte::FormKeyUp(int qtKey, Qt::KeyboardModifiers mods)
{
    if (!runMode_)
        return;
    const uint16_t code = HotkeyCodeFromQt(qtKey);
    root_->HotkeyUp(code, ShiftStateFromQt(mods));
    for (THotkey* h : HotkeyReceivers())
        h->KeyUp(code);
}

// A key reaches the focus widget first; the filter below has seen it there.
// Only keys that the window received itself are handled here.
namespace {

bool KeyIsOwn(const QWidget* window)
{
    const QWidget* f = QApplication::focusWidget();
    return !f || f == window || !window->isAncestorOf(f);
}

} // namespace

void TFrontplatte::keyPressEvent(QKeyEvent* e)
{
    if (KeyIsOwn(this))
        FormKeyDown(e->key(), e->modifiers());
}

void TFrontplatte::keyReleaseEvent(QKeyEvent* e)
{
    if (KeyIsOwn(this) && !e->isAutoRepeat())
        FormKeyUp(e->key(), e->modifiers());
}

void TFrontplatte::ToolbarTick(QPoint mouse)
{
    const bool D = !runMode_ && !Program().RunOnly;
    auto inside = [&](QWidget* w) {
        QRect r = w->geometry();
        r.setTop(r.top() - 5);
        return r.contains(mouse);
    };
    if (Opt.ToolbarMode == 1 || Opt.ToolbarMode == 2) {
        NewToolPanel->setFixedHeight(inside(NewToolPanel) ? NewToolPanel->height() : 2);
        Statusbar->setFixedHeight(inside(Statusbar) ? 24 : 2);
    } else {
        NewToolPanel->setFixedHeight(25);
        if (D)
            Statusbar->setFixedHeight(24);
    }
}

void TFrontplatte::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && current_)
        current_->RefreshTransparency();
}

bool TFrontplatte::eventFilter(QObject* o, QEvent* e)
{
    if (o == NewToolPanel && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove)) {
        const bool closedInRun = Opt.ToolbarMode == 2 && (runMode_ || Program().RunOnly);
        if (!closedInRun)
            NewToolPanel->setFixedHeight(25);
    } else if (o == Statusbar && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove)) {
        Statusbar->setFixedHeight(24);
    }
    if (o->isWidgetType() && (o == this || isAncestorOf(static_cast<QWidget*>(o)))) {
        // The window's hint option covers every tool tip of the window.
        if (e->type() == QEvent::ToolTip && !Opt.ShowHint)
            return true;
        // Design mode: the elements under the mouse are disabled, so their
        // moves reach the designer only through this filter.
        if (e->type() == QEvent::MouseMove && !runMode_ && current_ && current_->isEditing) {
            auto* w = static_cast<QWidget*>(o);
            if (w != current_ && current_->isAncestorOf(w) && !(static_cast<QMouseEvent*>(e)->buttons())) {
                const QPoint p = current_->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
                current_->ShowHintAt({p.x(), p.y()});
            }
        }
    }
    // Key preview: keys meant for a child of this window reach the window first.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && o != this && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        // Only at the focus widget: the same event passes the filter again for
        // every parent it propagates to.
        if (w->window() == this && isAncestorOf(w) && w == QApplication::focusWidget()) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (e->type() == QEvent::KeyPress)
                FormKeyDown(k->key(), k->modifiers());
            else if (!k->isAutoRepeat())
                FormKeyUp(k->key(), k->modifiers());
            const int key = k->key();
            return key == Qt::Key_Escape || (key >= Qt::Key_F1 && key <= Qt::Key_F9) ||
                   (!runMode_ && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                                  key == Qt::Key_Down));
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace vk
