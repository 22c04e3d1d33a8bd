/*
 * Implements the local-socket exchange. A server conversation listens on its service's socket and
 * keeps one Peer per connected client, holding its receive buffer, whether its topic was accepted,
 * and the item names it holds hot links on. Whenever SetText changes an item, the server sends
 * that item's text as a 'D' frame to every peer advised on it. A client conversation opens one
 * socket and sends 'C' with its topic, then writes 'V', 'U' and 'P' frames and copies incoming 'D'
 * texts into its attached items. Items and conversations point at each other, and each destructor
 * clears or detaches the other side's pointer. Both sides cut frames with DdeTakeFrames and close
 * the connection on a damaged frame.
 */
#include "comm/DdeLink.h"

#include "platform/UserSocket.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

namespace vk {

namespace {

// A frame larger than this is damaged: items are short texts.
constexpr uint32_t kMaxFrame = 1u << 20;

// A function-local static is built on its first call, so the override can be set or read at any
// point of start-up; empty means no override is set.
std::string& serviceOverride()
{
    static std::string s;
    return s;
}

// Ends a socket from inside one of its own signals.
void release(QLocalSocket* s)
{
    // disconnect() first removes every signal connection, so no lambda that captures a
    // conversation fires again; abort() closes at once and drops unwritten bytes; deleteLater()
    // defers the delete to the event loop because the socket may be the sender of the slot now
    // running.
    if (!s)
        return;
    s->disconnect();
    s->abort();
    s->deleteLater();
}

} // namespace

std::string DdeServiceSocket(const std::string& service)
{
    const std::string dir = UserSocketFolder();
    // Either part empty gives an empty path, which both conversations take as "no service". For
    // example, folder "/tmp/x" and service "demo" give "/tmp/x/dde-demo".
    return dir.empty() || service.empty() ? std::string() : dir + "/dde-" + service;
}

std::string DdeServiceName()
{
    // Order: the override, then the program file's base name (needs an application object for its
    // path), then a fixed fallback name.
    if (!serviceOverride().empty())
        return serviceOverride();
    if (QCoreApplication::instance()) {
        const std::string base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
        if (!base.empty())
            return base;
    }
    return "velmarok40";
}

void SetDdeServiceName(const std::string& service)
{
    serviceOverride() = service;
}

std::string DdeFrame(char op, std::initializer_list<std::string> fields)
{
    // Fields are framed in the order given, so a 'D' frame carries the name first and the text
    // second.
    TFrameBuilder b(op);
    for (const std::string& f : fields)
        b.Add(std::string_view(f));
    return b.Take();
}

bool DdeTakeFrames(std::string& buffer, std::vector<TDdeMessage>& out)
{
    // Bytes of an unfinished frame stay in `buffer` for the next read; a frame over kMaxFrame
    // counts as damaged.
    return TakeFrames(buffer, out, kMaxFrame);
}

// ---------------------------------------------------------------- server

TDdeServerConv::TDdeServerConv(std::string service, std::string topic)
    : service_(std::move(service)), topic_(std::move(topic))
{
    const std::string path = DdeServiceSocket(service_);
    // Without a socket path no server is made: Listening() is false and the conversation only
    // collects items.
    if (path.empty())
        return;
    server_ = new QLocalServer();
    // UserAccessOption limits the socket to the current user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(path);
    if (!server_->listen(name)) {
        // A socket file that nobody answers on is left over from a program
        // that ended without closing it; a live one belongs to another
        // running program of the same name, which keeps the service.
        QLocalSocket probe;
        probe.connectToServer(name);
        // The probe may already be connected; otherwise it waits up to 200 ms for an answer.
        const bool alive = probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(200);
        probe.abort();
        if (!alive) {
            QLocalServer::removeServer(name);
            server_->listen(name);
        }
    }
    QObject::connect(server_, &QLocalServer::newConnection, [this] { accept(); });
}

TDdeServerConv::~TDdeServerConv()
{
    // Items may outlive the conversation; a null conv_ makes their later Detach or SetText touch
    // nothing.
    for (TDdeServerItem* i : items_)
        i->conv_ = nullptr;
    // The signals are cut before abort so that no lambda capturing this dying object runs; the
    // socket is deleted directly here rather than through deleteLater.
    for (auto& p : peers_) {
        p->Socket->disconnect();
        p->Socket->abort();
        delete p->Socket;
    }
    if (server_) {
        server_->disconnect();
        server_->close();
        delete server_;
    }
}

TDdeServerConv& TDdeServerConv::Shared()
{
    // Made lazily and deleted by a post routine while the Qt objects still exist; without an
    // application object it is never deleted.
    static TDdeServerConv* shared = nullptr;
    if (!shared) {
        shared = new TDdeServerConv(DdeServiceName(), "DDE");
        // Its sockets go before the application object does.
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                delete shared;
                shared = nullptr;
            });
    }
    return *shared;
}

