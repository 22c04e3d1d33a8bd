// The interface base: merged pin list and index routing, the re-entrant wait
// and the device I/O it skips, configuration snapshot and restore.
#include "core/ui/Default_Dlg.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/ports/PortsRegister.h"
#include "platform/Filer.h"
#include "hardware/framework/HwTestEnv.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>

using namespace vk;

namespace {

// A port that counts its device I/O and may wait inside it.
class TCountingPort : public TIOPort {
public:
    // Each pin gets a long name "<prefix> pin <i>" and a short name "<prefix><i>" over 0..5; the
    // direction is set only after the pins exist.
    TCountingPort(const std::string& prefix, int n, bool input)
    {
        Name = prefix;
        for (int i = 0; i < n; ++i)
            AddPin(prefix + " pin " + std::to_string(i), prefix + std::to_string(i), 0, 5, true);
        SetInputPort(input);
    }
    // Counts each I/O call and, when waitMs is non-zero, waits inside it, so the nested-step test
    // can see which I/O runs in re-entrant steps.
    void MachEsJetzt() override
    {
        ++calls;
        if (waitMs != 0)
            Wait(waitMs);
    }
    int calls = 0;
    double waitMs = 0;
};

// Ports [A: 8 outputs, B: 8 inputs, C: 4 outputs].
class TThreePortInterface : public TIOInterface {
public:
    // Ports owns the ports while ports keeps typed pointers to them; BuildPinList runs once all
    // three are in.
    TThreePortInterface()
    {
        Name = "Three ports";
        for (auto [n, count, input] : {std::tuple{"A", 8, false}, {"B", 8, true}, {"C", 4, false}}) {
            auto p = std::make_unique<TCountingPort>(n, count, input);
            ports.push_back(p.get());
            Ports.push_back(std::move(p));
        }
        BuildPinList();
    }
    std::string ClassName() const override { return "TThreePortInterface"; }
    TCountingPort* port(int i) { return ports[size_t(i)]; }
    std::vector<TCountingPort*> ports;
};

} // namespace

// Outputs come first in port order, A0..A7 then C0..C3, and the inputs are B0..B7; merged output 9
// is therefore C1 (9 - 8).
TEST(Interface, MergedPinsListOutputsFirstInPortOrder)
{
    TThreePortInterface itf;
    EXPECT_EQ(itf.OutputPinCount, 12);
    EXPECT_EQ(itf.PinCount(), 20);
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back(itf.OutputPinShortName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "C0",
                                                "C1", "C2", "C3"}));
    EXPECT_EQ(itf.InputPinShortName(0), "B0");
    EXPECT_EQ(itf.InputPinName(7), "B pin 7");
    EXPECT_EQ(itf.InputCount(), 8);

    itf.SetValue(9, 4.0L);
    EXPECT_EQ(itf.port(2)->Pins[1]->Value, 4.0L);
    itf.port(1)->Pins[0]->SetValue(3.0L);
    itf.port(1)->Pins[0]->Text = "three";
    EXPECT_EQ(itf.GetInputValue(0), 3.0L);
    EXPECT_EQ(itf.getStringInput(0), "three");
    EXPECT_EQ(itf.GetInputTime(0), itf.port(1)->Pins[0]->TimeStamp);
    itf.SetText(8, "c0");
    EXPECT_EQ(itf.port(2)->Pins[0]->Text, "c0");
    // Input 2 is B2 and merged output 11 is C3 (11 - 8).
    itf.SetInputUsed(2, true);
    itf.SetPinUsed(11, true);
    EXPECT_TRUE(itf.port(1)->Pins[2]->Used);
    EXPECT_TRUE(itf.port(2)->Pins[3]->Used);

    // Outside the list: the texts the component labels with, and no effect.
    EXPECT_EQ(itf.InputPinName(100), "Pin nicht vorhanden!");
    EXPECT_EQ(itf.InputPinShortName(100), "!!!");
    EXPECT_EQ(itf.OutputPinName(-1), "Pin nicht vorhanden!");
    EXPECT_EQ(itf.GetInputValue(8), 0.0L);
    EXPECT_EQ(itf.GetInputValue(-1), 0.0L);
    EXPECT_EQ(itf.getStringInput(99), "");
    itf.SetValue(50, 1);
    itf.SetInputUsed(50, true);
}

