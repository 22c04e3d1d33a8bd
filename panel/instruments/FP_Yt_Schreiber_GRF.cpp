// The ".GRF" recorder file: one value per CR LF line, Windows-1252 text,
// reals in a fixed scientific form with "." whatever the user's locale.
#include "panel/instruments/FP_Yt_Schreiber.h"

#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"
#include "platform/Codepage.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"

#include <QLabel>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vk {

namespace {

// Writes and reads the recorder's ".GRF" file, one value per line, and stamps the version number
// 40 after the headline. GrfWriter collects the lines in memory and WriteGRF hands the finished
// bytes over in a single AtomicWriteFile call. GrfReader splits the whole file into lines at
// construction and hands them out strictly in order, throwing std::runtime_error with the file
// name and the 1-based line number. WriteGRF and ReadGRF must visit the fields in exactly the same
// order. ReadGRF also accepts files that lack the leading time-base index, the version marker or
// the time-mode block.
constexpr int kFileVersion = 40;
const char* const kVersionMarker = "#FileVersion";

class GrfWriter {
public:
    // Takes the string by value so that CR and LF can be replaced by blanks in place before it is
    // converted to Windows-1252 and closed with CR LF.
    void text(std::string s)
    {
        // A line break inside a text would shift every later line.
        for (char& c : s)
            if (c == '\r' || c == '\n')
                c = ' ';
        out_ += Utf8ToCp1252(s);
        out_ += "\r\n";
    }
    void integer(long long v) { text(std::to_string(v)); }
    void real(Extended v) { text(FormatGrfReal(v)); }
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
};

class GrfReader {
public:
    GrfReader(const std::string& file, std::string bytes) : file_(file)
    {
        // Splits at LF and drops one trailing CR per line. A final LF adds no empty line, so
        // "a\r\nb\r\n" gives "a" and "b", while an empty file gives no lines.
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos)
                end = bytes.size();
            std::string line = bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines_.push_back(Cp1252ToUtf8(line));
            start = end + 1;
        }
    }
    // next_ + 1 is the 1-based number of the line about to be read. The callers below step next_
    // back so that the number names the faulty line.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error(file_ + ", line " + std::to_string(next_ + 1) + ": " + what);
    }
    // Stays valid because text() never lets next_ pass the line count.
    size_t remaining() const { return lines_.size() - next_; }
    const std::string& peek() const { return lines_[next_]; }
    std::string text()
    {
        if (next_ >= lines_.size()) {
            next_ = lines_.size();
            fail("the file ends early");
        }
        return lines_[next_++];
    }
    long long integer()
    {
        const std::string t = text();
        long long v = 0;
        if (!parseInteger(t, v)) {
            // Steps back over the line just taken, so the error names that line and not the next
            // one.
            --next_;
            fail("\"" + t + "\" is no whole number");
        }
        return v;
    }
    double real()
    {
        const std::string t = text();
        double v = 0;
        if (!ParseGrfReal(t, v)) {
            --next_;
            fail("\"" + t + "\" is no number");
        }
        return v;
    }
    static bool parseInteger(const std::string& t, long long& v)
    {
        // Trims blanks only, not tabs. from_chars accepts a leading "-" but not "+", and p == last
        // rejects trailing text, so " 42 " gives 42 while "4 2" and "+5" fail.
        size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
        if (b == std::string::npos)
            return false;
        const char* first = t.data() + b;
        const char* last = t.data() + e + 1;
        auto [p, ec] = std::from_chars(first, last, v);
        return ec == std::errc() && p == last;
    }

private:
    std::string file_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

} // namespace

