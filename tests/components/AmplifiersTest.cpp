// Amplifier, gain and offset.
#include "components/Amplifiers.h"
#include "core/NumberFormat.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"

#include "support/ComponentKit.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>

using namespace vk;
using vk::test::Bytes;
using vk::test::Drive;
using vk::test::saved;
using vk::test::tail;

TEST(Amplifier, OffsetPlusInputTimesGainBounded)
{
    // Rows give input, gain, offset and the expected output. Gain is held to ±1E12 and the input,
    // offset and result to ±1E20, so 1E20 × 1E12 gives 1E20. Open pins count as 0: with the gain
    // open, 4 × 0 + 2.5 = 2.5.
    struct Case { std::optional<Extended> in, a, off; Extended out; } cases[] = {
        {2, 3, 1, 7},
        {1, 1E15L, 0, 1E12L},                    // the gain counts as 1E12
        {1, -1E15L, 0, -1E12L},
        {1E25L, 1, 0, 1E20L},                    // input bounded
        {0, 0, -1E30L, -1E20L},                  // offset bounded
        {1E20L, 1E12L, 0, 1E20L},                // result bounded
        {std::nullopt, std::nullopt, std::nullopt, 0},   // all unconnected
        {4, std::nullopt, 2.5L, 2.5L},
    };
    for (const Case& c : cases) {
        auto amp = MakeObject<TBTVerstaerker>();
        std::vector<std::unique_ptr<Drive>> drives;
        int pin = 0;
        // Pins 0, 1 and 2 take input, gain and offset; the index advances even for an open pin, so
        // each value lands on its own pin, and the drives stay alive until Calculate has run.
        for (const std::optional<Extended>& v : {c.in, c.a, c.off}) {
            if (v) {
                drives.push_back(std::make_unique<Drive>(*amp, pin));
                *drives.back() = *v;
            }
            ++pin;
        }
        amp->Calculate();
        EXPECT_EQ(amp->Out(0).Value, c.out) << double(c.in.value_or(0)) << " " << double(c.a.value_or(0));
        // SimStop clears the output to 0.
        amp->SimStop();
        EXPECT_EQ(amp->Out(0).Value, 0.0L);
    }
}

TEST(Amplifier, GainAndOffsetConstants)
{
    auto gain = MakeObject<TBTGain>();
    EXPECT_EQ(gain->Constant, 1.0L);
    auto offset = MakeObject<TBTOffset>();
    EXPECT_EQ(offset->Constant, 0.0L);
    gain->Constant = 2.5L;
    offset->Constant = -2.5L;
    // Gain multiplies, 4 × 2.5 = 10; offset adds, 1 − 2.5 = −1.5.
    Drive g(*gain, 0), o(*offset, 0);
    g = 4;
    o = 1;
    gain->Calculate();
    offset->Calculate();
    EXPECT_EQ(gain->Out(0).Value, 10.0L);
    EXPECT_EQ(offset->Out(0).Value, -1.5L);

    // The symbol text carries a sign, "+0" for zero, and rounds to one decimal: 12.345 shows as
    // +12.3.
    struct Symbol { Extended v; const char* text; } symbols[] = {
        {-2.5L, "-2.5"}, {0, "+0"}, {0.5L, "+0.5"}, {12.345L, "+12.3"}};
    for (const Symbol& s : symbols) {
        offset->Constant = s.v;
        EXPECT_EQ(offset->SymbolText(), s.text);
    }

    // the constant after the component record, as a tagged extended value
    const std::string sep = DecimalSeparator();
    SetDecimalSeparator(".");
    EXPECT_EQ(tail(saved(*gain), 11), (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40}));
    // The hint ends with the constant on its own line.
    EXPECT_TRUE(gain->GetHintText().ends_with("\r= 2.5"));
    offset->Constant = -0.125L;
    TStream s(saved(*offset), true);
    TReader r(s);
    auto back = MakeObject<TBTOffset>();
    // Loading with version 46 gives back the constant and consumes the record completely.
    back->LoadFromStream(r, 46);
    EXPECT_EQ(back->Constant, -0.125L);
    EXPECT_EQ(s.remaining(), 0u);
    SetDecimalSeparator(sep);
}

TEST(Amplifier, DialogReadsTheTextBackWhateverTheResult)
{
    const std::string sep = DecimalSeparator();
    SetDecimalSeparator(".");
    // Typed "2,5" is read as 2.5 although the separator is ".", and "$10" as 16. Even a cancelled
    // dialog sets the constant from the shown text: 1.23456789012 is shown with 8 digits and comes
    // back as 1.2345679, while a −3.75 typed before Cancel is dropped.
    struct Case {
        bool gain;
        Extended before;
        const char* typed;   // null: left as shown
        bool ok;
        Extended after;
    } cases[] = {
        {true, 1, "2,5", true, 2.5L},                          // decimal comma
        {true, 1, "$10", true, 16},                            // the common parser
        {true, 1.23456789012L, nullptr, false, 1.2345679L},    // cancelled: 8 digits kept
        {false, 0, "-3.75", false, 0},                         // Cancel: the text as shown
        {false, 0, "-3.75", true, -3.75L},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TConstantBT> b;
        if (c.gain)
            b = MakeObject<TBTGain>();
        else
            b = MakeObject<TBTOffset>();
        b->Constant = c.before;
        // The hook stands in for the modal loop: it checks the rows, types into the value editor,
        // clicks OK or Cancel and returns the dialog's result; EditProperties then returns 1 after
        // OK and 2 after Cancel.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            auto& rows = dlg.PropScrollbox->Rows;
            EXPECT_EQ(rows.size(), 4u);   // the value, then the options
            EXPECT_EQ(rows.at(0)->Label, c.gain ? "Verstärkung" : "Offset");
            auto* edit = dynamic_cast<TEditPropEditor*>(rows.at(0)->Editor);
            if (c.typed)
                edit->Edit->setText(QString::fromUtf8(c.typed));
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(b->EditProperties(), c.ok ? 1 : 2);
        EXPECT_NEAR(double(b->Constant), double(c.after), 1e-15) << (c.typed ? c.typed : "(as shown)");
    }
    // Hooks and separator are reset so later tests get real dialogs and the previous separator.
    DialogHooks() = TDialogHooks{};
    SetDecimalSeparator(sep);
}