TEST(Interface, DirectionChangeReordersTheMergedList)
{
    TThreePortInterface itf;
    itf.port(0)->SetInputPort(true);
    itf.port(1)->SetInputPort(false);
    // After A turns input and B output, the rebuild lists B0..B7 then C0..C3 as the 12 outputs and
    // A as inputs.
    itf.BuildPinList();
    EXPECT_EQ(itf.OutputPinCount, 12);
    EXPECT_EQ(itf.OutputPinShortName(0), "B0");
    EXPECT_EQ(itf.OutputPinShortName(8), "C0");
    EXPECT_EQ(itf.InputPinShortName(0), "A0");
}

TEST(Interface, UnusedInputPinsAreZeroedAtStart)
{
    TThreePortInterface itf;
    for (auto& p : itf.port(1)->Pins)
        p->SetValue(5);
    itf.port(0)->Pins[0]->SetValue(5);
    itf.SetInputUsed(3, true);
    // The start zeroes every input pin not marked used: only B3 was, so B4 drops to 0 while output
    // A0 keeps 5.
    itf.SimStart();
    EXPECT_EQ(itf.port(1)->UsedPinCount, 1);
    EXPECT_EQ(itf.GetInputValue(3), 5.0L);
    EXPECT_EQ(itf.GetInputValue(4), 0.0L);
    EXPECT_EQ(itf.GetValue(0), 5.0L); // outputs keep their value
    EXPECT_TRUE(itf.Running);
    EXPECT_TRUE(itf.port(2)->Running);
    itf.SimStop();
    EXPECT_FALSE(itf.port(2)->Running);
}

TEST(Wait, NegativeWaitSpinsWithoutSteps)
{
    HwTestEnv env;
    TThreePortInterface itf;
    itf.SimStart();
    int steps = 0;
    itf.port(1)->OnWait = [&] { ++steps; };
    auto t0 = std::chrono::steady_clock::now();
    // A negative time waits its absolute value in ms without calling OnWait, and clears Waiting
    // after.
    itf.port(1)->Wait(-50);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 50.0);
    EXPECT_LT(ms, 500.0);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(itf.port(1)->Waiting);
}

TEST(Wait, PositiveWaitStepsTheCircuitUntilTimeOrStop)
{
    HwTestEnv env;
    int pumps = 0;
    SetEventPump([&] { ++pumps; });
    TThreePortInterface itf;
    itf.SimStart();
    TCountingPort* b = itf.port(1);
    int steps = 0;
    b->OnWait = [&] { ++steps; };
    auto t0 = std::chrono::steady_clock::now();
    // A positive wait steps the circuit through OnWait until the time is up, and pumps events once
    // per step.
    b->Wait(50);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 50.0);
    EXPECT_GT(steps, 5);
    EXPECT_EQ(pumps, steps);

    // Not running: returns at once. Zero: returns at once.
    b->SimStop();
    steps = 0;
    b->Wait(5000);
    b->SimStart();
    b->Wait(0);
    EXPECT_EQ(steps, 0);

    // The run stops inside a nested step: the wait ends there.
    b->OnWait = [&] {
        if (++steps == 3)
            itf.SimStop();
    };
    t0 = std::chrono::steady_clock::now();
    b->Wait(10000);
    EXPECT_EQ(steps, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

    // A stop request ends it even before the components' stop calls.
    itf.SimStart();
    Program().StopRequested = false;
    steps = 0;
    // A stop request set in step 2 ends the wait though the ports are still running.
    b->OnWait = [&] { Program().StopRequested = ++steps == 2; };
    b->Wait(10000);
    EXPECT_EQ(steps, 2);
    // The flag is program-wide, so it is cleared for the tests that follow.
    Program().StopRequested = false;
}

