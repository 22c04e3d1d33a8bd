/*
 * Runs an in-process OPC server on a ProgID's local socket, answering the frames TOpcSocketServer
 * sends. The owning thread sets up items with SetItem and SetValue, which store each value already
 * converted to the item's type. Start spawns a QThread that listens on the socket, reports the
 * outcome through the shared TState and then runs an event loop until Stop queues quit on it.
 * Items, the write log, the request count and the write callback live in TState behind one mutex,
 * shared with the thread by shared_ptr; groups and connected peers exist only on the server
 * thread.
 */
#include "comm/OpcLocalServer.h"

#include "platform/NumberText.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <set>

namespace vk {

namespace {

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" from a hash of the ProgID.
std::string ClassIdOf(const std::string& progId)
{
    // The ProgID is hashed with a fixed prefix, so one ProgID always gives the same class id; 32
    // of the 40 hex digits of SHA-1 fill the 8-4-4-4-12 groups.
    const QByteArray h = QCryptographicHash::hash(QByteArray::fromStdString("opc:" + progId),
                                                  QCryptographicHash::Sha1).toHex().toUpper();
    const std::string x = h.toStdString();
    return "{" + x.substr(0, 8) + "-" + x.substr(8, 4) + "-" + x.substr(12, 4) + "-" + x.substr(16, 4) + "-" +
           x.substr(20, 12) + "}";
}

// "*" any run, "?" one character. Iterative with one remembered star, so a
// hostile pattern costs at most pattern x text steps and no stack.
bool globMatch(std::string_view pattern, std::string_view text)
{
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        // Example: pattern "a*c" and text "abbc": 'a' matches, '*' records star 1 with resume 1,
        // 'c' fails on 'b' twice so t steps to 2 then 3, where 'c' matches and both strings end
        // together.
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Item IDs are short; a longer filter is no filter a client means.
constexpr size_t kMaxBrowseCriteria = 1024;

// The types that get a rounding and range check in ConvertValue.
bool isInteger(VARTYPE t)
{
    return t == VT_I1 || t == VT_I2 || t == VT_I4 || t == VT_UI1 || t == VT_UI2 || t == VT_UI4;
}

} // namespace

// Shared through shared_ptr by the owner and the server thread, so it outlives either side.
struct TOpcLocalServer::TState {
    mutable std::mutex Lock;
    std::condition_variable Started;
    // Set by the thread once listening has succeeded or failed; Start waits on Started for it.
    bool Ready = false;
    std::string Error; // why the start failed
    // Non-null only while the event loop runs; Stop posts quit to it.
    QEventLoop* Loop = nullptr;
    std::vector<TItem> Items;
    // Each accepted write as item ID and the text as sent, kept until TakeWrites.
    std::vector<std::pair<std::string, std::string>> Writes;
    uint64_t Requests = 0;
    std::function<void(const std::string&, const std::string&)> OnWrite;
};

TOpcLocalServer::TOpcLocalServer(std::string progId, std::string classId, std::string vendor, std::string description)
    : progId_(std::move(progId)), classId_(std::move(classId)), vendor_(std::move(vendor)),
      description_(std::move(description)), state_(std::make_shared<TState>())
{
    // An empty class id is derived from the ProgID.
    if (classId_.empty())
        classId_ = ClassIdOf(progId_);
}

TOpcLocalServer::~TOpcLocalServer()
{
    // Stopping first ends the thread before the members it uses go away.
    Stop();
}

bool TOpcLocalServer::ConvertValue(VARTYPE type, const std::string& text, std::string& out)
{
    if (type == VT_BSTR) {
        out = text;
        return true;
    }
    // Commas become points first, so "1,5" parses as 1.5.
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    long double v = 0;
    // A boolean accepts any text containing "true" or "false" in any case, or a number where
    // nonzero is true: "0" gives "False", "2" gives "True".
    if (type == VT_BOOL) {
        std::string lower = t;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("true") != std::string::npos)
            v = 1;
        else if (lower.find("false") != std::string::npos)
            v = 0;
        else if (!ParseNumber(t, v))
            return false;
        out = v != 0 ? "True" : "False";
        return true;
    }
    if (!ParseNumber(t, v) || !std::isfinite(double(v)))
        return false;
    // Integers are rounded, then checked against the type's range: 255.4 for VT_UI1 rounds to 255
    // and passes, 255.6 rounds to 256 and fails.
    if (isInteger(type)) {
        long double lo = -2147483648.0L, hi = 2147483647.0L;
        if (type == VT_I1) lo = -128, hi = 127;
        if (type == VT_I2) lo = -32768, hi = 32767;
        if (type == VT_UI1) lo = 0, hi = 255;
        if (type == VT_UI2) lo = 0, hi = 65535;
        if (type == VT_UI4) lo = 0, hi = 4294967295.0L;
        const long double r = std::round(v);
        if (r < lo || r > hi)
            return false;
        out = std::to_string(int64_t(r));
        return true;
    }
    if (type == VT_R4 || type == VT_R8) {
        // VT_R4 is first narrowed to float so the text shows the float's own value, with 7
        // significant digits; VT_R8 uses 15.
        out = ToGeneral(type == VT_R4 ? (long double)(float)v : v, type == VT_R4 ? 7 : 15);
        return true;
    }
    // Any other type is refused.
    return false;
}

bool TOpcLocalServer::SetItem(const TItem& item, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (item.Id.empty())
        return fail("an item needs an ID");
    // OpcTypeName gives the bare number for a type it does not know, which marks the type as
    // unknown.
    if (OpcTypeName(item.Type) == std::to_string(item.Type))
        return fail("item " + item.Id + ": unknown data type " + std::to_string(item.Type));
    TItem it = item;
    // The value is converted before the lock is taken, so a bad value leaves the item list
    // unchanged.
    if (!ConvertValue(it.Type, item.Value, it.Value))
        return fail("item " + item.Id + ": \"" + item.Value + "\" is no value of type " + OpcTypeName(it.Type));
    std::lock_guard<std::mutex> g(state_->Lock);
    // An existing ID is replaced whole in its place, keeping its index and so its server handle; a
    // new ID is appended.
    for (TItem& i : state_->Items)
        if (i.Id == it.Id) {
            i = it;
            return true;
        }
    state_->Items.push_back(std::move(it));
    return true;
}

bool TOpcLocalServer::SetValue(const std::string& id, const std::string& value, uint16_t quality)
{
    std::lock_guard<std::mutex> g(state_->Lock);
    for (TItem& i : state_->Items)
        if (i.Id == id) {
            std::string v;
            // The stored type decides the conversion; a failed one keeps the old value and
            // quality.
            if (!ConvertValue(i.Type, value, v))
                return false;
            i.Value = std::move(v);
            i.Quality = quality;
            return true;
        }
    return false;
}

bool TOpcLocalServer::Item(const std::string& id, TItem& out) const
{
    std::lock_guard<std::mutex> g(state_->Lock);
    for (const TItem& i : state_->Items)
        if (i.Id == id) {
            out = i;
            return true;
        }
    return false;
}

std::vector<TOpcLocalServer::TItem> TOpcLocalServer::Items() const
{
    std::lock_guard<std::mutex> g(state_->Lock);
    return state_->Items;
}

std::vector<std::pair<std::string, std::string>> TOpcLocalServer::TakeWrites()
{
    std::lock_guard<std::mutex> g(state_->Lock);
    // An empty list is swapped in, so each write is returned once.
    return std::exchange(state_->Writes, {});
}

uint64_t TOpcLocalServer::RequestCount() const
{
    std::lock_guard<std::mutex> g(state_->Lock);
    return state_->Requests;
}

bool TOpcLocalServer::Start(std::string* error)
{
    if (thread_)
        return true;
    const std::string path = OpcServerSocket(progId_);
    // OpcServerSocket gives empty for an invalid ProgID or a missing socket folder; the validity
    // check picks the message.
    if (path.empty()) {
        if (error)
            *error = IsValidOpcProgId(progId_) ? "no socket folder for this user"
                                               : "invalid ProgID \"" + progId_ + "\"";
        return false;
    }
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        state_->Ready = false;
        state_->Error.clear();
        state_->Loop = nullptr;
        // OnWrite is copied into the state here, so changing it after Start has no effect until
        // the next Start.
        state_->OnWrite = OnWrite;
    }
    // The thread holds its own reference to the shared state.
    auto state = state_;
    thread_ = QThread::create([this, state] { run(state); });
    thread_->start();
    std::unique_lock<std::mutex> g(state_->Lock);
    // Blocks until run has either listened or given up; Ready is set in both cases.
    state_->Started.wait(g, [&] { return state_->Ready; });
    if (state_->Loop)
        return true;
    const std::string why = state_->Error;
    // The lock is released before joining; on failure run returns right after its notify.
    g.unlock();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    if (error)
        *error = why;
    return false;
}

