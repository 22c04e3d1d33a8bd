/*
 * Drives the ROTAN3 counter module over the network in a poll loop. Each step first scans the
 * reset and load pins for edges into pending_. Once the step is ready, it alternates between
 * sending one request and taking its answer, with awaiting_ telling which half is due. After
 * either half, inGap_ and gapFrom_ hold a pause of kModuleGapMs across the following steps.
 */
#include "comm/IO_SORVEK_ROTAN3_NET.h"

#include "comm/CommTexts.h"
#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "hardware/framework/DriverSettings.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcRotan3Net, "velmarok.driver.rotan3net")

TSORVEK_ROTAN3_NET::TSORVEK_ROTAN3_NET() : TDorvanNetInterface("Dorvan / ROTAN3", lcRotan3Net)
{
    AddRotan3Ports<TSORVEK_IncrCounterPort, TSORVEK_IncrDigitalPort>(*this);
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_ROTAN3_NET::SimStart()
{
    // Edges kept from an earlier run are dropped before the base start, so none of them is sent in
    // the new run.
    pending_.Clear();
    TDorvanNetInterface::SimStart();
    inGap_ = false;
    sent_.Invert();
}

void TSORVEK_ROTAN3_NET::MachEsJetzt()
{
    // Edges are looked for in every step, so none is missed while the
    // module is being asked or paused.
    ScanRotan3EdgesAll(*this, pending_);
    if (!StepReady())
        return;
    const uint32_t now = GetClock().TickCountMs();
    if (inGap_) {
        // If the millisecond count has wrapped below gapFrom_, the gap counts as over instead of
        // waiting out the wrap. For example, with gapFrom_ 100, now 115 still waits and now 120
        // goes on.
        if (now >= gapFrom_ && now - gapFrom_ < kModuleGapMs)
            return;
        inGap_ = false;
    }
    if (!awaiting_) {
        if (!RequestDue())
            return;
        uint8_t req[kRotan3RequestSize];
        ChooseRotan3Command(*this, pending_, sent_, req);
        if (SendTXDATA(*client_, req, kRotan3RequestSize, kRotan3AnswerSize)) {
            RequestSent();
        } else {
            FailurePause("cannot send to");
        }
    } else {
        uint8_t a[kRotan3AnswerSize];
        const TAnswer got = TakeAnswer(a, kRotan3AnswerSize);
        if (got == TAnswer::Waiting)
            return; // no gap: nothing was sent or taken
        if (got == TAnswer::Received) {
            ApplyRotan3Answer(*this, a);
            // A good answer sets extraPause_ back to 0.
            extraPause_ = 0;
        } else {
            FailurePause("no answer from");
        }
        awaiting_ = false;
    }
    // The gap starts after a send, an answer or a failure alike. Only the Waiting case above
    // returns without one.
    gapFrom_ = GetClock().TickCountMs();
    inGap_ = true;
}

const TSettingsTable& TSORVEK_ROTAN3_NET::Settings() const
{
    // Built once on first use and shared by every instance; the fields are reached through member
    // pointers.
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

} // namespace vk
