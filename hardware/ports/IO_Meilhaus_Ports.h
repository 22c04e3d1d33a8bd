#pragma once
// Meilhaus digital cards whose interface serves one port of the card, with
// the direction the user picks: the ME-1400 (8-bit ports A..F,
// "ME1400.dll"), the ME-8100 (16-bit ports A and B whose outputs have an
// output-enable line and sink or source drive, "ME8100.dll") and the ME-1000
// (32-bit ports A..D, "ME1000.dll"). Several interfaces may serve several
// ports of one card. The board number (0..31) is the base address.
//
// Every output, and the ME-8100's output-enable state, goes to the card in
// the first step of a run: the card may have been reset, or driven by
// another program, since the last run.
#include "hardware/framework/DriverSettings.h"
#include "hardware/ports/MeilhausDLL.h"

#include <cstdint>

namespace vk {

class TVendorLibrary;

// What tells the three cards apart.
struct TMEPortCardKind {
    const char* Card;    // "ME-1400"
    const char* Letters; // "ABCDEF"
    const int32_t* PortNumbers;
    int Bits;
    bool* Loaded;
    TVendorLibrary& (*Library)();
};

// The one port of such an interface, named by its letter.
class TMELetterPort : public TMeilhausPort {
public:
    explicit TMELetterPort(const TMEPortCardKind& kind);
    // Names the port and builds its pins for the letter and the port's
    // present direction.
    void SetPortLetter(char letter);
    // The card's number of the port, -1 for a letter the card lacks.
    int32_t PortNumber() const;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    const TMEPortCardKind& Kind;
    char Letter = 'A';
    // The value last written; -1, which no port value equals, at a start.
    int64_t Shadow = -1;

protected:
    virtual void AddExtraPins() {}
};

class TME1400DIOPort : public TMELetterPort {
public:
    TME1400DIOPort();
    std::string ClassName() const override { return "TME1400DIOPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TME8100DIOPort : public TMELetterPort {
public:
    TME8100DIOPort();
    std::string ClassName() const override { return "TME8100DIOPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    uint8_t SinkSource = 0; // 0 sink, 1 source
    // The output-enable state last handed to the card; none yet in a run.
    bool LastState = false;
    bool StateSent = false;

protected:
    void AddExtraPins() override;
};

class TME1000DIOPort : public TMELetterPort {
public:
    TME1000DIOPort();
    std::string ClassName() const override { return "TME1000DIOPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TMEPortCard : public TMeilhausCard {
public:
    TMELetterPort& Port() const { return static_cast<TMELetterPort&>(*Ports[0]); }
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void SimStart() override;
    std::string Praefix() override;
    std::string BiboName() override;
    std::string Beschriftung() override { return Kind.Card; }

    const TMEPortCardKind& Kind;
    // What the page edits.
    int32_t LetterIndex = 0;
    int32_t DirectionIndex = 1;
    int32_t SinkSourceIndex = 0;

protected:
    TMEPortCard(const TMEPortCardKind& kind, std::unique_ptr<TMELetterPort> port);
    // The page's rows: board, port, direction.
    static std::vector<TSettingRow> PageRows(int letters);
};

class TME1400 : public TMEPortCard {
public:
    TME1400();
    static constexpr const char* kClassName = "TME1400";
    std::string ClassName() const override { return kClassName; }
    const TSettingsTable& Settings() const override;
};

class TME8100 : public TMEPortCard {
public:
    TME8100();
    static constexpr const char* kClassName = "TME8100";
    std::string ClassName() const override { return kClassName; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
};

class TME1000 : public TMEPortCard {
public:
    TME1000();
    static constexpr const char* kClassName = "TME1000";
    std::string ClassName() const override { return kClassName; }
    const TSettingsTable& Settings() const override;
};

} // namespace vk
