// The MIDI interfaces and their device administration: devices shared by
// several interfaces and closed by the last one, messages reaching the ports
// of their own device only, the thru connection, a device that goes away in
// a run, the project record and the hardware settings keys, and the settings
// page whose message type replaces the pins at once.
#include "FakeMidi.h"
#include "comm/IO_MIDI.h"
#include "comm/Midi_Port.h"
#include "core/ui/Props.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

#include <atomic>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// Throws instead of returning a reference when no pin has that short name, so a missing pin fails
// the test.
TPin& MidiInterfacePinOf(TIOPort& port, const std::string& shortName)
{
    for (auto& p : port.Pins)
        if (p->ShortName == shortName)
            return *p;
    throw std::runtime_error("no pin " + shortName);
}

// Calls MachEsJetzt n times; the tests count steps this way.
void Steps(TIOInterface& itf, int n)
{
    for (int i = 0; i < n; ++i)
        itf.MachEsJetzt();
}

std::vector<uint8_t> MidiInterfaceWritten(TIOInterface& itf)
{
    TStream s;
    TWriter w(s);
    // Writes the interface's project record into a fresh stream so records can be compared byte
    // for byte.
    itf.writeToStream(s, w);
    return {s.bytes().begin(), s.bytes().end()};
}

void ReadInto(TIOInterface& itf, const std::vector<uint8_t>& bytes)
{
    TStream s(bytes, false);
    TReader r(s);
    itf.readFromStream(s, r);
    // Nothing may remain unread: reading must consume exactly what writing produced.
    EXPECT_EQ(s.remaining(), 0u);
}

std::vector<std::string> MidiInterfaceShortNames(TIOInterface& itf)
{
    std::vector<std::string> v;
    for (auto& p : itf.Pins)
        v.push_back(p->ShortName);
    return v;
}

} // namespace

TEST(MidiDevices, ReceiversShareAnInputDeviceAndTheLastOneClosesIt)
{
    FakeMidiScope fake;
    TMIDIReceiveInterface a, b, other;
    // Message type 2 gives the control-change port, whose pins include VAL.
    for (auto* itf : {&a, &b, &other})
        itf->SetMessageType(2);
    a.BaseAddress = b.BaseAddress = 1;
    other.BaseAddress = 2;
    a.SimStart();
    b.SimStart();
    other.SimStart();
    // BaseAddress 0 means no device and n opens the fake's device n-1, so a and b share device 0
    // and other uses device 1.
    EXPECT_EQ(fake->InputOpens(0), 1) << "opened and started once";
    EXPECT_EQ(a.DeviceHandle(), b.DeviceHandle());
    EXPECT_NE(a.DeviceHandle(), 0);

    fake->Play(0, {{0xB0, 1, 11}});
    fake->Play(1, {{0xB0, 1, 22}});
    for (auto* itf : {&a, &b, &other})
        Steps(*itf, 7);
    EXPECT_EQ(MidiInterfacePinOf(*a.Port(), "VAL").Value, 11);
    EXPECT_EQ(MidiInterfacePinOf(*b.Port(), "VAL").Value, 11);
    // other sees only the 22 played on device 1, not the 11 from device 0.
    EXPECT_EQ(MidiInterfacePinOf(*other.Port(), "VAL").Value, 22) << "only its own device's messages";

    a.SimStop();
    // The input stays open after a stops because b still holds it.
    EXPECT_TRUE(fake->IsInputOpen(0)) << "still used by the other interface";
    fake->Play(0, {{0xB0, 1, 33}});
    Steps(b, 12);
    EXPECT_EQ(MidiInterfacePinOf(*b.Port(), "VAL").Value, 33);
    EXPECT_EQ(a.Port()->QueuedCount(), 0u) << "a stopped interface takes nothing";
    b.SimStop();
    other.SimStop();
    // Each device is closed exactly once, by the last interface that stops.
    EXPECT_EQ(fake->InputCloses(0), 1);
    EXPECT_EQ(fake->InputCloses(1), 1);
    EXPECT_FALSE(fake->IsInputOpen(0));
}

