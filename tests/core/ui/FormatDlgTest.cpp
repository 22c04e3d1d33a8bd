/*
 * Exercises the number-format dialog through its own child widgets. LoadFormat fills the controls
 * from a TFormat. The kind radio buttons set the kind bits in Flags(), enable only the fields that
 * kind uses, and refresh the two example labels von and bis. StoreFormat writes the controls back
 * into a TFormat. EditFormat wraps the dialog in a modal run through the runner set by
 * SetModalRunner, so each test lambda clicks OK or Cancel itself and returns d.result(). TearDown
 * removes that runner and puts the language back to German, because CaptionsFollowTheLanguage
 * changes the language that dialogs built later take their captions from.
 */
#include "core/ui/FormatDlg.h"

#include "core/ui/ModalRun.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace vk;

namespace {

class FormatDlgTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // An empty runner drops the test lambda, which captures that test's locals by reference.
        SetModalRunner({});
        SetUiLanguage(LangGerman);
    }
};

// Only the kind, digits and decimals are set; every other TFormat field keeps its default.
TFormat Fixed(int digits, int decimals)
{
    TFormat f;
    f.Flags = fmtFixed;
    f.Digits = digits;
    f.Decimals = decimals;
    return f;
}

} // namespace

TEST_F(FormatDlgTest, StartsWithDefaultsAndNamedControls)
{
    TFormatDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Format");
    EXPECT_EQ(dlg.VK->value(), 4);
    EXPECT_EQ(dlg.NK->value(), 2);
    EXPECT_EQ(dlg.fStellen->value(), 4);
    EXPECT_EQ(dlg.VK->minimum(), 1);
    EXPECT_EQ(dlg.NK->minimum(), 0);
    EXPECT_EQ(dlg.fStellen->minimum(), 2);
    EXPECT_EQ(dlg.fStellen->maximum(), 12);
    for (const char* name : {"FixedBtn", "FloatBtn", "HexBtn", "BinBtn", "ExpBtn", "UnformBtn", "VK",
                             "NK", "fStellen", "Zero", "cbPlus", "PrefixEdit", "SuffixEdit", "von",
                             "bis", "cb_AllChannels"})
        EXPECT_NE(dlg.findChild<QWidget*>(name), nullptr) << name;
    // The all-channels box is hidden unless EditFormat is given a place to report it (see
    // EditFormatWritesOnOkOnly).
    EXPECT_TRUE(dlg.cb_AllChannels->isHidden());
}

TEST_F(FormatDlgTest, KindButtonsSetBitsAndEnableTheirFields)
{
    TFormatDlg dlg;
    TFormat f = Fixed(4, 2);
    // The no-leading-zeros bit must survive every kind change, so each expected Flags() value
    // below is the kind ORed with fmtNoLeadingZeros.
    f.Flags |= fmtNoLeadingZeros;
    dlg.LoadFormat(f);
    EXPECT_TRUE(dlg.FixedBtn->isChecked());
    EXPECT_TRUE(dlg.Zero->isChecked());

    struct Case {
        QRadioButton* button;
        uint8_t kind;
        bool fixedFields, stellen, plus;
    };
    // FixedBtn comes last so the loop ends on fixed point. That re-enables Zero for the click
    // after the loop, and a disabled box would ignore click().
    const Case cases[] = {
        {dlg.FloatBtn, fmtFloat, false, true, true},
        {dlg.HexBtn, fmtHex, false, true, false},
        {dlg.BinBtn, fmtBinary, false, true, false},
        {dlg.ExpBtn, fmtExponent, false, true, true},
        {dlg.UnformBtn, fmtUnformatted, false, false, false},
        {dlg.FixedBtn, fmtFixed, true, false, true},
    };
    for (const Case& c : cases) {
        c.button->click();
        EXPECT_EQ(dlg.Flags(), c.kind | fmtNoLeadingZeros) << c.button->objectName().toStdString();
        EXPECT_EQ(dlg.VK->isEnabled(), c.fixedFields);
        EXPECT_EQ(dlg.NK->isEnabled(), c.fixedFields);
        EXPECT_EQ(dlg.Zero->isEnabled(), c.fixedFields);
        EXPECT_EQ(dlg.fStellen->isEnabled(), c.stellen);
        EXPECT_EQ(dlg.cbPlus->isEnabled(), c.plus);
    }
    dlg.Zero->click();
    // Clearing Zero removes only its bit, leaving plain fmtFixed.
    EXPECT_EQ(dlg.Flags(), fmtFixed);
}

