#pragma once
// The BRENO18 general I/O module on its USB virtual COM port (57600 baud,
// 8N1): three 6-line ports B, C and D, each line input or output, and six
// 10-bit analog inputs with a selectable reference.
//
// Request, 7 bytes: reference code (0 EXTERNAL, 1 VCC, 3 INTERNAL 1.1 V),
// NOT of the direction bits of B, C, D (direction pin high = input, so a set
// bit means output), then the output bits of B, C, D. Port D's pins are lines
// 2..7 of the module's port D: its pin j is bit j + 2 on the wire.
// Answer, 15 bytes: input lines of B, C, D, then ADC 0..5, high byte first.
//
// Ports, in this order: read B, C, D; write B, C, D; direction B, C, D; ADC.
// The ports and the codec are shared with the network form.
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk {

// A digital port of six lines, set up from one code letter: B..D a read
// port of that letter, H..J a write port of B..D, K..M a direction port of B..D.
class TSORVEK_MultiDigitalPort : public TIOPort {
public:
    TSORVEK_MultiDigitalPort();
    std::string ClassName() const override { return "TSORVEK_MultiDigitalPort"; }
    void InitPort(char code);
    char Letter = 'B';
    // The first wire bit of pin 0: 2 for port D, else 0.
    int Shift() const { return Letter == 'D' ? 2 : 0; }
    // The pins' levels (above 2.5) as the wire bits of the port.
    uint8_t WireBits();
    // Sets the pins from the wire bits of the port.
    void SetWireBits(uint8_t bits);
};

class TSORVEK_MultiAInPort : public TIOPort {
public:
    TSORVEK_MultiAInPort();
    std::string ClassName() const override { return "TSORVEK_MultiAInPort"; }
    int32_t RefSource = 2; // index into Breno18SourceList
    int32_t VRef = 1100;   // mV
};

// The family's serial line: 57600 baud, 8N1, no meter flags.
void SetModuleLine(TCate& c);
// The family's request delay row (ms, 0..5300).
TSettingRow ModuleRequestDelayRow(TSettingAccess delay, int64_t defaultMs, int width = 120);

// The items of the reference row: EXTERNAL, VCC, INTERNAL 1.1 V.
const std::vector<std::string>& Breno18SourceList();
// The page rows of the converter's reference (caption, source, VREF) and
// the options caption after them.
std::vector<TSettingRow> Breno18AdcRows();
// The reference rows (caption, source, VREF) of a module's converter port.
std::vector<TSettingRow> AdcReferenceRows(TSORVEK_MultiAInPort& (*adc)(TIOInterface&));
// The request's reference code of a source index.
uint8_t Breno18ReferenceCode(int32_t source);

constexpr int kBreno18RequestSize = 7;
constexpr int kBreno18AnswerSize = 15;

// Port indices.
enum : int { kBrenoRead = 0, kBrenoWrite = 3, kBrenoDir = 6, kBrenoAdc = 9 };

// Adds the ten ports to an interface, of the given port classes.
template <class Digital, class Analog> void AddBreno18Ports(TIOInterface& itf)
{
    static const char codes[] = "BCDHIJKLM";
    for (int i = 0; i < 9; ++i) {
        auto p = std::make_unique<Digital>();
        p->InitPort(codes[i]);
        itf.Ports.push_back(std::move(p));
    }
    itf.Ports.push_back(std::make_unique<Analog>());
}

// The digital port at an index, the ADC port.
TSORVEK_MultiDigitalPort& Breno18Port(TIOInterface& itf, int index);
TSORVEK_MultiAInPort& Breno18Adc(TIOInterface& itf);
// The request from the current direction and write pins.
void BuildBreno18Request(TIOInterface& itf, uint8_t request[kBreno18RequestSize]);
// Bytes 0..14 of an answer onto the read ports and the ADC pins.
void ApplyBreno18Answer(TIOInterface& itf, const uint8_t* answer);

// The module wants 100 ms after the start of a run (its port just opened)
// before the first request. The time is kept on the driver's clock, so that
// the start returns at once and the first steps skip their I/O meanwhile.
class TBreno18Settle {
public:
    static constexpr uint32_t kSettleMs = 100;
    void Start();
    // True once the settle time has passed since Start().
    bool Passed();

private:
    uint32_t start_ = 0;
    bool settling_ = false;
};

// Whether a request is due at now: the delay has passed since last (a now
// below last, a wrap of the tick count, moves last down to it first); then
// last becomes now.
bool ModuleRequestDue(uint32_t& last, uint32_t now, int64_t delayMs);

// What the family's serial forms share: the module's line, the settle time
// after the start of a run and the request delay.
class TDorvanSerialInterface : public TSerialInterface {
public:
    void SetComDefaults() override;
    // Empties both directions of an open port and starts the settle time.
    void SimStart() override;

    int32_t RequestDelay = 0; // ms between requests

    bool Awaiting() const { return awaiting_; }

protected:
    // Running, no port waiting, the port open and the settle time passed.
    bool StepReady();
    bool RequestDue(uint32_t now) { return ModuleRequestDue(lastRequest_, now, RequestDelay); }

    bool awaiting_ = false;
    uint32_t lastRequest_ = 0;
    TBreno18Settle settle_;
};

class TSORVEK_Multi : public TDorvanSerialInterface {
public:
    TSORVEK_Multi();
    static constexpr const char* kClassName = "TSORVEK_Multi";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "µKelt"; }
    std::string BiboName() override { return "µKelt / BRENO18"; }
    std::string Beschriftung() override { return "µKelt / BRENO18"; }

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void SimStart() override;

    // An answer that stops coming for this long is given up (with what came
    // of it) and the next request goes out.
    static constexpr uint32_t kAnswerTimeoutMs = 1000;

    const std::string& CollectedAnswer() const { return answer_; }

private:
    std::string answer_;
    uint32_t lastByte_ = 0;
};

} // namespace vk
