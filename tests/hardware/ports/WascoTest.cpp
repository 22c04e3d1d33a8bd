// The Wasco register access against the simulated Wasco library: the
// register table, the board list, the access on a falling clock edge, and
// the boards that are not there.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/ports/DLL_wasco.h"
#include "hardware/ports/IO_WASCO_PCI.h"
#include "platform/Filer.h"
#include "platform/vendor/Wasco/Wasco_sim.h"

#include "hardware/framework/CardSimSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <memory>

using namespace vk;
using cardtest::Call;

namespace {

// Each test must find the simulated Wasco library, and dlerror gives the reason when it is
// missing. WascoLibrary is unloaded before and after each test, so every test loads it afresh.
class WascoPort : public ::testing::Test {
protected:
    cardtest::TRig rig;
    cardtest::TSim sim{"Wasco"};
    void SetUp() override
    {
        ASSERT_NE(sim.h, nullptr) << dlerror();
        WascoLibrary().Unload();
    }
    void TearDown() override { WascoLibrary().Unload(); }

    // The page with board, function and register chosen, and OK.
    void Choose(TWasco& w, int board, int function, int reg)
    {
        // The dialog is owned here. ConfigDialog points at it only while the choices are made and
        // is cleared at the end, so the interface is not left holding the destroyed dialog.
        std::unique_ptr<QDialog> dlg(w.CreateConfigDialog());
        w.ConfigDialog = dlg.get();
        // Fills the editors first; setting an index on a combo box that is still empty would
        // select nothing.
        w.getKonfigData();
        qobject_cast<QComboBox*>(w.SettingsEditor("Board"))->setCurrentIndex(board);
        qobject_cast<QComboBox*>(w.SettingsEditor("Function"))->setCurrentIndex(function);
        qobject_cast<QComboBox*>(w.SettingsEditor("Register"))->setCurrentIndex(reg);
        static_cast<THwPropDialog*>(dlg.get())->OkClick();
        // OkClick takes the editors' choices, then ApplyConfig rebuilds the port from them. That
        // is why the pin counts in the tests follow the chosen function.
        w.ApplyConfig();
        w.ConfigDialog = nullptr;
    }
    static TPin& Clock(TWasco& w) { return *w.Port().ClockPin(); }
    // The handle that the simulated library's board 1 appears with in the recorded access calls.
    static constexpr long long kHandle1 = 0x41;
};

} // namespace

TEST(WascoRegisters, NamesAndOffsetsOfTheSharedMap)
{
    const struct {
        int index;
        const char* name;
        int offset;
    } cases[] = {{0, "AD_CON_1", 0x00},   {15, "OPTO_IN_A", 0x00}, {60, "AD_SWTRIG", 0x00},
                 {61, "AD_ADDAT", 0x00},  {64, "AD_ADSTAT", 0x06}, {65, "AD_STARTCH", 0x06},
                 {77, "DAOUT3_16", 0x04}, {106, "TIMER_INT_RESET_16", 0xBE}, {128, "DIGIN_RESET_32", 0xC0}};
    for (const auto& c : cases) {
        EXPECT_STREQ(wascoregs::Name(c.index), c.name);
        EXPECT_EQ(wascoregs::Offset(c.index), c.offset) << c.name;
    }
    // Indices 0, 15, 60 and 61 all sit at offset 0, so a result of 0 does not by itself show that
    // an index was found.
    EXPECT_EQ(wascoregs::Offset(129), 0) << "an index beyond the table gives offset 0";
}

