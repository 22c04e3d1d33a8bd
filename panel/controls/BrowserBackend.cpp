#include "panel/controls/BrowserBackend.h"

#include "platform/Paths.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <QUrl>

namespace vk {

Q_LOGGING_CATEGORY(lcBrowser, "velmarok.browser")

namespace {

BrowserBackendFactory& Factory()
{
    static BrowserBackendFactory f;
    return f;
}

// The WebEngine view lives in a library beside the program, loaded the first
// time a browser is shown (see webview/).
using CreateWebView = IBrowserBackend* (*)(QWidget*, const QRect&);

// Tried again after a failure: the library may be installed meanwhile.
CreateWebView LoadWebView()
{
    static CreateWebView create = nullptr;
    if (!create) {
        QLibrary lib(QString::fromStdString(WebViewLibraryFile()));
        create = reinterpret_cast<CreateWebView>(lib.resolve("VkCreateWebView"));
        if (!create)
            qCWarning(lcBrowser, "no web browser view: %s", qPrintable(lib.errorString()));
    }
    return create;
}

} // namespace

std::string WebViewLibraryFile() { return ProgramFolder() + "VKWebView.so"; }

void SetBrowserBackendFactory(BrowserBackendFactory f)
{
    Factory() = std::move(f);
}

std::unique_ptr<IBrowserBackend> MakeBrowserBackend(QWidget* parent, const QRect& view)
{
    if (Factory())
        return Factory()(parent, view);
    if (CreateWebView create = LoadWebView())
        return std::unique_ptr<IBrowserBackend>(create(parent, view));
    return nullptr;
}

bool IsBrowsableAddress(const std::string& url)
{
    const QUrl u = QUrl::fromUserInput(QString::fromStdString(url));
    const QString scheme = u.scheme().toLower();
    const bool ok = u.isValid() && (scheme == "http" || scheme == "https" || scheme == "file");
    if (!ok)
        qCWarning(lcBrowser, "refused address %s", url.c_str());
    return ok;
}

} // namespace vk
