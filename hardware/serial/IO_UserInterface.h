#pragma once
// Any device that sends lines of ASCII values over a COM port: the user sets
// the line settings, the number of channels, a one-character separator and
// the states of DTR and RTS at the start of a run. Each line (ended by CR or
// LF) is split at the separator and its fields become the channel values.
//
// The line is kept in a buffer of fixed size: a device that sends without
// ever ending a line drops that line instead of growing memory.
#include "hardware/serial/SerialLines.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/serial/IO_srial.h"

#include <cstdint>

namespace vk {

constexpr int kUserMaxChannels = 100;
constexpr int kUserMaxReadPerStep = kLineBytesPerStep;

class TUserInterfacePort : public TSerialPort {
public:
    TUserInterfacePort();
    std::string ClassName() const override { return "TUserInterfacePort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    // Frees every pin and makes n new ones.
    void SetChannelCount(int n);

    std::string Separator = "\\";
    // 0 leave the line, 1 set it, 2 clear it.
    int32_t DTRMode = 0;
    int32_t RTSMode = 0;
    // Lines dropped because they outgrew the buffer, since the run started.
    int32_t DroppedLines = 0;

private:
    void EndOfLine();
    TDeviceLine line_;
};

class TUserInterface : public TSerialInterface {
public:
    TUserInterface();
    static constexpr const char* kClassName = "TUserInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "UI-"; }
    std::string BiboName() override { return "User Interface"; }
    std::string Beschriftung() override { return "COM"; }
    void SetComDefaults() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    TUserInterfacePort& Channels() const { return static_cast<TUserInterfacePort&>(*Ports[0]); }

    // Indices into the lists of the serial page.
    int32_t BaudIndex = 6; // 9600
    int32_t DataBitsIndex = 4; // 8
    int32_t ParityIndex = 0;
    int32_t StopBitsIndex = 0;
};

} // namespace vk
