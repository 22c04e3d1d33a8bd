// ".GRF" recorder files: the exact text written, old and damaged files.
#include "core/NumberFormat.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Kurve.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"
#include "platform/Clock.h"
#include "support/GermanNumbers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace vk;

namespace {

// Ends every line, the last included, with CR LF. The written files are compared against this
// form.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

// An empty recording: view 0..10 s and -10..10, started 11.12.2026 10:15:30.
void prepareEmpty(TFPGraf& e)
{
    // Clear comes first, so a reused recording has no points before its time and range are set.
    e.Clear();
    e.Graf->SetStartZeit(EncodeDateTime(2026, 12, 11, 10, 15, 30));
    e.Graf->SetRange(10, -10, 10, 0);
}

const std::vector<std::string> kEmptyFile = {
    "0", "t", "mV",
    " 0.00000000000000E+0000", " 1.00000000000000E+0001", "-1.00000000000000E+0001", " 1.00000000000000E+0001",
    "-1.00000000000000E+0033", " 1.00000000000000E+0033", "-1.00000000000000E+0020", " 1.00000000000000E+0020",
    "#FileVersion40", "1", " 4.63674274305556E+0004", "0",
    "4",
    "", "Kurve", "255", "0",
    "", "Kurve", "16711680", "0",
    "", "Kurve", "32768", "0",
    "", "Kurve", "16711935", "0",
    "0",
};

} // namespace

