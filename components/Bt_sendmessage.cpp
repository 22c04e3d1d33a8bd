/*
 * Sends each change of an analog input as a three-word message over a local socket to a peer named
 * from the user socket folder. TLocalMessageSender starts connecting on a Send and queues messages
 * in a fixed buffer while the connection is being made. It writes the queue when it connects and
 * drops the queue on a socket error. The component creates the sender at run start or at its first
 * change and destroys it at run stop.
 */
#include "components/Bt_sendmessage.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/UserSocket.h"

#include <QLocalSocket>
#include <QObject>

#include <cmath>

namespace vk {

const TComponentRow kSendMessageRow{
    .ClassName = "TBtSendMessage", .Prefix = {"TK"}, .DefaultName = {"Tonwerk 2.0\rmessage"},
    .HelpContext = 18565, .Inputs = 1, .Outputs = 0, .InputNames = "E", .HasDialog = true};

// ---------------------------------------------------------------- the socket

TLocalMessageSender::TLocalMessageSender(std::string serverName) : name_(std::move(serverName))
{
    socket_ = new QLocalSocket();
    // Both lambdas capture this; the destructor disconnects them before the socket is deleted.
    QObject::connect(socket_, &QLocalSocket::connected, [this] { flush(); });
    QObject::connect(socket_, &QLocalSocket::errorOccurred, [this](QLocalSocket::LocalSocketError) {
        // Nobody listens, or the peer went away: what waits is dropped and
        // the next message connects anew.
        drop();
        socket_->abort();
    });
}

TLocalMessageSender::~TLocalMessageSender()
{
    // Disconnecting first keeps the error handler from running on a half-destroyed sender during
    // abort.
    socket_->disconnect();
    if (socket_->state() == QLocalSocket::ConnectedState)
        socket_->flush();
    socket_->abort();
    delete socket_;
}

void TLocalMessageSender::write(const Message& m)
{
    char buf[12];
    // Each word goes out little-endian, 12 bytes per message: wParam 3 becomes 03 00 00 00 and
    // lParam -1 becomes FF FF FF FF.
    const uint32_t words[3] = {m.Msg, m.WParam, uint32_t(m.LParam)};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i)
            buf[4 * w + i] = char(uint8_t(words[w] >> (8 * i)));
    socket_->write(buf, sizeof buf);
}

void TLocalMessageSender::flush()
{
    for (size_t i = 0; i < pendingCount_; ++i)
        write(pending_[i]);
    pendingCount_ = 0;
}

void TLocalMessageSender::drop()
{
    // Dropped messages are only counted.
    dropped_ += int(pendingCount_);
    pendingCount_ = 0;
}

void TLocalMessageSender::Send(uint32_t msg, uint32_t wParam, int32_t lParam)
{
    const Message m{msg, wParam, lParam};
    if (socket_->state() == QLocalSocket::ConnectedState) {
        write(m);
        return;
    }
    // While a connect is under way, messages queue up to the buffer's size; any further ones are
    // counted as dropped.
    if (pendingCount_ < pending_.size())
        pending_[pendingCount_++] = m;
    else
        ++dropped_;
    // A connect starts only from the unconnected state with a non-empty name, so with an empty
    // peer name messages queue until the buffer is full and are then dropped.
    if (socket_->state() == QLocalSocket::UnconnectedState && !name_.empty())
        socket_->connectToServer(QString::fromStdString(name_));
}

// ---------------------------------------------------------------- component

TBtSendMessage::TBtSendMessage() = default;
TBtSendMessage::~TBtSendMessage() = default;

