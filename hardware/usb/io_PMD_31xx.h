#pragma once
// The analog output boards of the PMD 31xx series through the Universal
// Library ("cbw32.dll"): 16 voltage or current outputs (range per pin,
// chosen in the pin editor), 8 digital lines whose directions the pin
// editor sets, one event counter with its reset input. The board is the
// number the vendor's configuration program gave it (0..99), kept in the
// base address.
//
// Every port asks for its own library calls in a step, followed by a
// 2 ms rest; the library's worker makes them (CbwBoard.h). The
// first step of a run writes every output and every output line, so the
// board follows the circuit from the start; the lines' directions are set at
// the start of a run, never while the page is open.
#include "hardware/usb/CbwBoard.h"

#include <cstdint>

namespace vk {

class TPinEdit;

namespace pmd31xx {
// An analog output's range: 0 "0...10V", 1 "+/- 10V", 2 "0...20 mA".
inline int32_t& RangeCode(TPin& p) { return p.DriverInts[2]; }
// The library's gain code of a range code, or -1 for none.
int32_t GainOf(int32_t rangeCode);
} // namespace pmd31xx

// The ports of the board; they call only while their run is on and the
// library is loaded.
class TPMDPort : public TCbwPort {};

class TPMDCounterControlPort : public TPMDPort {
public:
    TPMDCounterControlPort();
    std::string ClassName() const override { return "TPMDCounterControlPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // /RES was low in the previous step; low at the start, so a /RES held
    // low from the start does not reset.
    bool WasLow = true;
};

class TPMDCounterPort : public TPMDPort {
public:
    TPMDCounterPort();
    std::string ClassName() const override { return "TPMDCounterPort"; }
    void MachEsJetzt() override;
};

class TPMD_UOutPort : public TPMDPort {
public:
    TPMD_UOutPort();
    std::string ClassName() const override { return "TPMD_UOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TPMD_DIOPort : public TPMDPort {
public:
    TPMD_DIOPort();
    std::string ClassName() const override { return "TPMD_DIOPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // Every line's direction to the board (cbDConfigBit).
    void ConfigureDIO();
    // No level is 2: every output line is written in the first step.
    static constexpr uint8_t kNotWritten = 2;
};

class TPMD_31xx : public TCbwInterface {
public:
    TPMD_31xx();
    static constexpr const char* kClassName = "TPMD_31xx";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PMD31xx-"; }
    std::string BiboName() override { return "Meilhaus\rRedLab PMD 31xx"; }
    std::string Beschriftung() override { return "RedLab PMD 31xx"; }
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;

    TPMDCounterControlPort& CounterControl() const { return static_cast<TPMDCounterControlPort&>(*Ports[0]); }
    TPMDCounterPort& Counter() const { return static_cast<TPMDCounterPort&>(*Ports[1]); }
    TPMD_UOutPort& Analog() const { return static_cast<TPMD_UOutPort&>(*Ports[2]); }
    TPMD_DIOPort& Digital() const { return static_cast<TPMD_DIOPort&>(*Ports[3]); }
    // The pin editor's configure button: range of an output, direction of a line.
    void ConfigurePMDPin(TPinEdit* editor);

private:
    void InstallPinHook();
};

} // namespace vk
