#pragma once
// Logic multiplexers (2 to 16 data inputs) and demultiplexers (one-of-n
// decoders with enable). The select inputs S0.. form the number s, S0 the
// lowest bit; an unconnected input reads high.
#include "components/BoxedBlock.h"

namespace vk {

// Inputs "EN", "S0".."S<k-1>", "D0".."D<n-1>"; outputs "/Q", "Q".
class TMuxBase : public TBoxedBlock {
public:
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;

protected:
    void SetupMux(const char* prefix, int selects);
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == 1 + Selects + (1 << Selects) && out == 2;
    }
    int Selects = 1;
};

// Inputs "EN", "S0".."S<k-1>"; outputs from the top "Q<n-1>" down to "Q0".
// Outputs are written only when the selection changes.
class TDemuxBase : public TBoxedBlock {
public:
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;

    // Last written selection; -1 nothing selected (all outputs low).
    int32_t Code = -1;

protected:
    void SetupDemux(const char* prefix, int selects);
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == 1 + Selects && out == (1 << Selects);
    }
    void WriteCode(int32_t code);
    int Selects = 1;
};

class TBTMUX2 : public TMuxBase {
    VK_CLASS(TBTMUX2)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "Mux (2)"; }
};

class TBTMUX4 : public TMuxBase {
    VK_CLASS(TBTMUX4)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "Mux (4)"; }
};

class TBTMUX8 : public TMuxBase {
    VK_CLASS(TBTMUX8)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "Mux (8)"; }
};

class TBTMUX16 : public TMuxBase {
    VK_CLASS(TBTMUX16)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "Mux (16)"; }
};

class TBTDMUX2 : public TDemuxBase {
    VK_CLASS(TBTDMUX2)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "DMux"; }
};

class TBTDMUX4 : public TDemuxBase {
    VK_CLASS(TBTDMUX4)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "DMux (4)"; }
};

class TBTDMUX8 : public TDemuxBase {
    VK_CLASS(TBTDMUX8)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "DMux (8)"; }
};

class TBTDMUX16 : public TDemuxBase {
    VK_CLASS(TBTDMUX16)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override { return "DMux (16)"; }
};

void RegisterMuxClasses();

} // namespace vk
