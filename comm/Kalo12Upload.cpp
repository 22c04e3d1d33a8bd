/*
 * Drives the upload as a step machine: a Start call builds the records and sets the state, and the
 * caller then calls Step repeatedly while it returns true. The serial path first settles (wait,
 * purge both buffers, wait again), then for each record writes it and waits for a line ending in a
 * line feed. The UDP path sends each record with SendTXDATA and polls for the answer. Each answer
 * increments answered_ and calls OnProgress. A failure sets the config's ErrorFlag to 1, and a set
 * ErrorFlag also stops the next send.
 */
#include "comm/Kalo12Upload.h"

#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialReads.h"
#include "platform/Clock.h"

namespace vk {

TKalo12LineReader::TKalo12LineReader() { text_.reserve(kMaxLine); }

bool TKalo12LineReader::Poll(TCustomComm& port)
{
    if (!text_.empty() && text_.back() == '\n')
        return true;
    // One byte at a time, so that what follows the line feed stays for the
    // next answer; at most a step's bound, so that a line that keeps sending
    // cannot hold the step.
    bool done = false;
    TakeLineBytes<1>(port, kLineBytesPerStep, [&](uint8_t b) {
        const char c = char(b);
        // The line feed is stored so that later calls of Poll see the finished line.
        if (c == '\n') {
            text_.push_back(c);
            return done = true;
        }
        // A line longer than any answer is no answer: what overflows is
        // dropped (the text cannot fill the memory either).
        if (text_.size() < kMaxLine - 1)
            text_.push_back(c);
        return false;
    });
    return done;
}

bool TKalo12LineReader::TimedOut(uint32_t now, uint32_t timeoutMs)
{
    // Unsigned subtraction: after a wrap the wait restarts from now.
    if (now < since_)
        since_ = now; // the tick count wrapped
    return now - since_ > timeoutMs;
}

void TKalo12Upload::StartSerial(TKalo12Config& config, TCustomComm* port, bool permanent, int language)
{
    config_ = &config;
    port_ = port;
    client_ = nullptr;
    records_ = BuildKalo12Upload(config, permanent, language, GetClock().Now());
    next_ = 0;
    answered_ = 0;
    // A missing or closed port fails at once and leaves ErrorFlag as it was.
    if (!port || !port->IsOpen()) {
        state_ = TState::Failed;
        return;
    }
    config.ErrorFlag = 0;
    settlePhase_ = 0;
    since_ = GetClock().TickCountMs();
    state_ = TState::Settling;
}

void TKalo12Upload::StartUdp(TKalo12Config& config, TUdpClient& client, bool permanent, int language)
{
    config_ = &config;
    port_ = nullptr;
    client_ = &client;
    config.ErrorFlag = 0;
    records_ = BuildKalo12Upload(config, permanent, language, GetClock().Now());
    next_ = 0;
    answered_ = 0;
    // UDP needs no settling, so sending starts on the first step.
    state_ = TState::Sending;
}

bool TKalo12Upload::Step()
{
    if (!Running())
        return false;
    const uint32_t now = GetClock().TickCountMs();
    // Serial starts set port_ and UDP starts clear it, so port_ picks the path.
    return port_ ? StepSerial(now) : StepUdp(now);
}

void TKalo12Upload::Answer()
{
    ++answered_;
    if (OnProgress)
        OnProgress(answered_);
    // Done only once every record has been sent and the last one answered.
    state_ = next_ >= records_.size() ? TState::Done : TState::Sending;
}

void TKalo12Upload::Fail()
{
    config_->ErrorFlag = 1;
    state_ = TState::Failed;
}

bool TKalo12Upload::StepSerial(uint32_t now)
{
    if (state_ == TState::Settling) {
        if (now < since_)
            since_ = now;
        // Settling makes two waits of kPurgeWaitMs: phase 0 purges after the first wait, and phase
        // 1 starts sending after the second.
        if (now - since_ < kPurgeWaitMs)
            return true;
        if (settlePhase_ == 0) {
            port_->PurgeIn();
            port_->PurgeOut();
            settlePhase_ = 1;
            since_ = now;
            return true;
        }
        state_ = TState::Sending;
    }
    if (state_ == TState::Sending) {
        // An ErrorFlag set by anyone between steps stops the upload before the next record.
        if (!port_->IsOpen() || config_->ErrorFlag) {
            Fail();
            return false;
        }
        const TKalo12Record& r = records_[next_++];
        port_->Write(r.data(), kKalo12RecordSize);
        reader_.Start(now);
        state_ = TState::Awaiting;
        return true;
    }
    // Awaiting: the module's line, whatever it says.
    if (reader_.Poll(*port_)) {
        Answer();
        return Running();
    }
    if (reader_.TimedOut(now, kLineTimeoutMs)) {
        Fail();
        return false;
    }
    return true;
}

bool TKalo12Upload::StepUdp(uint32_t now)
{
    // A failed send moves on to the next record within the same step; if the last record fails to
    // send, the upload ends as Done.
    while (state_ == TState::Sending) {
        if (config_->ErrorFlag) {
            Fail();
            return false;
        }
        const TKalo12Record& r = records_[next_++];
        if (SendTXDATA(*client_, r.data(), kKalo12RecordSize, kKalo12AnswerSize)) {
            since_ = now;
            state_ = TState::Awaiting;
            return true;
        }
        // A send that fails is not answered: the next record goes on.
        if (next_ >= records_.size()) {
            state_ = TState::Done;
            return false;
        }
    }
    uint8_t a[kKalo12AnswerSize];
    switch (PollAnswer(*client_, a, kKalo12AnswerSize)) {
    case TAnswerPoll::Received: Answer(); return Running();
    case TAnswerPoll::Wrong: Fail(); return false;
    case TAnswerPoll::None: break;
    }
    if (now < since_)
        since_ = now;
    // A ReceiveTimeout of 0 or less counts as 0, so the first poll without an answer fails.
    if (now - since_ >= uint32_t(client_->ReceiveTimeout > 0 ? client_->ReceiveTimeout : 0)) {
        Fail();
        return false;
    }
    return true;
}

} // namespace vk
