#pragma once
// Components that work on the texts carried by string pins: constant, value,
// join, cut, search, replace, compare, case and blanks, character codes, a
// text buffer, a text multiplexer and a text hold. A character is one
// Windows-1252 byte; pins hold texts as UTF-8, so the steps count, cut and
// compare through the code page. Positions count from 1.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <string>

namespace vk {

// The symbol's text in the body is the row's caption.
class TStrBT : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    std::string Caption() const;
};

extern const TComponentRow kStrFestRow, kStrValueRow, kStrPlusRow, kStrCopyRow, kStrReplaceRow, kStrCompareRow,
    kStrChrRow, kStrASCIIRow, kStrInsertRow, kStrLengthRow, kStrPosRow, kStrTrimRow, kStrUpperRow, kStrIndexRow,
    kStrDeleteRow, kStrBufferRow, kStrMuxRow, kStrHoldRow;

#define VK_STR_SIMPLE(Cls, Row)                                                                    \
    class Cls : public TStamped<TStrBT, Row> {                                                     \
        VK_CLASS(Cls)                                                                              \
    public:                                                                                        \
        void Calculate() override;                                                                 \
    };

class TBT_Str_Fest : public TStamped<TStrBT, kStrFestRow> {
    VK_CLASS(TBT_Str_Fest)
public:
    void SimStart() override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    std::string Constant;
};

VK_STR_SIMPLE(TBT_Str_Value, kStrValueRow)

class TBTStrPlus : public TStamped<TStrBT, kStrPlusRow> {
    VK_CLASS(TBTStrPlus)
public:
    static constexpr int kMinInputs = 2;
    static constexpr int kMaxInputs = 16;
    void Calculate() override;
    int EditProperties() override;

private:
    std::string Joined; // kept so that a step reuses its capacity
};

VK_STR_SIMPLE(TBTStrCopy, kStrCopyRow)
VK_STR_SIMPLE(TBTStrReplace, kStrReplaceRow)
VK_STR_SIMPLE(TBTStrCompare, kStrCompareRow)
VK_STR_SIMPLE(TBTStrChr, kStrChrRow)
VK_STR_SIMPLE(TBTStrASCII, kStrASCIIRow)
VK_STR_SIMPLE(TBTStrInsert, kStrInsertRow)
VK_STR_SIMPLE(TBTStrLength, kStrLengthRow)
VK_STR_SIMPLE(TBTStrPos, kStrPosRow)
VK_STR_SIMPLE(TBTStrTrim, kStrTrimRow)
VK_STR_SIMPLE(TBTStrUpper, kStrUpperRow)
VK_STR_SIMPLE(TBTStrIndex, kStrIndexRow)
VK_STR_SIMPLE(TBTStrDelete, kStrDeleteRow)

#undef VK_STR_SIMPLE

class TBTStrBuffer : public TStamped<TStrBT, kStrBufferRow> {
    VK_CLASS(TBTStrBuffer)
public:
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    std::string Buffer, Data;
    bool WLevel = false, RLevel = false;
};

class TBTStrMux : public TStamped<TStrBT, kStrMuxRow> {
    VK_CLASS(TBTStrMux)
public:
    static constexpr int kDefaultSelects = 3;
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

class TBTStrHold : public TStamped<TStrBT, kStrHoldRow> {
    VK_CLASS(TBTStrHold)
public:
    void Calculate() override;
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    std::string Held;
};

void RegisterStringClasses();

} // namespace vk
