#pragma once
// Common ground of the digital blocks drawn as a box with a vertical caption
// (multiplexers, bus components, adders, comparators): the constructor values
// and a check that a record read from a file has pins this class can use.
#include "core/GrundBT.h"
#include "core/Translation.h"

#include <string>

namespace vk {

class TBoxedBlock : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;

    // The text written vertically in the body; empty draws none. By
    // default the row's caption.
    virtual std::string Caption() const;

protected:
    void Setup(const char* prefix, int inputs, int outputs, int32_t helpContext, bool hasDialog);
    // Every boxed block states which pin counts fit it: its row's by default.
    bool AcceptsPinCounts(int32_t inputs, int32_t outputs) const override
    {
        return Row && RowAccepts(inputs, outputs);
    }
    // The number formed by n inputs from `first` on, the first the lowest bit.
    uint32_t InputBits(int first, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            if (InputHigh(first + i))
                v |= 1u << i;
        return v;
    }
};

} // namespace vk