std::vector<std::string> TBtSendMessage::FunctionNames()
{
    const std::string L = Translate("Links"), R = Translate("Rechts");
    const std::string texts[kFunctionCount] = {
        "Freq. " + L + " +", "Freq. " + L + " -", "Freq. " + R + " +", "Freq. " + R + " -",
        "Freq. " + L + " +1Hz", "Freq. " + L + " -1Hz", "Freq. " + R + " +1Hz", "Freq. " + R + " -1Hz",
        "Freq. " + L + "=" + R, "Vol. " + L + " +", "Vol. " + L + " -", "Vol. " + R + " +", "Vol. " + R + " -",
        "Vol. " + L + " +0,1%", "Vol. " + L + " -0,1%", "Vol. " + R + " +0,1%", "Vol. " + R + " -0,1%",
        "Vol. " + L + "=" + R, L + "  0dB", L + " -3dB", L + " -6dB", L + " -10dB", L + " -20dB", L + " -30dB",
        "Mute " + L, R + "  0dB", R + " -3dB", R + " -6dB", R + " -10dB", R + " -20dB", R + " -30dB",
        "Mute " + R, "dB " + L + "=" + R, "Power On/Off", "Mod. Start", "Mod. Stop", "Mod. Loop", "Mod. FM",
        "Mod. AM", "Mod. Noise", "Freq. " + L, "Freq. " + R, "Vol. " + L, "Vol. " + R, "Phase " + L + "/" + R,
        "LFO Mode", "LFO Duration", "Mod. Freq. Max.", "Mod. Freq. Min.", "Mod. AM %", "Freq. Mode " + L,
        "Freq. Mode " + R, "Wave " + L, "Wave " + R,
    };
    std::vector<std::string> out;
    out.reserve(kFunctionCount);
    // Each entry is prefixed by its index, which is the function code sent as wParam.
    for (int i = 0; i < kFunctionCount; ++i)
        out.push_back(std::to_string(i) + " - " + texts[i]);
    return out;
}

std::string TBtSendMessage::PeerName()
{
    const std::string dir = UserSocketFolder();
    // Without a socket folder the name is empty and the sender never connects.
    return dir.empty() ? std::string() : dir + "/TTonwerk";
}

void TBtSendMessage::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    WriteRaw16(w, FunctionCode);
}

void TBtSendMessage::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    FunctionCode = uint16_t(ReadRaw16(r));
}

int TBtSendMessage::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    int code = FunctionCode;
    dlg.PropScrollbox->AddCombo(Translate("Funktion") + " [wparam]", code, FunctionNames(), 160);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    // The picked entry counts whatever the dialog's result.
    if (code >= 0 && code < kFunctionCount)
        FunctionCode = uint16_t(code);
    optionRows.Apply(*this);
    return result;
}

std::string TBtSendMessage::GetHintText() const
{
    return TTimedBT::GetHintText() + "\rMSG = " + std::to_string(FunctionCode);
}

void TBtSendMessage::SimStart()
{
    // A sentinel, so the first step of a run sends the input unless it is exactly -30000.
    LastValue = -30000;
    if (!Sender)
        Sender = std::make_unique<TLocalMessageSender>(PeerName());
}

void TBtSendMessage::SimStop()
{
    LastValue = -30000;
    // Destroying the sender closes the connection; the next run connects anew.
    Sender.reset();
}

void TBtSendMessage::Calculate()
{
    const Extended v = InputValue(0);
    if (v == LastValue)
        return;
    // Values at or beyond ±65535 are not sent but still become LastValue. Inside that range the
    // value is rounded to the nearest integer, and in the default rounding mode 2.5 gives 2.
    if (v > -65535 && v < 65535) {
        // Covers a Calculate that comes before SimStart or after SimStop.
        if (!Sender)
            Sender = std::make_unique<TLocalMessageSender>(PeerName());
        Sender->Send(kMessage, FunctionCode, int32_t(std::nearbyint(v)));
    }
    LastValue = v;
}

void TBtSendMessage::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Width = 2;
    canvas.Brush.Style = bsClear;
    // A small box with a flared outline to its right.
    canvas.Rectangle(cx - 10, cy - 24, cx, cy - 4);
    const TPoint cone[] = {{cx, cy - 24}, {cx + 10, cy - 34}, {cx + 10, cy + 6}, {cx, cy - 4}};
    canvas.Polyline(cone);
}

void RegisterMessageSenderClasses()
{
    RegisterClass<TBtSendMessage>();
}

} // namespace vk