TEST(MidiDevices, SendersShareAnOutputDeviceAndNoneSendsNothing)
{
    FakeMidiScope fake;
    TMIDIInterface a, b, none;
    a.BaseAddress = b.BaseAddress = 2;
    none.BaseAddress = 0; // "Kein"
    for (auto* itf : {&a, &b, &none})
        itf->SimStart();
    EXPECT_EQ(fake->OutputOpens(1), 1);
    EXPECT_EQ(none.DeviceHandle(), 0);
    for (auto* itf : {&a, &b, &none})
        Steps(*itf, 1); // the first step's falling clock sends a note off
    const auto sent = fake->TakeSent();
    ASSERT_EQ(sent.size(), 2u) << "the interface without a device sends nothing";
    EXPECT_EQ(sent[0], (FakeMidi::Sent{1, PackShortMessage(0x80, 0, 0)}));
    a.SimStop();
    // The shared output stays open after a stops because b still uses it.
    EXPECT_EQ(fake->OpenOutputs(), 1u);
    b.SimStop();
    none.SimStop();
    EXPECT_EQ(fake->OutputCloses(1), 1);
    EXPECT_EQ(fake->OpenOutputs(), 0u);
}

TEST(MidiDevices, ThruJoinsItsDevicesForTheRun)
{
    FakeMidiScope fake;
    TMIDIThruInterface thru;
    EXPECT_TRUE(thru.Pins.empty());
    EXPECT_EQ(thru.Port(), nullptr);
    thru.BaseAddress = 2;
    thru.ThruOutputDevice = 1;
    thru.SimStart();
    ASSERT_EQ(fake->Thru().size(), 1u);
    // The fake records one connection from the input handle to the thru handle; ThruOutputDevice 1
    // maps to output 0, which is the output closed on stop.
    EXPECT_EQ(fake->Thru()[0], std::pair(thru.DeviceHandle(), thru.ThruHandle()));
    EXPECT_TRUE(fake->IsInputOpen(1));
    fake->Play(1, {{0x90, 1, 1}}); // reaches no port: the thru interface has none
    thru.SimStop();
    EXPECT_TRUE(fake->Thru().empty());
    EXPECT_FALSE(fake->IsInputOpen(1));
    EXPECT_EQ(fake->OutputCloses(0), 1);
}

TEST(MidiDevices, ADeviceThatGoesAwayLeavesTheRunGoing)
{
    FakeMidiScope fake;
    TMIDIInterface out;
    out.SetMessageType(2);
    out.BaseAddress = 1;
    out.SimStart();
    TPin& val = MidiInterfacePinOf(*out.Port(), "VAL");
    // With |CLK held high, the changed VAL is sent in the next step, giving one message.
    MidiInterfacePinOf(*out.Port(), "|CLK").SetBool(true);
    val.SetValue(1);
    Steps(out, 1);
    EXPECT_EQ(fake->TakeSent().size(), 1u);
    // The device disappears in the middle of the run; the following steps must neither throw nor
    // send.
    fake->Unplug(0);
    val.SetValue(2);
    Steps(out, 5);
    EXPECT_TRUE(fake->TakeSent().empty());
    out.SimStop();

    // A device number beyond the devices present opens nothing: the
    // interface runs and sends nothing.
    out.BaseAddress = 9;
    // Nine is beyond the fake's devices, so no device is opened and the handle stays 0.
    out.SimStart();
    EXPECT_EQ(out.DeviceHandle(), 0);
    val.SetValue(3);
    Steps(out, 2);
    out.SimStop();
    EXPECT_TRUE(fake->TakeSent().empty());
}

TEST(MidiDevices, AMessageALaggingDeviceHasNoRoomForIsDroppedAndSaidOnceARun)
{
    std::vector<std::string> said;
    // Records each message text and returns the default result, so no dialog waits for an answer.
    SetMessageBoxHandler([&said](const MessageRequest& r) {
        said.push_back(r.text);
        return r.defaultResult;
    });
    FakeMidiScope fake;
    TMIDIInterface out;
    out.SetMessageType(2);
    out.BaseAddress = 1;
    // Two runs show that the once-only message is reset by each new start.
    for (int run = 1; run <= 2; ++run) {
        out.SimStart();
        TPin& val = MidiInterfacePinOf(*out.Port(), "VAL");
        MidiInterfacePinOf(*out.Port(), "|CLK").SetBool(true);
        // While the fake lags, the device has no room and each value sent is dropped.
        fake->Lag(true);
        for (int v = 1; v <= 5; ++v) {
            val.SetValue(v);
            Steps(out, 1);
        }
        EXPECT_TRUE(fake->TakeSent().empty());
        EXPECT_EQ(said.size(), size_t(run)) << "said once in run " << run;
        fake->Lag(false);
        val.SetValue(9);
        Steps(out, 1);
        EXPECT_EQ(fake->TakeSent().size(), 1u) << "the run goes on";
        out.SimStop();
    }
    // Five values dropped in each of two runs gives 10.
    EXPECT_EQ(fake->Drops(), 10u);
    // Removes the handler so later tests do not append to a vector that no longer exists.
    SetMessageBoxHandler(nullptr);
}

