/*
 * Implements the local-socket OPC backend and the client-side wrappers over it. Connect and
 * ListServers find a server's socket by its ProgID, open a TOpcSocketServer on it and identify it
 * with an 'I' request. Each IOpcServer call then becomes one framed request whose first field is a
 * rising sequence number. Synchronous calls go through call(), which waits for the reply carrying
 * that number; posted reads and writes go through post(), and takeArrived() gathers their replies
 * into arrived_ until TakeReply finds them by ticket. A framing error, short write, time-out or
 * lost peer goes through lose(), after which every call on that connection fails; the free
 * wrappers check for a server or group, forward to it and fold its two results into one.
 */
#include "comm/OpcDaBackend.h"

#include "core/NumberFormat.h"
#include "platform/UserSocket.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>
#include <filesystem>

namespace vk {

namespace {

// Bounds only the connect step in Open; the identify request that follows waits by its own timeout
// argument.
constexpr int kConnectTimeoutMs = 500;
// The enumeration asks every socket of the folder; one that hangs must not
// hold up the list for long.
constexpr int kIdentifyTimeoutMs = 300;

// Held in a function-local static; OpcDaBackend reads it on every call, so a backend set later
// takes effect at once.
IOpcDaBackend*& backendOverride()
{
    static IOpcDaBackend* b = nullptr;
    return b;
}

// One connection to a local server; requests go one at a time.
class TOpcSocketServer final : public IOpcServer {
public:
    // Connected and identified, or null.
    static std::unique_ptr<TOpcSocketServer> Open(const std::string& path, int timeoutMs, TOpcServerEntry* identity)
    {
        // The constructor is private, so make_unique cannot reach it and the object is built here
        // with new.
        auto s = std::unique_ptr<TOpcSocketServer>(new TOpcSocketServer());
        s->socket_.connectToServer(QString::fromStdString(path));
        // connectToServer may already have connected; otherwise this waits up to
        // kConnectTimeoutMs. Returning null destroys s, whose destructor aborts the socket.
        if (s->socket_.state() != QLocalSocket::ConnectedState && !s->socket_.waitForConnected(kConnectTimeoutMs))
            return nullptr;
        opcwire::TMessage reply;
        // The identify reply must carry the sequence and three more fields: class id, vendor and
        // description, in that order.
        if (!s->call(s->request('I'), 'i', reply, timeoutMs) || reply.Fields.size() < 4)
            return nullptr;
        // Connect passes null since it needs only the connection; ListServers passes the entry to
        // fill.
        if (identity) {
            identity->ClassId = reply.Fields[1];
            identity->Vendor = reply.Fields[2];
            identity->Description = reply.Fields[3];
        }
        return s;
    }

    ~TOpcSocketServer() override { socket_.abort(); }

    HRESULT AddGroup(const std::string& name, bool active, uint32_t requestedRate, OPCHANDLE clientHandle,
                     OPCHANDLE& groupHandle) override
    {
        // The 'g' reply carries the sequence, the call's HRESULT and, on success, the server's
        // group handle.
        opcwire::TFrameBuilder b = request('G');
        b.Add(name).Add(active ? 1 : 0).Add(int64_t(requestedRate)).Add(int64_t(clientHandle));
        HRESULT hr = E_FAIL;
        if (!call(b, 'g', reply_) || !result(1, hr))
            return E_FAIL;
        int64_t h = 0;
        // A success without a readable handle counts as a failed call, and groupHandle is left
        // untouched.
        if (Succeeded(hr) && !number(2, h))
            return E_FAIL;
        if (Succeeded(hr))
            groupHandle = OPCHANDLE(h);
        return hr;
    }

    HRESULT RemoveGroup(OPCHANDLE group, bool force) override
    {
        opcwire::TFrameBuilder b = request('X');
        b.Add(int64_t(group)).Add(force ? 1 : 0);
        HRESULT hr = E_FAIL;
        return call(b, 'x', reply_) && result(1, hr) ? hr : E_FAIL;
    }

