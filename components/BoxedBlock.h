#pragma once
// Common ground of the digital blocks drawn as a box with a vertical caption
// (multiplexers, bus components, adders, comparators, the small analog
// blocks): the caption, by default their row's, and the bits of a run of
// inputs as a number.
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