void TOpcLocalServer::Stop()
{
    if (!thread_)
        return;
    {
        std::lock_guard<std::mutex> g(state_->Lock);
        // quit is queued to the server thread, where the loop lives; a null Loop means the loop
        // has already ended.
        if (state_->Loop)
            QMetaObject::invokeMethod(state_->Loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

// The server's thread: the socket, its clients and their groups live here.
void TOpcLocalServer::run(std::shared_ptr<TState> state)
{
    const QString name = QString::fromStdString(OpcServerSocket(progId_));
    QLocalServer server;
    // UserAccessOption limits the socket to the current user.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    bool ok = server.listen(name);
    if (!ok) {
        // A socket file nobody answers on is left from a server that ended
        // without closing it; a live one belongs to another server.
        QLocalSocket probe;
        probe.connectToServer(name);
        // A 200 ms probe tells a stale socket file from a live server.
        const bool alive = probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(200);
        probe.abort();
        if (!alive) {
            // Only a dead socket file is removed, and listening is tried once more.
            QLocalServer::removeServer(name);
            ok = server.listen(name);
        }
    }
    QEventLoop loop;
    {
        std::lock_guard<std::mutex> g(state->Lock);
        state->Ready = true;
        if (ok)
            state->Loop = &loop;
        else
            state->Error = "the ProgID \"" + progId_ + "\" is served by another program";
    }
    state->Started.notify_all();
    if (!ok)
        return;

    // A group belongs to the peer that made it; its Items are server handles, each an index plus
    // one into state->Items.
    struct TGroup {
        int Peer = 0;
        std::set<OPCHANDLE> Items;
    };
    struct TPeer {
        int Id = 0;
        QLocalSocket* Socket = nullptr;
        std::string Buffer;
    };
    std::map<OPCHANDLE, TGroup> groups;
    std::vector<std::unique_ptr<TPeer>> peers;
    // Group handles start at 1 and are not reused while the thread runs.
    OPCHANDLE nextGroup = 1;
    int nextPeer = 1;

    // Removes a peer and every group it owned, then closes its socket; cutting its signals first
    // keeps disconnected from calling drop again, and deleteLater defers deletion since drop may
    // run inside a signal of that very socket.
    auto drop = [&](QLocalSocket* s) {
        auto it = std::find_if(peers.begin(), peers.end(), [s](const auto& p) { return p->Socket == s; });
        if (it == peers.end())
            return;
        const int id = (*it)->Id;
        for (auto g = groups.begin(); g != groups.end();)
            g = g->second.Peer == id ? groups.erase(g) : std::next(g);
        peers.erase(it);
        s->disconnect();
        s->abort();
        s->deleteLater();
    };

    // One answer per request; the items are looked at under the lock.
    auto answer = [&](TPeer& p, const opcwire::TMessage& m) -> std::string {
        using opcwire::TFrameBuilder;
        // receive skips messages without fields, so field 0 exists.
        const std::string& seq = m.Fields[0];
        auto num = [&](size_t i, int64_t& v) { return i < m.Fields.size() && opcwire::ToInt(m.Fields[i], v); };
        // The whole answer runs under the lock, so item changes from the owner thread never
        // interleave with a request.
        std::lock_guard<std::mutex> g(state->Lock);
        ++state->Requests;
        auto groupOf = [&](int64_t h) -> TGroup* {
            auto it = groups.find(OPCHANDLE(h));
            // A handle of another peer's group is treated as unknown.
            return it != groups.end() && it->second.Peer == p.Id ? &it->second : nullptr;
        };
        switch (m.Op) {
        case 'I':
            // Answers with the class id, vendor and description that Open reads from fields 1 to
            // 3.
            return TFrameBuilder('i').Add(seq).Add(classId_).Add(vendor_).Add(description_).Take();
        case 'G': {
            // Every add-group request succeeds; name, active flag, rate and client handle are not
            // stored.
            const OPCHANDLE h = nextGroup++;
            groups[h].Peer = p.Id;
            return TFrameBuilder('g').Add(seq).Add(S_OK).Add(h).Take();
        }
        case 'X': {
            int64_t h = 0;
            if (!num(1, h) || !groupOf(h))
                return TFrameBuilder('x').Add(seq).Add(E_INVALIDARG).Take();
            groups.erase(OPCHANDLE(h));
            return TFrameBuilder('x').Add(seq).Add(S_OK).Take();
        }
        case 'A': {
            int64_t h = 0;
            TGroup* grp = num(1, h) ? groupOf(h) : nullptr;
            if (!grp || m.Fields.size() < 3)
                return TFrameBuilder('a').Add(seq).Add(E_FAIL).Take();
            // Items are found by exact ID; the server handle is the index plus one, so the first
            // item has handle 1.
            for (size_t i = 0; i < state->Items.size(); ++i)
                if (state->Items[i].Id == m.Fields[2]) {
                    grp->Items.insert(OPCHANDLE(i + 1));
                    return TFrameBuilder('a').Add(seq).Add(S_OK).Add(S_OK).Add(int64_t(i + 1))
                        .Add(state->Items[i].Type).Take();
                }
            // An unknown ID gives S_FALSE for the call and OPC_E_UNKNOWNITEMID for the item.
            return TFrameBuilder('a').Add(seq).Add(S_FALSE).Add(OPC_E_UNKNOWNITEMID).Take();
        }
        case 'R':
        case 'W': {
            const char reply = m.Op == 'R' ? 'r' : 'w';
            int64_t h = 0, item = 0;
            TGroup* grp = num(1, h) ? groupOf(h) : nullptr;
            if (!grp || !num(2, item))
                return TFrameBuilder(reply).Add(seq).Add(E_FAIL).Take();
            // The handle must have been added to this group and still point inside the item list.
            if (!grp->Items.count(OPCHANDLE(item)) || item < 1 || size_t(item) > state->Items.size())
                return TFrameBuilder(reply).Add(seq).Add(S_FALSE).Add(OPC_E_INVALIDHANDLE).Take();
            TItem& it = state->Items[size_t(item - 1)];
            // Reads return the stored value, quality and type without conversion.
            if (m.Op == 'R')
                return TFrameBuilder('r').Add(seq).Add(S_OK).Add(S_OK).Add(it.Value).Add(it.Quality).Add(it.Type)
                    .Take();
            std::string v;
            // The text must convert to the item's type; the item stores the converted form, while
            // the write log and OnWrite get the text as sent.
            if (m.Fields.size() < 4 || !ConvertValue(it.Type, m.Fields[3], v))
                return TFrameBuilder('w').Add(seq).Add(S_FALSE).Add(OPC_E_BADTYPE).Take();
            it.Value = v;
            // An accepted write makes the item's quality good.
            it.Quality = OPC_QUALITY_GOOD;
            state->Writes.emplace_back(it.Id, m.Fields[3]);
            // OnWrite runs while Lock is held, so it must not call members that take that lock.
            if (state->OnWrite)
                state->OnWrite(it.Id, m.Fields[3]);
            return TFrameBuilder('w').Add(seq).Add(S_OK).Add(S_OK).Take();
        }
        case 'B': {
            int64_t filter = 0, type = 0, access = 0;
            // Criteria longer than kMaxBrowseCriteria are refused before any matching.
            if (!num(1, filter) || m.Fields.size() < 3 || !num(3, type) || !num(4, access) ||
                m.Fields[2].size() > kMaxBrowseCriteria)
                return TFrameBuilder('b').Add(seq).Add(E_INVALIDARG).Take();
            // Filter 1 lists nothing, there being no branches; any other filter lists items whose
            // ID matches the pattern and, unless type is VT_EMPTY, whose type equals it.
            TFrameBuilder b('b');
            b.Add(seq).Add(S_OK);
            // The address space is flat: no branches, every item a leaf.
            if (filter != 1)
                for (const TItem& it : state->Items)
                    if ((type == VT_EMPTY || type == it.Type) && globMatch(m.Fields[2], it.Id))
                        b.Add(it.Id);
            return b.Take();
        }
        default:
            // An unknown op gets no reply at all.
            return {};
        }
    };

    auto receive = [&](TPeer& p) {
        // Bytes build up in the peer's buffer until whole frames can be taken.
        const QByteArray data = p.Socket->readAll();
        p.Buffer.append(data.constData(), size_t(data.size()));
        std::vector<opcwire::TMessage> messages;
        if (!opcwire::TakeFrames(p.Buffer, messages)) {
            // drop destroys p, so the lambda returns right after.
            drop(p.Socket);
            return;
        }
        for (const opcwire::TMessage& m : messages) {
            if (m.Fields.empty())
                continue;
            const std::string reply = answer(p, m);
            if (!reply.empty())
                p.Socket->write(reply.data(), qint64(reply.size()));
        }
        // One flush after all replies of the batch.
        p.Socket->flush();
    };

    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        // Takes every pending connection in one signal.
        while (QLocalSocket* s = server.nextPendingConnection()) {
            // Unparented so the socket is deleted only by drop or the shutdown below, not along
            // with the server.
            s->setParent(nullptr);
            auto peer = std::make_unique<TPeer>();
            peer->Id = nextPeer++;
            peer->Socket = s;
            TPeer* p = peer.get();
            peers.push_back(std::move(peer));
            // p stays valid while connected since peers owns it; drop cuts these signals before
            // erasing it.
            QObject::connect(s, &QLocalSocket::readyRead, [&receive, p] { receive(*p); });
            QObject::connect(s, &QLocalSocket::disconnected, [&drop, s] { drop(s); });
            // Bytes that came before the connect would raise no readyRead, so they are read now.
            if (s->bytesAvailable() > 0)
                receive(*p);
        }
    });

    // Runs until Stop queues quit.
    loop.exec();

    {
        std::lock_guard<std::mutex> g(state->Lock);
        // Cleared under the lock so a later Stop does not post to a finished loop.
        state->Loop = nullptr;
    }
    // No new connections are handled during shutdown.
    server.disconnect();
    for (auto& p : peers) {
        // Each socket's signals are cut first so aborting it does not run drop while the list is
        // being walked.
        p->Socket->disconnect();
        p->Socket->abort();
        delete p->Socket;
    }
    peers.clear();
    server.close();
}

} // namespace vk
