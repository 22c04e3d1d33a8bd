#include "platform/UiThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace vk {

void RunOnThreadOf(QObject* owner, const std::function<void()>& f)
{
    if (QThread::currentThread() == owner->thread())
        f();
    else
        QMetaObject::invokeMethod(owner, f, Qt::BlockingQueuedConnection);
}

} // namespace vk