TEST(Wait, NestedStepSkipsTheWaitingInterfacesIO)
{
    HwTestEnv env;
    Program().FastMode = true;
    SetEventPump([] {});
    TThreePortInterface itf;
    TThreePortInterface other;
    itf.SimStart();
    other.SimStart();
    // The circuit's step: every hardware component's I/O, as the sheet runs it.
    int steps = 0;
    auto step = [&] {
        ++steps;
        itf.MachEsJetzt();
        other.MachEsJetzt();
    };
    // The interface and every port step the same circuit, so whichever part waits runs the nested
    // steps.
    itf.OnWait = step;
    for (auto& p : itf.Ports)
        p->OnWait = step;
    itf.port(1)->waitMs = 20;

    // Only nested steps count in steps, as the outer call is not made through step. During B's
    // wait the nested steps skip this interface's I/O entirely, A and C included, while other runs
    // in each of them.
    itf.MachEsJetzt(); // port B waits inside its I/O
    EXPECT_GT(steps, 0);
    // A and C ran once, in the outer step only: the nested steps left the
    // waiting device alone, not even its output port A.
    EXPECT_EQ(itf.port(0)->calls, 1);
    EXPECT_EQ(itf.port(1)->calls, 1);
    EXPECT_EQ(itf.port(2)->calls, 1);
    // Another device keeps running in those steps.
    EXPECT_EQ(other.port(0)->calls, steps);
    EXPECT_FALSE(itf.port(1)->Waiting);

    // Stopping clears the wait callbacks on the interface and its ports.
    itf.SimStop();
    EXPECT_FALSE(bool(itf.OnWait));
    EXPECT_FALSE(bool(itf.port(1)->OnWait));
}

TEST(Interface, CancelRestoresTheSnapshotAndOkKeepsTheEdit)
{
    HwTestEnv env;
    TThreePortInterface itf;
    itf.BaseAddress = 0x300;
    itf.port(0)->Pins[0]->Name = "before";
    itf.port(2)->Pins[1]->Max = 10;

    for (int result : {2, 1}) {
        // getKonfigData fills the address text as 4 hex digits and takes a configuration snapshot
        // that lives until the dialog is done.
        itf.ConfigDialog = itf.CreateConfigDialog();
        itf.getKonfigData();
        EXPECT_EQ(itf.AddressText, "0300");
        EXPECT_TRUE(TIOInterface::HasConfigSnapshot());
        // What the dialog and the pin editor change while it is open.
        itf.AddressText = "0278";
        itf.BaseAddress = 0x278;
        itf.port(0)->Pins[0]->Name = "edited";
        itf.port(2)->Pins[1]->Max = 99;
        // Turning B into an output and rebuilding gives 20 outputs, kept after OK and undone by
        // cancel.
        itf.port(1)->SetInputPort(false);
        itf.BuildPinList();
        SetModalRunner([&](QDialog&) { return result; });
        // Cancel (2) restores the snapshot; on OK (1) the caller applies the edit; in both cases
        // the snapshot is gone afterwards.
        int r = itf.RunConfigDialog();
        EXPECT_EQ(r, result);
        if (r == 1)
            itf.ApplyConfig();
        EXPECT_FALSE(TIOInterface::HasConfigSnapshot());
        // The caller owns the dialog, so it deletes it and clears the pointer before the next
        // pass.
        delete itf.ConfigDialog;
        itf.ConfigDialog = nullptr;
        if (result == 2) {
            EXPECT_EQ(itf.BaseAddress, 0x300);
            EXPECT_EQ(itf.port(0)->Pins[0]->Name, "before");
            EXPECT_EQ(itf.port(2)->Pins[1]->Max, 10.0L);
            EXPECT_TRUE(itf.port(1)->IsInputPort);
            EXPECT_EQ(itf.OutputPinCount, 12);
            EXPECT_EQ(itf.InputPinShortName(0), "B0");
            // The restored merged list carries the restored names.
            EXPECT_EQ(itf.OutputPinName(0), "before");
        } else {
            EXPECT_EQ(itf.BaseAddress, 0x278);
            EXPECT_EQ(itf.port(0)->Pins[0]->Name, "edited");
            EXPECT_EQ(itf.OutputPinCount, 20);
        }
    }
}

