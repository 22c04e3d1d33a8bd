#include "panel/controls/BrowserBackend.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace vk {

Q_LOGGING_CATEGORY(lcBrowser, "velmarok.browser")

namespace {

BrowserBackendFactory& Factory()
{
    static BrowserBackendFactory f;
    return f;
}

class TWebEngineBackend final : public IBrowserBackend {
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

void SetBrowserBackendFactory(BrowserBackendFactory f)
{
    Factory() = std::move(f);
}

std::unique_ptr<IBrowserBackend> MakeBrowserBackend(QWidget* parent, const QRect& view)
{
    if (Factory())
        return Factory()(parent, view);
    return std::make_unique<TWebEngineBackend>(parent, view);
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
