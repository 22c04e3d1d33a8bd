/*
 * Collects the messages of one Qt logging category while the object lives. The constructor puts
 * the object into a single static slot, turns the category on through Qt's filter rules and
 * installs a process-wide handler that appends matching messages under a mutex. The destructor
 * puts back the previous handler and empties the slot. A second capture takes the slot over, and
 * ending either one empties it.
 */
#pragma once
// The messages of one logging category while the object lives (the
// category switched on for all its levels).
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

namespace vk::test {

class LogCapture {
public:
    explicit LogCapture(std::string category) : category_(std::move(category))
    {
        current() = this;
        QLoggingCategory::setFilterRules(QString::fromStdString(category_ + ".debug=true"));
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& m) {
            LogCapture* self = current();
            // Messages of other categories are dropped here and not passed to the previous
            // handler, so they are not printed while a capture lives.
            if (self && c.category && self->category_ == c.category) {
                std::lock_guard<std::mutex> g(self->m_);
                self->lines_.push_back(m.toStdString());
            }
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
        // An empty rule string replaces every rule set through setFilterRules, not only this
        // category's.
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> g(m_);
        return lines_;
    }
    // How many messages hold part.
    int Count(const std::string& part) const
    {
        int n = 0;
        // Lines() copies under the lock, so counting never holds the mutex against the handler.
        for (const std::string& l : Lines())
            n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* c = nullptr;
        return c;
    }
    std::string category_;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex m_;
    std::vector<std::string> lines_;
};

} // namespace vk::test