TEST(MidiDevices, CallbackThreadDeliversWhileTheStepRunsAndRunsStartAndStop)
{
    FakeMidiScope fake;
    TMIDIReceiveInterface a, b;
    a.BaseAddress = b.BaseAddress = 1;
    a.SimStart();
    b.SimStart();
    std::atomic<bool> done{false};
    std::thread input([&] {
        uint8_t note = 0;
        while (!done)
            fake->Play(0, {{0x90, uint8_t(note++ & 0x7F), 64}});
    });
    // Every message shown is announced by the clock falling.
    TPin& clock = MidiInterfacePinOf(*a.Port(), "|CLK");
    int shown = 0;
    bool wasHigh = false;
    // Bounded by time, not by steps: a loaded machine delivers input slowly.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends after 100 shown messages, or at the deadline; the clock is read only when i is a
    // multiple of 1024, which keeps the loop cheap.
    for (int i = 0; shown < 100 && (i % 1024 != 0 || std::chrono::steady_clock::now() < deadline); ++i) {
        a.MachEsJetzt();
        b.MachEsJetzt();
        // A high-to-low change of |CLK counts as one message shown.
        if (wasHigh && !clock.IsHigh())
            ++shown;
        wasHigh = clock.IsHigh();
        // At i = 250, 750, 1250 and so on, b restarts on device 0, which stays open throughout
        // because a still holds it.
        if (i % 500 == 250) { // b leaves and comes back while input arrives
            b.SimStop();
            b.SimStart();
        }
    }
    done = true;
    input.join();
    a.SimStop();
    b.SimStop();
    EXPECT_EQ(shown, 100);
    // b's restarts never close device 0, so only the final stop closes it.
    EXPECT_EQ(fake->InputCloses(0), 1);
}

TEST(MidiRecord, TypeAndFiltersComeBackAndThruKeepsNoFilters)
{
    TMIDIReceiveInterface rx;
    // Type 3 is program change, which the round trip must bring back as TMidiReceivePrgChangePort.
    rx.SetMessageType(3);
    rx.Port()->SetChannelFilter(true);
    rx.Port()->SetDataFilter(false);
    rx.BuildPinList();
    rx.BaseAddress = 2;
    const auto bytes = MidiInterfaceWritten(rx);

    TMIDIReceiveInterface back;
    ReadInto(back, bytes);
    EXPECT_EQ(back.MessageType(), 3);
    ASSERT_NE(back.Port(), nullptr);
    EXPECT_EQ(back.Port()->ClassName(), "TMidiReceivePrgChangePort");
    EXPECT_TRUE(back.Port()->ChannelFilter);
    EXPECT_FALSE(back.Port()->DataFilter);
    EXPECT_EQ(back.BaseAddress, 2);
    EXPECT_EQ(MidiInterfaceShortNames(back), (std::vector<std::string>{"CHN", "PRG", "|CLK"})) << "CHN from the circuit";
    EXPECT_EQ(back.OutputPinCount, 1);
    // Writing the read-back interface again gives the same bytes.
    EXPECT_EQ(MidiInterfaceWritten(back), bytes);

    // A system-message type keeps its kind.
    TMIDIInterface tx;
    tx.SetMessageType(14);
    TMIDIInterface txBack;
    ReadInto(txBack, MidiInterfaceWritten(tx));
    EXPECT_EQ(txBack.Port()->Name, "Send Song Position");
    EXPECT_EQ(MidiInterfaceShortNames(txBack), (std::vector<std::string>{"POS", "|CLK"}));

    // The thru record: the type and the output device, no filter flags.
    TMIDIThruInterface thru;
    thru.ThruOutputDevice = 3;
    thru.BaseAddress = 1;
    const auto t = MidiInterfaceWritten(thru);
    TStream s;
    TWriter w(s);
    // Builds the expected thru record by hand: the base TIOPort record, 0 for the type, then
    // ThruOutputDevice 3, with no filter flags.
    thru.TIOPort::writeToStream(s, w);
    w.WriteInteger(0);
    w.WriteInteger(3);
    EXPECT_EQ(t, std::vector<uint8_t>(s.bytes().begin(), s.bytes().end()));
    TMIDIThruInterface thruBack;
    ReadInto(thruBack, t);
    EXPECT_EQ(thruBack.ThruOutputDevice, 3);
    EXPECT_EQ(thruBack.BaseAddress, 1);

    // A damaged type is an error naming where, and the interface keeps its port.
    TStream d;
    TWriter dw(d);
    rx.TIOPort::writeToStream(d, dw);
    rx.Port()->writeToStream(d, dw);
    // 99 is not a message type; it is followed by the device number and the two filter flags, so
    // only the type is damaged.
    dw.WriteInteger(99);
    dw.WriteInteger(0);
    dw.WriteBoolean(false);
    dw.WriteBoolean(false);
    TMIDIReceiveInterface damaged;
    TStream in(std::vector<uint8_t>(d.bytes().begin(), d.bytes().end()), false);
    TReader r(in);
    // The damaged type throws StreamError, and the interface keeps a port instead of being left
    // without one.
    EXPECT_THROW(damaged.readFromStream(in, r), StreamError);
    EXPECT_NE(damaged.Port(), nullptr);
}

