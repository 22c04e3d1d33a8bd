#pragma once
// The six logic gates. Every input is read as a level (an unconnected one is
// high, an inverted one the opposite) and the output is written every step.
#include "core/Iobt.h"

namespace vk {

class TGateBase : public TIOBauteil {
public:
    void NameInputs() override;
    void NameOutputs() override;
    int EditProperties() override;
    // The shared dialog row: input count 2..16 as a list index.
    static constexpr int kMinInputs = 2;
    static constexpr int kMaxInputs = 16;

protected:
    void Setup(const char* prefix, int inputs, int32_t helpContext);
    // Number of high inputs; the gates only need the count.
    int HighInputs() const;
};

class TBTInverter : public TGateBase {
    VK_CLASS(TBTInverter)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    int EditProperties() override { return 0; }
    void Calculate() override { SetOutputHigh(0, !InputHigh(0)); }
};

class TBTAnd : public TGateBase {
    VK_CLASS(TBTAnd)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "AND"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() == InputCount); }
};

class TBTNand : public TGateBase {
    VK_CLASS(TBTNand)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "NAND"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() != InputCount); }
};

class TBTOr : public TGateBase {
    VK_CLASS(TBTOr)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "OR"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() > 0); }
};

class TBTNor : public TGateBase {
    VK_CLASS(TBTNor)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "NOR"; }
    void Calculate() override { SetOutputHigh(0, HighInputs() == 0); }
};

class TBTExor : public TGateBase {
    VK_CLASS(TBTExor)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "EXOR"; }
    void Calculate() override { SetOutputHigh(0, (HighInputs() & 1) != 0); }
};

} // namespace vk