// Long double lets 1e4000 through with its four-digit exponent. ParseGrfReal accepts leading
// spaces and a plain integer, but rejects a comma and empty text.
TEST(GrfFile, RealLinesHaveTheFixedForm)
{
    EXPECT_EQ(FormatGrfReal(1), " 1.00000000000000E+0000");
    EXPECT_EQ(FormatGrfReal(0.1), " 1.00000000000000E-0001");
    EXPECT_EQ(FormatGrfReal(-2.5e-300L), "-2.50000000000000E-0300");
    EXPECT_EQ(FormatGrfReal(1e4000L), " 1.00000000000000E+4000");
    double v = 0;
    EXPECT_TRUE(ParseGrfReal("  2.5E+0000", v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_TRUE(ParseGrfReal("-3", v));
    EXPECT_DOUBLE_EQ(v, -3);
    EXPECT_FALSE(ParseGrfReal("2,5", v));
    EXPECT_FALSE(ParseGrfReal("", v));
}

TEST(GrfFile, EmptyRecordingGoldenText)
{
    test::TempDir dir;
    TFPGraf e;
    prepareEmpty(e);
    e.WriteGRF(dir.file("empty.GRF"));
    EXPECT_EQ(test::TempDir::read(dir.file("empty.GRF")), crlf(kEmptyFile));

    // The user's locale does not change the decimal point.
    {
        // The German locale and the comma separator are in force only while the second file is
        // written; this scope ends both.
        test::GermanNumbers de;
        ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
        SetDecimalSeparator(",");
        e.AddPoint(0, 0.1, 2.5);
        e.WriteGRF(dir.file("point.GRF"));
        SetDecimalSeparator("");
    }
    const std::string text = test::TempDir::read(dir.file("point.GRF"));
    // Curve 1's colour line is followed by its point count, 1, and then x and y on lines of their
    // own.
    EXPECT_NE(text.find("\r\n255\r\n1\r\n 1.00000000000000E-0001\r\n 2.50000000000000E+0000\r\n"),
              std::string::npos);
}

TEST(GrfFile, RoundTripKeepsPointsColoursTextsAndInscriptions)
{
    test::TempDir dir;
    TFPGraf a;
    // TimebaseIndex 4 gives a sample time of 0.02 s after ApplyTimebase, and the loaded file must
    // report the same pair.
    a.TimebaseIndex = 4;
    a.ApplyTimebase();
    a.Graf->Headline = "Messung";
    a.Graf->Comments = {"Zeile 1", "Straße"};
    a.Graf->Curves[1]->Name = "Druck";
    a.Graf->Curves[1]->Text2 = "bar";
    a.Graf->Curves[3]->Color = 0x00AA55;
    for (int i = 0; i < 100; ++i) {
        a.AddPoint(0, 0.02 * i, std::sin(i * 0.1) * 3);
        a.AddPoint(1, 0.02 * i, 1.0 / 3.0 * i);
    }
    a.Graf->SetRange(5, -5, 2, 0);
    // The inscription's point and label positions have to survive the file, as well as its text.
    TKommentar* k = a.Graf->Raster->AddInscription(40, 30);
    k->SetText("Spitze");
    a.WriteGRF(dir.file("r.GRF"));

    TFPGraf b;
    b.ReadGRF(dir.file("r.GRF"));
    EXPECT_EQ(b.TimebaseIndex, 4);
    EXPECT_DOUBLE_EQ(b.SampleTime, 0.02);
    EXPECT_EQ(b.Graf->Headline, "Messung");
    EXPECT_EQ(b.Graf->Comments, a.Graf->Comments);
    EXPECT_EQ(b.Graf->Curves[1]->Name, "Druck");
    EXPECT_EQ(b.Graf->Curves[1]->Text2, "bar");
    EXPECT_EQ(b.Graf->Curves[3]->Color, 0x00AA55u);
    ASSERT_EQ(b.Channels[1].size(), 100u);
    EXPECT_TRUE(b.Channels[2].empty());
    for (size_t i = 0; i < 100; ++i) {
        // Fifteen significant digits are what the file keeps.
        EXPECT_NEAR(b.Channels[1][i].Y, a.Channels[1][i].Y, 1e-13 * (1 + std::fabs(a.Channels[1][i].Y)));
        EXPECT_NEAR(b.Channels[0][i].X, a.Channels[0][i].X, 1e-15);
    }
    ASSERT_EQ(b.Graf->Raster->Inscriptions.size(), 1u);
    const TKommentar* kb = b.Graf->Raster->Inscriptions[0];
    EXPECT_EQ(kb->Text(), "Spitze");
    EXPECT_NEAR(double(kb->PointX), double(k->PointX), 1e-12);
    EXPECT_NEAR(double(kb->LabelY), double(k->LabelY), 1e-12);
    // SetRange(5, -5, 2, 0) comes back as XHigh 2 and YLow -5.
    EXPECT_NEAR(b.Graf->XScale->XHigh, 2, 1e-12);
    EXPECT_NEAR(b.Graf->YScale->YLow, -5, 1e-12);
    // The curves are rebuilt from the loaded points.
    EXPECT_FALSE(b.Graf->Curves[0]->Points.empty());
}

TEST(GrfFile, FirstLineTellsTimeBaseFromOldLabel)
{
    test::TempDir dir;
    std::vector<std::string> lines = kEmptyFile;
    TFPGraf e;
    e.ReadGRF(dir.write("zero.GRF", crlf(lines)));
    EXPECT_EQ(e.TimebaseIndex, 0);
    EXPECT_DOUBLE_EQ(e.SampleTime, 0.001);

    // Without a time-base line the file starts with the x label: "100 ms".
    for (const char* label : {"t", "t1", "U2"}) {
        // Dropping the first line moves every later index down by one. old[10] is the headline,
        // and the two lines after it are erased.
        std::vector<std::string> old(lines.begin() + 1, lines.end());
        old[0] = label;
        old[10] = "Alt";   // headline without a version: no time mode, no start time
        old.erase(old.begin() + 11, old.begin() + 13);
        TFPGraf o;
        // tmNone and the start time are set beforehand, so the checks show that an old file
        // changes neither.
        o.Graf->SetTimeMode(tmNone);
        const double start = o.Graf->StartZeit;
        EXPECT_NO_THROW(o.ReadGRF(dir.write("old.GRF", crlf(old)))) << label;
        EXPECT_EQ(o.TimebaseIndex, 6) << label;
        EXPECT_EQ(o.Graf->XUnitLabel->text().toStdString(), label);
        EXPECT_EQ(o.Graf->Headline, "Alt");
        EXPECT_EQ(o.Graf->TimeMode, tmNone);
        EXPECT_DOUBLE_EQ(o.Graf->StartZeit, start);
    }

    // A headline that holds the marker itself is cut at its first one; a
    // version 39 file keeps the current mode and start time.
    lines[11] = "A#FileVersion39#FileVersion40";
    // Removes the two lines that follow the headline in a current file.
    lines.erase(lines.begin() + 12, lines.begin() + 14);
    TFPGraf h;
    h.Graf->SetTimeMode(tmUhrzeit);
    h.ReadGRF(dir.write("h.GRF", crlf(lines)));
    EXPECT_EQ(h.Graf->Headline, "A");
    // tmUhrzeit stays although the file has no mode line.
    EXPECT_EQ(h.Graf->TimeMode, tmUhrzeit);
}

TEST(GrfFile, DamagedFilesLoadWhatIsValidAndReportTheRest)
{
    test::TempDir dir;
    std::vector<std::string> lines = kEmptyFile;
    // Curve 1 gets two points, then the file breaks off inside curve 2.
    lines[19] = "2";
    lines.insert(lines.begin() + 20, {" 0.00000000000000E+0000", " 1.00000000000000E+0000",
                                      " 1.00000000000000E-0001", " 2.00000000000000E+0000"});
    std::vector<std::string> cut(lines.begin(), lines.begin() + 27);
    TFPGraf e;
    try {
        e.ReadGRF(dir.write("cut.GRF", crlf(cut)));
        FAIL() << "no error";
    } catch (const std::runtime_error& ex) {
        EXPECT_NE(std::string(ex.what()).find("cut.GRF, line 28"), std::string::npos) << ex.what();
    }
    // Curve 1's two points, read before the error, stay loaded.
    EXPECT_EQ(e.Channels[0].size(), 2u);

    // A word where a number belongs.
    std::vector<std::string> bad = lines;
    // Index 21 is the y value of curve 1's first point. After this error no point of that curve is
    // kept.
    bad[21] = "eins";
    TFPGraf f;
    EXPECT_THROW(f.ReadGRF(dir.write("bad.GRF", crlf(bad))), std::runtime_error);
    EXPECT_TRUE(f.Channels[0].empty());

    // A fifth curve: the first four are loaded.
    std::vector<std::string> five = lines;
    // The count says 5 and a fifth block is added before the final 0. This gives an error, yet
    // curve 1's two points remain.
    five[15] = "5";
    five.insert(five.end() - 1, {"", "Kurve", "0", "0"});
    TFPGraf g;
    EXPECT_THROW(g.ReadGRF(dir.write("five.GRF", crlf(five))), std::runtime_error);
    EXPECT_EQ(g.Channels[0].size(), 2u);

    // A point count larger than the file.
    std::vector<std::string> huge = lines;
    // A point count past the file's end must raise an error rather than read on.
    huge[19] = "99999999";
    TFPGraf h;
    EXPECT_THROW(h.ReadGRF(dir.write("huge.GRF", crlf(huge))), std::runtime_error);

    TFPGraf m;
    // A missing file and a path that cannot be written both raise std::runtime_error.
    EXPECT_THROW(m.ReadGRF(dir.file("missing.GRF")), std::runtime_error);
    EXPECT_THROW(m.WriteGRF(dir.file("no/such/folder/x.GRF") + "/"), std::runtime_error);
}
