// The browser view of the panel's web browser element, on Qt WebEngine. It
// is a library of its own that the program loads when a panel first shows
// a browser: WebEngine maps about half the program's memory and slows every
// start, and most projects hold no browser.
#include "panel/controls/BrowserBackend.h"

#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {

class TWebEngineBackend final : public vk::IBrowserBackend {
public:
    TWebEngineBackend(QWidget* parent, const QRect& rect) : view_(new QWebEngineView(parent))
    {
        view_->setGeometry(rect);
        QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] { busy_ = true; });
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool) { busy_ = false; });
        view_->show();
    }
    ~TWebEngineBackend() override { delete view_; }

    void Navigate(const std::string& url) override
    {
        view_->setUrl(QUrl::fromUserInput(QString::fromStdString(url)));
    }
    void Refresh() override { view_->reload(); }
    void Forward() override { view_->forward(); }
    void Back() override { view_->back(); }
    bool IsBusy() const override { return busy_; }
    std::string Url() const override { return view_->url().toString().toStdString(); }
    std::string Title() const override { return view_->title().toStdString(); }

private:
    QWebEngineView* view_;
    bool busy_ = false;
};

} // namespace

// The library stays loaded once loaded, so the program deletes the view
// through its virtual destructor.
extern "C" __attribute__((visibility("default"))) vk::IBrowserBackend* VkCreateWebView(QWidget* parent,
                                                                                      const QRect& view)
{
    return new TWebEngineBackend(parent, view);
}
