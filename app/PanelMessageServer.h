#pragma once
// The local socket other programs reach the panel window through. A message
// is 8 bytes: message number and long parameter, 32 bits each, little-endian.
// It lies in the user's runtime folder (XDG_RUNTIME_DIR), or without one in a
// folder of the user's own in the temporary folder, mode 0700; empty when
// no such folder can be had.
#include <cstdint>
#include <functional>
#include <string>

class QLocalServer;

namespace vk {

// Window messages the panel window understands.
enum : uint32_t {
    WM_FPActivate = 0x400 + 123, // LParam: panel number from 1 (bits 0-11), 0x1000: print at once
    WM_FPHint = 0x400 + 16,
};

std::string PanelMessageFolder();
std::string PanelWindowServerName();
// Sends one message to the panel window of this user; false when none listens.
bool SendPanelWindowMessage(uint32_t msg, int32_t lParam, const std::string& serverName = {});

// Listens on the socket and hands each whole message to its receiver, in
// the event loop of the thread that started it.
class TPanelMessageServer {
public:
    using Receiver = std::function<void(uint32_t msg, int32_t lParam)>;
    explicit TPanelMessageServer(Receiver receiver);
    ~TPanelMessageServer();
    TPanelMessageServer(const TPanelMessageServer&) = delete;
    TPanelMessageServer& operator=(const TPanelMessageServer&) = delete;

    // false when the name is taken by a panel window that answers on it.
    bool Start(const std::string& name = {});
    void Stop();
    bool Listening() const;

private:
    QLocalServer* server_ = nullptr;
    Receiver receiver_;
};

} // namespace vk
