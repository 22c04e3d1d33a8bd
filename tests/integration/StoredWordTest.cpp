// Registers, Vcc and the jump target in the program that main starts: made
// by their stored names, saved in a project and loaded again, run by the run
// driver, with the word kept across a stop and a start by the state file.
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "ProgramFolderTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

class StoredWord : public test::ProgramFolderTest {
protected:

    static TIOBauteil& Add(TPlatine& sheet, const char* stored, int32_t x, int32_t y)
    {
        std::unique_ptr<TBauteil> made = CreateObjectByName(stored);
        made->MoveBy(x - made->X, y - made->Y);
        return static_cast<TIOBauteil&>(sheet.AddObject(std::move(made)));
    }
    static TIOBauteil* Find(TPlatine& sheet, std::string_view className)
    {
        for (auto& o : sheet.Objects)
            if (o->ClassName() == className)
                return static_cast<TIOBauteil*>(o.get());
        return nullptr;
    }
    static uint32_t Word(const TIOBauteil& c)
    {
        uint32_t v = 0;
        for (int k = 0; k < c.OutputCount; ++k)
            if (c.Out(c.OutputCount - 1 - k).Value >= kThreshold)
                v |= 1u << k;
        return v;
    }

};

TEST_F(StoredWord, LatchWordAndJumpTextAcrossRunsAndFiles)
{
    const std::string project = dir.file("word.prj");
    {
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        Program().FastMode = false;
        TPlatine& root = p.Main().RootSheet();
        // Vcc -> jump label "V"; a target "V" elsewhere on the sheet
        TIOBauteil& vcc = Add(root, "TBTVcc", 1000, 1000);
        std::unique_ptr<TBauteil> jumpMade = CreateObjectByName("TBTJump");
        auto& jumpPart = static_cast<TIOBauteil&>(*jumpMade);
        jumpPart.MoveBy(vcc.Out(0).X + 300 - jumpPart.In(0).X, vcc.Out(0).Y - jumpPart.In(0).Y);
        TIOBauteil& jump = static_cast<TIOBauteil&>(root.AddObject(std::move(jumpMade)));
        root.AddWire({vcc.Out(0).X, vcc.Out(0).Y}, {jump.In(0).X, jump.In(0).Y});
        jump.SetLabel("V");
        Add(root, "TBTJumpTarget", 3000, 1000).SetLabel("V");
        // a transparent 4-bit latch: CK and /RST open read high, D1 and D3
        // inverted read low, so it takes 5
        TIOBauteil& latch = Add(root, "TBTREG4_T", 1000, 3000);
        latch.In(3).Inverted = true;
        latch.In(5).Inverted = true;
        root.SelectAll(false);
        p.Main().Files()->SaveProject(project);

        p.Main().Run()->StartRun();
        ASSERT_TRUE(Program().Running);
        root.SimStep();
        EXPECT_EQ(Word(latch), 5u);
        p.Main().Run()->StopRun();
        EXPECT_EQ(Word(latch), 0u) << "the stop leaves the outputs low";
        EXPECT_EQ(vcc.Out(0).Value, kHigh) << "Vcc stays high after the run";
        TIniFile ini(StateFileName(project));
        EXPECT_EQ(ini.ReadInteger("MAIN." + latch.Name(), "State", -1), 5);

        // from now on the latch holds: CK inverted reads low
        latch.In(1).Inverted = true;
        p.Main().Files()->SaveProject(project);
        ASSERT_TRUE(p.Main().close());
    }
    {
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        Program().FastMode = false;
        ASSERT_TRUE(p.Main().Files()->LoadProject(project));
        TPlatine& root = p.Main().RootSheet();
        TIOBauteil* latch = Find(root, "TBTREG4_T");
        TIOBauteil* target = Find(root, "TBTJumpTarget");
        ASSERT_TRUE(latch && target);
        EXPECT_TRUE(latch->In(1).Inverted);
        EXPECT_EQ(target->GetLabel(), "V");

        p.Main().Run()->StartRun();
        ASSERT_TRUE(Program().Running);
        EXPECT_EQ(Word(*latch), 5u) << "the start puts the stored word back";
        root.SimStep();
        root.SimStep();
        EXPECT_EQ(Word(*latch), 5u) << "and the closed latch holds it";
        EXPECT_EQ(target->Out(0).GetText(), "5") << "Vcc's level reaches the target without a wire";
        p.Main().Run()->StopRun();
        ASSERT_TRUE(p.Main().close());
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
} // namespace vk
