#pragma once
// Small components around the computer itself: a wave-file player, the
// system time and date, a frequency counter and a constant low (ground).
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <functional>
#include <string>

namespace vk {

// Starts playing a wave file without waiting for it; a new start cuts off
// the sound still playing. The default plays nothing and logs the name.
using TSoundPlayer = std::function<void(const std::string& file)>;
TSoundPlayer& SoundPlayer();

extern const TComponentRow kSoundRow, kSysTimeRow, kSysDateRow, kFreqCountRow, kGroundRow;

// Plays its wave file when "|E" falls from high to low.
class TBTSound : public TStamped<TTimedBT, kSoundRow> {
    VK_CLASS(TBTSound)
public:
    static constexpr size_t kMaxName = 255;   // the stored record's room

    void StandAloneFiles(std::vector<std::string>& files) const override { files.push_back(FileName); }
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void SimStart() override;
    void Calculate() override;

    std::string FileName;   // as the user chose it, at most kMaxName characters
    std::string PlayName;   // the copy a run plays
    bool LastLevel = false;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Local time of day on "ms", "S", "M", "H" and, with five outputs, as text
// on "$".
class TBTSysTime : public TStamped<TTimedBT, kSysTimeRow> {
    VK_CLASS(TBTSysTime)
public:
    // Older records have no text output.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == InputCount && (out == 4 || out == 5);
    }
    std::string GetHintText() const override;
    void Calculate() override;

    std::string LastText;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Today's date on "DOW" (1 Sunday .. 7 Saturday), "D", "M", "Y" and, with
// five outputs, as text on "$".
class TBTSysDate : public TStamped<TTimedBT, kSysDateRow> {
    VK_CLASS(TBTSysDate)
public:
    // Older records have no text output.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == InputCount && (out == 4 || out == 5);
    }
    std::string GetHintText() const override;
    void Calculate() override;

    std::string LastText;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Frequency of "CLK", written to "f" once a second: the smoothed period
// estimate up to 100 Hz, above it the rising edges of the last window.
class TBTFreqCount : public TStamped<TTimedBT, kFreqCountRow> {
    VK_CLASS(TBTFreqCount)
public:
    void SimStart() override;
    void Calculate() override;

    int32_t EdgeCount = 0;
    bool LastLevel = false;
    int64_t LastEdge = 0;
    int64_t WindowStart = 0;
    Extended Estimate = 0;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// A constant low output.
class TBTMasse : public TStamped<TTimedBT, kGroundRow> {
    VK_CLASS(TBTMasse)
public:
    void SimStart() override;
    void Calculate() override {}

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

void RegisterSystemBlockClasses();

} // namespace vk