bool TDdeServerConv::Listening() const
{
    return server_ && server_->isListening();
}

TDdeServerItem* TDdeServerConv::Find(const std::string& name) const
{
    for (TDdeServerItem* i : items_)
        if (i->name_ == name)
            return i;
    return nullptr;
}

void TDdeServerConv::attach(TDdeServerItem* item)
{
    items_.push_back(item);
    // A peer may have advised on a name before the item existed (receive records the name anyway),
    // so attaching sends the current text to those peers.
    changed(*item);   // clients that wait for this item get it now
}

void TDdeServerConv::detach(TDdeServerItem* item)
{
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

void TDdeServerConv::changed(const TDdeServerItem& item)
{
    // The frame is built once and written to each advised peer; a peer whose topic was not
    // accepted never has Advised entries.
    const std::string frame = DdeFrame('D', {item.name_, item.text_});
    for (auto& p : peers_)
        if (std::find(p->Advised.begin(), p->Advised.end(), item.name_) != p->Advised.end())
            send(*p, frame);
}

void TDdeServerConv::send(Peer& p, const std::string& frame)
{
    // write() only queues the bytes; delivery happens in the event loop.
    p.Socket->write(frame.data(), qint64(frame.size()));
}

void TDdeServerConv::accept()
{
    // One newConnection signal can stand for several clients, so every pending connection is
    // taken.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        // The socket comes parented to the server; clearing the parent leaves its lifetime to drop
        // and release alone.
        s->setParent(nullptr);
        auto peer = std::make_unique<Peer>();
        peer->Socket = s;
        // The Peer sits in a unique_ptr, so this pointer stays valid when peers_ grows.
        Peer* p = peer.get();
        peers_.push_back(std::move(peer));
        QObject::connect(s, &QLocalSocket::readyRead, [this, p] { receive(*p); });
        // The socket is captured rather than the Peer, and drop looks it up, so a late signal
        // after the Peer is gone does nothing.
        QObject::connect(s, &QLocalSocket::disconnected, [this, s] { drop(s); });
        // Bytes that came before the connect raise no new readyRead, so they are read now.
        if (s->bytesAvailable() > 0)
            receive(*p);
    }
}

void TDdeServerConv::drop(QLocalSocket* s)
{
    auto it = std::find_if(peers_.begin(), peers_.end(), [s](const auto& p) { return p->Socket == s; });
    if (it == peers_.end())
        return;
    // Erasing destroys the Peer and its buffer; callers must not use the Peer after drop.
    peers_.erase(it);
    release(s);
}

void TDdeServerConv::receive(Peer& p)
{
    const QByteArray data = p.Socket->readAll();
    p.Buffer.append(data.constData(), size_t(data.size()));
    std::vector<TDdeMessage> messages;
    if (!DdeTakeFrames(p.Buffer, messages)) {
        drop(p.Socket);
        return;
    }
    // The socket is kept apart because a refused topic destroys `p` through drop.
    QLocalSocket* s = p.Socket;
    for (const TDdeMessage& m : messages) {
        // A 'C' frame with one field decides the topic and is answered "1" or "0". On refusal,
        // flush pushes the 'A' out before release aborts the socket and discards unwritten data.
        if (m.Op == 'C' && m.Fields.size() == 1) {
            p.TopicOk = m.Fields[0] == topic_;
            send(p, DdeFrame('A', {p.TopicOk ? "1" : "0"}));
            if (!p.TopicOk) {
                s->flush();
                drop(s);
                return;
            }
            continue;
        }
        // Frames before an accepted topic, or frames with no fields, are ignored.
        if (!p.TopicOk || m.Fields.empty())
            continue;
        const std::string& name = m.Fields[0];
        if (m.Op == 'V') {
            // Each name is kept once, so a repeated 'V' adds no second entry but still gets the
            // current text.
            if (std::find(p.Advised.begin(), p.Advised.end(), name) == p.Advised.end())
                p.Advised.push_back(name);
            // If the item does not exist yet, attach sends its text later.
            if (TDdeServerItem* i = Find(name))
                send(p, DdeFrame('D', {i->name_, i->text_}));
        } else if (m.Op == 'U') {
            p.Advised.erase(std::remove(p.Advised.begin(), p.Advised.end(), name), p.Advised.end());
        } else if (m.Op == 'P' && m.Fields.size() == 2) {
            // A 'P' frame for an unknown item is dropped. SetText forwards a changed text to every
            // advised peer, the poking one included.
            if (TDdeServerItem* i = Find(name))
                i->SetText(m.Fields[1]);
        }
    }
}

TDdeServerItem::TDdeServerItem(std::string name, TDdeServerConv& conv, std::string text)
    : name_(std::move(name)), text_(std::move(text)), conv_(&conv)
{
    // Registering sends the item's starting text to any peer already advised on its name.
    conv_->attach(this);
}

TDdeServerItem::~TDdeServerItem()
{
    Detach();
}

