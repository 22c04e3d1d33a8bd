/*
 * Keeps a sorted list of input/output points, interpolates along it, stores it in the component
 * file and builds it from text imports. AddPoint keeps the order on every insertion, so CopyFrom,
 * ReadFromStream and the import all rebuild lists through it; only SetPoint can leave a list
 * unsorted until the next copy. The import checks each line and its two numbers and returns either
 * a message in the UI language or the finished list.
 */
#include "components/BT_Korrekturtabelle.h"

#include "components/DLG_Korrekturtabelle.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/OptionRows.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/NumberText.h"

#include <QCheckBox>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace vk {

const TComponentRow kCorrectionTableRow{
    .ClassName = "TBTKorrekturtabelle", .Prefix = {"KT", "CT", "TC"},
    .DefaultName = {"Korrekturtabelle", "Correction table", "Table de\rcorrection"},
    .HelpContext = 18410, .Inputs = 1, .Outputs = 1, .InputNames = "E", .OutputNames = "A", .HasDialog = true};

// ---- point list ----

void TKorrekturwerte::AddPoint(Extended input, Extended output)
{
    // upper_bound with x < p.Input finds the first point of a higher input, so a new (1, 7) goes
    // after an existing (1, 5).
    const auto at = std::upper_bound(Points.begin(), Points.end(), input,
                                     [](Extended x, const TKorrekturwert& p) { return x < p.Input; });
    Points.insert(at, {input, output});
}

void TKorrekturwerte::SetPoint(int index, Extended input, Extended output)
{
    if (index >= 0 && index < Count())
        Points[size_t(index)] = {input, output};
}

void TKorrekturwerte::DeletePoint(int index)
{
    if (index >= 0 && index < Count())
        Points.erase(Points.begin() + index);
}

void TKorrekturwerte::ResetToDefault()
{
    Points = {{0, 0}, {1, 1}};
}

void TKorrekturwerte::CompleteToTwo()
{
    if (Points.empty())
        AddPoint(0, 0);
    if (Points.size() == 1)
        AddPoint(1, 1);
}

void TKorrekturwerte::RemoveDuplicates()
{
    // Running from the back keeps the indexes below i valid after each erase; in a sorted list
    // only the first of equal inputs survives, so (1, 2), (1, 5), (1, 7) keep (1, 2).
    for (int i = Count() - 1; i > 0; --i)
        if (Points[size_t(i)].Input == Points[size_t(i - 1)].Input)
            DeletePoint(i);
}

int TKorrekturwerte::FindRow(Extended x) const
{
    // A linear scan; an empty list returns -1.
    for (int i = 0; i < Count(); ++i)
        if (Points[size_t(i)].Input >= x)
            return i;
    return Count() - 1;
}

void TKorrekturwerte::CopyFrom(const TKorrekturwerte& other)
{
    // Copying onto itself would clear the source before reading it.
    if (&other == this)
        return;
    Points.clear();
    // Re-adding through AddPoint sorts a list that SetPoint left out of order.
    for (const TKorrekturwert& p : other.Points)
        AddPoint(p.Input, p.Output);
}

Extended TKorrekturwerte::Interpolate(Extended x) const
{
    const int n = Count();
    // With no points the value passes unchanged; with one point every x gives its output.
    if (n == 0)
        return x;
    if (n == 1)
        return Points[0].Output;
    int lo = 0, hi = 1;
    // Beyond either end the outermost pair is used, so the line extrapolates: with (0, 0), (1, 1),
    // (2, 4), x = 3 uses (1, 1) and (2, 4) and gives 7.
    if (x > Points[size_t(n - 1)].Input) {
        lo = n - 2;
        hi = n - 1;
    } else if (x < Points[0].Input) {
        lo = 0;
        hi = 1;
    } else {
        lo = 0;
        hi = n - 1;
        // Bisection keeps Points[hi].Input >= x and stops when lo and hi are neighbours: for x =
        // 1.5 over the same points, mid = 1 has input 1 < 1.5, so lo = 1 and hi = 2.
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (Points[size_t(mid)].Input >= x)
                hi = mid;
            else
                lo = mid;
        }
    }
    const TKorrekturwert& a = Points[size_t(lo)];
    const TKorrekturwert& b = Points[size_t(hi)];
    // A vertical step has no line through it.
    if (b.Input == a.Input)
        return a.Output;
    const Extended slope = (b.Output - a.Output) / (b.Input - a.Input);
    // The line through b in intercept form: for x = 1.5 the slope is 3 and the intercept is 4 - 3
    // * 2 = -2, which gives 2.5.
    return slope * x + (b.Output - slope * b.Input);
}

void TKorrekturwerte::WriteToStream(TWriter& w) const
{
    w.WriteInteger(Count());
    for (const TKorrekturwert& p : Points) {
        w.WriteFloat(p.Input);
        w.WriteFloat(p.Output);
    }
}

void TKorrekturwerte::ReadFromStream(TReader& r)
{
    // The position before the count lets the reader report where a bad count stood.
    const size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    if (n < 0)
        r.fail("negative number of correction points", at);
    // Points are read into a separate list and then re-added through AddPoint, so a record in any
    // order comes out sorted.
    std::vector<TKorrekturwert> read;
    for (int32_t i = 0; i < n; ++i) {
        const Extended in = r.ReadFloat();
        const Extended out = r.ReadFloat();
        read.push_back({in, out});
    }
    Points.clear();
    for (const TKorrekturwert& p : read)
        AddPoint(p.Input, p.Output);
    // The line needs two points; a record with fewer is completed as a new
    // list would be.
    CompleteToTwo();
}

// ---- import ----