TEST_F(WascoPort, ANewInterfaceReadsOptoInAOnEveryFallingClockEdge)
{
    TWasco w;
    EXPECT_EQ(w.Port().RegisterIndex, 15);
    ASSERT_EQ(w.PinCount(), 9);
    EXPECT_EQ(w.OutputPinCount, 1) << "the clock is driven by the circuit";
    EXPECT_EQ(Clock(w).ShortName, "|CLK");
    Choose(w, 1, 0, 15);
    sim.Set(1, "reg", 0x00, 0x5A);
    sim.Clear();
    rig.Start(w);
    // Take returns the calls recorded since the last Clear or Take and then empties the record.
    // Starting the run asks for board 1's info and opens the board.
    EXPECT_EQ(sim.Take(), Call("wasco_getBoardInfo", {1}) + Call("wasco_openBoard", {1}));
    w.MachEsJetzt(); // the clock is low at the start: an access at once
    EXPECT_EQ(sim.Take(), Call("wasco_inportB", {kHandle1, 0}));
    EXPECT_EQ(w.Port().GetBits16() & 0xFF, 0x5A);
    sim.Set(1, "reg", 0x00, 0x0F);
    Clock(w).SetValue(5);
    w.MachEsJetzt();
    // A clock going from 0 to 5 causes no access, even though the register's value has changed.
    EXPECT_EQ(sim.Take(), "") << "a rising edge reads nothing";
    Clock(w).SetValue(0);
    w.MachEsJetzt();
    EXPECT_EQ(sim.Take(), Call("wasco_inportB", {kHandle1, 0}));
    EXPECT_EQ(w.Port().GetBits16() & 0xFF, 0x0F);
    EXPECT_EQ(Clock(w).GetValue(), 0.0L) << "the read leaves the clock pin alone";
    w.SimStop();
    EXPECT_TRUE(rig.env.messages.empty());
}

TEST_F(WascoPort, WriteWordGoesToDaout3OnFallingEdgesOnly)
{
    TWasco w;
    Choose(w, 1, 4, 77);
    ASSERT_EQ(w.Port().PinCount(), 17);
    EXPECT_EQ(w.OutputPinCount, 17);
    EXPECT_EQ(w.Port().Pins[15]->ShortName, "WB15");
    Clock(w).SetValue(5);
    rig.Start(w);
    sim.Clear();
    w.Port().Pins[0]->SetValue(5);
    w.Port().Pins[15]->SetValue(5);
    w.MachEsJetzt();
    // A clock that is high at the start gives no access until it has fallen.
    EXPECT_EQ(sim.Take(), "") << "a clock high at the start waits for its fall";
    Clock(w).SetValue(0);
    w.MachEsJetzt();
    w.MachEsJetzt();
    // Pins 0 and 15 high give 0x8001, written to DAOUT3's offset 0x04. Two steps after a single
    // fall still make exactly one write.
    EXPECT_EQ(sim.Take(), Call("wasco_outportW", {kHandle1, 0x04, 0x8001}));
    Clock(w).SetValue(5);
    w.MachEsJetzt();
    Clock(w).SetValue(0);
    w.MachEsJetzt();
    EXPECT_EQ(sim.Take(), Call("wasco_outportW", {kHandle1, 0x04, 0x8001}));
    // The word's upper byte, 0x80 from 0x8001, lands at the next offset, 0x05.
    EXPECT_EQ(sim.Get(1, "reg", 0x05), 0x80u);
    w.SimStop();
    auto back = std::make_unique<TWasco>();
    TStream s;
    TWriter wr(s);
    w.writeToStream(s, wr);
    s.seek(0);
    TReader r(s);
    back->readFromStream(s, r);
    EXPECT_EQ(back->Port().Function, 4);
    EXPECT_EQ(back->Port().RegisterIndex, 77);
    // The chosen board is kept in BaseAddress and survives the write and read together with the
    // function and register index.
    EXPECT_EQ(back->BaseAddress, 1);
    EXPECT_EQ(back->Port().PinCount(), 17);
}

