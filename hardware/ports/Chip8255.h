#pragma once
// An 8255 peripheral interface at base b: port A at b, B at b + 1, C at
// b + 2, control register at b + 3. A, B and the two halves of C are each an
// input or an output (mode 0); the mode word goes out at the start of every
// run, and port C outputs are set bit by bit with the chip's bit command.
#include "hardware/ports/PortIO.h"

namespace vk {

class T8255Port : public TIOPort {
public:
    virtual void SetAsInput() { SetInputPort(true); }
    virtual void SetAsOutput() { SetInputPort(false); }

protected:
    // Names the port by direction; the pins are "<stem>n" / "<shortStem>n".
    void Rename(const char* letters, const char* bits);
};

// Ports A and B: one byte register at the port's base.
class T8255PortA : public T8255Port {
public:
    T8255PortA();
    std::string ClassName() const override { return "T8255PortA"; }
    void SetAsInput() override;
    void SetAsOutput() override;
    void MachEsJetzt() override;
};

class T8255PortB : public T8255PortA {
public:
    T8255PortB();
    std::string ClassName() const override { return "T8255PortB"; }
    void SetAsInput() override;
    void SetAsOutput() override;
};

// A half of port C; its base is the control register, port C is base - 1.
class T8255PortCL : public T8255Port {
public:
    T8255PortCL();
    std::string ClassName() const override { return "T8255PortCL"; }
    void SetAsInput() override;
    void SetAsOutput() override;
    void MachEsJetzt() override;

protected:
    explicit T8255PortCL(int firstBit);
    int firstBit_;
};

class T8255PortCH : public T8255PortCL {
public:
    T8255PortCH();
    std::string ClassName() const override { return "T8255PortCH"; }
    void SetAsInput() override;
    void SetAsOutput() override;
};

class T8255Interface : public TTVicInterface {
public:
    T8255Interface();
    static constexpr const char* kClassName = "T8255Interface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "8255-"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "8255"; }
    const TSettingsTable& Settings() const override;

    void CopyAddressToPorts() override;
    int RequestPortAccess() override;
    void Reset() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;

    // Mode word: bit 7 set; bit 4 A, bit 3 C upper, bit 1 B, bit 0 C lower input.
    int32_t ControlWord = 0x8A;
    // Directions while the dialog is open (0 input, 1 output), A, B, CL, CH.
    int32_t Direction[4] = {1, 0, 1, 0};

    static int32_t ControlWordOf(const int32_t direction[4]);
    // Sets every port's direction from Direction and rebuilds the pin list.
    void ApplyDirections();
};

} // namespace vk
