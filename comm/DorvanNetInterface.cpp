/*
 * Implements the UDP pacing shared by the network forms. The constructor sets a 3000 ms receive
 * time-out, and SimStart points the client at Address and UdpPort before it starts the settle
 * time. A subclass step calls StepReady and RequestDue, sends, calls RequestSent, and then polls
 * TakeAnswer on later steps. TakeAnswer measures from sentAt_, so RequestSent has to come first. A
 * failure sets extraPause_, which RequestDue adds to RequestDelay.
 */
#include "comm/DorvanNetInterface.h"

#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

namespace vk {

TDorvanNetInterface::TDorvanNetInterface(const std::string& name, TLogCategory log)
    : client_(std::make_unique<TUdpClient>()), log_(log)
{
    Name = name;
    client_->ReceiveTimeout = 3000;
}

TDorvanNetInterface::~TDorvanNetInterface() = default;

void TDorvanNetInterface::SimStart()
{
    client_->Host = Address;
    client_->Port = uint16_t(UdpPort);
    // A host name is looked up from now on, off this thread.
    uint32_t addr = 0;
    client_->Resolve(addr);
    TIOInterface::SimStart();
    // A request from an earlier run is no longer awaited.
    awaiting_ = false;
    settle_.Start();
}

bool TDorvanNetInterface::StepReady()
{
    if (!Running || PortWaiting() || !settle_.Passed())
        return false;
    // The module is asked once its host name is looked up.
    uint32_t addr = 0;
    // Resolve reports Looking only while the lookup runs; any other result, a failed lookup
    // included, lets the step go on.
    return client_->Resolve(addr) != TUdpClient::TAddress::Looking;
}

bool TDorvanNetInterface::RequestDue()
{
    return DorvanRequestDue(lastRequest_, int64_t(RequestDelay) + extraPause_);
}

void TDorvanNetInterface::FailurePause(const char* what)
{
    qCWarning(log_) << Name.c_str() << what << Address.c_str() << UdpPort << ", pausing" << kFailurePauseMs << "ms";
    extraPause_ = kFailurePauseMs;
}

void TDorvanNetInterface::RequestSent()
{
    awaiting_ = true;
    sentAt_ = GetClock().TickCountMs();
}

TDorvanNetInterface::TAnswer TDorvanNetInterface::TakeAnswer(uint8_t* buffer, int length, int* received)
{
    switch (PollAnswer(*client_, buffer, length, received)) {
    case TAnswerPoll::Received: return TAnswer::Received;
    case TAnswerPoll::Wrong: return TAnswer::Failed;
    case TAnswerPoll::None: break;
    }
    const uint32_t now = GetClock().TickCountMs();
    if (now < sentAt_)
        sentAt_ = now; // the tick count wrapped
    // A time-out of zero or below counts as zero, so the first poll without an answer already
    // fails.
    const uint32_t timeout = uint32_t(client_->ReceiveTimeout > 0 ? client_->ReceiveTimeout : 0);
    // Example: sent at 1000 with a 3000 ms time-out, a poll at 3999 gives 2999 < 3000, so Waiting;
    // a poll at 4000 gives Failed.
    return now - sentAt_ < timeout ? TAnswer::Waiting : TAnswer::Failed;
}

void TDorvanNetInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The pin editor gets this interface's ports after the base class has done its part.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

} // namespace vk
