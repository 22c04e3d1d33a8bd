#pragma once
// ELV modules on a parallel port, on its data, status and control registers:
// the CSI 7001 (8 relays on the data lines, 8 opto inputs shifted in through
// status bit 6) and the analyser adapter (12 outputs in two latches, 12
// inputs through a selector, served in alternate steps).
#include "hardware/ports/LPTInterface.h"

namespace vk {

class TCSI7001DOutPort : public TDOutPort {
public:
    TCSI7001DOutPort();
    std::string ClassName() const override { return "TCSI7001DOutPort"; }
    void MachEsJetzt() override;
    void readFromStream(TStream& s, TReader& r) override;
};

class TCSI7001DInPort : public TDInPort {
public:
    TCSI7001DInPort();
    std::string ClassName() const override { return "TCSI7001DInPort"; }
    void MachEsJetzt() override;
};

class TCSI7001 : public TLPTInterface {
public:
    TCSI7001();
    static constexpr const char* kClassName = "TCSI7001";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "CSI"; }
    std::string BiboName() override { return "ELV-CSI-7001"; }
    std::string Beschriftung() override { return "ELV-CSI-7001"; }
};

class TELVAnalyserDOutPort : public TDOutPort {
public:
    TELVAnalyserDOutPort();
    std::string ClassName() const override { return "TELVAnalyserDOutPort"; }
    void MachEsJetzt() override;
    // The two-latch output sequence for the mask w.
    void WriteLatches(uint16_t w);
};

class TELVAnalyserDInPort : public TDInPort {
public:
    TELVAnalyserDInPort();
    std::string ClassName() const override { return "TELVAnalyserDInPort"; }
    void MachEsJetzt() override;
};

class TELVAnalyser : public TLPTInterface {
public:
    TELVAnalyser();
    static constexpr const char* kClassName = "TELVAnalyser";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "Analyzer"; }
    std::string BiboName() override { return "ELV-Analyzer"; }
    std::string Beschriftung() override { return "ELV-Analyzer"; }
    void MachEsJetzt() override;
    void Reset() override;
    void SimStart() override;
    void SimStop() override;
    bool OutputTurn = false;
};

} // namespace vk