TEST_F(FormatDlgTest, ExamplesFollowEveryChange)
{
    TFormatDlg dlg;
    dlg.LoadFormat(Fixed(4, 2));
    // With 4 digits and 2 decimals, the examples show the smallest step and the largest value,
    // zero-padded and with a decimal comma.
    EXPECT_EQ(dlg.von->text(), "0000,01");
    EXPECT_EQ(dlg.bis->text(), "9999,99");

    dlg.Zero->click();
    // With leading zeros suppressed, "0000,01" shrinks to "0,01".
    EXPECT_EQ(dlg.von->text(), "0,01");
    dlg.NK->setValue(0);
    EXPECT_EQ(dlg.von->text(), "0");
    EXPECT_EQ(dlg.bis->text(), "9999");
    dlg.cbPlus->click();
    dlg.PrefixEdit->setText("Spannung: ");
    dlg.SuffixEdit->setText(" V");
    // The plus sign gives the lower example "-0" and the upper one "+", and the prefix and suffix
    // wrap both.
    EXPECT_EQ(dlg.von->text(), "Spannung: -0 V");
    EXPECT_EQ(dlg.bis->text(), "Spannung: +9999 V");
    dlg.PrefixEdit->setText("ABCDEFGHIJKLMN"); // only ten characters of the prefix
    EXPECT_EQ(dlg.bis->text(), "ABCDEFGHIJ+9999 V");
    dlg.PrefixEdit->clear();
    dlg.SuffixEdit->clear();

    // This count drives the non-fixed kinds below: three places give FFF in hex, 111 in binary and
    // +999 for float.
    dlg.fStellen->setValue(3);
    struct Case {
        QRadioButton* button;
        const char *lo, *hi;
    };
    const Case cases[] = {
        {dlg.FloatBtn, "-0,01", "+999"},
        {dlg.ExpBtn, "-0,01E-99", "+9,99E+99"},
        {dlg.HexBtn, "000", "FFF"}, // no sign outside fixed, float, exponent
        {dlg.BinBtn, "000", "111"},
        {dlg.UnformBtn, "\"String\"", "\"String\""},
    };
    for (const Case& c : cases) {
        c.button->click();
        EXPECT_EQ(dlg.von->text(), c.lo) << c.button->objectName().toStdString();
        EXPECT_EQ(dlg.bis->text(), c.hi);
    }
}

TEST_F(FormatDlgTest, StoreWritesTheFieldsOfTheChosenKind)
{
    TFormatDlg dlg;
    TFormat f = Fixed(6, 3);
    f.Prefix = "P";
    dlg.LoadFormat(f);
    EXPECT_EQ(dlg.VK->value(), 6);
    EXPECT_EQ(dlg.NK->value(), 3);
    EXPECT_EQ(dlg.fStellen->value(), 4); // untouched for fixed point
    EXPECT_EQ(dlg.PrefixEdit->text(), "P");

    dlg.HexBtn->click();
    dlg.fStellen->setValue(8);
    dlg.SuffixEdit->setText("h");
    // out starts as a copy of f, so the test can see which fields StoreFormat leaves as they were.
    TFormat out = f;
    dlg.StoreFormat(out);
    EXPECT_EQ(out.Flags, fmtHex);
    EXPECT_EQ(out.Digits, 8);
    EXPECT_EQ(out.Decimals, 3); // decimals belong to fixed point only
    EXPECT_EQ(out.Prefix, "P");
    EXPECT_EQ(out.Suffix, "h");

    dlg.UnformBtn->click();
    dlg.StoreFormat(out);
    EXPECT_EQ(out.Flags, fmtUnformatted);
    EXPECT_EQ(out.Digits, 8); // unformatted keeps the counts
}

