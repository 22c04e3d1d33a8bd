// The web browser element and component on a recording fake browser: what
// the text input and the falling edges navigate, outputs while a page loads,
// refused schemes, the stored addresses and the link of the web page.
#include "panel/controls/BT_Browser.h"
#include "panel/controls/MediaControlClasses.h"

#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/Bt_Front.h"
#include "platform/Filer.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <map>

using namespace vk;

namespace {

// Shared record between a rig and its fake browser. Each backend call is appended to ops as a
// letter, so "R" followed by "Nx;" means a refresh and then a navigation to x. The busy, url and
// title fields are what the fake reports back, so a test sets them to act out a page that is
// loading.
struct BrowserLog {
    std::string ops;   // "N<url>;" navigate, "R" refresh, "F" forward, "B" back
    bool busy = false;
    std::string url, title;
};

// Fake backend with no real view. Its commands write into the log and its queries read from it, so
// a test steers the page state only by editing the log.
class TFakeBrowser final : public IBrowserBackend {
public:
    explicit TFakeBrowser(BrowserLog& log) : log_(log) {}
    void Navigate(const std::string& url) override { log_.ops += "N" + url + ";"; }
    void Refresh() override { log_.ops += "R"; }
    void Forward() override { log_.ops += "F"; }
    void Back() override { log_.ops += "B"; }
    bool IsBusy() const override { return log_.busy; }
    std::string Url() const override { return log_.url; }
    std::string Title() const override { return log_.title; }

private:
    // A reference, so the log must outlive every fake made from it.
    BrowserLog& log_;
};

// Puts out a level or, as "$T", a text.
class TBrowserSrc : public TIOBauteil {
    VK_CLASS(TBrowserSrc)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SRC";
    }
    // The pin name depends on IsText, so IsText must be set before this is called, as the rig does
    // for each source.
    void NameOutputs() override { NamePins(false, 0, {IsText ? "$T" : "Q"}); }
    // The fields are read on every calculation, so a change to Text or Level between steps reaches
    // the browser on the next SimStep.
    void Calculate() override
    {
        if (IsText)
            SetOutputText(0, Text);
        else
            SetOutputValue(0, Level);
    }
    bool IsText = false;
    std::string Text;
    // In these tests 5 is the high level; setting 0 makes a falling edge on the next step.
    Extended Level = 5;
};

// Sheet with one browser component and six sources wired to its inputs. Input 0 carries the
// address text. Falling edges on inputs 1 to 5 give refresh, navigate, forward, back and home, as
// the tests show.
struct BrowserRig {
    BrowserLog log;
    TPlatine sheet;
    QWidget panel;
    TBTBrowser* comp = nullptr;
    std::map<int, TBrowserSrc*> sources;
    TFP_Browser* element = nullptr;

    BrowserRig()
    {
        // The factory is installed before the element is created, so its view gets a fake that
        // writes into this rig's log through the captured this.
        SetBrowserBackendFactory([this](QWidget*, const QRect&) { return std::make_unique<TFakeBrowser>(log); });
        RegisterCoreClasses();
        RegisterMediaControlClasses();
        RegisterClass<TBrowserSrc>();
        element = new TFP_Browser;
        element->setParent(&panel);
        auto obj = CreateObjectByName("TBTBrowser");
        comp = static_cast<TBTBrowser*>(obj.get());
        // MoveBy takes a distance, so subtracting the current position puts the component at
        // (1000, 1000).
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        for (int i = 0; i < 6; ++i) {
            auto src = MakeObject<TBrowserSrc>();
            src->IsText = i == 0;
            src->NameOutputs();
            src->MoveBy(300 - src->X, comp->In(i).Y - 40 - src->Y);
            // AddObject takes ownership and returns the stored object. The pointer kept in the map
            // stays usable while the sheet holds its objects.
            sources[i] = &static_cast<TBrowserSrc&>(sheet.AddObject(std::move(src)));
        }
        sheet.AddObject(std::move(obj));
        for (auto [i, s] : sources)
            sheet.AddWire({s->Out(0).X, s->Out(0).Y}, {comp->In(i).X, comp->In(i).Y});
        LinkFrontElement(*comp, *element);
        // Setup may already call the backend, so the log is cleared to count only what the tests
        // trigger.
        log.ops.clear();
    }
    ~BrowserRig()
    {
        // The sheet's objects go first, and then the factory is reset, so a later rig or test
        // never gets a fake that writes into this rig's destroyed log.
        sheet.Objects.clear();
        SetBrowserBackendFactory(nullptr);
    }
    void Text(const std::string& t) { sources.at(0)->Text = t; }
    void Level(int in, Extended v) { sources.at(in)->Level = v; }
    // One step; then what the element did with it.
    std::string Step()
    {
        log.ops.clear();
        // The simulation step records the pending actions, and ApplyNavigation then carries them
        // out on the backend.
        sheet.SimStep();
        element->ApplyNavigation();
        return log.ops;
    }
};

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
};