// Non-finite values get their own words, which ParseGrfReal reads back through from_chars.
std::string FormatGrfReal(Extended v)
{
    if (std::isnan(v))
        return " Nan";
    if (std::isinf(v))
        return v > 0 ? " +Inf" : " -Inf";
    const ScientificParts t = ToScientific(v, 14);
    std::string mant = t.mantissa;
    // A blank takes the sign's place, so positive and negative numbers have the same width. The
    // exponent is written as a sign plus four digits, so -3 becomes "E-0003".
    if (mant[0] != '-')
        mant.insert(0, " ");
    return mant + "E" + (t.exponent < 0 ? "-" : "+") + PadDigits(std::abs(t.exponent), 4);
}

bool ParseGrfReal(const std::string& text, double& out)
{
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    if (b == std::string::npos)
        return false;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars rejects a leading "+", so it is skipped here; this lets " +Inf" and "E+"
    // mantissas round-trip.
    if (*first == '+')
        ++first;
    double v = 0;
    auto [p, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || p != last)
        return false;
    out = v;
    return true;
}

void TFPGraf::WriteGRF(const std::string& fileName)
{
    GrfWriter w;
    w.integer(TimebaseIndex);
    w.text(Graf->XUnitLabel->text().toStdString());
    w.text(Graf->YUnitLabel->text().toStdString());
    w.real(Graf->Raster->XLow);
    w.real(Graf->Raster->XHigh);
    w.real(Graf->Raster->YLow);
    w.real(Graf->Raster->YHigh);
    w.real(Graf->XLowerLimit);
    w.real(Graf->XUpperLimit);
    w.real(Graf->YLowerLimit);
    w.real(Graf->YUpperLimit);
    // The reader splits the headline at this marker and reads the number after it.
    w.text(Graf->Headline + kVersionMarker + std::to_string(kFileVersion));
    w.integer(Graf->TimeMode);
    w.real(Graf->StartZeit);
    w.integer(static_cast<long long>(Graf->Comments.size()));
    for (const auto& l : Graf->Comments)
        w.text(l);
    w.integer(static_cast<long long>(Graf->Curves.size()));
    for (size_t n = 0; n < Graf->Curves.size(); ++n) {
        const TKurve* k = Graf->Curves[n];
        w.text(k->Text2);
        w.text(k->Name);
        w.integer(int32_t(k->Color));
        // Curve n's points come from channel n.
        const auto& points = Channels[n];
        w.integer(static_cast<long long>(points.size()));
        for (const TPlotPoint& p : points) {
            w.real(p.X);
            w.real(p.Y);
        }
    }
    w.integer(static_cast<long long>(Graf->Raster->Inscriptions.size()));
    for (const TKommentar* k : Graf->Raster->Inscriptions) {
        w.text(k->Text());
        w.real(k->LabelX);
        w.real(k->LabelY);
        w.real(k->PointX);
        w.real(k->PointY);
    }
    AtomicWriteFile(ToLocalPath(fileName), w.bytes());
}

