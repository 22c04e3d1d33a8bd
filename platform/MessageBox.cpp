/*
 * Gives a Windows-style message box on Qt. MakeMessageRequest packs the flags into a request
 * (buttons in the low four bits, the icon in the next four, the default button's position in bits
 * 8..11). MessageBox then lets an installed handler answer it; without a usable display it logs
 * the text and returns the default answer, and otherwise it builds and runs a QMessageBox on the
 * application's thread and maps the clicked button back to its id.
 */
#include "platform/MessageBox.h"
#include "platform/MessageBoxWidget.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <mutex>

namespace vk {

namespace {

// Guards g_handler, which may be set and read from different threads.
std::mutex g_handlerMutex;
std::function<int(const MessageRequest&)> g_handler;

struct ButtonSet {
    int ids[3];
    int count;
};

ButtonSet buttonsOf(int kind)
{
    switch (kind) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
    // Any unknown kind gives a single OK button.
    default: return {{IDOK, 0, 0}, 1};
    }
}

QMessageBox::StandardButton standardButton(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

bool hasCancel(const ButtonSet& set)
{
    for (int i = 0; i < set.count; ++i)
        if (set.ids[i] == IDCANCEL)
            return true;
    return false;
}

bool haveDisplay()
{
    // A core application without widgets, or the offscreen and minimal platforms, cannot show a
    // dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

int showBox(const MessageRequest& r)
{
    std::unique_ptr<QMessageBox> box = BuildMessageBox(r);
    box->exec();
    return MessageBoxAnswer(*box, r);
}

} // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(const MessageRequest& r)
{
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(r.caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(r.caption));
    box->setText(QString::fromStdString(r.text));
    switch (r.icon) {
    case MB_ICONERROR: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
    default: break;
    }
    ButtonSet set = buttonsOf(r.buttons);
    QMessageBox::StandardButtons buttons;
    for (int i = 0; i < set.count; ++i)
        buttons |= standardButton(set.ids[i]);
    box->setStandardButtons(buttons);
    // defaultResult was already chosen among the set's buttons by MakeMessageRequest.
    box->setDefaultButton(standardButton(r.defaultResult));
    // Closing the window means Cancel where there is one, as on Windows.
    box->setEscapeButton(standardButton(hasCancel(set) ? IDCANCEL : r.defaultResult));
    return box;
}

int MessageBoxAnswer(const QMessageBox& box, const MessageRequest& r)
{
    ButtonSet set = buttonsOf(r.buttons);
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < set.count; ++i)
        if (clicked && box.button(standardButton(set.ids[i])) == clicked)
            return set.ids[i];
    // When no button of the set was clicked, the answer is Cancel where the set has one, otherwise
    // the default.
    return hasCancel(set) ? IDCANCEL : r.defaultResult;
}

std::string TitleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // "\r\n" counts as one break: "a\r\nb" becomes "a b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

MessageRequest MakeMessageRequest(const std::string& text, const std::string& caption, int buttons, int icon)
{
    int flags = buttons | icon;
    MessageRequest r;
    r.text = text;
    r.caption = TitleText(caption);
    r.buttons = flags & 0xF;
    // Kinds beyond MB_RETRYCANCEL fall back to a single OK button.
    if (r.buttons > MB_RETRYCANCEL)
        r.buttons = MB_OK;
    r.icon = flags & 0xF0;
    ButtonSet set = buttonsOf(r.buttons);
    // Bits 8..11 pick the default by position: 1 with MB_YESNO gives IDNO, and 2 with MB_YESNO,
    // beyond its two buttons, gives the first one, IDYES.
    int def = (flags >> 8) & 0xF;
    r.defaultResult = set.ids[def < set.count ? def : 0];
    return r;
}

int MessageBox(const std::string& text, const std::string& caption, int buttons, int icon)
{
    MessageRequest r = MakeMessageRequest(text, caption, buttons, icon);
    {
        std::function<int(const MessageRequest&)> handler;
        {
            // The handler is copied under the lock and called outside it, so a handler may itself
            // call SetMessageBoxHandler without deadlock.
            std::lock_guard lock(g_handlerMutex);
            handler = g_handler;
        }
        if (handler)
            return handler(r);
    }
    if (!haveDisplay()) {
        std::fprintf(stderr, "[message] %s: %s (answered %d)\n", r.caption.c_str(), r.text.c_str(), r.defaultResult);
        return r.defaultResult;
    }
    QCoreApplication* app = QCoreApplication::instance();
    int result = r.defaultResult;
    // The box is shown on the thread of the application object, and its answer is written back
    // through the captured result.
    RunOnThreadOf(app, [&] { result = showBox(r); });
    return result;
}

// An empty caption makes BuildMessageBox use the application name as title.
void ShowMessage(const std::string& text) { MessageBox(text, std::string(), MB_OK, 0); }

void SetMessageBoxHandler(std::function<int(const MessageRequest&)> handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

} // namespace vk
