#pragma once
// Relay cards with 8 relays each: a chain of 1 to 60 serial cards on one COM
// port (4-byte frames with an XOR check) and one card on a printer port (the
// relay byte written to the port's device, opened at the start of a run and
// kept open until its end; a write never waits for the printer). Both send a card's pattern in the
// first step of a run and then only when it differs from the last one sent.
// The serial cards need 10 ms between two frames: the frames of several
// cards go out one a step, each at least 10 ms after the one before on the
// program clock, so no step waits.
#include "hardware/serial/IO_srial.h"

#include <cstdint>

namespace vk {

class THwPropDialog;
class TSerRelais;

class TSerRelaisOutPort : public TSerialPort {
public:
    explicit TSerRelaisOutPort(int card = 1);
    std::string ClassName() const override { return "TSerRelaisOutPort"; }
    void MachEsJetzt() override;
    // The first step of a run sends the pattern, whatever was sent before:
    // the card may have been switched off in between.
    void SimStart() override;
    uint8_t Card = 1;
    // The pattern the card took last; a frame that was not written does
    // not count.
    uint8_t LastSent = 0;
    // The pattern goes out in the next step even when it equals LastSent.
    bool SendDue = true;
    TSerRelais* Owner = nullptr;
};

class TSerRelais : public TSerialInterface {
public:
    TSerRelais();
    static constexpr const char* kClassName = "TSerRelais";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SREL"; }
    std::string BiboName() override;
    std::string Beschriftung() override;

    int KartenAnz() const { return cards_; }
    // 1..60; rebuilds the ports.
    void SetKartenAnz(int n);

    void SetComDefaults() override;
    void SimStart() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    // The frame that sets a card's relays (bit k-1 = relay k).
    static void RelayFrame(uint8_t card, uint8_t relays, uint8_t frame[4]);
    // A card's frame did not go out: said once per run, sent again.
    void FrameNotWritten(const TSerRelaisOutPort& port);
    // The pause after a frame has passed: a card may send now.
    bool FrameSlotFree() const;
    void FrameSent();
    static constexpr uint32_t kFramePauseMs = 10;

private:
    bool failureReported_ = false;
    bool framePaused_ = false;
    uint32_t lastFrame_ = 0;
    void AddCardRow(THwPropDialog& d);
    int cards_ = 1;
    int pageCards_ = 1;
};

class TRelaiskarteOutPort : public TDOutPort {
public:
    TRelaiskarteOutPort();
    std::string ClassName() const override { return "TRelaiskarteOutPort"; }
    void MachEsJetzt() override;
    void Reset() override;
    ~TRelaiskarteOutPort() override;
    // The first step of a run writes the pattern, whatever was written
    // before. Opens the printer device for the run.
    void SimStart() override;
    void SimStop() override;
    // All ones until the first write, so that it writes whatever the pattern.
    uint8_t LastWritten = 0xFF;
    // Set at creation, a reset, the start of a run and after a failed write:
    // the next step writes whatever the pattern.
    bool FirstWrite = true;

private:
    void CloseDevice();
    bool failureReported_ = false;
    // The printer device of the run, and its path as the start found it.
    int fd_ = -1;
    std::string path_;
};

class TRelaiskarte : public TIOInterface {
public:
    TRelaiskarte();
    static constexpr const char* kClassName = "TRelaiskarte";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PREL"; }
    std::string BiboName() override;
    std::string Beschriftung() override;

    void Reset() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void BuildInfoLines() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
