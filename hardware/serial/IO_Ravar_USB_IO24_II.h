#pragma once
// The "USB I/O 24" board on a COM port at 9600 8N1: 24 lines in three 8-bit
// ports A, B and C, each an input or an output as a whole. The board speaks
// single letters: "!" X 255/0 sets a port's direction, X and a byte writes
// port X, the lower-case letter asks for port x and is answered by one byte.
//
// Outputs are written when they change. Input ports are asked one at a time,
// in rotation, with one request outstanding; its answer is taken in a later
// step, and nothing waits. A port whose answer does not come within
// kIO24AnswerTimeoutMs is given up for this turn, so the other input ports
// are still read. A step reads at most kLineBytesPerStep bytes, so a line
// that keeps sending cannot hold it.
#include "hardware/serial/IO_srial.h"

#include <cstdint>

namespace vk {

constexpr uint32_t kIO24AnswerTimeoutMs = 200;

class TRavar_USB_IO24_Port : public TSerialPort {
public:
    explicit TRavar_USB_IO24_Port(char letter = 'A');
    std::string ClassName() const override { return "TRavar_USB_IO24_Port"; }
    // Writes the port when its byte changed (output ports only).
    void MachEsJetzt() override;
    void Reset() override;
    // The line settings and the direction command.
    void SimStart() override;

    char Letter = 'A';
    uint16_t LastSent = 65535;
    bool Pending = false;
    uint32_t RequestTick = 0;
    // The last byte of the answer so far; taken once the line has fallen
    // silent.
    uint8_t Answer = 0;
    bool Answered = false;
};

class TRavar_USB_IO24 : public TSerialInterface {
public:
    TRavar_USB_IO24();
    static constexpr const char* kClassName = "TRavar_USB_IO24";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "USB-IO"; }
    std::string BiboName() override { return "Ravar/Elexol\rUSB I/O 24 II"; }
    std::string Beschriftung() override { return "USB I/O 24 II"; }

    void MachEsJetzt() override;
    void SimStart() override;
    void SetComDefaults() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    TRavar_USB_IO24_Port& Port(int i) { return static_cast<TRavar_USB_IO24_Port&>(*Ports[size_t(i)]); }
    // The input port asked next (0..2).
    int Rotation = 0;
    // Answers given up since the program started, for the log and tests.
    int TimeOuts = 0;

private:
    void Advance() { Rotation = Rotation >= 2 ? 0 : Rotation + 1; }
};

} // namespace vk
