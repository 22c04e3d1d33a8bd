/*
 * Turns a window's command table into Qt objects and then works on those objects by row name.
 * BuildCommands walks the rows in table order and makes a menu, action, separator or tool button
 * for each row. It records each named object in the shared TCommandObjects and can also store it
 * in the window member the row points at. TranslateCommands and LockCommands later find the
 * objects again through that TCommandObjects, so they only reach rows that BuildCommands has
 * already made. A row placed in a menu has to come after that menu's own row, because the menu is
 * looked up among the objects made so far.
 */
#pragma once
// Makes a window's menus and buttons from its command table, sets their
// texts in a language and locks them for a run. Included by the windows'
// table files only: it brings the widget headers.
#include "app/CommandTable.h"
#include "app/Pictures.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace vk {

// Null when no object has that name or when the object is not an action.
inline QAction* CommandAction(const TCommandObjects& made, std::string_view name)
{
    return qobject_cast<QAction*>(made.Find(name));
}
inline QMenu* CommandMenu(const TCommandObjects& made, std::string_view name)
{
    return qobject_cast<QMenu*>(made.Find(name));
}

// bars: the button bars by name (a QToolBar, or a widget with a box layout).
template <class W>
void BuildCommands(W& w, TCommandObjects& made, std::span<const TCommand<W>> rows, QMenuBar* menuBar,
                   std::initializer_list<std::pair<const char*, QWidget*>> bars)
{
    // Finds a button bar by name with a linear search through the list passed in; gives null when
    // the list has no bar of that name.
    auto bar = [&](const char* name) -> QWidget* {
        for (const auto& [n, b] : bars)
            if (std::strcmp(n, name) == 0)
                return b;
        return nullptr;
    };
    for (const TCommand<W>& c : rows) {
        // The function pointer is copied into each connection; w is the connection's context, so
        // Qt drops the connection when the window is destroyed.
        const auto run = c.run;
        switch (c.kind) {
        case TCommandKind::Menu: {
            QMenu* m = nullptr;
            // A pop-up menu belongs to the window and is put on no bar or menu, so its place is
            // not read.
            if (c.flags & cmd::Popup)
                m = new QMenu(&w);
            else if (std::strcmp(c.place, kMenuBar) == 0)
                m = menuBar->addMenu(QString());
            else
                m = CommandMenu(made, c.place)->addMenu(QString());
            m->setObjectName(c.name);
            // For a menu, run is called every time the menu is about to open, for example to
            // update its items.
            if (run)
                QObject::connect(m, &QMenu::aboutToShow, &w, [&w, run] { run(w); });
            if (c.menu)
                w.*c.menu = m;
            made.Add(c.name, m);
            break;
        }
        case TCommandKind::Item: {
            QAction* a = nullptr;
            // A window key is an action on the window itself, reached by its shortcut while any
            // child of the window has focus.
            if (std::strcmp(c.place, kWindowKeys) == 0) {
                a = new QAction(&w);
                a->setShortcutContext(Qt::WindowShortcut);
                w.addAction(a);
            } else {
                a = CommandMenu(made, c.place)->addAction(QString());
            }
            a->setObjectName(c.name);
            if (c.key)
                a->setShortcut(QKeySequence(c.key));
            // Flags are tested bit by bit; Checked sets the initial state only when Checkable is
            // also set.
            a->setCheckable(c.flags & cmd::Checkable);
            a->setChecked(c.flags & cmd::Checked);
            if (c.flags & cmd::NoRepeat)
                a->setAutoRepeat(false);
            if (c.flags & cmd::Hidden)
                a->setVisible(false);
            if (run)
                QObject::connect(a, &QAction::triggered, &w, [&w, run] { run(w); });
            if (c.action)
                w.*c.action = a;
            made.Add(c.name, a);
            break;
        }
        case TCommandKind::Separator:
            // A separator goes into a menu when its place names a menu; otherwise it becomes a gap
            // in a QToolBar. A bar built on a box layout gets nothing.
            if (QMenu* m = CommandMenu(made, c.place)) {
                QAction* s = m->addSeparator();
                if (c.name && *c.name)
                    s->setObjectName(c.name);
                if (c.flags & cmd::Hidden)
                    s->setVisible(false);
                // A separator is recorded only when it has a non-empty name, so TranslateCommands
                // and LockCommands never find the unnamed ones.
                if (c.name && *c.name)
                    made.Add(c.name, s);
            } else if (auto* tb = qobject_cast<QToolBar*>(bar(c.place))) {
                tb->addSeparator();
            }
            break;
        case TCommandKind::Button: {
            QWidget* holder = bar(c.place);
            auto* b = new QToolButton(holder);
            b->setObjectName(c.name);
            // A button with a picture shows only its icon: a 27 by 27 button around a 22 by 22
            // icon.
            if (c.picture) {
                b->setIcon(ToolPicture(c.picture));
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
                b->setFixedSize(27, 27);
                b->setIconSize(QSize(22, 22));
            }
            // Auto-raise, the flat look until hovered, is used only on a real QToolBar, not on a
            // bar built on a box layout.
            b->setAutoRaise(qobject_cast<QToolBar*>(holder) != nullptr);
            // The initial text is the label, or else the name; TranslateCommands later replaces
            // the name with the hint.
            b->setText(c.label ? c.label : c.name);
            b->setCheckable(c.flags & cmd::Checkable);
            b->setChecked(c.flags & cmd::Checked);
            b->setAutoExclusive(c.flags & cmd::Exclusive);
            if (auto* tb = qobject_cast<QToolBar*>(holder))
                tb->addWidget(b);
            else if (auto* box = qobject_cast<QBoxLayout*>(holder->layout()))
                box->addWidget(b);
            if (run)
                QObject::connect(b, &QToolButton::clicked, &w, [&w, run] { run(w); });
            if (c.button)
                w.*c.button = b;
            made.Add(c.name, b);
            break;
        }
        }
    }
}