namespace {

std::string_view trimmed(std::string_view s)
{
    // Carriage returns count as blank, so lines ending in CR LF parse like LF lines.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A decimal number with "." or "," as its separator; nothing else.
bool importNumber(std::string_view field, Extended& out)
{
    std::string t(trimmed(field));
    if (t.empty())
        return false;
    // A comma separator becomes a point, so "1,5" and "1.5" both give 1.5; non-finite results are
    // refused.
    std::replace(t.begin(), t.end(), ',', '.');
    long double v = 0;
    if (!ParseNumber(t, v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string replaced(std::string text, std::string_view mark, const std::string& by)
{
    const size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), by);
    return text;
}

TImportResult failure(std::string message)
{
    TImportResult r;
    r.Error = std::move(message);
    return r;
}

} // namespace

TImportResult ParseCorrectionImport(std::string_view text)
{
    TKorrekturwerte points;
    // The constructor's default points are removed so that an import starts empty.
    points.Clear();
    int lineNumber = 0, pairs = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A text without a final newline still yields its last line, and an empty rest ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank lines still count, so messages give the line number as an editor shows it.
        ++lineNumber;
        if (trimmed(line).empty())
            continue;
        const std::string number = std::to_string(lineNumber);
        // Exactly one ";" is required: "1;2;3" and "1 2" both fail before any number is parsed.
        if (std::count(line.begin(), line.end(), ';') != 1)
            return failure(replaced(ByLanguage("Zeile %1: zwei durch \";\" getrennte Werte erwartet.",
                                               "Line %1: two values separated by \";\" expected.",
                                               "Ligne %1 : deux valeurs séparées par \";\" attendues."),
                                    "%1", number));
        // The limit counts non-blank lines before their numbers are checked.
        if (++pairs > kMaxImportPoints)
            return failure(replaced(ByLanguage("Die Datei enthält mehr als %1 Wertepaare.",
                                               "The file holds more than %1 value pairs.",
                                               "Le fichier contient plus de %1 paires de valeurs."),
                                    "%1", std::to_string(kMaxImportPoints)));
        const size_t semicolon = line.find(';');
        Extended in = 0, out = 0;
        // Both fields are checked in order; the failing one is quoted in the message, trimmed and
        // cut to 40 characters.
        for (auto [field, value] : {std::pair{line.substr(0, semicolon), &in}, {line.substr(semicolon + 1), &out}})
            if (!importNumber(field, *value))
                return failure(replaced(replaced(ByLanguage("Zeile %1: \"%2\" ist keine Zahl.",
                                                            "Line %1: \"%2\" is not a number.",
                                                            "Ligne %1 : \"%2\" n'est pas un nombre."),
                                                 "%1", number),
                                        "%2", std::string(trimmed(field).substr(0, 40))));
        points.AddPoint(in, out);
    }
    // An empty import becomes (0, 0), (1, 1) here; completing again after removing duplicates
    // restores two points where equal inputs collapsed to one.
    points.CompleteToTwo();
    points.RemoveDuplicates();
    points.CompleteToTwo();
    TImportResult r;
    r.Ok = true;
    r.Points = std::move(points);
    return r;
}

TImportResult ImportCorrectionFile(const std::string& fileName)
{
    // Far more than the most pairs a file may hold: a bigger file is refused
    // before it is read into memory.
    constexpr std::streamoff kMaxBytes = std::streamoff(kMaxImportPoints) * 2100;
    std::ifstream in(fileName, std::ios::binary);
    if (in) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0);
        if (size > kMaxBytes)
            return failure(replaced(ByLanguage("Die Datei enthält mehr als %1 Wertepaare.",
                                               "The file holds more than %1 value pairs.",
                                               "Le fichier contient plus de %1 paires de valeurs."),
                                    "%1", std::to_string(kMaxImportPoints)));
        std::ostringstream text;
        text << in.rdbuf();
        // A file measured at zero bytes or less is parsed as empty text whatever the stream state
        // after copying; any other size must be read without a failure.
        if (size <= 0 || !in.fail())
            return ParseCorrectionImport(text.str());
    }
    return failure(replaced(ByLanguage("Die Datei \"%1\" kann nicht gelesen werden.",
                                       "The file \"%1\" cannot be read.",
                                       "Impossible de lire le fichier \"%1\"."),
                            "%1", fileName));
}

// ---- component ----

void TBTKorrekturtabelle::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    Points.WriteToStream(w);
}

void TBTKorrekturtabelle::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    Points.ReadFromStream(r);
}

int TBTKorrekturtabelle::EditProperties()
{
    TKorrekturtabelleDlg dlg;
    dlg.setWindowTitle(QString::fromStdString(GetLabel()));
    // The dialog works on a copy; the points and the runtime flag change only when the dialog
    // returns 1.
    dlg.Points.CopyFrom(Points);
    dlg.cb_RuntimeEdit->setChecked(RuntimeAdjustable);
    dlg.cb_RuntimeEdit->setVisible(OptionRowsAllowed());
    dlg.FormShow();
    const int result = DlgRunModal(dlg);
    if (result == 1) {
        RuntimeAdjustable = dlg.cb_RuntimeEdit->isChecked();
        Points.CopyFrom(dlg.Points);
    }
    return result;
}

void TBTKorrekturtabelle::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const auto [cx, cy] = BodyCentre();
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.Font.Color = Selected ? kSelectedColor : clBlack;
    canvas.Brush.Style = bsClear;
    // The glyph text is the table's prefix in the current UI language.
    canvas.TextOut(cx - 32, cy - 34, ByLanguage("KT", "CT", "TC"));
}

void RegisterCorrectionTableClasses()
{
    RegisterClass<TBTKorrekturtabelle>();
}

} // namespace vk
