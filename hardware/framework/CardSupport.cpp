/*
 * Helpers shared by the port-card interfaces: settings rows for the base address and the card
 * type, and port-access requests over a card's register range. They also cover index checks on
 * read streams and numbered or scaled pins. A timeout for module answers is kept on the program
 * clock, and multiplexed analog conversion is stepped one phase per call.
 */
#include "hardware/framework/CardSupport.h"


#include "core/Translation.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <algorithm>

namespace vk {

TSettingRow CardAddressRow()
{
    // Field binds the row to TIOPort::BaseAddress, and the range 0..0xFFFF matches the four hex
    // digits of MaxLength.
    return {.Kind = TSettingKind::Hex,
            .Id = "Address",
            .Label = TDriverText::Word(HwTranslate, "Basisadresse", " [hex]"),
            .Access = Field(&TIOPort::BaseAddress),
            .Min = 0,
            .Max = 0xFFFF,
            .Width = 50,
            .MaxLength = 4};
}

int RequestCardRange(TIOInterface& itf, int span)
{
    // A base below 255 returns 0 without asking the driver.
    if (itf.BaseAddress < 255)
        return 0;
    // The end is clamped to 0xFFFF so the uint16_t cast cannot wrap: base 0xFFF0 with span 0x20
    // asks for 0xFFF0..0xFFFF.
    const int last = std::min(itf.BaseAddress + span, 0xFFFF);
    return PortDriver().SetPortAccess(uint16_t(itf.BaseAddress), uint16_t(last), true);
}

TSettingRow CardTypeRow(TSettingAccess type, int count, int64_t defaultType, int width,
                        std::vector<TDriverText> choices)
{
    // Max is count - 1, so the choice index runs over 0..count-1, the same range ReadCardIndex
    // accepts.
    return {.Kind = TSettingKind::Choice,
            .Id = "Type",
            .Label = TDriverText::Word(HwTranslate, "Typ"),
            .Access = std::move(type),
            .Max = count - 1,
            .Default = defaultType,
            .Width = width,
            .Choices = std::move(choices),
            .Shown = [](TIOInterface& i) { return CardTypeEditable(i); }};
}

bool CardTypeEditable(const TIOInterface& itf) { return !itf.IsRunning && !itf.IsRunOnly; }

int32_t ReadCardIndex(TReader& r, int32_t count, const char* card, const char* what)
{
    const size_t at = r.stream().position();
    const int32_t v = r.ReadInteger();
    // Both bounds are checked: count 3 accepts 0..2 and fails on 3 or on -1.
    if (v < 0 || v >= count)
        r.fail(std::string(card) + ": " + what + " " + std::to_string(v) + " unbekannt", at);
    return v;
}

void NumberedPins(TIOPort& port, const char* de, const char* en, const char* fr, const char* stem, int first,
                  int count, bool input, Extended min, Extended max)
{
    // Existing pins are freed first, so a second call replaces the pins instead of adding to them.
    port.FreePins();
    for (int n = first; n < first + count; ++n)
        port.AddPin(ByLanguage(de, en, fr) + std::to_string(n), stem + std::to_string(n), min, max, false);
    port.SetInputPort(input);
}

void ScalePins(TIOPort& port, uint16_t rawMax, Extended min, Extended max)
{
    for (auto& p : port.Pins) {
        p->RawMin = 0;
        p->RawMax = rawMax;
        p->Min = min;
        p->Max = max;
    }
}

void TAnswerWait::Start()
{
    Pending = true;
    Since = GetClock().TickCountMs();
}

bool TAnswerWait::Expired() const
{
    // Only a pending wait can expire; Done stops it.
    return Pending && GetClock().TickCountMs() - Since >= kModuleAnswerMs;
}

void TMuxAInPort::ConvertStep(bool ready)
{
    // Runs one phase per call: read when the card is ready, otherwise select, otherwise start.
    // From reset, the first call selects channel 1 (the increment comes first), the second starts
    // the conversion, and a later call with ready stores the raw value.
    if (ready && ChannelSelected && ConversionStarted) {
        ChannelSelected = ConversionStarted = false;
        Pins[CurrentChannel]->SetRaw(ReadConversion());
    } else if (!ChannelSelected) {
        // & 15 wraps channel 15 back to 0, cycling through all sixteen channels.
        CurrentChannel = uint8_t((CurrentChannel + 1) & 15);
        ChannelSelected = true;
        SelectChannel(CurrentChannel);
    } else if (!ConversionStarted) {
        ConversionStarted = true;
        StartConversion();
    }
}

} // namespace vk