TEST(MidiSettingsFile, DeviceKeysByKind)
{
    TempDir dir;
    TIniFile ini(dir.path() + "hw.ini");
    TMIDIInterface tx;
    tx.BaseAddress = 3;
    // A sender writes MIDIOUT and a receiver writes MIDIIN; the thru interface writes both, its
    // input to MIDIIN and its output to MIDIOUT.
    tx.SaveSettings(ini, "A");
    TMIDIReceiveInterface rx;
    rx.BaseAddress = 4;
    rx.SaveSettings(ini, "B");
    TMIDIThruInterface thru;
    thru.BaseAddress = 5;
    thru.ThruOutputDevice = 6;
    thru.SaveSettings(ini, "C");
    EXPECT_EQ(ini.ReadString("A", "Name", ""), "MIDI OUT message");
    EXPECT_EQ(ini.ReadInteger("A", "MIDIOUT", -1), 3);
    EXPECT_FALSE(ini.ValueExists("A", "MIDIIN"));
    // The device is stored under its own key only, not under the generic Basisadresse key.
    EXPECT_FALSE(ini.ValueExists("A", "Basisadresse"));
    EXPECT_EQ(ini.ReadInteger("B", "MIDIIN", -1), 4);
    EXPECT_EQ(ini.ReadInteger("C", "MIDIIN", -1), 5);
    EXPECT_EQ(ini.ReadInteger("C", "MIDIOUT", -1), 6);

    // A device beyond the devices now present keeps its number; a missing key gives 0.
    ini.WriteString("B", "MIDIIN", "17");
    TMIDIReceiveInterface rx2;
    rx2.BaseAddress = 2;
    // 17 is taken as stored, even though no such device is present.
    rx2.LoadSettings(ini, "B");
    EXPECT_EQ(rx2.BaseAddress, 17);
    TMIDIThruInterface thru2;
    thru2.ThruOutputDevice = 2;
    // Section A has MIDIOUT 3 but no MIDIIN, so the thru interface reads BaseAddress 0 and
    // ThruOutputDevice 3.
    thru2.LoadSettings(ini, "A");
    EXPECT_EQ(thru2.BaseAddress, 0);
    EXPECT_EQ(thru2.ThruOutputDevice, 3);
}

namespace {

struct MidiInterfacePage {
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    // Creates the settings dialog, registers it as the interface's ConfigDialog and loads the
    // current values with getKonfigData, as the settings page would.
    explicit MidiInterfacePage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    THwPropDialog& d() const { return *qobject_cast<THwPropDialog*>(dlg.get()); }
    // The labels of the rows shown.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> v;
        // A row counts as shown when its editor is not hidden, because rows for the other message
        // types stay in the dialog.
        for (int i = 0; i < d().RowCount(); ++i)
            if (auto* row = d().PropScrollbox->Row(size_t(i)); !row->Editor->isHidden())
                v.push_back(row->Label);
        return v;
    }
    QComboBox* Combo(const char* id) const { return qobject_cast<QComboBox*>(itf.SettingsEditor(id)); }
    // Applies or restores the settings, then clears ConfigDialog so the interface keeps no pointer
    // to a dialog that the unique_ptr is about to destroy.
    void Close(bool ok)
    {
        if (ok)
            itf.ApplyConfig();
        else
            itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
    }
};

} // namespace

