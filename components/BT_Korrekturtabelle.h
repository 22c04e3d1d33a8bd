#pragma once
// The correction table: an analog input mapped to an output through a list
// of input/output points, linear between neighbouring points and along the
// line through the two outermost points beyond either end. It corrects the
// characteristic of a sensor or an actuator. The points are edited in the
// table's dialog (DLG_Korrekturtabelle.h), which also imports them from
// text files.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <string>
#include <string_view>
#include <vector>

namespace vk {

struct TKorrekturwert {
    Extended Input = 0;
    Extended Output = 0;
    bool operator==(const TKorrekturwert&) const = default;
};

// The points, sorted by input after every addition. A new list holds (0, 0)
// and (1, 1). The interpolation wants two points; the dialog never leaves
// fewer, and a stream or an import that would is completed like a new list.
class TKorrekturwerte {
public:
    TKorrekturwerte() { ResetToDefault(); }

    // Inserts the point after every point of the same or a lower input, so
    // points of equal input keep the order they came in.
    void AddPoint(Extended input, Extended output);
    // Overwrites a point in place, without sorting; a bad index does nothing.
    void SetPoint(int index, Extended input, Extended output);
    void DeletePoint(int index);
    void ResetToDefault();
    void Clear() { Points.clear(); }
    // Adds (0, 0) to an empty list, then (1, 1) to a list of one point.
    void CompleteToTwo();
    // Removes every point whose input equals its predecessor's.
    void RemoveDuplicates();
    // The first point whose input is x or more; the last when there is none.
    int FindRow(Extended x) const;
    void CopyFrom(const TKorrekturwerte& other);
    // The line through the two neighbouring points, or through the two
    // outermost points beyond either end. Two points of the same input give
    // the output of the first of them.
    Extended Interpolate(Extended x) const;
    int Count() const { return int(Points.size()); }

    // Count, then input and output of each point as extended values.
    void WriteToStream(TWriter& w) const;
    void ReadFromStream(TReader& r);

    std::vector<TKorrekturwert> Points;
};

// What an import file gives: one input and output pair per line, separated
// by ";", the decimal separator "." or ",", blank lines ignored.
struct TImportResult {
    bool Ok = false;
    std::string Error;          // in the current UI language, when not Ok
    TKorrekturwerte Points;     // sorted, without duplicates, at least two
};

// More value pairs than this in one file are refused.
constexpr int kMaxImportPoints = 10000;

TImportResult ParseCorrectionImport(std::string_view text);
// Reads and parses a file; a file that cannot be read is an error too.
TImportResult ImportCorrectionFile(const std::string& fileName);

extern const TComponentRow kCorrectionTableRow;

// "A" = the table's interpolation of "E".
class TBTKorrekturtabelle : public TStamped<TGrundBT, kCorrectionTableRow> {
    VK_CLASS(TBTKorrekturtabelle)
public:
    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override { SetOutputValue(0, Points.Interpolate(InputValue(0))); }
    void SimStart() override { SetOutputValue(0, 0); }

    TKorrekturwerte Points;
};

void RegisterCorrectionTableClasses();

} // namespace vk
