// The recorder on a German desktop: the C library's decimal comma must not
// reach its files nor its own number texts, and typed fractions are read.
#include "panel/base/FP_Element.h"
#include "core/NumberFormat.h"
#include "panel/instruments/DLG_Schreiber_Kommentar.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "panel/instruments/PlotScale.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "support/GermanNumbers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

using namespace vk;

namespace {

// Each test runs while `de` holds the German C locale and the program separator is "."; TearDown
// empties the separator again so no test leaves its own separator to the next.
class GermanDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
        SetDecimalSeparator(".");
    }
    void TearDown() override { SetDecimalSeparator(""); }
    test::GermanNumbers de;
};

} // namespace

TEST_F(GermanDesktop, GrfFileKeepsPointsAndReadsBack)
{
    // Under the German locale a GRF real keeps its point: sign or space, fifteen significant
    // digits and a four-digit signed exponent.
    EXPECT_EQ(FormatGrfReal(2.5), " 2.50000000000000E+0000");
    EXPECT_EQ(FormatGrfReal(-0.1), "-1.00000000000000E-0001");
    test::TempDir dir;
    TFPGraf a;
    a.Graf->SetRange(5, -2.5, 0.75, 0);
    a.AddPoint(0, 0.1, 2.5);
    a.AddPoint(0, 0.2, -1.0 / 3.0);
    a.WriteGRF(dir.file("de.GRF"));
    // Not a single comma may appear anywhere in the written file.
    EXPECT_EQ(test::TempDir::read(dir.file("de.GRF")).find(','), std::string::npos);
    TFPGraf b;
    ASSERT_NO_THROW(b.ReadGRF(dir.file("de.GRF")));
    ASSERT_EQ(b.Channels[0].size(), 2u);
    EXPECT_DOUBLE_EQ(b.Channels[0][0].X, 0.1);
    EXPECT_DOUBLE_EQ(b.Channels[0][0].Y, 2.5);
    // -1/3 only comes back to within 1e-14, since the file keeps fifteen significant digits.
    EXPECT_NEAR(b.Channels[0][1].Y, -1.0 / 3.0, 1e-14);
}

// The separator follows SetDecimalSeparator, not the locale. Trailing zeros go, so 2.0 prints as
// "2". The third argument sets the exponent's digit count: 2 gives E-05 and 4 gives E0004, as in
// 12346 → 1.235E0004.
TEST_F(GermanDesktop, AxisTextsFollowTheProgramsSeparatorAndDropTrailingZeros)
{
    struct Case {
        double v;
        int digits;
        const char* point;
        const char* comma;
    } cases[] = {
        {2.5, 4, "2.5", "2,5"},
        {2.0, 4, "2", "2"},
        {-0.125, 4, "-0.125", "-0,125"},
        {0.00001234, 2, "1.234E-05", "1,234E-05"},
        {12346, 4, "1.235E0004", "1,235E0004"},
        {100, 4, "100", "100"},
    };
    for (const Case& c : cases) {
        SetDecimalSeparator(".");
        EXPECT_EQ(FormatGeneral(c.v, 4, c.digits), c.point) << c.v;
        SetDecimalSeparator(",");
        EXPECT_EQ(FormatGeneral(c.v, 4, c.digits), c.comma) << c.v;
    }
}

TEST_F(GermanDesktop, TypedFractionsAreReadWithPointOrComma)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"2.5", 2.5}, {"2,5", 2.5}, {" -0,125 ", -0.125}, {"+1.5E3", 1500}};
    for (const Case& c : cases) {
        double v = 0;
        // ParseUserNumber accepts either separator, surrounding spaces, a sign and an exponent.
        // When it fails, it returns false and leaves v at 7.
        EXPECT_TRUE(ParseUserNumber(c.text, v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    double v = 7;
    EXPECT_FALSE(ParseUserNumber("2.5x", v));
    EXPECT_FALSE(ParseUserNumber("", v));
    EXPECT_DOUBLE_EQ(v, 7);

    // The inscription dialog takes a fraction on OK.
    TKommentarDlg k;
    // FormShow comes before the typing. OK with two valid fractions closes with result 1 and
    // stores them in PointX and PointY.
    k.FormShow();
    k.xEdit->setText("2,5");
    k.yEdit->setText("-0.75");
    k.Button1->click();
    EXPECT_EQ(k.result(), 1);
    EXPECT_DOUBLE_EQ(k.PointX, 2.5);
    EXPECT_DOUBLE_EQ(k.PointY, -0.75);
}

TEST_F(GermanDesktop, RecorderRangeTextsRoundTrip)
{
    // The property dialog shows the range with FormatValue and reads it back
    // with ParseValue.
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue("-2,5"), -2.5);
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue("-2.5"), -2.5);
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue("12.75 V"), 12.75);
    // Text after a space, such as a unit, is ignored, and text that is no number reads as 0.
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue("x"), 0);
    EXPECT_EQ(TFP_Element::FormatValue(-2.5), "-2.5");
    EXPECT_EQ(TFP_Element::FormatValue(0.1), "0.1");
    // Large values switch to exponent form with a sign and four digits.
    EXPECT_EQ(TFP_Element::FormatValue(1.5e9), "1.5E+0009");
    SetDecimalSeparator(",");
    EXPECT_EQ(TFP_Element::FormatValue(-2.5), "-2,5");
    // With a comma separator, FormatValue's text reads back to the same value.
    EXPECT_DOUBLE_EQ(TFP_Element::ParseValue(TFP_Element::FormatValue(-2.5)), -2.5);
}
