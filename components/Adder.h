#pragma once
// Full adders of 2, 4 and 8 bits with carry, and magnitude comparators of 4
// and 8 bits with cascade inputs. Every output is written in every step.
#include "components/BoxedBlock.h"
#include "core/ComponentRow.h"

namespace vk {

// Inputs "A0".."A<n-1>", "B0".."B<n-1>", "C0"; outputs the carry "C<n>",
// then "S<n-1>" down to "S0". The row's Param is n.
class TAdderBase : public TBoxedBlock {
public:
    void ApplyRow(const TComponentRow& row) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
    void SimStart() override;

protected:
    int Bits = 2;
};

// Inputs "A0".."A<n-1>", "B0".."B<n-1>" and the cascade inputs "A<B",
// "A>B", "A=B"; outputs "A=B", "A>B", "A<B". The row's Param is n.
class TComparatorBase : public TBoxedBlock {
public:
    void ApplyRow(const TComponentRow& row) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
    void SimStart() override;

protected:
    int Bits = 4;
};

extern const TComponentRow kAdd2Row, kAdd4Row, kAdd8Row, kCompare4Row, kCompare8Row;

class TBTADD2 : public TStamped<TAdderBase, kAdd2Row> { VK_CLASS(TBTADD2) };
class TBTADD4 : public TStamped<TAdderBase, kAdd4Row> { VK_CLASS(TBTADD4) };
class TBTADD8 : public TStamped<TAdderBase, kAdd8Row> { VK_CLASS(TBTADD8) };
class TBTVGL4 : public TStamped<TComparatorBase, kCompare4Row> { VK_CLASS(TBTVGL4) };
class TBTVGL8 : public TStamped<TComparatorBase, kCompare8Row> { VK_CLASS(TBTVGL8) };

void RegisterAdderClasses();

} // namespace vk