TEST_F(FormatDlgTest, EditFormatWritesOnOkOnly)
{
    TFormat f = Fixed(4, 2);
    bool shownAll = true;
    // Cancel path: the lambda changes the kind, the count and the plus sign, and then cancels. f
    // must come back unchanged.
    SetModalRunner([&](QDialog& d) {
        auto& dlg = static_cast<TFormatDlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), "Messwert");
        shownAll = !dlg.cb_AllChannels->isHidden();
        dlg.FloatBtn->click();
        dlg.fStellen->setValue(6);
        dlg.cbPlus->click();
        dlg.CancelBtn->click();
        return d.result();
    });
    // No all pointer is passed, so the box stays hidden. The caption given becomes the window
    // title.
    EXPECT_FALSE(EditFormat(nullptr, f, "Messwert"));
    EXPECT_FALSE(shownAll);
    EXPECT_EQ(f.Flags, fmtFixed);
    EXPECT_EQ(f.Digits, 4);
    EXPECT_FALSE(f.PlusSign);

    bool all = false;
    SetModalRunner([&](QDialog& d) {
        auto& dlg = static_cast<TFormatDlg&>(d);
        shownAll = !dlg.cb_AllChannels->isHidden();
        dlg.FloatBtn->click();
        dlg.fStellen->setValue(6);
        dlg.cbPlus->click();
        dlg.cb_AllChannels->click();
        dlg.OKBtn->click();
        return d.result();
    });
    // With a pointer, the box is shown and its state is written to *all on OK, along with the
    // format.
    EXPECT_TRUE(EditFormat(nullptr, f, "Messwert", &all));
    EXPECT_TRUE(shownAll);
    EXPECT_TRUE(all);
    EXPECT_EQ(f.Flags, fmtFloat);
    EXPECT_EQ(f.Digits, 6);
    // Float does not store decimals, so the earlier 2 stays.
    EXPECT_EQ(f.Decimals, 2);
    EXPECT_TRUE(f.PlusSign);
}

TEST_F(FormatDlgTest, CaptionsFollowTheLanguage)
{
    struct Case {
        int lang;
        const char *cancel, *fixed, *zero, *plus, *all;
    };
    // Languages 0, 1 and 2 give the German, English and French captions. The hex caption is the
    // same in all of them, and the prefix label differs only in French.
    const Case cases[] = {
        {0, "&Abbrechen", "Komma &fest:", "führende &Nullen unterdrücken", "&Pluszeichen anzeigen",
         "Format für alle Kanäle &übernehmen"},
        {1, "&Cancel", "&Fixed:", "Suppress leading zero", "Add ´+´ to positive values",
         "Assign format to &all channels"},
        {2, "&Annuler", "&Fixe:", "Suppression zéro d´entête", "Ajouter ´+´ aux valeurs positives",
         "Assignez le format à &tous les canaux"},
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.lang);
        TFormatDlg dlg;
        EXPECT_EQ(dlg.CancelBtn->text(), c.cancel);
        EXPECT_EQ(dlg.FixedBtn->text(), c.fixed);
        EXPECT_EQ(dlg.Zero->text(), c.zero);
        EXPECT_EQ(dlg.cbPlus->text(), c.plus);
        EXPECT_EQ(dlg.cb_AllChannels->text(), c.all);
        EXPECT_EQ(dlg.HexBtn->text(), "&Hex:"); // not translated
        EXPECT_EQ(dlg.findChild<QLabel*>("PrefixLabel")->text(), c.lang == 2 ? "Préfixe" : "Prefix:");
    }
}
