#pragma once
// Components that convert between texts and other data: a number formatted
// as text, a text split into parts at a separator, the CRC of a text, texts
// joined with a separator, and a text taken apart into byte codes and put
// together from them. Texts are 8-bit: one character is one Windows-1252
// byte; pins hold them as UTF-8, so the steps go through the code page.
#include "components/Strings.h"
#include "core/ComponentRow.h"
#include "core/NumberFormat.h"

#include <cstdint>
#include <string>

namespace vk {

// Drawn as the string components; one default name in every language.
extern const TComponentRow kStrFormatRow, kStrPartsRow, kStrCSVRow, kStrCRCRow, kStrBytesRow;

class TBTStrFormat : public TStamped<TStrBT, kStrFormatRow> {
    VK_CLASS(TBTStrFormat)
public:
    void Calculate() override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    TFormat Format;
};

// Parts and CSV share the separator field and its dialog.
class TStrSeparatorBase : public TStrBT {
public:
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    // The drop-down text for a character code: "$3B - ;", the character in
    // UTF-8 ("$E4 - ä").
    static std::string SeparatorItem(int code);

    int32_t Separator = 59;

protected:
    // The variable pin side: outputs for the parts, inputs for CSV.
    virtual int32_t VariableCount() const = 0;
    virtual void SetVariableCount(int32_t n) = 0;
    virtual const char* CountLabel() const = 0;
};

class TBTStrParts : public TStamped<TStrSeparatorBase, kStrPartsRow> {
    VK_CLASS(TBTStrParts)
public:
    void NameOutputs() override;
    void Calculate() override;

protected:
    int32_t VariableCount() const override { return OutputCount; }
    void SetVariableCount(int32_t n) override { SetOutputCount(n); }
    const char* CountLabel() const override { return "Ausgänge"; }
    bool AcceptsPinCounts(int32_t in, int32_t out) const override;
};

class TBTStrCSV : public TStamped<TStrSeparatorBase, kStrCSVRow> {
    VK_CLASS(TBTStrCSV)
public:
    void Calculate() override;

protected:
    int32_t VariableCount() const override { return InputCount; }
    void SetVariableCount(int32_t n) override { SetInputCount(n); }
    const char* CountLabel() const override { return "Eingänge"; }
};

class TBTStrCRC : public TStamped<TStrBT, kStrCRCRow> {
    VK_CLASS(TBTStrCRC)
public:
    enum { inData, inWidth, inPoly, inInit, inReflectIn, inPolyReflected, inReflectOut, inXorOut };
    void Calculate() override;

    // The parametrised CRC; width is 1..32, poly in the usual form unless
    // polyReflected.
    static uint32_t Compute(const std::string& data, int width, uint32_t poly, uint32_t init,
                            bool reflectIn, bool polyReflected, bool reflectOut, uint32_t xorOut);
    // A pin value rounded and taken as its low 32 bits.
    static uint32_t Low32(Extended x);
};

class TBTStrBytes : public TStamped<TStrBT, kStrBytesRow> {
    VK_CLASS(TBTStrBytes)
public:
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    int EditProperties() override;

    int32_t ByteInputs() const { return InputCount > 0 ? InputCount - 1 : 0; }
    int32_t ByteOutputs() const { return OutputCount > 0 ? OutputCount - 1 : 0; }
    // The trigger or output text plus 1..64 bytes each way.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override;
};

void RegisterStrConvertClasses();

} // namespace vk