    HRESULT AddItem(OPCHANDLE group, const std::string& itemId, VARTYPE requestedType, OPCHANDLE clientHandle,
                    HRESULT& itemError, OPCHANDLE& serverHandle, VARTYPE& canonicalType) override
    {
        opcwire::TFrameBuilder b = request('A');
        b.Add(int64_t(group)).Add(itemId).Add(requestedType).Add(int64_t(clientHandle));
        HRESULT hr = E_FAIL;
        // Field 1 is the call's result; a failed call is returned without reading any item fields.
        if (!call(b, 'a', reply_) || !result(1, hr))
            return E_FAIL;
        if (Failed(hr))
            return hr;
        HRESULT err = E_FAIL;
        if (!result(2, err))
            return E_FAIL;
        itemError = err;
        int64_t h = 0, t = 0;
        // Handle and type are read only for an item that succeeded; when the item failed, only
        // itemError is set and serverHandle and canonicalType keep their old values.
        if (Succeeded(err)) {
            if (!number(3, h) || !number(4, t))
                return E_FAIL;
            serverHandle = OPCHANDLE(h);
            canonicalType = VARTYPE(t);
        }
        return hr;
    }

    HRESULT Read(OPCHANDLE group, OPCHANDLE serverHandle, HRESULT& itemError, std::string& value, uint16_t& quality,
                 VARTYPE& type) override
    {
        if (!call(readRequest(group, serverHandle), 'r', reply_))
            return E_FAIL;
        TOpcReply r;
        // readReply decides the outcome: a reply that is not whole leaves r.Hr at E_FAIL.
        readReply(reply_, r);
        // The out parameters are written only when the call succeeded.
        if (Succeeded(r.Hr)) {
            itemError = r.ItemError;
            value = std::move(r.Value);
            quality = r.Quality;
            type = r.Type;
        }
        return r.Hr;
    }

    HRESULT Write(OPCHANDLE group, OPCHANDLE serverHandle, const std::string& text, HRESULT& itemError) override
    {
        if (!call(writeRequest(group, serverHandle, text), 'w', reply_))
            return E_FAIL;
        TOpcReply r;
        writeReply(reply_, r);
        if (Succeeded(r.Hr))
            itemError = r.ItemError;
        return r.Hr;
    }

    uint64_t PostRead(OPCHANDLE group, OPCHANDLE serverHandle) override
    {
        return post(readRequest(group, serverHandle));
    }

    uint64_t PostWrite(OPCHANDLE group, OPCHANDLE serverHandle, const std::string& text) override
    {
        return post(writeRequest(group, serverHandle, text));
    }

    int TakeReply(uint64_t ticket, TOpcReply& reply) override
    {
        const std::string seq = std::to_string(ticket);
        // Two passes: the first looks only at replies already gathered; takeArrived then reads
        // what the socket holds without blocking, and the second pass looks again. Tickets match
        // field 0 as decimal text, so ticket 7 matches a reply whose first field is "7".
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < arrived_.size(); ++i) {
                opcwire::TMessage& m = arrived_[i];
                if (m.Fields.empty() || m.Fields[0] != seq)
                    continue;
                if (m.Op == 'r')
                    readReply(m, reply);
                else
                    writeReply(m, reply);
                // The reply is removed once taken, so asking again for the same ticket gives 0 or
                // -1.
                arrived_.erase(arrived_.begin() + std::ptrdiff_t(i));
                return 1;
            }
            if (pass == 0 && !takeArrived())
                return -1;
        }
        // Not found after both passes: 0 while the socket is still connected, since the reply may
        // yet come, and -1 once it is gone.
        return socket_.state() == QLocalSocket::ConnectedState ? 0 : -1;
    }

    void GiveUp() override
    {
        // lose aborts the socket, so later posts return 0 and later calls fail; clearing arrived_
        // discards replies of tickets nobody will take.
        lose();
        arrived_.clear();
    }

    HRESULT Browse(int filterType, const std::string& criteria, VARTYPE dataType, uint32_t accessRights,
                   std::vector<std::string>& itemIds) override
    {
        opcwire::TFrameBuilder b = request('B');
        b.Add(filterType).Add(criteria).Add(dataType).Add(int64_t(accessRights));
        HRESULT hr = E_FAIL;
        if (!call(b, 'b', reply_) || !result(1, hr))
            return E_FAIL;
        if (Succeeded(hr))
            itemIds.assign(reply_.Fields.begin() + 2, reply_.Fields.end());
        return hr;
    }

private:
    TOpcSocketServer() = default;

    // A request of the next sequence number, which is its first field.
    opcwire::TFrameBuilder request(char op)
    {
        // seqText_ keeps the text of the newest number for call() to match against a reply's field
        // 0; seq_ starts at 0, so the first request is 1 and 0 stays free as post's failure value.
        seqText_ = std::to_string(++seq_);
        opcwire::TFrameBuilder b(op);
        b.Add(seqText_);
        return b;
    }

    opcwire::TFrameBuilder readRequest(OPCHANDLE group, OPCHANDLE serverHandle)
    {
        opcwire::TFrameBuilder b = request('R');
        // OPC_DS_CACHE asks for the server's cached value rather than a device read.
        b.Add(int64_t(group)).Add(int64_t(serverHandle)).Add(OPC_DS_CACHE);
        return b;
    }

