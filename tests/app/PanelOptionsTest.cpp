// The panel window's options in their stored forms: the settings-file
// section and the project section give back what was written, and what a
// form or an older version does not hold keeps its value.
#include "app/PanelOptions.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vk {
namespace {

// Each Fields overload ties the members of one option struct into a tuple of references, so one
// EXPECT_EQ compares them all and prints both sides on failure; a member left out of a list goes
// unchecked.
auto Fields(const TPanelWindowOptions& o)
{
    return std::tie(o.Title, o.IconFile, o.HelpFile, o.OpenBtn, o.SaveBtn, o.DlgBtn, o.PrintBtn, o.CopyBtn, o.HelpBtn,
                    o.HWBtn, o.HintBtn, o.InternalBtn, o.ToolTitel, o.Skalierbar, o.AutoSave, o.FullScreen, o.ShowHint,
                    o.ToolbarMode);
}
auto Fields(const TPanelFrame& f)
{
    return std::tie(f.Left, f.Top, f.Width, f.Height, f.Tabs, f.TabIndex, f.Color, f.WindowState);
}
auto Fields(const TPrintSettings& p)
{
    return std::tie(p.PrintOffsetX, p.PrintOffsetY, p.PreviewOffsetX, p.PreviewOffsetY, p.PrintZoomPosition,
                    p.PrintScale, p.PrintHeadline, p.PrintBlackWhite, p.PrintCentred, p.PrintBackground, p.PrinterIndex,
                    p.PrintOrientation, p.PrintComments);
}

// Every option away from its default.
TPanelOptions Changed()
{
    TPanelOptions o;
    // The braces fill TPanelWindowOptions in declaration order, the same order Fields lists,
    // ending with ToolbarMode 2; reordering the struct's members would shift these values onto
    // other fields.
    o.Opt = {"Boiler", "boiler.ico", "help.pdf", false, false, false, false, false, true, true, true, true,
             true, true, true, true, false, 2};
    o.Print.PrintOffsetX = -3;
    o.Print.PreviewOffsetY = 7;
    o.Print.PrintZoomPosition = 150;
    o.Print.PrintScale = 0.25L;
    o.Print.PrintHeadline = "Kessel";
    o.Print.PrintBackground = true;
    o.Print.PrinterIndex = 2;
    o.Print.PrintOrientation = 1;
    o.Print.PrintComments = {"one", "", "three"};
    // Only the first three Web members are compared after a round trip, so the fourth value here
    // is never checked.
    o.Web = {"srv", 2, 9, 0};
    return o;
}

// The negative Left checks that the sign survives storage, TabIndex 1 points at the second tab,
// and WindowState 0 is the normal state, the only one whose place is written to a settings file.
const TPanelFrame kFrame{-20, 30, 640, 480, {"Pumps", "Valves"}, 1, 0x00123456, 0};

TEST(PanelOptionsTest, SettingsFileGivesBackWhatWasWritten)
{
    test::TempDir dir;
    const std::string file = dir.file("panel.EST");
    TPanelOptions written = Changed();
    TPanelFrame maximised = kFrame;
    maximised.WindowState = 2;
    {
        TIniFile ini(file);
        written.WriteSettings(ini, kFrame);
        ini.UpdateFile();
    }
    TIniFile ini(file);
    TPanelOptions read;
    TPanelFrame frame;
    // Reading with true also takes the place; tabs and tab index are not kept in the settings
    // file, so want clears them below.
    read.ReadSettings(ini, frame, true);
    // The title and the panel-dialog button are the project's, not the
    // settings file's.
    read.Opt.Title = written.Opt.Title;
    // DlgBtn reads back true although false was written: the settings file does not hold it, so
    // the fresh object's own value stays.
    EXPECT_TRUE(read.Opt.DlgBtn);
    read.Opt.DlgBtn = written.Opt.DlgBtn;
    EXPECT_EQ(Fields(read.Opt), Fields(written.Opt));
    TPanelFrame want = kFrame;
    want.Tabs.clear();
    want.TabIndex = 0;
    EXPECT_EQ(Fields(frame), Fields(want));

    // Without the place: full screen, place and state stay as they were.
    TPanelOptions kept;
    kept.Opt.FullScreen = false;
    TPanelFrame keptFrame = maximised;
    // With false, the stored full-screen flag, place and state are skipped, so the false, -20, 640
    // and 2 set beforehand stay, while other options such as HWBtn are still read.
    kept.ReadSettings(ini, keptFrame, false);
    EXPECT_FALSE(kept.Opt.FullScreen);
    EXPECT_TRUE(kept.Opt.HWBtn);
    EXPECT_EQ(keptFrame.Color, kFrame.Color);
    EXPECT_EQ(std::tie(keptFrame.Left, keptFrame.Width, keptFrame.WindowState), std::make_tuple(-20, 640, 2));

    // A window not in its normal state writes no place: reading gives the defaults.
    {
        TIniFile out(dir.file("max.EST"));
        written.WriteSettings(out, maximised);
        out.UpdateFile();
    }
    TIniFile max(dir.file("max.EST"));
    // The stored state 2 is read back, but the place falls back to 10, 10, 600 by 400, because
    // none was written for a maximised window.
    read.ReadSettings(max, frame, true);
    EXPECT_EQ(std::tie(frame.Left, frame.Top, frame.Width, frame.Height, frame.WindowState),
              std::make_tuple(10, 10, 600, 400, 2));
}

TEST(PanelOptionsTest, SettingsFileWithoutTheSectionGivesTheDefaults)
{
    test::TempDir dir;
    TIniFile ini(dir.file("empty.EST"));
    TPanelOptions o = Changed();
    TPanelFrame frame = kFrame;
    // With no section, every option from Changed() is reset except the title and DlgBtn, which the
    // settings file does not hold.
    o.ReadSettings(ini, frame, true);
    TPanelWindowOptions want;
    want.Title = "Boiler";
    want.OpenBtn = want.SaveBtn = want.PrintBtn = want.CopyBtn = want.ShowHint = false;
    want.DlgBtn = false; // not in settings files: kept
    want.ToolbarMode = 1;
    EXPECT_EQ(Fields(o.Opt), Fields(want));
    EXPECT_EQ(std::tie(frame.Color, frame.Left, frame.Top, frame.Width, frame.Height, frame.WindowState),
              std::make_tuple(TColor(14215660), 10, 10, 600, 400, 0));
}

TEST(PanelOptionsTest, ProjectSectionGivesBackWhatWasWritten)
{
    const TPanelOptions written = Changed();
    TPanelFrame frame = kFrame;
    // State 1 checks that, unlike the settings file, the project section stores a non-normal
    // window's place and state.
    frame.WindowState = 1;
    TStream s(true);
    TWriter w(s);
    written.WriteSection(w, frame);

    TStream in(s.bytes(), true);
    TReader r(in);
    TPanelOptions read;
    TPanelFrame got;
    read.ReadSection(r, 46, got);
    // Version 46 must consume exactly the bytes that were written, and writing the result again
    // must give the same bytes, so the format loses nothing.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(Fields(read.Opt), Fields(written.Opt));
    EXPECT_EQ(Fields(read.Print), Fields(written.Print));
    EXPECT_EQ(std::tie(read.Web.ServerPath, read.Web.PublishMode, read.Web.RefreshInterval),
              std::tie(written.Web.ServerPath, written.Web.PublishMode, written.Web.RefreshInterval));
    EXPECT_EQ(Fields(got), Fields(frame));

    TStream again(true);
    TWriter w2(again);
    read.WriteSection(w2, got);
    EXPECT_EQ(again.bytes(), s.bytes());
}

TEST(PanelOptionsTest, OlderProjectSectionsLeaveWhatTheyDoNotHold)
{
    TStream s(true);
    TWriter w(s);
    Changed().WriteSection(w, kFrame);
    const std::vector<uint8_t>& full = s.bytes();

    // Before version 3: place and title only; no tabs, the options reset.
    {
        // The version 2 reader takes only this prefix, as the empty remainder shows; tabs and
        // color fall back, the state is kept, and Print and Web keep Changed()'s values.
        std::vector<uint8_t> v2(full.begin(), full.begin() + 8 + 51);
        TStream in(v2, true);
        TReader r(in);
        TPanelOptions o = Changed();
        TPanelFrame frame = kFrame;
        frame.WindowState = 2;
        o.ReadSection(r, 2, frame);
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_TRUE(frame.Tabs.empty());
        EXPECT_EQ(std::tie(frame.TabIndex, frame.Color, frame.WindowState), std::make_tuple(0, TColor(14215660), 2));
        EXPECT_TRUE(o.Opt.Skalierbar && o.Opt.AutoSave && o.Opt.ShowHint);
        // Changed() set HelpBtn and HWBtn true, so false here shows the old reader reset them
        // rather than keeping them.
        EXPECT_FALSE(o.Opt.HelpBtn || o.Opt.HWBtn);
        EXPECT_TRUE(o.Opt.InternalBtn);
        EXPECT_EQ(Fields(o.Print), Fields(Changed().Print));
        EXPECT_EQ(o.Web.ServerPath, "srv");
    }
    // Before version 40: no print, web or state part.
    {
        TStream in(full, true);
        TReader r(in);
        TPanelOptions o;
        TPanelFrame frame;
        frame.WindowState = 2;
        // No remainder check here: a version 39 reader leaves the later parts unread, keeps the
        // default print settings and state 2, yet still reads the tabs.
        o.ReadSection(r, 39, frame);
        EXPECT_FALSE(o.Opt.InternalBtn);
        EXPECT_EQ(Fields(o.Print), Fields(TPanelOptions().Print));
        EXPECT_EQ(frame.WindowState, 2);
        EXPECT_EQ(frame.Tabs, kFrame.Tabs);
    }
}

TEST(PanelOptionsTest, DamagedProjectSectionChangesNothing)
{
    TStream s(true);
    TWriter w(s);
    Changed().WriteSection(w, kFrame);
    std::vector<uint8_t> cut = s.bytes();
    // Dropping the last 3 bytes makes the read hit the end; the throw must leave o and frame
    // exactly as they were, so nothing may be stored into them before the whole section has been
    // read.
    cut.resize(cut.size() - 3);
    TStream in(cut, true);
    TReader r(in);
    TPanelOptions o;
    TPanelFrame frame;
    EXPECT_THROW(o.ReadSection(r, 46, frame), StreamError);
    EXPECT_EQ(Fields(o.Opt), Fields(TPanelOptions().Opt));
    EXPECT_EQ(Fields(frame), Fields(TPanelFrame()));
}

} // namespace
} // namespace vk
