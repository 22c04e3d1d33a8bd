#pragma once
// Bus components of a selectable width (2, 4, 8 or 16 lines): the digital
// bus driver and the address decoder.
#include "components/BoxedBlock.h"
#include "core/ComponentRow.h"

namespace vk {

// Widths of the kinds 0..3 shown in the dialogs.
constexpr int kBusWidths[4] = {2, 4, 8, 16};

extern const TComponentRow kBusDriverRow, kAddressDecoderRow;

// Inputs "D0".."D<w-1>" and "EN" last; outputs from the top "D<w-1>" down
// to "D0". While disabled every output carries 0.0, so a disabled driver
// adds nothing to a wired-OR bus.
class TBTBustreiber : public TStamped<TBoxedBlock, kBusDriverRow> {
    VK_CLASS(TBTBustreiber)
public:
    void NameInputs() override;
    void NameOutputs() override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;

    // The width kind follows from the input count.
    int Kind() const;
    void SetKind(int kind);

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override;
};

// Inputs "A0".."A<n-1>"; output "CS", high while the address lies in
// [Low, High].
class TBTAdressdekoder : public TStamped<TBoxedBlock, kAddressDecoderRow> {
    VK_CLASS(TBTAdressdekoder)
public:
    int EditProperties() override;
    void Calculate() override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    int Kind() const;
    void SetKind(int kind);

    int32_t Low = 0;
    int32_t High = 0;

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override;
};

// The value of the last four hexadecimal digits of a text; any other
// character counts as 0.
uint16_t HexText4ToWord(const std::string& text);
// A value as four upper-case hexadecimal digits.
std::string WordToHex4(int32_t v);

void RegisterBusClasses();

} // namespace vk