TEST(Interface, ConfigDialogCarriesNameAndPinsButton)
{
    TThreePortInterface itf;
    std::unique_ptr<QDialog> d(itf.CreateConfigDialog());
    auto* pd = dynamic_cast<TDefault_Dlg*>(d.get());
    ASSERT_NE(pd, nullptr);
    // The caption comes from Name; the dialog is a new one, not the shared Default_Dlg().
    EXPECT_EQ(pd->Caption(), "Three ports");
    EXPECT_EQ(pd->HelpContext, 0);
    EXPECT_FALSE(pd->PinBtn->isHidden());
    EXPECT_NE(pd, &Default_Dlg());
}

TEST(Interface, SettingsRowHelpersHandBackTheirControls)
{
    TThreePortInterface itf;
    std::string text = "abc";
    int index = 1, count = 5;
    bool flag = false;
    // Cancel must leave the bound variables as they were; OK writes the controls back into them.
    for (bool ok : {false, true}) {
        std::unique_ptr<QDialog> dlg(itf.CreateConfigDialog());
        auto* d = qobject_cast<THwPropDialog*>(dlg.get());
        ASSERT_NE(d, nullptr);
        auto* e = qobject_cast<QLineEdit*>(d->AddEdit("Text", text, 50, 4));
        auto* c = qobject_cast<QComboBox*>(d->AddCombo("Pick", index, 90, {"a", "b", "c"}));
        auto* s = qobject_cast<QSpinBox*>(d->AddSpin("Count", count, 0, 10, 60));
        auto* k = qobject_cast<QCheckBox*>(d->AddCheck("Flag", flag));
        ASSERT_TRUE(e && c && s && k);
        // The combo was the second row added, so it is row 1.
        EXPECT_EQ(d->RowEditor(1), c);
        EXPECT_EQ(c->currentIndex(), 1);
        e->setText("wxyz!");
        c->setCurrentIndex(2);
        s->setValue(99);
        k->setChecked(true);
        d->show();
        ok ? d->OkClick() : d->CancelClick();
        EXPECT_EQ(d->result(), ok ? 1 : 2);
        if (!ok)
            EXPECT_EQ(std::tie(text, index, count, flag), std::make_tuple("abc", 1, 5, false));
    }
    // The edit row's last argument is its maximum length, 4, so "wxyz!" is stored as "wxyz".
    EXPECT_EQ(text, "wxyz"); // cut to the maximum length
    EXPECT_EQ(index, 2);
    // The spin row allows 0..10, so the typed 99 comes back as 10.
    EXPECT_EQ(count, 10);    // limited to the range
    EXPECT_TRUE(flag);
}

TEST(Interface, StreamRoundTripAndInfoLines)
{
    TThreePortInterface a;
    a.BaseAddress = 0x1234;
    a.CopyAddressToPorts();
    a.port(2)->Pins[3]->SetValue(4.5L);
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);

    TThreePortInterface b;
    s.seek(0);
    TReader r(s);
    b.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.BaseAddress, 0x1234);
    // The value set on C3 reads back as merged output 11 (8 + 3).
    EXPECT_EQ(b.GetValue(11), 4.5L);
    EXPECT_EQ(b.OutputPinCount, 12);

    b.BuildInfoLines();
    // Each info line is the port name and its address in hex.
    EXPECT_EQ(b.InfoLines, (std::vector<std::string>{"A: 1234", "B: 1234", "C: 1234"}));
    b.port(0)->BaseAddress = 254;
    b.port(0)->BuildInfoLines();
    // An address of 254 is shown as no address.
    EXPECT_EQ(b.port(0)->InfoLines.front(), "A: keine");
}