TEST_F(BrowserTest, TextInputNavigatesOnChangesOnly)
{
    BrowserRig rig;
    rig.Text("http://127.0.0.1/a");
    // The simulation must be prepared before the first step.
    rig.sheet.PrepareSimulation();
    EXPECT_EQ(rig.Step(), "Nhttp://127.0.0.1/a;") << "the first step goes to the input's address";
    EXPECT_EQ(rig.Step(), "");
    rig.Text("https://127.0.0.1/b");
    EXPECT_EQ(rig.Step(), "Nhttps://127.0.0.1/b;");
    EXPECT_EQ(rig.Step(), "") << "the same text does not navigate again";
    // An empty text after a non-empty one: the edges wait for a new address.
    rig.Text("");
    rig.Level(1, 0);
    EXPECT_EQ(rig.Step(), "");
    EXPECT_EQ(rig.Step(), "");
    rig.Text("file:///tmp/page.html");
    EXPECT_EQ(rig.Step(), "Nfile:///tmp/page.html;");
    // The refresh fell while the text was empty and was held back. When the new address arrives,
    // the navigation comes first and the refresh follows one step later.
    EXPECT_EQ(rig.Step(), "R") << "the falling refresh held back meanwhile acts now";
}

TEST_F(BrowserTest, EdgesActOneAtATime)
{
    BrowserRig rig;
    rig.element->HomeAddress = "http://127.0.0.1/home";
    rig.Text("http://127.0.0.1/x");
    rig.sheet.PrepareSimulation();
    // The first step navigates to x and is not checked here.
    rig.Step();
    EXPECT_EQ(rig.Step(), "") << "unconnected or high edge inputs never act";
    // Refresh and navigate fall in the same step: refresh now, navigate next.
    rig.Level(1, 0);
    rig.Level(2, 0);
    EXPECT_EQ(rig.Step(), "R");
    // Output 0 is high while the element acts, even though the fake reports idle.
    EXPECT_EQ(rig.comp->Out(0).Value, 5.0L) << "busy while it acts";
    EXPECT_EQ(rig.Step(), "Nhttp://127.0.0.1/x;");
    struct Row {
        int input;
        const char* ops;
    } rows[] = {{3, "F"}, {4, "B"}, {5, "Nhttp://127.0.0.1/home;"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        rig.Level(r.input, 0);
        EXPECT_EQ(rig.Step(), r.ops);
        // Back to high so the next row starts from a level input, and the rising edge is checked
        // to do nothing.
        rig.Level(r.input, 5);
        EXPECT_EQ(rig.Step(), "") << "a rising edge does nothing";
    }
}

TEST_F(BrowserTest, OutputsFollowTheLoadingPageAndOnlyWebAddressesOpen)
{
    BrowserRig rig;
    rig.sheet.PrepareSimulation();
    // A loading page whose title is still empty.
    rig.log.busy = true;
    rig.log.url = "http://127.0.0.1/p";
    rig.Step();
    EXPECT_EQ(rig.comp->Out(1).GetText(), "http://127.0.0.1/p") << "a page without title shows its address";
    EXPECT_EQ(rig.comp->Out(2).GetText(), "http://127.0.0.1/p");
    EXPECT_EQ(rig.comp->Out(0).Value, 5.0L);
    EXPECT_EQ(rig.element->CurrentAddress, "http://127.0.0.1/p");
    rig.log.title = "Plant <1>";
    rig.Step();
    EXPECT_EQ(rig.comp->Out(1).GetText(), "Plant <1>");
    TStringList page;
    rig.element->WebBody(page);
    ASSERT_EQ(page.size(), 1u);
    // The link targets the page address and its text is the title, with < and > escaped as HTML
    // entities.
    EXPECT_EQ(page[0], "<A HREF=\"http://127.0.0.1/p\">Plant &lt;1&gt;</A>");
    rig.log.busy = false;
    rig.Step();
    EXPECT_EQ(rig.comp->Out(0).Value, 0.0L);
    EXPECT_EQ(rig.comp->Out(2).GetText(), "http://127.0.0.1/p") << "idle keeps the last values";
    // Only http, https and file addresses have been seen to navigate here; these three schemes
    // give no call at all.
    for (const char* refused : {"javascript:alert(1)", "data:text/html,x", "ftp://127.0.0.1/f"}) {
        rig.Text(refused);
        EXPECT_EQ(rig.Step(), "") << refused;
    }
}

TEST_F(BrowserTest, StoredAddressesAndAViewOnlyOnAPanel)
{
    BrowserRig rig;
    rig.element->HomeAddress = "http://127.0.0.1/home";
    rig.element->CurrentAddress = "http://127.0.0.1/now";
    rig.element->resize(320, 240);
    TStream s(true);
    {
        TWriter w(s);
        rig.element->WriteData(w);
    }
    TFP_Browser loose;
    // An element without a parent widget gets no backend view.
    EXPECT_EQ(loose.Browser(), nullptr) << "no view until it sits on a panel";
    QWidget panel;
    TFP_Browser read;
    // The parent is set before ReadData, so loading the stored address can reach the fake.
    read.setParent(&panel);
    rig.log.ops.clear();
    TStream in(s.bytes(), true);
    TReader r(in);
    read.ReadData(r, kCurrentVersion);
    EXPECT_EQ(read.width(), 320);
    EXPECT_EQ(read.HomeAddress, "http://127.0.0.1/home");
    EXPECT_EQ(read.CurrentAddress, "http://127.0.0.1/now");
    // After loading, the element navigates to the stored current address.
    EXPECT_EQ(rig.log.ops, "Nhttp://127.0.0.1/now;") << "the stored address, not the home address";
}

} // namespace
