#pragma once
// Logic multiplexers (2 to 16 data inputs) and demultiplexers (one-of-n
// decoders with enable). The select inputs S0.. form the number s, S0 the
// lowest bit; an unconnected input reads high.
#include "components/BoxedBlock.h"
#include "core/ComponentRow.h"

namespace vk {

// Inputs "EN", "S0".."S<k-1>", "D0".."D<n-1>"; outputs "/Q", "Q". The row's
// Param is k.
class TMuxBase : public TBoxedBlock {
public:
    void ApplyRow(const TComponentRow& row) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
    void SimStart() override;

protected:
    int Selects = 1;
};

// Inputs "EN", "S0".."S<k-1>"; outputs from the top "Q<n-1>" down to "Q0".
// Outputs are written only when the selection changes.
class TDemuxBase : public TBoxedBlock {
public:
    void ApplyRow(const TComponentRow& row) override;
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return &Code; }
    void SimStart() override;

    template <class P>
    void StepWith(const P& p);
    // Last written selection; -1 nothing selected (all outputs low).
    int32_t Code = -1;

protected:
    template <class P>
    void PutCode(const P& p, int32_t code);
    int Selects = 1;
};

extern const TComponentRow kMux2Row, kMux4Row, kMux8Row, kMux16Row;
extern const TComponentRow kDemux2Row, kDemux4Row, kDemux8Row, kDemux16Row;

class TBTMUX2 : public TStamped<TMuxBase, kMux2Row> { VK_CLASS(TBTMUX2) };
class TBTMUX4 : public TStamped<TMuxBase, kMux4Row> { VK_CLASS(TBTMUX4) };
class TBTMUX8 : public TStamped<TMuxBase, kMux8Row> { VK_CLASS(TBTMUX8) };
class TBTMUX16 : public TStamped<TMuxBase, kMux16Row> { VK_CLASS(TBTMUX16) };
class TBTDMUX2 : public TStamped<TDemuxBase, kDemux2Row> { VK_CLASS(TBTDMUX2) };
class TBTDMUX4 : public TStamped<TDemuxBase, kDemux4Row> { VK_CLASS(TBTDMUX4) };
class TBTDMUX8 : public TStamped<TDemuxBase, kDemux8Row> { VK_CLASS(TBTDMUX8) };
class TBTDMUX16 : public TStamped<TDemuxBase, kDemux16Row> { VK_CLASS(TBTDMUX16) };

void RegisterMuxClasses();

} // namespace vk
