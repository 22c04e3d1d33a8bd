#include "comm/IO_SORVEK_ROTAN3_NET.h"

#include "comm/CommTexts.h"
#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "hardware/core/DriverSettings.h"
#include "hardware/core/PinEdit.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcRotan3Net, "velmarok.driver.rotan3net")

TSORVEK_ROTAN3_NET::TSORVEK_ROTAN3_NET() : client_(std::make_unique<TUdpClient>())
{
    Name = "Dorvan / ROTAN3";
    client_->ReceiveTimeout = 3000;
    AddRotan3Ports<TSORVEK_IncrCounterPort, TSORVEK_IncrDigitalPort>(*this);
    CopyAddressToPorts();
    BuildPinList();
}

TSORVEK_ROTAN3_NET::~TSORVEK_ROTAN3_NET() = default;

void TSORVEK_ROTAN3_NET::SimStart()
{
    pending_.Clear();
    client_->Host = Address;
    client_->Port = uint16_t(UdpPort);
    TIOInterface::SimStart();
    awaiting_ = false;
    inGap_ = false;
    sent_.Invert();
    settle_.Start();
}

void TSORVEK_ROTAN3_NET::MachEsJetzt()
{
    // Edges are looked for in every step, so none is missed while the
    // module is being asked or paused.
    ScanRotan3EdgesAll(*this, pending_);
    if (!Running)
        return;
    for (auto& p : Ports)
        if (p->Waiting)
            return;
    if (!settle_.Passed())
        return;
    const uint32_t now = GetClock().TickCountMs();
    if (inGap_) {
        if (now >= gapFrom_ && now - gapFrom_ < kModuleGapMs)
            return;
        inGap_ = false;
    }
    if (!awaiting_) {
        if (!DorvanRequestDue(lastRequest_, int64_t(RequestDelay) + extraPause_))
            return;
        uint8_t req[kRotan3RequestSize];
        ChooseRotan3Command(*this, pending_, sent_, req);
        if (SendTXDATA(*client_, req, kRotan3RequestSize, kRotan3AnswerSize)) {
            awaiting_ = true;
        } else {
            qCWarning(lcRotan3Net) << Name.c_str() << "cannot send to" << Address.c_str() << UdpPort
                                   << ", pausing" << kFailurePauseMs << "ms";
            extraPause_ = kFailurePauseMs;
        }
    } else {
        uint8_t a[kRotan3AnswerSize];
        if (ReceiveAnswer(*client_, a, kRotan3AnswerSize)) {
            ApplyRotan3Answer(*this, a);
            extraPause_ = 0;
        } else {
            qCWarning(lcRotan3Net) << Name.c_str() << "no answer from" << Address.c_str() << UdpPort
                                   << ", pausing" << kFailurePauseMs << "ms";
            extraPause_ = kFailurePauseMs;
        }
        awaiting_ = false;
    }
    gapFrom_ = GetClock().TickCountMs();
    inGap_ = true;
}

const TSettingsTable& TSORVEK_ROTAN3_NET::Settings() const
{
    static const TSettingsTable table =
        TSettingsTable{{BaseAddressIniRow()}}
            .With(DorvanUdpRows(Field(&TSORVEK_ROTAN3_NET::Address), Field(&TSORVEK_ROTAN3_NET::UdpPort), 4))
            .With({{.Kind = TSettingKind::Caption,
                    .Id = "Options",
                    .Label = TDriverText::Word(CommTranslate, "Optionen")},
                   ModuleRequestDelayRow(Field(&TSORVEK_ROTAN3_NET::RequestDelay), 200)},
                  {{"Address"}, {"Port"}, {"RequestDelay"}});
    return table;
}

void TSORVEK_ROTAN3_NET::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

} // namespace vk
