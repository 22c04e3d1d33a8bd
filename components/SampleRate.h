#pragma once
// What the time-based control components share: the sample-rate setting
// (compute in every step with the measured time, or at a fixed sample time),
// the four-stage low-pass in front of the differentiating elements, and a
// base class that streams, edits and retains both.
#include "core/GrundBT.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TPropScrollbox;

// The framed step-response sketch of the control elements; points are
// relative to the body centre, inside the frame (-40, -54) .. (40, 26).
void PaintResponseSketch(TCanvas& canvas, TPoint centre, const std::vector<TPoint>& points);

// Counter readings to seconds, in extended precision.
Extended CounterSeconds(int64_t ticks);
// The whole number of counter ticks nearest to t seconds.
int64_t SecondsToCounter(Extended t);

class TSampleRate {
public:
    static constexpr int kCount = 21;
    // The list rows; the texts are the same in every language.
    static const std::vector<std::string>& Texts();
    // The stored sample time of a row: the nearest 6-byte real of the row's
    // value, -1 for "Max". Out-of-range indexes give -1.
    static double TableValue(int index);

    // Selects a row: index and sample time.
    void SetIndex(int index);
    // T as 6 raw bytes, the index as 2 raw bytes, little-endian.
    void WriteTo(TWriter& w) const;
    // Files before version 3 numbered the list from "100 ms".
    void ReadFrom(TReader& r, int version);

    int Index = 0;
    double T = -1;   // seconds; not above 0 means "Max"
};

// Four first-order low-pass stages in a row, stepped with the real time
// since the previous call.
class TFilter {
public:
    static constexpr int kStages = 8;
    Extended Process(Extended x);
    void Reset();
    void WriteTo(TWriter& w) const;
    void ReadFrom(TReader& r);

    int32_t Mode = 1;          // kept for the file, used nowhere
    bool Enabled = false;
    Extended Omega;            // 2 pi times the corner frequency in Hz
    uint8_t Reserved = 0;      // kept for the file, used nowhere
    int32_t StageCount = 4;    // stages a reset clears
    Extended Stage[kStages] = {};
    int64_t Stamp = 0;
    // False until the first reset or filtering: the first call then starts
    // the clock instead of filtering over the time since the counter's origin.
    bool Started = false;

    TFilter();
};

// Base of the integrator, differentiator and transfer elements: the
// sample-rate setting right after the component record, an optional filter
// after it, and one dialog layout.
class TSampledBT : public TGrundBT {
public:
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;

    TSampleRate Rate;

protected:
    // The filter of a differentiating element, and the file version that
    // added it; nullptr for the others.
    virtual TFilter* OwnFilter() { return nullptr; }
    virtual int FilterVersion() const { return 0; }
    // Rows a class adds to the dialog between the sample rate and the
    // filter, and their read-back after it closes (whatever the result).
    virtual void AddOwnRows(TPropScrollbox& box) {}
    virtual void ReadOwnRows() {}
    static int64_t Now();
    // Seconds from a counter reading to now.
    static Extended Since(int64_t stamp, int64_t now) { return CounterSeconds(now - stamp); }
    void PaintCentred(TCanvas& canvas, int height, const std::string& text);
};

void RegisterControlClasses();

} // namespace vk
