#pragma once
// Analog multiplexer and demultiplexer with 2, 4, 8 or 16 channels. The
// channel count is held only by the pin counts of the component record; the
// dialog changes it by re-creating the pins. The select inputs S0.. form the
// channel, S0 the lowest bit; an unconnected select or enable reads high.
#include "components/BoxedBlock.h"
#include "core/ComponentRow.h"

namespace vk {

class TAnalogMuxBase : public TBoxedBlock {
public:
    int EditProperties() override;

    // 0..3 for 2, 4, 8, 16 channels, derived from the input count; -1 when
    // the counts fit no type.
    int Type() const { return TypeOf(InputCount, OutputCount); }
    virtual int TypeOf(int32_t inputs, int32_t outputs) const = 0;
    // Sets the pin counts of a type (0..3) and names the pins.
    virtual void SetType(int type) = 0;
    int Channels() const { return 2 << Type(); }

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return TypeOf(in, out) >= 0; }
};

extern const TComponentRow kAnalogMuxRow, kAnalogDemuxRow;

// Inputs "EN", "S0".., "I0"..; output "A".
class TBTAnalogMux : public TStamped<TAnalogMuxBase, kAnalogMuxRow> {
    VK_CLASS(TBTAnalogMux)
public:
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;
    int TypeOf(int32_t inputs, int32_t outputs) const override;
    void SetType(int type) override;
};

// Inputs "EN", "IN", "S0"..; outputs from the top "A<n-1>" down to "A0".
// Outputs are written only when the channel or the passed value changes.
class TBTAnalogDemux : public TStamped<TAnalogMuxBase, kAnalogDemuxRow> {
    VK_CLASS(TBTAnalogDemux)
public:
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;
    int TypeOf(int32_t inputs, int32_t outputs) const override;
    void SetType(int type) override;

    int32_t Channel = -1;    // kept channel; -1 none (all outputs 0)
    Extended Kept = 0;       // kept value of the selected output
};

void RegisterAnalogMuxClasses();

} // namespace vk
