#include "core/ClassRegistry.h"
#include "core/ComponentRow.h"
#include "core/Iobt.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vk;

namespace {

std::vector<std::string> names(const std::vector<std::unique_ptr<TBauteilPin>>& pins)
{
    std::vector<std::string> out;
    for (const auto& p : pins)
        out.push_back(p->Name);
    return out;
}

// A row with every field set, and a class stamped from it.
const TComponentRow kProbeRow{
    .ClassName = "TStampedProbe", .Prefix = {"PRB", "PRO", "SON", TOtherLanguage::Empty},
    .DefaultName = {"Prüfling\rzwei", "Probe\rtwo", nullptr, TOtherLanguage::English},
    .HelpContext = 4711, .Inputs = 3, .Outputs = 2, .InputNames = "EN D1..0", .OutputNames = "Q",
    .MinInputs = 2, .MaxInputs = 5, .HasDialog = true, .WantsTicks = true};

class TStampedProbe : public TStamped<TIOBauteil, kProbeRow> {
    VK_CLASS(TStampedProbe)
};

struct LanguageGuard {
    ~LanguageGuard() { SetUiLanguage(0); }
};

} // namespace

TEST(ComponentRow, PinListsExpandNamesAndRuns)
{
    struct Case {
        const char* list;
        std::vector<std::string> expected;
    } cases[] = {
        {"A0..3 B0..1 C0", {"A0", "A1", "A2", "A3", "B0", "B1", "C0"}},
        {"C4 S3..0", {"C4", "S3", "S2", "S1", "S0"}},
        {"$1..3", {"$1", "$2", "$3"}},
        {"Q2..2", {"Q2"}},
        {"EN  S0   |CLK", {"EN", "S0", "|CLK"}},
        // no digits before or after the dots: a plain name
        {"A..B .. X.. ..3 1/T1", {"A..B", "..", "X..", "..3", "1/T1"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPinNames(c.list), c.expected) << c.list;
}

TEST(ComponentRow, TextsFallBackPerLanguage)
{
    LanguageGuard guard;
    struct Case {
        TText3 text;
        const char* expected[4];   // German, English, French, another index
    } cases[] = {
        {{"Regler", "Controller", "Contrôleur", TOtherLanguage::English},
         {"Regler", "Controller", "Contrôleur", "Controller"}},
        {{"Vergl.", "Comp.", nullptr, TOtherLanguage::Empty}, {"Vergl.", "Comp.", "Comp.", ""}},
        {{"AND"}, {"AND", "AND", "AND", "AND"}},
        {{"Inverter", nullptr, "Inverseur"}, {"Inverter", "Inverter", "Inverseur", "Inverter"}},
    };
    for (const auto& c : cases) {
        for (int lang = 0; lang < 4; ++lang) {
            SetUiLanguage(lang == 3 ? 7 : lang);
            EXPECT_EQ(c.text.Pick(), c.expected[lang]) << c.text.German << " " << lang;
            EXPECT_EQ(c.text.In(lang == 3 ? 7 : lang), c.expected[lang]);
        }
    }
}

TEST(ComponentRow, StampedClassTakesTheRowWhenMade)
{
    LanguageGuard guard;
    SetUiLanguage(2);
    auto p = MakeObject<TStampedProbe>();
    EXPECT_EQ(p->ClassName(), "TStampedProbe");
    EXPECT_EQ(p->Prefix, "SON");
    // French falls back to English; the label shows the line break as a blank
    EXPECT_EQ(p->GetDefaultName(), "Probe\rtwo");
    EXPECT_EQ(p->Label, "Probe two");
    EXPECT_EQ(p->HelpContext, 4711);
    EXPECT_TRUE(p->HasDialog);
    EXPECT_TRUE(p->WantsTicks);
    EXPECT_EQ(names(p->Inputs), (std::vector<std::string>{"EN", "D1", "D0"}));
    // a list shorter than the side leaves the rest without a name
    EXPECT_EQ(names(p->Outputs), (std::vector<std::string>{"Q", ""}));

    // a count inside the row's range is named again from the list
    p->SetInputCount(5);
    EXPECT_EQ(names(p->Inputs), (std::vector<std::string>{"EN", "D1", "D0", "", ""}));
    p->SetInputCount(2);
    EXPECT_EQ(names(p->Inputs), (std::vector<std::string>{"EN", "D1"}));

    struct Counts {
        int32_t in, out;
        bool fits;
    } counts[] = {{2, 2, true}, {5, 2, true}, {1, 2, false}, {6, 2, false}, {3, 1, false}, {3, 3, false}};
    for (const auto& c : counts)
        EXPECT_EQ(p->AcceptsPinCounts(c.in, c.out), c.fits) << c.in << "/" << c.out;

    // the language in effect when the object is made picks the prefix
    SetUiLanguage(5);
    EXPECT_EQ(MakeObject<TStampedProbe>()->Prefix, "");
    EXPECT_EQ(MakeObject<TStampedProbe>()->GetDefaultName(), "Probe\rtwo");
}

TEST(ComponentRow, RegisteringAStampedClassListsItsRowOnce)
{
    RegisterClass<TStampedProbe>();
    RegisterClass<TStampedProbe>();
    const auto& rows = ComponentRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), &kProbeRow), 1);
    auto made = CreateObjectByName("tstampedprobe");
    auto* probe = dynamic_cast<TStampedProbe*>(made.get());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->InputCount, 3);
    EXPECT_EQ(probe->In(1).Name, "D1");
}

TEST(ComponentRow, PinNamingHelpersNameRunsAndLists)
{
    auto c = MakeObject<TIOBauteil>();
    c->SetInputCount(6);
    c->SetOutputCount(3);

    c->NameRun(true, 1, "S", 3);
    EXPECT_EQ(names(c->Inputs), (std::vector<std::string>{"E0", "S0", "S1", "S2", "E4", "E5"}));
    // a run past the last pin stops there
    c->NameRun(true, 4, "D", 4, true);
    EXPECT_EQ(names(c->Inputs), (std::vector<std::string>{"E0", "S0", "S1", "S2", "D3", "D2"}));

    c->NamePins(false, 1, {"/Q", "Q", "X"});
    EXPECT_EQ(names(c->Outputs), (std::vector<std::string>{"A0", "/Q", "Q"}));

    // names are cut to ten characters
    c->NamePinList(false, "ABCDEFGHIJKL");
    EXPECT_EQ(names(c->Outputs), (std::vector<std::string>{"ABCDEFGHIJ", "", ""}));
    // a class without a row keeps the names its pins were made with
    c->SetOutputCount(2);
    EXPECT_EQ(names(c->Outputs), (std::vector<std::string>{"A0", "A1"}));
    EXPECT_EQ(c->GetDefaultName(), "");
}
