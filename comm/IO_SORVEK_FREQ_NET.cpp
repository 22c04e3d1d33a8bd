#include "comm/IO_SORVEK_FREQ_NET.h"

#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "hardware/core/DriverSettings.h"
#include "hardware/core/PinEdit.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcFreqNet, "velmarok.driver.freqnet")

TSorvekFreqNet::TSorvekFreqNet() : client_(std::make_unique<TUdpClient>())
{
    Name = "Dorvan / FREQ";
    client_->ReceiveTimeout = 3000;
    AddFreqPorts(*this);
    CopyAddressToPorts();
    BuildPinList();
}

TSorvekFreqNet::~TSorvekFreqNet() = default;

void TSorvekFreqNet::SimStart()
{
    client_->Host = Address;
    client_->Port = uint16_t(UdpPort);
    TIOInterface::SimStart();
    awaiting_ = false;
    settle_.Start();
}

void TSorvekFreqNet::MachEsJetzt()
{
    if (!Running)
        return;
    for (auto& p : Ports)
        if (p->Waiting)
            return;
    if (!settle_.Passed())
        return;
    if (awaiting_)
        ReadAnswer();
    else
        SendRequest();
}

void TSorvekFreqNet::SendRequest()
{
    if (!DorvanRequestDue(lastRequest_, int64_t(RequestDelay) + extraPause_))
        return;
    uint8_t req[kFreqRequestSize];
    BuildFreqRequest(*this, Options, ProhibitWrite, req);
    if (SendTXDATA(*client_, req, kFreqRequestSize, kFreqAnswerSize)) {
        awaiting_ = true;
        stamp_ = GetClock().TickCountMs();
    } else {
        qCWarning(lcFreqNet) << Name.c_str() << "cannot send to" << Address.c_str() << UdpPort << ", pausing"
                             << kFailurePauseMs << "ms";
        extraPause_ = kFailurePauseMs;
    }
    ShowFreqFeedback(*this, req);
}

void TSorvekFreqNet::ReadAnswer()
{
    const uint32_t now = GetClock().TickCountMs();
    if (now < stamp_)
        stamp_ = now;
    if (now - stamp_ < TSorvekFreq::kAnswerLookMs)
        return;
    uint8_t a[kFreqAnswerSize];
    if (ReceiveAnswer(*client_, a, kFreqAnswerSize)) {
        ApplyFreqAnswer(*this, a);
        extraPause_ = 0;
    } else {
        qCWarning(lcFreqNet) << Name.c_str() << "no answer from" << Address.c_str() << UdpPort << ", pausing"
                             << kFailurePauseMs << "ms";
        extraPause_ = kFailurePauseMs;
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
            .With({{.Kind = TSettingKind::Flag,
                    .Id = "ProhibitWrite",
                    .Label = {"Schreibzugriff verbieten", "Prohibit Write Access", "Prohibit Write Access"},
                    .Access = Field(&TSorvekFreqNet::ProhibitWrite),
                    .Default = 1}},
                  {{"Address"}, {"Port"}, {"OptReset"}, {"OptEnable"}, {"OptSync"}, {"OptClock"}, {"RequestDelay"},
                   {"Source"}, {"VRef"}, {"ProhibitWrite"}});
    return table;
}

void TSorvekFreqNet::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

} // namespace vk
