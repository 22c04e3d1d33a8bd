/*
 * Runs the frequency module over UDP in two alternating phases. SendRequest builds and sends the
 * request and stamps the time. ReadAnswer waits at least TSorvekFreq::kAnswerLookMs after that
 * stamp before taking the answer, then either applies it or starts the failure pause.
 */
#include "comm/IO_SORVEK_FREQ_NET.h"

#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "hardware/framework/DriverSettings.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcFreqNet, "velmarok.driver.freqnet")

TSorvekFreqNet::TSorvekFreqNet() : TDorvanNetInterface("Dorvan / FREQ", lcFreqNet)
{
    AddFreqPorts(*this);
    CopyAddressToPorts();
    BuildPinList();
}

void TSorvekFreqNet::MachEsJetzt()
{
    if (!StepReady())
        return;
    if (awaiting_)
        ReadAnswer();
    else
        SendRequest();
}

void TSorvekFreqNet::SendRequest()
{
    if (!RequestDue())
        return;
    uint8_t req[kFreqRequestSize];
    BuildFreqRequest(*this, Options, ProhibitWrite, req);
    if (SendTXDATA(*client_, req, kFreqRequestSize, kFreqAnswerSize)) {
        RequestSent();
        stamp_ = GetClock().TickCountMs();
    } else {
        FailurePause("cannot send to");
    }
    // The feedback is shown from the built request whether or not the request was sent.
    ShowFreqFeedback(*this, req);
}

void TSorvekFreqNet::ReadAnswer()
{
    const uint32_t now = GetClock().TickCountMs();
    // A clock that went back restarts the wait; otherwise the unsigned difference would wrap to a
    // huge value and end the wait at once.
    if (now < stamp_)
        stamp_ = now;
    if (now - stamp_ < TSorvekFreq::kAnswerLookMs)
        return;
    uint8_t a[kFreqAnswerSize];
    const TAnswer got = TakeAnswer(a, kFreqAnswerSize);
    if (got == TAnswer::Waiting)
        return;
    if (got == TAnswer::Received) {
        ApplyFreqAnswer(*this, a);
        extraPause_ = 0;
    } else {
        FailurePause("no answer from");
    }
    awaiting_ = false;
    stamp_ = GetClock().TickCountMs();
}

const TSettingsTable& TSorvekFreqNet::Settings() const
{
    static const TSettingsTable table =
        TSettingsTable{{BaseAddressIniRow()}}
            .With(DorvanUdpRows(Field(&TSorvekFreqNet::Address), Field(&TSorvekFreqNet::UdpPort), 3))
            .With(FreqRows([](TIOInterface& i) -> TFreqOptions& { return static_cast<TSorvekFreqNet&>(i).Options; },
                           Field(&TSorvekFreqNet::RequestDelay), 200))
            .With({DorvanProhibitWriteRow(Field(&TSorvekFreqNet::ProhibitWrite))},
                  {{"Address"}, {"Port"}, {"OptReset"}, {"OptEnable"}, {"OptSync"}, {"OptClock"}, {"RequestDelay"},
                   {"Source"}, {"VRef"}, {"ProhibitWrite"}});
    return table;
}

} // namespace vk