TEST(Interface, DriverMissingMessageByLanguage)
{
    HwTestEnv env;
    MessageRequest seen;
    SetMessageBoxHandler([&](const MessageRequest& r) {
        seen = r;
        return IDOK;
    });
    // Language 1 gives the English text, with the device name as caption and a warning icon.
    SetUiLanguage(1);
    ShowDriverMissing("K8 card");
    EXPECT_EQ(seen.caption, "K8 card");
    EXPECT_EQ(seen.icon, MB_ICONWARNING);
    EXPECT_EQ(seen.text, "This device needs a (up-to-date) device driver.\r"
                         "Install the (up-to-date) software delivered from the device manufacturer.");
}

TEST(Interface, RegistryCreatesByNameAndNamesUnknownClasses)
{
    RegisterPortInterfaceClasses();
    EXPECT_TRUE(IsInterfaceClassRegistered("TLPTInterface"));
    auto itf = CreateInterface("TLPTInterface");
    EXPECT_EQ(itf->ClassName(), "TLPTInterface");
    try {
        CreateInterface("TNoSuchCard");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("TNoSuchCard"), std::string::npos);
    }
}

TEST(Port, IntervalElapsedPacesPolling)
{
    FakeClock clock;
    ScopedClock use(clock);
    TDInPort port;
    port.SimStart(); // restarts the stamp
    // True only when strictly more than the interval has passed since the stamp, and a true result
    // restamps. From the start: 9 and 10 ms are not enough, 10.5 is; then 10 is not, 10.5 is, 25
    // is, 0 is not.
    EXPECT_FALSE(port.IntervalElapsed(1000));
    // at most once per 10 ms, and only once more than 10 ms have passed
    struct Step { double advanceMs; bool elapsed; } steps[] = {
        {9, false}, {1, false}, {0.5, true}, {0, false}, {10, false}, {0.5, true}, {25, true}, {0, false}};
    for (const Step& st : steps) {
        clock.AdvanceMs(st.advanceMs);
        EXPECT_EQ(port.IntervalElapsed(10), st.elapsed) << st.advanceMs;
    }
    // A stamp in the future is taken back to now first.
    port.IntervalStamp = PerformanceCounter() + PerformanceFrequency() * 100;
    EXPECT_FALSE(port.IntervalElapsed(5));
    EXPECT_LE(port.IntervalStamp, PerformanceCounter());
}

TEST(Wait, StepsFollowTheProgramClock)
{
    HwTestEnv env;
    FakeClock clock;
    ScopedClock use(clock);
    Program().FastMode = true;
    SetEventPump([] {});
    TThreePortInterface itf;
    itf.SimStart();
    int steps = 0;
    itf.port(1)->OnWait = [&] {
        ++steps;
        clock.AdvanceMs(1); // each circuit step takes one millisecond
    };
    // Each step moves the clock 1 ms, so a 50 ms wait takes 50 steps; for 2.5 ms, 2 ms is still
    // short, so a 3rd step runs.
    itf.port(1)->Wait(50);
    EXPECT_EQ(steps, 50);
    steps = 0;
    itf.port(1)->Wait(2.5);
    EXPECT_EQ(steps, 3);

    // Polling pace on the same clock.
    itf.port(0)->IntervalElapsed(0);
    EXPECT_FALSE(itf.port(0)->IntervalElapsed(10));
    clock.AdvanceMs(10);
    EXPECT_FALSE(itf.port(0)->IntervalElapsed(10)); // more than 10 ms is needed
    clock.AdvanceMs(0.1);
    EXPECT_TRUE(itf.port(0)->IntervalElapsed(10));
    EXPECT_FALSE(itf.port(0)->IntervalElapsed(10));
}