TEST(MidiSettingsPage, TheTypeReplacesThePinsAtOnceAndCancelBringsThemBack)
{
    FakeMidiScope fake;
    TMIDIReceiveInterface rx;
    {
        MidiInterfacePage p(rx);
        ASSERT_NE(p.Combo("Device"), nullptr);
        EXPECT_EQ(p.Combo("Device")->count(), 3) << "Kein and two inputs";
        EXPECT_EQ(p.Combo("Device")->itemText(1).toStdString(), "Keys A");
        EXPECT_EQ(p.Shown(), (std::vector<std::string>{"Name", "MIDI", "Eingang", "MSG", "Filter", "Channel", "Note"}));
        // Choosing type 3 replaces the port with the program-change port before OK is pressed.
        p.Combo("MSG")->setCurrentIndex(3);
        EXPECT_EQ(rx.Port()->ClassName(), "TMidiReceivePrgChangePort") << "at once";
        EXPECT_EQ(p.Shown(), (std::vector<std::string>{"Name", "MIDI", "Eingang", "MSG", "Filter", "Channel", "Program"}));
        p.Combo("MSG")->setCurrentIndex(5);
        EXPECT_EQ(p.Shown(), (std::vector<std::string>{"Name", "MIDI", "Eingang", "MSG", "Filter", "Channel"}));
        p.Combo("MSG")->setCurrentIndex(7);
        EXPECT_EQ(p.Shown(), (std::vector<std::string>{"Name", "MIDI", "Eingang", "MSG"}));
        // Cancelling restores the type and port that were in place when the page opened.
        p.Close(false);
    }
    EXPECT_EQ(rx.MessageType(), 0) << "Cancel";
    EXPECT_EQ(rx.Port()->ClassName(), "TMidiReceiveNotePort");
    {
        MidiInterfacePage p(rx);
        // The combo index equals BaseAddress because entry 0 is Kein.
        p.Combo("Device")->setCurrentIndex(2);
        p.Combo("MSG")->setCurrentIndex(2);
        qobject_cast<QCheckBox*>(rx.SettingsEditor("DataFilter"))->setChecked(true);
        // Clicks OK on the dialog, then Close(true) applies the device, type and filter choices.
        p.d().OkClick();
        p.Close(true);
    }
    EXPECT_EQ(rx.BaseAddress, 2);
    EXPECT_EQ(rx.MessageType(), 2);
    EXPECT_TRUE(rx.Port()->DataFilter);
    EXPECT_FALSE(rx.Port()->ChannelFilter);
    EXPECT_EQ(MidiInterfaceShortNames(rx), (std::vector<std::string>{"CTL", "CHN", "VAL", "|CLK"}));

    // During a run the type is not offered.
    rx.IsRunning = true;
    {
        MidiInterfacePage p(rx);
        EXPECT_EQ(p.Shown(), (std::vector<std::string>{"Name", "MIDI", "Eingang"}));
        p.Close(false);
    }
}

TEST(MidiSettingsPage, ThruShowsItsStoredDevicesAfterReading)
{
    FakeMidiScope fake;
    TMIDIThruInterface stored;
    stored.BaseAddress = 2;
    stored.ThruOutputDevice = 1;
    TMIDIThruInterface thru;
    ReadInto(thru, MidiInterfaceWritten(stored));
    MidiInterfacePage p(thru);
    // The thru page has no Name row; its devices come back from the record as Keys B for
    // BaseAddress 2 and Synth A for ThruOutputDevice 1.
    EXPECT_EQ(p.Shown(), (std::vector<std::string>{"MIDI", "Eingang", "Thru to"}));
    EXPECT_EQ(p.Combo("Device")->currentText().toStdString(), "Keys B");
    EXPECT_EQ(p.Combo("ThruTo")->currentText().toStdString(), "Synth A");
    EXPECT_FALSE(p.d().PinBtn->isVisibleTo(&p.d()));
    // Index 2 in the ThruTo combo becomes ThruOutputDevice 2 once OK is clicked and the page is
    // closed.
    p.Combo("ThruTo")->setCurrentIndex(2);
    p.d().OkClick();
    p.Close(true);
    EXPECT_EQ(thru.ThruOutputDevice, 2);
}
