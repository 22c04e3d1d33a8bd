#pragma once
// The message sender: remote control of a separate signal-generator program.
// Whenever the input's value changes, one message goes out with the function
// code chosen in the dialog and the new value, rounded.
//
// The peer is a program of the same user that listens on the local socket
// "TTonwerk" in the user's socket folder (UserSocketFolder()). Each message
// is 12 bytes: the message number (0x400), the function code and the value,
// 32 bits each, little-endian. Without a listener nothing is sent and
// nothing is reported.
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QLocalSocket;

namespace vk {

// Sends messages to one local socket without ever waiting for it: a message
// waits while the connection is being made and is dropped when nobody
// listens; the next message tries again.
class TLocalMessageSender {
public:
    explicit TLocalMessageSender(std::string serverName);
    ~TLocalMessageSender();
    TLocalMessageSender(const TLocalMessageSender&) = delete;
    TLocalMessageSender& operator=(const TLocalMessageSender&) = delete;

    void Send(uint32_t msg, uint32_t wParam, int32_t lParam);
    const std::string& ServerName() const { return name_; }
    int Dropped() const { return dropped_; }

private:
    struct Message {
        uint32_t Msg, WParam;
        int32_t LParam;
    };
    void write(const Message& m);
    void flush();
    void drop();

    std::string name_;
    QLocalSocket* socket_ = nullptr;
    std::array<Message, 64> pending_{};
    size_t pendingCount_ = 0;
    int dropped_ = 0;
};

extern const TComponentRow kSendMessageRow;

class TBtSendMessage : public TStamped<TTimedBT, kSendMessageRow> {
    VK_CLASS(TBtSendMessage)
public:
    static constexpr uint32_t kMessage = 0x400;   // the first user message number
    static constexpr int kFunctionCount = 54;

    TBtSendMessage();
    ~TBtSendMessage() override;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void SimStart() override;
    void SimStop() override;
    void Calculate() override;

    // "Freq. Links +" and so on, in the current language; by code.
    static std::vector<std::string> FunctionNames();
    // The peer's socket: "TTonwerk" in the user's socket folder.
    static std::string PeerName();

    Extended LastValue = -30000;
    uint16_t FunctionCode = 33;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    std::unique_ptr<TLocalMessageSender> Sender;
};

void RegisterMessageSenderClasses();

} // namespace vk