    opcwire::TFrameBuilder writeRequest(OPCHANDLE group, OPCHANDLE serverHandle, const std::string& text)
    {
        opcwire::TFrameBuilder b = request('W');
        b.Add(int64_t(group)).Add(int64_t(serverHandle)).Add(text);
        return b;
    }

    // A read's reply; a reply that is not whole is the call failing.
    static void readReply(const opcwire::TMessage& m, TOpcReply& r)
    {
        // r is reset first, so every early return leaves Hr and ItemError at E_FAIL with an empty
        // value.
        r = {};
        HRESULT hr = E_FAIL, err = E_FAIL;
        if (!result(m, 1, hr))
            return;
        // A failed call is handed on as is; no item fields are needed.
        if (Failed(hr)) {
            r.Hr = hr;
            return;
        }
        if (!result(m, 2, err))
            return;
        if (Failed(err)) {
            // No value comes with a failed item: an empty one of bad quality.
            r.Hr = hr;
            r.ItemError = err;
            return;
        }
        int64_t q = 0, t = 0;
        // The value is field 3, quality field 4 and type field 5, so a whole reply has six fields
        // counting the sequence.
        if (m.Fields.size() < 6 || !number(m, 4, q) || !number(m, 5, t))
            return;
        r.Hr = hr;
        r.ItemError = err;
        r.Value.assign(m.Fields[3]);
        r.Quality = uint16_t(q);
        r.Type = VARTYPE(t);
    }

    static void writeReply(const opcwire::TMessage& m, TOpcReply& r)
    {
        r = {};
        HRESULT hr = E_FAIL;
        // The item error is needed only when the call succeeded; if it is missing, r.Hr stays
        // E_FAIL.
        if (!result(m, 1, hr) || (Succeeded(hr) && !result(m, 2, r.ItemError)))
            return;
        r.Hr = hr;
    }

    // Sends a request without waiting for room or for its reply: its
    // sequence number, 0 when the connection failed.
    uint64_t post(const opcwire::TFrameBuilder& req)
    {
        // A lost connection is not retried; the caller gets ticket 0.
        if (socket_.state() != QLocalSocket::ConnectedState)
            return 0;
        const std::string frame = req.Take();
        if (socket_.write(frame.data(), qint64(frame.size())) != qint64(frame.size())) {
            lose();
            return 0;
        }
        // flush hands the bytes to the socket without waiting for them to be written.
        socket_.flush();
        // request() advanced seq_ when req was built, so this is that request's number and the
        // ticket TakeReply matches.
        return seq_;
    }

    // Takes the replies that have come, without waiting; false when the
    // connection failed.
    bool takeArrived()
    {
        if (socket_.state() == QLocalSocket::ConnectedState)
            socket_.waitForReadyRead(0);
        const QByteArray data = socket_.readAll();
        buffer_.append(data.constData(), size_t(data.size()));
        messages_.clear();
        // A frame that cannot be parsed leaves the stream unusable, so the connection is dropped.
        if (!opcwire::TakeFrames(buffer_, messages_)) {
            lose();
            return false;
        }
        // Only read and write replies with a sequence field are kept, since only those answer
        // posted calls.
        for (opcwire::TMessage& m : messages_)
            if ((m.Op == 'r' || m.Op == 'w') && !m.Fields.empty())
                arrived_.push_back(std::move(m));
        // Replies nobody asks for any more (their exchange was given up)
        // must not pile up.
        constexpr size_t kKeptReplies = 4096;
        // Only the newest 4096 are kept, dropped from the front; a ticket whose reply fell off
        // reads as pending while the socket stays connected.
        if (arrived_.size() > kKeptReplies)
            arrived_.erase(arrived_.begin(), arrived_.end() - std::ptrdiff_t(kKeptReplies));
        return true;
    }

