#pragma once
// Full adders of 2, 4 and 8 bits with carry, and magnitude comparators of 4
// and 8 bits with cascade inputs. Every output is written in every step.
#include "components/BoxedBlock.h"

namespace vk {

// Inputs "A0".."A<n-1>", "B0".."B<n-1>", "C0"; outputs the carry "C<n>",
// then "S<n-1>" down to "S0".
class TAdderBase : public TBoxedBlock {
public:
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;

protected:
    void SetupAdder(const char* prefix, int bits);
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return in == 2 * Bits + 1 && out == Bits + 1; }
    int Bits = 2;
};

// Inputs "A0".."A<n-1>", "B0".."B<n-1>" and the cascade inputs "A<B",
// "A>B", "A=B"; outputs "A=B", "A>B", "A<B".
class TComparatorBase : public TBoxedBlock {
public:
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;

protected:
    void SetupComparator(int bits);
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return in == 2 * Bits + 3 && out == 3; }
    int Bits = 4;
};

class TBTADD2 : public TAdderBase {
    VK_CLASS(TBTADD2)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override;
};

class TBTADD4 : public TAdderBase {
    VK_CLASS(TBTADD4)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override;
};

class TBTADD8 : public TAdderBase {
    VK_CLASS(TBTADD8)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override;
};

class TBTVGL4 : public TComparatorBase {
    VK_CLASS(TBTVGL4)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override;
};

class TBTVGL8 : public TComparatorBase {
    VK_CLASS(TBTVGL8)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    std::string Caption() const override;
};

void RegisterAdderClasses();

} // namespace vk