void TDdeServerItem::Detach()
{
    // Safe to call twice: after the first call, conv_ is null.
    if (conv_)
        conv_->detach(this);
    conv_ = nullptr;
}

void TDdeServerItem::SetText(const std::string& text)
{
    // An unchanged text sends no frame.
    if (text == text_)
        return;
    text_ = text;
    if (conv_)
        conv_->changed(*this);
}

// ---------------------------------------------------------------- client

TDdeClientConv::TDdeClientConv(std::string service, std::string topic)
    : service_(std::move(service)), topic_(std::move(topic))
{
}

TDdeClientConv::~TDdeClientConv()
{
    for (TDdeClientItem* i : items_)
        i->conv_ = nullptr;
    // release accepts a null socket, so an unlinked conversation is fine.
    release(socket_);
}

bool TDdeClientConv::SetLink()
{
    // An existing link is kept; no second 'C' is sent.
    if (socket_)
        return true;
    const std::string path = DdeServiceSocket(service_);
    if (path.empty())
        return false;
    auto* s = new QLocalSocket();
    // A local socket connects at once or fails at once: nothing waits here.
    s->connectToServer(QString::fromStdString(path));
    // Only an immediate failure counts; a socket still connecting is treated as linked.
    if (s->state() == QLocalSocket::UnconnectedState) {
        release(s);
        return false;
    }
    socket_ = s;
    // Clearing drops leftovers of an earlier link that would be taken for a frame start.
    buffer_.clear();
    QObject::connect(s, &QLocalSocket::readyRead, [this] { receive(); });
    QObject::connect(s, &QLocalSocket::disconnected, [this] { lost(); });
    // disconnected and errorOccurred can both fire for one loss; lost ignores the second.
    QObject::connect(s, &QLocalSocket::errorOccurred, [this](QLocalSocket::LocalSocketError) { lost(); });
    const std::string hello = DdeFrame('C', {topic_});
    s->write(hello.data(), qint64(hello.size()));
    return true;
}

void TDdeClientConv::CloseLink()
{
    // socket_ is cleared before release, so Linked() is false and lost does nothing for signals
    // raised meanwhile.
    QLocalSocket* s = socket_;
    socket_ = nullptr;
    if (s) {
        s->flush();
        release(s);
    }
}

void TDdeClientConv::lost()
{
    // OnClose runs after the link is closed, so it may call SetLink again.
    if (!socket_)
        return;
    CloseLink();
    if (OnClose)
        OnClose();
}

bool TDdeClientConv::PokeData(const std::string& item, const std::string& text)
{
    if (!socket_)
        return false;
    const std::string frame = DdeFrame('P', {item, text});
    socket_->write(frame.data(), qint64(frame.size()));
    return true;
}

void TDdeClientConv::attach(TDdeClientItem* item)
{
    items_.push_back(item);
}

void TDdeClientConv::detach(TDdeClientItem* item)
{
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    // The 'U' frame goes out only with a link and a non-empty name.
    if (socket_ && !item->name_.empty()) {
        const std::string frame = DdeFrame('U', {item->name_});
        socket_->write(frame.data(), qint64(frame.size()));
    }
}

void TDdeClientConv::advise(const std::string& item)
{
    if (!socket_ || item.empty())
        return;
    const std::string frame = DdeFrame('V', {item});
    socket_->write(frame.data(), qint64(frame.size()));
}

void TDdeClientConv::receive()
{
    const QByteArray data = socket_->readAll();
    buffer_.append(data.constData(), size_t(data.size()));
    std::vector<TDdeMessage> messages;
    if (!DdeTakeFrames(buffer_, messages)) {
        lost();
        return;
    }
    for (const TDdeMessage& m : messages) {
        // An 'A' frame other than "1" closes the link, and the loop stops because socket_ is now
        // null.
        if (m.Op == 'A' && m.Fields.size() == 1 && m.Fields[0] != "1") {
            lost();   // the topic is not served
            return;
        }
        // Every attached item with that name takes the text, so duplicate items stay equal.
        if (m.Op == 'D' && m.Fields.size() == 2)
            for (TDdeClientItem* i : items_)
                if (i->name_ == m.Fields[0])
                    i->text_ = m.Fields[1];
    }
}

TDdeClientItem::~TDdeClientItem()
{
    // Detaching sends the 'U' frame when the conversation is linked.
    SetConv(nullptr);
}

void TDdeClientItem::SetConv(TDdeClientConv* conv)
{
    // Setting the same conversation again would attach the item twice, so it returns.
    if (conv == conv_)
        return;
    if (conv_)
        conv_->detach(this);
    conv_ = conv;
    if (conv_)
        conv_->attach(this);
}

void TDdeClientItem::SetItemName(const std::string& name)
{
    name_ = name;
    // The advise goes out only when attached and linked; Text keeps its old value until a 'D'
    // frame for the new name arrives.
    if (conv_)
        conv_->advise(name_);
}

} // namespace vk