    // Sends the request and waits for the reply of its number. A time-out
    // or a lost peer ends the connection.
    bool call(const opcwire::TFrameBuilder& req, char replyOp, opcwire::TMessage& reply,
              int timeoutMs = kOpcCallTimeoutMs)
    {
        if (socket_.state() != QLocalSocket::ConnectedState)
            return false;
        const std::string frame = req.Take();
        if (socket_.write(frame.data(), qint64(frame.size())) != qint64(frame.size())) {
            lose();
            return false;
        }
        socket_.flush();
        // One deadline covers the whole wait, so unrelated frames arriving do not extend it.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            messages_.clear();
            // Frames already in buffer_ are parsed before reading more, since an earlier read may
            // have brought this reply too.
            if (!opcwire::TakeFrames(buffer_, messages_)) {
                lose();
                return false;
            }
            // Any other message in the batch is dropped when messages_ is cleared on the next
            // turn.
            for (opcwire::TMessage& m : messages_)
                if (m.Op == replyOp && !m.Fields.empty() && m.Fields[0] == seqText_) {
                    reply = std::move(m);
                    return true;
                }
            // A closed peer with nothing left unread can never send the reply.
            if (socket_.state() != QLocalSocket::ConnectedState && socket_.bytesAvailable() == 0) {
                lose();
                return false;
            }
            if (socket_.bytesAvailable() == 0) {
                const qint64 left = deadline.remainingTime();
                // The remaining time shrinks each turn; a time-out or failed wait ends the
                // connection through lose.
                if (left <= 0 || !socket_.waitForReadyRead(int(left))) {
                    lose();
                    return false;
                }
            }
            const QByteArray data = socket_.readAll();
            buffer_.append(data.constData(), size_t(data.size()));
        }
    }

    void lose()
    {
        // abort leaves the socket unconnected, which every entry point checks first; buffer_ is
        // emptied of any partial frame.
        socket_.abort();
        buffer_.clear();
    }

    // These read reply_, the last synchronous reply; the static forms take any message, as the
    // posted-reply parsers need.
    bool number(size_t i, int64_t& v) const { return number(reply_, i, v); }
    bool result(size_t i, HRESULT& hr) const { return result(reply_, i, hr); }
    static bool number(const opcwire::TMessage& m, size_t i, int64_t& v)
    {
        // An index past the end is a missing field; ToInt decides whether the text is a number.
        return i < m.Fields.size() && opcwire::ToInt(m.Fields[i], v);
    }
    static bool result(const opcwire::TMessage& m, size_t i, HRESULT& hr)
    {
        int64_t v = 0;
        if (!number(m, i, v))
            return false;
        // The 64-bit value is narrowed to HRESULT.
        hr = HRESULT(v);
        return true;
    }

    QLocalSocket socket_;
    // Bytes read but not yet parsed; it persists between calls so a frame split across reads is
    // completed later.
    std::string buffer_;
    std::vector<opcwire::TMessage> messages_;
    // Replies to posted calls that have come and were not taken yet.
    std::vector<opcwire::TMessage> arrived_;
    // The reply of the latest synchronous call, read by the index helpers.
    opcwire::TMessage reply_;
    // Sequence numbers rise per connection and are not reused.
    uint64_t seq_ = 0;
    std::string seqText_;
};

} // namespace

IOpcDaBackend& OpcDaBackend()
{
    // The local backend is built on first use and lives to program end; an override set through
    // SetOpcDaBackend wins while it is set.
    static TOpcSocketBackend local;
    return backendOverride() ? *backendOverride() : local;
}

void SetOpcDaBackend(IOpcDaBackend* backend)
{
    backendOverride() = backend;
}

std::string OpcHostUnreachableText(const std::string& host)
{
    return "The host \"" + host +
           "\" cannot be reached: OPC items are exchanged only with programs on this computer.";
}

std::unique_ptr<IOpcServer> TOpcSocketBackend::Connect(const std::string& host, const std::string& progId,
                                                       std::string& error)
{
    // Only the local host is served; any other host fails before a socket is touched.
    if (!IsLocalOpcHost(host)) {
        error = OpcHostUnreachableText(host);
        return nullptr;
    }
    if (!IsValidOpcProgId(progId)) {
        error = "Invalid class string \"" + progId + "\".";
        return nullptr;
    }
    // An empty path, from an unusable ProgID or a missing socket folder, is reported as not
    // running.
    const std::string path = OpcServerSocket(progId);
    // Open waits up to kOpcCallTimeoutMs for the identify reply; the identity itself is not kept.
    std::unique_ptr<TOpcSocketServer> s = path.empty() ? nullptr : TOpcSocketServer::Open(path, kOpcCallTimeoutMs, nullptr);
    if (!s) {
        error = "The OPC server \"" + progId + "\" is not running on this computer.";
        return nullptr;
    }
    return s;
}

