#pragma once
// What the web browser element needs of a browser: a view inside a rectangle
// of a widget, navigation, refresh, forward and back, and whether it is
// loading, with the page's address and title. The program browses through
// Qt WebEngine, in a library beside it that is loaded on first use; tests
// put a recording fake in its place.
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vk {

class IBrowserBackend {
public:
    virtual ~IBrowserBackend() = default;
    virtual void Navigate(const std::string& url) = 0;
    virtual void Refresh() = 0;
    virtual void Forward() = 0;
    virtual void Back() = 0;
    virtual bool IsBusy() const = 0;
    virtual std::string Url() const = 0;
    virtual std::string Title() const = 0;
};

using BrowserBackendFactory = std::function<std::unique_ptr<IBrowserBackend>(QWidget* parent, const QRect& view)>;
// The factory new browser views use; a null factory restores Qt WebEngine's.
void SetBrowserBackendFactory(BrowserBackendFactory f);
// Null when the WebEngine library beside the program cannot be loaded: the
// element then shows its frame without a page.
std::unique_ptr<IBrowserBackend> MakeBrowserBackend(QWidget* parent, const QRect& view);
// That library: "VKWebView.so" in the program's folder.
std::string WebViewLibraryFile();

// Only web pages and local files are shown: other schemes (javascript:, data:,
// custom handlers) could run code or programs on the user's machine.
bool IsBrowsableAddress(const std::string& url);

} // namespace vk
