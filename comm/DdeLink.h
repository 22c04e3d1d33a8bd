#pragma once
// Dynamic data exchange between programs of this system on one machine.
// A program's server publishes text items under its service name and one
// topic; a client conversation links to a service and topic, keeps hot links
// (advise) on items and pokes texts into them. The service is a local socket
// in the user's socket folder ("dde-" + service name), so only programs of
// the same user reach each other.
//
// Everything runs on the user-interface thread: sockets are event-driven,
// their data arrives through the event loop that runs between and inside
// the steps, and no call waits on a peer.
//
// Frames: a 32-bit little-endian length of what follows, an operation byte
// and its fields, each a 32-bit little-endian length and UTF-8 bytes.
//   'C' topic        client asks for the topic
//   'A' "1" | "0"    server accepts it, or refuses and closes
//   'V' item         client starts a hot link; the server answers with 'D'
//   'U' item         client ends a hot link
//   'D' item text    server: the item's text, now and on every change
//   'P' item text    client pokes a text into an item
#include "platform/LocalFrames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace vk {

// The socket of a service: "<user socket folder>/dde-<service>"; empty
// without a socket folder.
std::string DdeServiceSocket(const std::string& service);
// This program's service name: the program file's base name, unless set.
std::string DdeServiceName();
void SetDdeServiceName(const std::string& service);

// Frame codec, shared by both sides.
std::string DdeFrame(char op, std::initializer_list<std::string> fields);
using TDdeMessage = TFrameMessage;
// Takes every whole frame off the front of `buffer`. False on a damaged
// frame (the connection is then dropped).
bool DdeTakeFrames(std::string& buffer, std::vector<TDdeMessage>& out);

class TDdeServerItem;

// The program's server conversation: one topic, the items attached to it.
class TDdeServerConv {
public:
    TDdeServerConv(std::string service, std::string topic);
    ~TDdeServerConv();
    TDdeServerConv(const TDdeServerConv&) = delete;
    TDdeServerConv& operator=(const TDdeServerConv&) = delete;

    // The one server of the program, topic "DDE", made on first use.
    static TDdeServerConv& Shared();

    bool Listening() const;
    const std::string& Service() const { return service_; }
    const std::string& Topic() const { return topic_; }
    TDdeServerItem* Find(const std::string& name) const;
    size_t PeerCount() const { return peers_.size(); }

private:
    friend class TDdeServerItem;
    struct Peer {
        QLocalSocket* Socket = nullptr;
        std::string Buffer;
        bool TopicOk = false;
        std::vector<std::string> Advised;
    };
    void attach(TDdeServerItem* item);
    void detach(TDdeServerItem* item);
    void changed(const TDdeServerItem& item);
    void accept();
    void receive(Peer& p);
    void drop(QLocalSocket* s);
    void send(Peer& p, const std::string& frame);

    std::string service_, topic_;
    QLocalServer* server_ = nullptr;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::vector<TDdeServerItem*> items_;
};

// One item of the server; its text goes to every client with a hot link on it.
class TDdeServerItem {
public:
    TDdeServerItem(std::string name, TDdeServerConv& conv, std::string text = "0");
    ~TDdeServerItem();
    TDdeServerItem(const TDdeServerItem&) = delete;
    TDdeServerItem& operator=(const TDdeServerItem&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    // Detaches the item from its conversation (it then informs nobody).
    void Detach();

private:
    friend class TDdeServerConv;
    std::string name_, text_;
    TDdeServerConv* conv_;
};

class TDdeClientItem;

// A client conversation with one service and topic.
class TDdeClientConv {
public:
    TDdeClientConv(std::string service, std::string topic);
    ~TDdeClientConv();
    TDdeClientConv(const TDdeClientConv&) = delete;
    TDdeClientConv& operator=(const TDdeClientConv&) = delete;

    const std::string& Service() const { return service_; }
    const std::string& Topic() const { return topic_; }
    // Links to the conversation's service and topic without waiting: false
    // when no program serves it now. A refused topic or a peer that goes
    // away later closes the link (OnClose).
    bool SetLink();
    void CloseLink();
    bool Linked() const { return socket_ != nullptr; }
    // Sends a text into an item; false without a link.
    bool PokeData(const std::string& item, const std::string& text);

    // Called when the other side closes the link.
    std::function<void()> OnClose;

private:
    friend class TDdeClientItem;
    void attach(TDdeClientItem* item);
    void detach(TDdeClientItem* item);
    void advise(const std::string& item);
    void receive();
    void lost();

    std::string service_, topic_;
    QLocalSocket* socket_ = nullptr;
    std::string buffer_;
    std::vector<TDdeClientItem*> items_;
};

// A hot link on one item of a client conversation.
class TDdeClientItem {
public:
    TDdeClientItem() = default;
    ~TDdeClientItem();
    TDdeClientItem(const TDdeClientItem&) = delete;
    TDdeClientItem& operator=(const TDdeClientItem&) = delete;

    void SetConv(TDdeClientConv* conv);
    TDdeClientConv* Conv() const { return conv_; }
    // Starts the hot link on the item (when the conversation is linked).
    void SetItemName(const std::string& name);
    const std::string& ItemName() const { return name_; }
    const std::string& Text() const { return text_; }

private:
    friend class TDdeClientConv;
    TDdeClientConv* conv_ = nullptr;
    std::string name_, text_;
};

} // namespace vk