// Captions of menus and items; hints of buttons (a button without a face
// of its own shows its hint as its text, for the accessibility tools).
template <class W>
void TranslateCommands(const TCommandObjects& made, std::span<const TCommand<W>> rows, int language)
{
    for (const TCommand<W>& c : rows) {
        // Rows without German text, such as separators, keep whatever text they were built with.
        if (!c.text.de)
            continue;
        const QString text = QString::fromStdString(CommandText(c, language));
        QObject* o = made.Find(c.name);
        if (auto* m = qobject_cast<QMenu*>(o))
            m->setTitle(text);
        else if (auto* a = qobject_cast<QAction*>(o))
            a->setText(text);
        else if (auto* b = qobject_cast<QToolButton*>(o)) {
            // The hint is stored both as the tool tip and as the vkHint property.
            b->setProperty("vkHint", text);
            b->setToolTip(text);
            // A button with its own label keeps that label as its face and gets the hint only as a
            // tool tip.
            if (!c.label)
                b->setText(text);
        }
    }
}

// A run disables every command the table does not mark as one of the run's.
template <class W>
void LockCommands(const TCommandObjects& made, std::span<const TCommand<W>> rows, bool lock)
{
    for (const TCommand<W>& c : rows) {
        // InRun rows and separators are never locked, so they stay usable during a run.
        if ((c.flags & cmd::InRun) || c.kind == TCommandKind::Separator)
            continue;
        QObject* o = made.Find(c.name);
        if (auto* m = qobject_cast<QMenu*>(o))
            m->menuAction()->setEnabled(!lock);
        else if (auto* a = qobject_cast<QAction*>(o))
            a->setEnabled(!lock);
        else if (auto* b = qobject_cast<QToolButton*>(o))
            b->setEnabled(!lock);
    }
}

} // namespace vk
