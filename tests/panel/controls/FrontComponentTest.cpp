// The shared frame of components that own a front-panel element.
#include "panel/base/FrontComponent.h"

#include "panel/base/FP_Element.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace vk;

namespace {

// The probe component compares only this State field to decide whether its symbol needs a redraw.
class TProbeElement : public TFP_Element {
    VK_ELEMENT(TProbeElement)
public:
    int State = 0;
};

// Counts symbol paints and attach calls, so the tests can see which base-class paths reach the
// overridable hooks.
class TProbeBT : public TFrontComponent {
    VK_CLASS(TProbeBT)
public:
    void AfterConstruction() override
    {
        TFrontComponent::AfterConstruction();
        // Sets two inputs, one output, the element class name, one prefix per UI language and the
        // help context. The first test expects the prefix for languages 0, 1 and 2 in that order.
        SetupFront(2, 1, "TProbeElement", TFrontPrefixes{"SCH", "SW", "INT"}, 18100);
    }
    void PaintSymbol(TCanvas&, int32_t, int32_t) override { ++Glyphs; }
    bool SymbolStateChanged() override
    {
        auto* e = ElementAs<TProbeElement>();
        // An unlinked component compares -1. Changed is true for the first value passed and for
        // any value that differs from the last one.
        return Drawn.Changed(e ? e->State : -1);
    }
    void ElementAttached() override { ++Attached; }
    int Glyphs = 0, Attached = 0;
    TLastPassed<int> Drawn;
};

// Restores language 0 and stops the run when a test leaves, even after a failed assertion, so that
// later tests start from the defaults.
struct LanguageGuard {
    ~LanguageGuard()
    {
        SetUiLanguage(0);
        Program().Running = false;
    }
};

} // namespace

TEST(FrontComponent, ConstructionStepsFollowTheUiLanguage)
{
    LanguageGuard g;
    const char* expected[] = {"SCH", "SW", "INT"};
    for (int lang = 0; lang < 3; ++lang) {
        SetUiLanguage(lang);
        auto c = MakeObject<TProbeBT>();
        EXPECT_EQ(c->Prefix, expected[lang]);
        EXPECT_EQ(c->InputCount, 2);
        EXPECT_EQ(c->OutputCount, 1);
        EXPECT_EQ(c->FrontElementClass, "TProbeElement");
        EXPECT_EQ(c->HelpContext, 18100);
        EXPECT_EQ(c->TopColour, 0xEAEAEAu);
        EXPECT_EQ(c->FrontElement, nullptr);
        EXPECT_EQ(c->Attached, 0);
    }
}

TEST(FrontComponent, LinkingCallsTheAttachHookAndLiveRedrawFollowsTheElement)
{
    LanguageGuard g;
    // Glyphs rises only when a run is on and the element's State differs from the last compared
    // value. It reads 1 after Paint, 2 after the first running comparison and 3 after State
    // becomes 3, and it stays there after unlinking.
    auto c = MakeObject<TProbeBT>();
    TProbeElement e;
    LinkFrontElement(*c, e);
    EXPECT_EQ(c->Attached, 1);
    EXPECT_EQ(c->ElementAs<TProbeElement>(), &e);

    QImage img(400, 400, QImage::Format_RGB32);
    QPainter p(&img);
    TCanvas canvas(&p);
    c->Paint(canvas);
    EXPECT_EQ(c->Glyphs, 1);

    // Outside a run the live redraw never touches the glyph.
    c->DrawPinStates(canvas);
    EXPECT_EQ(c->Glyphs, 1);

    Program().Running = true;
    c->DrawPinStates(canvas);   // first comparison: nothing drawn yet
    EXPECT_EQ(c->Glyphs, 2);
    c->DrawPinStates(canvas);
    EXPECT_EQ(c->Glyphs, 2);
    e.State = 3;
    c->DrawPinStates(canvas);
    c->DrawPinStates(canvas);
    EXPECT_EQ(c->Glyphs, 3);

    // Unlinked: no comparison at all.
    c->SetFrontElement(nullptr);
    e.State = 4;
    c->DrawPinStates(canvas);
    EXPECT_EQ(c->Glyphs, 3);
    EXPECT_EQ(c->Attached, 1);
}

TEST(FrontComponent, LastPassedValue)
{
    // Set stores a value without reporting a change, so Changed(false) after Set(false) is false.
    // Reset forgets the value, so the next value passes again.
    TLastPassed<bool> last;
    EXPECT_TRUE(last.Changed(false));   // the first value always passes
    EXPECT_FALSE(last.Changed(false));
    EXPECT_TRUE(last.Changed(true));
    last.Set(false);
    EXPECT_FALSE(last.Changed(false));
    last.Reset();
    EXPECT_TRUE(last.Changed(false));
}