void TFPGraf::ReadGRF(const std::string& fileName)
{
    // Runs before anything is read, so a failed or partial load leaves only what was read up to
    // the error.
    Clear();
    std::ifstream in(ToLocalPath(fileName), std::ios::binary);
    if (!in)
        throw std::runtime_error(fileName + ": the file cannot be opened");
    std::stringstream buffer;
    buffer << in.rdbuf();
    GrfReader r(fileName, buffer.str());
    std::string error;
    try {
        // A version-40 file starts with the time-base index; an old one with
        // the x label. Only a plain whole number counts as an index, so an
        // old label such as "t1" is not mistaken for one.
        const std::string first = r.text();
        long long index = 0;
        std::string xLabel;
        if (GrfReader::parseInteger(first, index)) {
            // Clamps the index to int16_t, so 40000 becomes 32767.
            TimebaseIndex = int16_t(std::clamp<long long>(index, -32768, 32767));
            ApplyTimebase();
            xLabel = r.text();
        } else {
            // Files without a leading whole number get the fixed time-base index 6.
            TimebaseIndex = 6;
            ApplyTimebase();
            xLabel = first;
        }
        Graf->XUnitLabel->setText(QString::fromStdString(xLabel));
        Graf->YUnitLabel->setText(QString::fromStdString(r.text()));
        // Kept in locals and applied by SetRange only after the time mode and start time are set.
        // Note SetRange's order: y high, y low, x high, x low.
        const double xLow = r.real(), xHigh = r.real(), yLow = r.real(), yHigh = r.real();
        Graf->XLowerLimit = r.real();
        Graf->XUpperLimit = r.real();
        Graf->YLowerLimit = r.real();
        Graf->YUpperLimit = r.real();
        const std::string head = r.text();
        int version = 0;
        // For example, "Test#FileVersion40" gives the headline "Test" and version 40. With no
        // marker, version stays 0.
        if (const size_t p = head.find(kVersionMarker); p != std::string::npos) {
            Graf->Headline = head.substr(0, p);
            long long v = 0;
            const std::string num = head.substr(p + std::string(kVersionMarker).size(), 10);
            if (GrfReader::parseInteger(num, v))
                version = int(v);
        } else {
            Graf->Headline = head;
        }
        // Only version-40 files carry the time mode (0 to 2) and the start time.
        if (version > 39) {
            const long long mode = r.integer();
            if (mode < 0 || mode > 2)
                r.fail("time mode " + std::to_string(mode));
            Graf->SetTimeMode(uint8_t(mode));
            Graf->SetStartZeit(r.real());
        }
        Graf->SetRange(yHigh, yLow, xHigh, xLow);
        const long long c = r.integer();
        // Checking against the remaining lines makes a damaged count fail here, instead of
        // swallowing later data as comments.
        if (c < 0 || size_t(c) > r.remaining())
            r.fail("comment line count " + std::to_string(c));
        std::vector<std::string> comments;
        for (long long i = 0; i < c; ++i)
            comments.push_back(r.text());
        // The comments are replaced only once every one of them has been read.
        Graf->Comments = comments;
        const long long curves = r.integer();
        if (curves < 0)
            r.fail("curve count " + std::to_string(curves));
        for (long long n = 0; n < curves; ++n) {
            // A file with fewer curves than the recorder leaves the other curves' texts and
            // colours untouched.
            if (n >= static_cast<long long>(Graf->Curves.size()))
                r.fail("more curves than the recorder's " + std::to_string(Graf->Curves.size()));
            TKurve* k = Graf->Curves[size_t(n)];
            k->Text2 = r.text();
            k->Name = r.text();
            k->Color = TColor(int32_t(r.integer()));
            const long long m = r.integer();
            // Each point takes two lines, so with 7 lines left at most 3 points are allowed.
            if (m < 0 || size_t(m) > r.remaining() / 2)
                r.fail("point count " + std::to_string(m));
            for (long long i = 0; i < m; ++i) {
                const double t = r.real();
                const double v = r.real();
                AddPoint(int(n), t, v);
            }
        }
        const long long ins = r.integer();
        // Each inscription takes five lines: its text and four coordinates.
        if (ins < 0 || size_t(ins) > r.remaining() / 5)
            r.fail("inscription count " + std::to_string(ins));
        for (long long i = 0; i < ins; ++i) {
            const std::string text = r.text();
            const double lx = r.real(), ly = r.real(), px = r.real(), py = r.real();
            // Created at 0,0, then given the stored label and point positions.
            TKommentar* k = Graf->Raster->AddInscription(0, 0);
            k->SetText(text);
            k->LabelX = lx;
            k->LabelY = ly;
            k->PointX = px;
            k->PointY = py;
        }
    } catch (const std::runtime_error& e) {
        // The message is kept so that RasterZoomed still runs on what was loaded before the error
        // is thrown again. Open failures above are thrown before this block and skip it.
        error = e.what();
    }
    Graf->RasterZoomed();
    if (!error.empty())
        throw std::runtime_error(error);
}

} // namespace vk