TEST_F(WascoPort, TheBoardListReadsEachNameWithinItsRecord)
{
    sim.fn<decltype(&Sim_SetBoardName)>("Sim_SetBoardName")(2, "DAMAGED", 0);
    TWasco w;
    std::unique_ptr<QDialog> dlg(w.CreateConfigDialog());
    w.ConfigDialog = dlg.get();
    w.getKonfigData();
    auto* board = qobject_cast<QComboBox*>(w.SettingsEditor("Board"));
    ASSERT_NE(board, nullptr);
    // One entry more than the two boards: item 0 is "Kein", and boards follow from index 1.
    ASSERT_EQ(board->count(), 3);
    EXPECT_EQ(board->itemText(0).toStdString(), "Kein");
    EXPECT_EQ(board->itemText(1).toStdString(), "PCI-DIO-1");
    const std::string damaged = board->itemText(2).toStdString();
    // The damaged name has no end inside its record, so the read stops at kBoardInfoSize instead
    // of running past the record.
    EXPECT_EQ(damaged.size(), size_t(wasco::kBoardInfoSize)) << "the name ends with the record";
    EXPECT_EQ(damaged.substr(0, 7), "DAMAGED");
    EXPECT_EQ(qobject_cast<QComboBox*>(w.SettingsEditor("Register"))->count(), wascoregs::kCount);
    // Closes the page without applying it, so nothing chosen here reaches the interface.
    w.RestoreConfig();
    w.ConfigDialog = nullptr;
}

TEST_F(WascoPort, ABoardThatIsGoneTakesItsHandleAndIsSaidOnce)
{
    TWasco w;
    Choose(w, 2, 0, 15);
    rig.Start(w);
    w.MachEsJetzt();
    EXPECT_NE(sim.Take().find("wasco_inportB"), std::string::npos);
    w.SimStop();
    sim.SetPresent(2, false);
    rig.Start(w);
    // After the board is gone, restarting clears its slot in WascoHandles instead of keeping the
    // handle from the earlier run.
    EXPECT_EQ(WascoHandles()[2], 0) << "the stale handle is dropped";
    Clock(w).SetValue(5);
    w.MachEsJetzt();
    Clock(w).SetValue(0);
    w.MachEsJetzt();
    // The run only asks for board info again; no register access reaches the missing board, and
    // the message appears exactly once.
    EXPECT_EQ(sim.Take(), Call("wasco_getBoardInfo", {2})) << "no access to a board that is gone";
    ASSERT_EQ(rig.env.messages.size(), 1u);
    EXPECT_EQ(rig.env.messages[0].rfind("WASCO PCI PORT: Karte 2 nicht gefunden", 0), 0u) << rig.env.messages[0];
    w.SimStop();
}

TEST_F(WascoPort, NoBoardChosenLeavesTheInterfaceIdleWithoutAWord)
{
    TWasco w;
    // With no board chosen, a start and a step make no library call and produce no message.
    rig.Start(w);
    w.MachEsJetzt();
    EXPECT_EQ(sim.Take(), "");
    EXPECT_TRUE(rig.env.messages.empty());
    w.SimStop();
}

TEST_F(WascoPort, AMissingLibrarySaysSoButThePageOpensWithNoBoard)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    TWasco w;
    std::unique_ptr<QDialog> dlg(w.CreateConfigDialog());
    w.ConfigDialog = dlg.get();
    w.getKonfigData();
    auto* board = qobject_cast<QComboBox*>(w.SettingsEditor("Board"));
    ASSERT_NE(board, nullptr);
    // With the library not found, the list holds a single entry and the page still opens.
    EXPECT_EQ(board->count(), 1);
    w.RestoreConfig();
    w.ConfigDialog = nullptr;
    // A board number set directly, so the run tries to reach board 1 without a library. It gives
    // two messages, each starting "Wasco: ", and no call reaches the simulator.
    w.BaseAddress = 1;
    rig.Start(w);
    w.MachEsJetzt();
    ASSERT_EQ(rig.env.messages.size(), 2u);
    EXPECT_EQ(rig.env.messages[0].rfind("Wasco: ", 0), 0u);
    EXPECT_EQ(rig.env.messages[1].rfind("Wasco: ", 0), 0u);
    EXPECT_EQ(sim.Take(), "");
    w.SimStop();
}
