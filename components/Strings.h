#pragma once
// Components that work on the texts carried by string pins: constant, value,
// join, cut, search, replace, compare, case and blanks, character codes, a
// text buffer, a text multiplexer and a text hold. A character is one
// Windows-1252 byte; pins hold texts as UTF-8, so the steps count, cut and
// compare through the code page. Positions count from 1.
#include "core/GrundBT.h"

#include <string>

namespace vk {

class TStrBT : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    void NameInputs() override;
    void NameOutputs() override;

protected:
    // Pin names are taken from the two null-terminated lists.
    void Setup(const char* prefix, const char* const* inputs, const char* const* outputs,
               const char* glyph, bool hasDialog);
    // The fixed-pin classes accept only their own counts.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == FixedInputs && out == FixedOutputs;
    }

    const char* const* InputNames = nullptr;
    const char* const* OutputNames = nullptr;
    const char* GlyphText = "";
    int FixedInputs = 0, FixedOutputs = 0;
};

#define VK_STR_SIMPLE(Cls, Name)                                                                   \
    class Cls : public TStrBT {                                                                    \
        VK_CLASS(Cls)                                                                              \
    public:                                                                                        \
        void AfterConstruction() override;                                                         \
        std::string GetDefaultName() const override { return Name; }                               \
        void Calculate() override;                                                                 \
    };

class TBT_Str_Fest : public TStrBT {
    VK_CLASS(TBT_Str_Fest)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "$Const"; }
    void SimStart() override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    std::string Constant;
};

VK_STR_SIMPLE(TBT_Str_Value, "$Value")

class TBTStrPlus : public TStrBT {
    VK_CLASS(TBTStrPlus)
public:
    static constexpr int kMinInputs = 2;
    static constexpr int kMaxInputs = 16;
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "$Add"; }
    void NameInputs() override;
    void Calculate() override;
    int EditProperties() override;

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in >= kMinInputs && in <= kMaxInputs && out == 1;
    }

private:
    std::string Joined; // kept so that a step reuses its capacity
};

VK_STR_SIMPLE(TBTStrCopy, "$Copy")
VK_STR_SIMPLE(TBTStrReplace, "$Replace")
VK_STR_SIMPLE(TBTStrCompare, "$Compare")
VK_STR_SIMPLE(TBTStrChr, "$Character")
VK_STR_SIMPLE(TBTStrASCII, "$ASCII")
VK_STR_SIMPLE(TBTStrInsert, "$Insert")
VK_STR_SIMPLE(TBTStrLength, "$Length")
VK_STR_SIMPLE(TBTStrPos, "$Position")
VK_STR_SIMPLE(TBTStrTrim, "$Trim")
VK_STR_SIMPLE(TBTStrUpper, "$Upper")
VK_STR_SIMPLE(TBTStrIndex, "$Index")
VK_STR_SIMPLE(TBTStrDelete, "$Delete")

#undef VK_STR_SIMPLE

class TBTStrBuffer : public TStrBT {
    VK_CLASS(TBTStrBuffer)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "$Buffer"; }
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    std::string Buffer, Data;
    bool WLevel = false, RLevel = false;
};

class TBTStrMux : public TStrBT {
    VK_CLASS(TBTStrMux)
public:
    static constexpr int kDefaultSelects = 3;
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void Calculate() override;
    void SimStart() override;
    int EditProperties() override;

    // Number of select inputs (1..4) given by the input count; 0 when the
    // count is none of 4, 7, 12, 21.
    int Selects() const { return SelectsOf(InputCount); }
    // The select inputs that an input count means; 0 when it fits none.
    static int SelectsOf(int32_t inputs);
    // Sets the pins up for 2^k channels; an unchanged count keeps the pins.
    void SetSelects(int k);

protected:
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return SelectsOf(in) != 0 && out == 1; }
};

class TBTStrHold : public TStrBT {
    VK_CLASS(TBTStrHold)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override { return "$Hold"; }
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    std::string Held;
};

void RegisterStringClasses();

} // namespace vk