std::vector<TOpcServerEntry> TOpcSocketBackend::ListServers(const std::string& host)
{
    std::vector<TOpcServerEntry> out;
    const std::string dir = UserSocketFolder();
    // An unreachable host or a missing socket folder gives an empty list, not an error.
    if (!IsLocalOpcHost(host) || dir.empty())
        return out;
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads keep the walk from throwing; an error ends it with the names met so
    // far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code sec;
        // rfind at position 0 is a prefix test; only sockets whose name starts with
        // kOpcSocketPrefix count, and the rest of the name is the ProgID.
        if (name.rfind(kOpcSocketPrefix, 0) == 0 && it->is_socket(sec))
            names.push_back(name.substr(std::string_view(kOpcSocketPrefix).size()));
    }
    // Sorted by byte value, so the probing order is fixed.
    std::sort(names.begin(), names.end());
    for (const std::string& progId : names) {
        if (!IsValidOpcProgId(progId))
            continue;
        TOpcServerEntry e;
        e.ProgID = progId;
        // Each candidate is opened and identified with the short kIdentifyTimeoutMs; a socket with
        // no live server is left out, and the temporary connection closes at the end of the
        // statement.
        if (TOpcSocketServer::Open(OpcServerSocket(progId), kIdentifyTimeoutMs, &e))
            out.push_back(std::move(e));
    }
    return out;
}

// ---------------------------------------------------------------- wrappers

HRESULT TOpcStringEnum::Next(std::string& out)
{
    // next_ only grows, so the strings are handed out once; a new TOpcStringEnum starts over.
    if (next_ >= items_.size())
        return S_FALSE;
    out = items_[next_++];
    return S_OK;
}

HRESULT AddOpcGroup(IOpcServer* server, const std::string& name, bool active, uint32_t requestedRate,
                    OPCHANDLE clientHandle, TOpcGroupRef& group, OPCHANDLE& groupHandle)
{
    // Cleared first so a failed add leaves an empty reference, on which later item calls fail with
    // E_FAIL.
    group.Clear();
    if (!server)
        return E_FAIL;
    OPCHANDLE h = 0;
    const HRESULT hr = server->AddGroup(name, active, requestedRate, clientHandle, h);
    // groupHandle changes only on success.
    if (Succeeded(hr)) {
        group.Server = server;
        group.Handle = h;
        groupHandle = h;
    }
    return hr;
}

HRESULT AddOpcItem(const TOpcGroupRef& group, const std::string& itemId, OPCHANDLE clientHandle,
                   VARTYPE requestedType, HRESULT& itemError, OPCHANDLE& serverHandle, VARTYPE& canonicalType)
{
    if (!group)
        return E_FAIL;
    HRESULT err = E_FAIL;
    OPCHANDLE h = 0;
    VARTYPE t = VT_EMPTY;
    // Results land in locals so the caller's outputs change only when the call and the item both
    // allow it.
    const HRESULT hr = group.Server->AddItem(group.Handle, itemId, requestedType, clientHandle, err, h, t);
    if (Succeeded(hr)) {
        itemError = err;
        if (Succeeded(err)) {
            serverHandle = h;
            canonicalType = t;
        }
    }
    return hr;
}

HRESULT ReadOpcItem(const TOpcGroupRef& group, OPCHANDLE serverHandle, std::string& value, uint16_t& quality)
{
    if (!group)
        return E_FAIL;
    HRESULT err = E_FAIL;
    uint16_t q = 0;
    VARTYPE t = VT_EMPTY;
    const HRESULT hr = group.Server->Read(group.Handle, serverHandle, err, value, q, t);
    // A failed call returns its result with quality untouched.
    if (Failed(hr))
        return hr;
    quality = q;
    // Only float and double values get the decimal separator localised; other types keep their
    // text as the server sent it.
    if (t == VT_R4 || t == VT_R8)
        value = LocalizeDecimalPoint(std::move(value));
    // With the call succeeded, the item's error becomes the result, so a bad item reports its own
    // error rather than S_OK.
    return err;
}

HRESULT WriteOpcItem(const TOpcGroupRef& group, OPCHANDLE serverHandle, const std::string& text)
{
    if (!group)
        return E_FAIL;
    HRESULT err = E_FAIL;
    const HRESULT hr = group.Server->Write(group.Handle, serverHandle, text, err);
    return Succeeded(hr) ? err : hr;
}

HRESULT BrowseOpcItemIds(IOpcServer* server, int filterType, const std::string& criteria, VARTYPE dataType,
                         uint32_t accessRights, TOpcStringEnum& ids)
{
    if (!server)
        return E_FAIL;
    std::vector<std::string> found;
    const HRESULT hr = server->Browse(filterType, criteria, dataType, accessRights, found);
    if (Succeeded(hr))
        ids = TOpcStringEnum(std::move(found));
    return hr;
}

} // namespace vk
