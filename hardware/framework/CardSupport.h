#pragma once
// What the port cards share: the base-address row of their settings pages,
// the port-access request over their register range, the type row and stream
// checks of card families whose ports follow the type, numbered pins, and the
// multiplexed analog input converted over several steps.
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/Io_ports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TReader;

// Translate("Basisadresse") + " [hex]": 4 hex digits, width 50.
TSettingRow CardAddressRow();
// Asks the port driver for B .. B + span; a base below 255 asks for
// nothing, since the cards leave the system's own ports alone.
int RequestCardRange(TIOInterface& itf, int span);

// The type row of a card family (Translate("Typ"), id "Type"). Shown only
// while no run is on: a new type replaces the ports.
TSettingRow CardTypeRow(TSettingAccess type, int count, int64_t defaultType, int width,
                        std::vector<TDriverText> choices);
// Whether the page showed the type row (the snapshot before the page).
bool CardTypeEditable(const TIOInterface& itf);
// An index of 0..count-1 from the stream; another fails the read with
// "<card>: <what> <n> unbekannt" at its place.
int32_t ReadCardIndex(TReader& r, int32_t count, const char* card, const char* what);

// Frees the port's pins, adds count pins ByLanguage(de, en, fr) + n with the
// short name stem + n for n = first.., each over min..max, and sets the
// port's direction.
void NumberedPins(TIOPort& port, const char* de, const char* en, const char* fr, const char* stem, int first,
                  int count, bool input, Extended min = 0, Extended max = 5);
// Every pin of the port over raw 0..rawMax to min..max.
void ScalePins(TIOPort& port, uint16_t rawMax, Extended min, Extended max);

// Milliseconds a serial module of the request/acknowledge kind may take to
// answer before the exchange counts as lost and the next one goes out.
constexpr uint32_t kModuleAnswerMs = 1000;

// An answer awaited across steps on the program clock: started when the
// request goes out, expired once the module kept silent for kModuleAnswerMs.
struct TAnswerWait {
    bool Pending = false;
    uint32_t Since = 0;
    void Start();
    void Done() { Pending = false; }
    bool Expired() const;
};

// Sixteen multiplexed analog inputs, one channel converted at a time over
// several steps (select the next channel, start, read once the card is
// ready), so that no step waits for the converter.
class TMuxAInPort : public TAInPort {
public:
    uint8_t CurrentChannel = 0;
    bool ChannelSelected = false;
    bool ConversionStarted = false;

protected:
    // One step of the sequence; ready: the card says the conversion is done.
    void ConvertStep(bool ready);
    virtual void SelectChannel(uint8_t channel) = 0;
    virtual void StartConversion() = 0;
    virtual uint16_t ReadConversion() = 0;
};

} // namespace vk
