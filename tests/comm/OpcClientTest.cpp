// The OPC clients against real local servers: the server class on its own
// thread, and the VKOpcServer program.
#include "comm/CommRegister.h"
#include "comm/DLG_OPC_DA2_Client.h"
#include "comm/OPCenum.h"
#include "comm/OpcDaBackend.h"
#include "comm/OpcLocalServer.h"
#include "comm/io_OPC_DA2_Client.h"
#include "core/NumberFormat.h"
#include "core/ui/DialogHooks.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "support/AllocCounter.h"
#include "support/GermanNumbers.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace vk;

namespace {

// ProgIDs unique to this process, so that parallel test programs do not meet.
std::string progId(const std::string& name)
{
    // The process id at the end keeps servers of test programs running at the same time from
    // meeting under one name.
    return "VkTest." + name + "." + std::to_string(::getpid());
}

using TItem = TOpcLocalServer::TItem;

// Message boxes are collected instead of shown; the decimal separator and
// the clock are the test's.
class Opc : public ::testing::Test {
protected:
    // Every message box is recorded in boxes and answered with IDOK, so a test checks the texts
    // and no dialog blocks. The program clock starts at 1000 ms.
    void SetUp() override
    {
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        SetDecimalSeparator(".");
        clock.SetTickCountMs(1000);
    }
    // Undoes SetUp's global settings and drops any OPC backend a test installed, so the next test
    // starts from the defaults.
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetDecimalSeparator("");
        SetOpcDaBackend(nullptr);
    }

    // Starts a local server under id with the given items and fails the test on any item or start
    // error. The class id is passed as given and is empty by default.
    std::unique_ptr<TOpcLocalServer> serve(const std::string& id, const std::vector<TItem>& items,
                                           const std::string& clsid = {})
    {
        auto s = std::make_unique<TOpcLocalServer>(id, clsid);
        for (const TItem& i : items) {
            std::string error;
            EXPECT_TRUE(s->SetItem(i, &error)) << error;
        }
        std::string error;
        EXPECT_TRUE(s->Start(&error)) << error;
        return s;
    }

    // Configures the interface through its own form, as the user does.
    void configure(TOPC_DA2_Client& c, const std::string& server, const std::vector<std::string>& items,
                   int rate = 500)
    {
        // The dialog is handed to the client through ConfigDialog only while getKonfigData and
        // ApplyConfig run. It is cleared afterwards because dlg destroys the dialog when the
        // function returns.
        std::unique_ptr<QDialog> dlg(c.CreateConfigDialog());
        auto* form = dynamic_cast<TOPCclientDlg*>(dlg.get());
        ASSERT_NE(form, nullptr);
        c.ConfigDialog = dlg.get();
        c.getKonfigData();
        form->cbServers->setEditText(QString::fromStdString(server));
        form->seUpdateRate->setValue(rate);
        // The used-item list is cleared and refilled, so exactly the given items, in the given
        // order, become pins. The same item may appear twice.
        form->lbUsedItems->clear();
        for (const std::string& i : items)
            form->lbUsedItems->addItem(QString::fromStdString(i));
        c.ApplyConfig();
        c.ConfigDialog = nullptr;
    }

    // The update rate passes; the steps post the exchange and take its
    // replies as they come (the program clock stands still meanwhile).
    void exchange(TOPC_DA2_Client& c)
    {
        // Only the program clock moves. One step at the update rate posts the exchange, and settle
        // then steps until the replies are in.
        clock.AdvanceMs(c.UpdateRate);
        c.MachEsJetzt();
        settle(c);
    }
    // Steps until the replies of the exchange under way have come.
    static void settle(TOPC_DA2_Client& c)
    {
        // Real time bounds the loop at 5 s, because the program clock stands still while waiting.
        QElapsedTimer t;
        t.start();
        while (c.Exchanging() && t.elapsed() < 5000)
            c.MachEsJetzt();
        EXPECT_FALSE(c.Exchanging()) << "the replies came";
    }

    // Returns pin i of the item port, counting from 0.
    TPin& pin(TOPC_DA2_Client& c, int i) { return *c.ItemPort().Pins[size_t(i)]; }

    // clock is the program clock the interfaces read. scoped installs it for the fixture's
    // lifetime, so it must be declared after clock.
    FakeClock clock;
    ScopedClock scoped{clock};
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(Opc, ReadClientPassesValuesTextsAndQualities)
{
    // Quality 0x40 is uncertain and still passes its value. Quality 0x3F, which is 63, is bad: the
    // pin gets -1E12 and a text naming the quality.
    auto server = serve(progId("Read"), {{"Temp", VT_R8, "21.5"},
                                         {"Name", VT_BSTR, "Pump A"},
                                         {"Uncertain", VT_I4, "3", 0x40},
                                         {"Bad", VT_R8, "7", 0x3F},
                                         {"Flag", VT_BOOL, "1"}});
    TOPC_DA2_ReadClient c;
    configure(c, server->ProgId(), {"Temp", "Name", "Uncertain", "Bad", "Flag", "Temp"});
    ASSERT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(c.Name, server->ProgId());

    // The separator is changed after configuring, so the value texts of this run use the comma.
    SetDecimalSeparator(",");
    c.SimStart();
    ASSERT_TRUE(c.Running);
    exchange(c);
    const struct {
        int pin;
        double value;
        const char* text;
    } rows[] = {
        {0, 21.5, "21,5"},                     // a number as the user writes it
        {1, 0, "Pump A"},                      // a text: TextToNumber finds no number
        {2, 3, "3"},                           // uncertain quality is usable
        {3, -1E12, "bad item quality (63)"},
        {4, 5, "True"},                        // a Boolean reads as the system reads "True"
        {5, 21.5, "21,5"},                     // the same item on a second pin
    };
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(double(pin(c, r.pin).GetValue()), r.value) << r.pin;
        EXPECT_EQ(pin(c, r.pin).Text, r.text) << r.pin;
    }
    // The pins reach the hardware component through the interface's list.
    EXPECT_EQ(c.getStringInput(1), "Pump A");
    // After the stop, Server is empty.
    c.SimStop();
    EXPECT_FALSE(c.Server);
}

TEST_F(Opc, ReadClientExchangesAtMostOncePerUpdateRateAndSurvivesATickWrap)
{
    auto server = serve(progId("Rate"), {{"V", VT_I4, "1"}});
    TOPC_DA2_ReadClient c;
    configure(c, server->ProgId(), {"V"}, 500);
    // The tick starts 550 ms below the top of the 32-bit counter. After 250 ms and then 249 more,
    // nothing is due, since 499 < 500. After 100 ms more the run is 599 ms old but the counter
    // reads 48. The client treats the wrap as a new interval start instead of waiting out the
    // counter's whole range.
    clock.SetTickCountMs(0xFFFFFFFFu - 550);
    c.SimStart();
    ASSERT_TRUE(c.Running);

    server->SetValue("V", "2");
    clock.AdvanceMs(250);
    c.MachEsJetzt();
    EXPECT_EQ(pin(c, 0).Text, "") << "before the interval nothing is read";
    clock.AdvanceMs(249);
    c.MachEsJetzt();
    EXPECT_EQ(pin(c, 0).Text, "");
    // The counter wraps here (to 48): the interval starts again instead of
    // stalling for the counter's whole range.
    clock.AdvanceMs(100);
    ASSERT_EQ(clock.TickCountMs(), 48u);
    c.MachEsJetzt();
    EXPECT_EQ(pin(c, 0).Text, "");
    // 499 ms past the wrap is still short. The next millisecond reaches 500, so that step
    // exchanges.
    clock.AdvanceMs(499);
    c.MachEsJetzt();
    EXPECT_EQ(pin(c, 0).Text, "");
    const uint64_t before = server->RequestCount();
    clock.AdvanceMs(1);
    c.MachEsJetzt();
    settle(c);
    EXPECT_GT(server->RequestCount(), before) << "the first step at the interval exchanges";
    EXPECT_EQ(pin(c, 0).Text, "2");

    // Ten steps of 40 ms add up to 400 ms, under the 500 ms rate, so the pin keeps "2". The next
    // 100 ms reach 500, and the new value is read.
    server->SetValue("V", "3");
    const uint64_t requests = server->RequestCount();
    {
        // AllocCounter counts heap allocations while it lives. The count is checked only where
        // counting works in this build.
        test::AllocCounter count;
        for (int i = 0; i < 10; ++i) {
            clock.AdvanceMs(40);
            c.MachEsJetzt();
        }
        if (test::AllocCountingAvailable())
            EXPECT_EQ(count.Stop(), 0) << "between exchanges a step only reads the tick count";
    }
    EXPECT_EQ(server->RequestCount(), requests) << "a fast circuit does not ask more often";
    EXPECT_EQ(pin(c, 0).Text, "2");
    clock.AdvanceMs(100);
    c.MachEsJetzt();
    settle(c);
    EXPECT_EQ(pin(c, 0).Text, "3");
    c.SimStop();
}

// With no ProgID the start does not run and shows no box. Exchanges then leave the pin's value and
// text as they were set.
TEST_F(Opc, AnEmptyProgIdLeavesTheInterfaceIdle)
{
    TOPC_DA2_ReadClient c;
    c.Items.Add("X");
    c.ItemPort().BuildPins(1, true);
    c.BuildPinList();
    pin(c, 0).SetValue(4);
    pin(c, 0).Text = "kept";
    c.SimStart();
    EXPECT_FALSE(c.Running);
    exchange(c);
    EXPECT_DOUBLE_EQ(double(pin(c, 0).GetValue()), 4.0);
    EXPECT_EQ(pin(c, 0).Text, "kept");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Opc, AServerThatIsNotRunningIsReportedAndTheRunGoesOn)
{
    TOPC_DA2_ReadClient c;
    // No server runs under this ProgID, so the start fails with exactly one box, and the status
    // text repeats it.
    c.ProgID = progId("Absent");
    c.Items.Add("X");
    c.ItemPort().BuildPins(1, true);
    c.SimStart();
    EXPECT_FALSE(c.Running);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("is not running"), std::string::npos) << boxes[0];
    EXPECT_EQ(c.StatusText(), boxes[0]);

    boxes.clear();
    // A host that cannot be reached gives one box naming the host.
    c.Host = "faraway.invalid";
    c.SimStart();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("faraway.invalid"), std::string::npos) << boxes[0];

    // A ProgID that would leave the socket folder is refused, not followed.
    boxes.clear();
    c.Host.clear();
    c.ProgID = "../../etc/x";
    c.SimStart();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Invalid class string"), std::string::npos) << boxes[0];
}

TEST_F(Opc, WriteClientWritesOnEnableEdgesAndChanges)
{
    auto server = serve(progId("Write"), {{"Set", VT_R8, "0"}, {"Label", VT_BSTR, ""}});
    TOPC_DA2_WriteClient c;
    // "Refused" is not an item of the server.
    configure(c, server->ProgId(), {"Set", "Label", "Refused"});
    ASSERT_TRUE(boxes.empty()) << boxes[0];
    // After the probe: long names are the IDs, text items have "$" pins.
    const struct {
        const char* name;
        const char* shortName;
    } names[] = {{"Set", "W0"}, {"Label", "$W1"}, {"Refused", "W2"}, {"Write Enable", "EN"}};
    // Three item pins plus EN make four, all of them outputs, and OutputPinCount counts all four.
    ASSERT_EQ(c.ItemPort().Pins.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pin(c, i).Name, names[i].name);
        EXPECT_EQ(pin(c, i).ShortName, names[i].shortName);
        EXPECT_EQ(pin(c, i).IsOutput, 1);
    }
    EXPECT_EQ(c.OutputPinCount, 4);

    // The German number locale must be present for the comma texts below; without it the test
    // stops with a hint.
    test::GermanNumbers de;
    ASSERT_TRUE(de.ok()) << "de_DE.UTF-8 is missing: run scripts/setup.sh";
    SetDecimalSeparator(",");
    TPin& en = pin(c, 3);
    c.SimStart();
    ASSERT_TRUE(c.Running);
    // The values are set while EN is still low, so this exchange writes nothing.
    pin(c, 0).SetValue(1.5);
    pin(c, 1).Text = "on";
    pin(c, 2).SetValue(2.25);
    pin(c, 2).Text = "not this";
    exchange(c);
    EXPECT_TRUE(server->TakeWrites().empty()) << "EN low writes nothing";

    // EN rising writes every item the server has a handle for, in pin order. Label takes the pin's
    // text, and Set takes its number as text with the comma.
    en.SetBool(true);
    exchange(c);
    using W = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(server->TakeWrites(), (W{{"Set", "1,5"}, {"Label", "on"}})) << "a rising EN writes all, in order";
    TItem set;
    ASSERT_TRUE(server->Item("Set", set));
    EXPECT_EQ(set.Value, "1.5") << "the server reads the user's decimal comma";
    // The refused item (type 0) was written as a number; the server had no
    // handle for it.
    EXPECT_EQ(c.Items[2].CanonicalType, VT_EMPTY);
    // For a number item the value text comes from the pin's value, 2.25, not from its Text "not
    // this".
    EXPECT_EQ(c.Items[2].ValueText, "2,25");

    // While EN stays high, an item is written only when it differs from what was written last.
    exchange(c);
    EXPECT_TRUE(server->TakeWrites().empty()) << "EN high: nothing changed, nothing written";
    pin(c, 1).Text = "off";
    exchange(c);
    EXPECT_EQ(server->TakeWrites(), (W{{"Label", "off"}}));
    pin(c, 0).SetValue(-3);
    exchange(c);
    EXPECT_EQ(server->TakeWrites(), (W{{"Set", "-3"}}));
    c.SimStop();

    // A new run with EN high from its first step writes only what differs
    // from what was written last.
    pin(c, 0).SetValue(4);
    // The last written values outlive the stop. Set changes from -3 to 4 and is written, while
    // Label is still "off" and is not.
    c.SimStart();
    exchange(c);
    EXPECT_EQ(server->TakeWrites(), (W{{"Set", "4"}}));
    // With EN low, the changed Label is not written.
    en.SetBool(false);
    pin(c, 1).Text = "idle";
    exchange(c);
    EXPECT_TRUE(server->TakeWrites().empty());
    c.SimStop();
}

TEST_F(Opc, StreamKeepsTheConfigurationAndThePinNames)
{
    auto server = serve(progId("Stream"), {{"Level", VT_R4, "0.5"}, {"Msg", VT_BSTR, "x"}});
    // The round trip is checked under the default number format and under the German one alike.
    for (bool german : {false, true}) {
        std::unique_ptr<test::GermanNumbers> de;
        if (german) {
            de = std::make_unique<test::GermanNumbers>();
            ASSERT_TRUE(de->ok()) << "de_DE.UTF-8 is missing: run scripts/setup.sh";
        }
        TOPC_DA2_WriteClient a;
        configure(a, server->ProgId(), {"Level", "Msg", "Level"}, 1250);
        a.Host = "localhost";
        TStream s;
        TWriter w(s);
        a.writeToStream(s, w);

        TOPC_DA2_WriteClient b;
        // The bytes are copied into a new stream. A remaining count of 0 shows that readFromStream
        // takes exactly what writeToStream wrote.
        TStream in(std::vector<uint8_t>(s.bytes().begin(), s.bytes().end()), false);
        TReader r(in);
        b.readFromStream(in, r);
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_EQ(b.Host, "localhost");
        EXPECT_EQ(b.ProgID, server->ProgId());
        EXPECT_EQ(b.Name, server->ProgId());
        EXPECT_EQ(b.UpdateRate, 1250);
        ASSERT_EQ(b.Items.Count(), 3);
        EXPECT_EQ(b.Items[2].ItemID, "Level");
        // Three items give four pins, the last being EN. Pin 1 is the text item Msg, hence "$W1".
        ASSERT_EQ(b.ItemPort().Pins.size(), 4u);
        EXPECT_EQ(b.ItemPort().Pins[1]->ShortName, "$W1");
        EXPECT_EQ(b.ItemPort().Pins[1]->Name, "Msg");
        EXPECT_EQ(b.OutputPinCount, 4);

        // A record cut short is an error, not a crash.
        TStream cut(std::vector<uint8_t>(s.bytes().begin(), s.bytes().end() - 3), false);
        // The cut copy lacks the last 3 bytes, so reading it must throw.
        TReader rc(cut);
        TOPC_DA2_WriteClient d;
        EXPECT_ANY_THROW(d.readFromStream(cut, rc));
    }
}

TEST_F(Opc, ServerListIsSortedAndListsAClassIdOnce)
{
    const std::string pid = std::to_string(::getpid());
    // B and C share one class id, while "a" is given none.
    auto b = serve("VkTest.List.B" + pid, {}, "{00000000-0000-0000-0000-0000000000B1}");
    auto c = serve("VkTest.List.C" + pid, {}, "{00000000-0000-0000-0000-0000000000B1}");
    auto a = serve("vktest.list.a" + pid, {});
    // A socket whose owner never answers: skipped within a short wait.
    QLocalServer silent;
    // This socket listens but never answers, so the enumeration must give up on it quickly.
    ASSERT_TRUE(silent.listen(QString::fromStdString(OpcServerSocket("VkTest.List.Silent" + pid))));

    QElapsedTimer t;
    t.start();
    TOPCServerList list("", {}, true);
    list.Enumerate();
    EXPECT_LT(t.elapsed(), 1500);
    std::vector<std::string> ours;
    // Only this process's list servers are compared, because other servers may be listed too.
    for (const std::string& id : list.ProgIDs())
        if (QString::fromStdString(id).contains(".list.", Qt::CaseInsensitive) &&
            QString::fromStdString(id).endsWith(QString::fromStdString(pid)))
            ours.push_back(id);
    // B and C share a class id: B is met first; "a" sorts before "B".
    EXPECT_EQ(ours, (std::vector<std::string>{"vktest.list.a" + pid, "VkTest.List.B" + pid}));
    for (size_t i = 0; i < list.Count(); ++i)
        if (list[i].ProgID == "VkTest.List.B" + pid) {
            EXPECT_EQ(list[i].Vendor, "Velmarok");
            EXPECT_EQ(list[i].CLSID, "{00000000-0000-0000-0000-0000000000B1}");
        }

    // An empty host, "localhost" and "\\localhost" all reach this machine and list at least the
    // running test servers.
    for (const char* host : {"", "localhost", "\\\\localhost"}) {
        TOPCServerList l(host, {}, true);
        l.Enumerate();
        EXPECT_GE(l.Count(), 2u) << host;
    }
    TOPCServerList far("faraway.invalid", {}, true);
    far.Enumerate();
    EXPECT_EQ(far.Count(), 0u);

    // A ProgID listed already, in another case, is refused.
    TOPCServerList manual("", {}, false);
    // With false as the third argument, Enumerate adds none of the running servers, as the
    // expected result shows. "srv.one" repeats "Srv.One" in another case and "Another" repeats
    // class id {1}, so both are refused.
    manual.Enumerate();
    manual.AddServer("Srv.One", "{1}", "v", "d");
    manual.AddServer("srv.one", "{2}", "v", "d");
    manual.AddServer("Another", "{1}", "v", "d");
    EXPECT_EQ(manual.ProgIDs(), (std::vector<std::string>{"Srv.One"}));
}

TEST_F(Opc, FormButtonsFollowTheSelection)
{
    TOPCclientDlg form;
    // The button states read as five letters for Add, Delete, Clear, Up and Down, with '-' where a
    // button is disabled.
    auto enabled = [&] {
        return std::string(form.AddBtn->isEnabled() ? "A" : "-") + (form.DelBtn->isEnabled() ? "D" : "-") +
               (form.ClearBtn->isEnabled() ? "C" : "-") + (form.UpBtn->isEnabled() ? "U" : "-") +
               (form.DownBtn->isEnabled() ? "O" : "-");
    };
    EXPECT_EQ(enabled(), "-----");
    form.lbItems->addItems({"x", "y"});
    form.lbItems->setCurrentRow(1);
    EXPECT_EQ(enabled(), "A----");
    // Two adds put "y" in twice and the double-click adds "x". The used list then holds y, y, x,
    // with no row selected.
    form.AddBtnClick();
    form.AddBtnClick();
    form.lbItems->setCurrentRow(0);
    form.lbItemsDblClick();
    ASSERT_EQ(form.lbUsedItems->count(), 3);
    EXPECT_EQ(form.lbUsedItems->item(2)->text(), "x");
    EXPECT_EQ(enabled(), "A-C--") << "nothing selected: no Delete, Up or Down";
    const struct {
        int row;
        const char* buttons;
    } rows[] = {{0, "ADC-O"}, {1, "ADCUO"}, {2, "ADCU-"}};
    // The first row cannot move up and the last cannot move down.
    for (const auto& r : rows) {
        form.lbUsedItems->setCurrentRow(r.row);
        EXPECT_EQ(enabled(), r.buttons) << r.row;
    }
    form.UpBtnClick();   // x moves up, and stays selected
    EXPECT_EQ(form.lbUsedItems->item(1)->text(), "x");
    EXPECT_EQ(form.lbUsedItems->currentRow(), 1);
    form.DownBtnClick();
    EXPECT_EQ(form.lbUsedItems->item(2)->text(), "x");
    // Delete removes the selected x, leaving two rows with none selected. Clear then empties the
    // list, so only Add stays enabled.
    form.DelBtnClick();
    EXPECT_EQ(form.lbUsedItems->count(), 2);
    EXPECT_EQ(enabled(), "A-C--");
    form.ClearBtnClick();
    EXPECT_EQ(enabled(), "A----");
}

TEST_F(Opc, FormKeepsConfiguredItemsUntilAnotherServerIsPicked)
{
    auto server = serve(progId("Form"), {{"Alpha", VT_I2, "1"}, {"Beta", VT_BSTR, "b"}});
    TOPC_DA2_ReadClient c;
    // This ProgID names no running server.
    c.ProgID = progId("NotListed");
    c.Items.Add("Old1");
    c.Items.Add("Old2");
    std::unique_ptr<QDialog> dlg(c.CreateConfigDialog());
    auto& form = dynamic_cast<TOPCclientDlg&>(*dlg);
    c.ConfigDialog = dlg.get();
    c.getKonfigData();
    EXPECT_EQ(form.HostEdit->text(), "");
    form.FormShow();
    EXPECT_EQ(form.cbServers->currentText().toStdString(), c.ProgID);
    ASSERT_EQ(form.lbUsedItems->count(), 2) << "a server that is not listed keeps the items";
    EXPECT_EQ(form.lbItems->count(), 0);
    EXPECT_TRUE(boxes.empty());

    const int i = form.cbServers->findText(QString::fromStdString(server->ProgId()));
    ASSERT_GE(i, 0);
    // Setting the index and emitting activated stand in for the user's pick. The signal drops the
    // used items and lists the server's two.
    form.cbServers->setCurrentIndex(i);
    emit form.cbServers->activated(i);
    EXPECT_EQ(form.lbUsedItems->count(), 0) << "another server drops the items";
    ASSERT_EQ(form.lbItems->count(), 2);
    EXPECT_EQ(form.lbItems->item(0)->text(), "Alpha");

    // The same item twice gives two pins reading it.
    form.lbItems->setCurrentRow(1);
    // Beta is a text item, so the short name of its second pin starts with "$".
    form.AddBtnClick();
    form.AddBtnClick();
    c.ApplyConfig();
    c.ConfigDialog = nullptr;
    ASSERT_EQ(c.ItemPort().Pins.size(), 2u);
    EXPECT_EQ(c.ItemPort().Pins[1]->Name, "Beta");
    EXPECT_EQ(c.ItemPort().Pins[1]->ShortName, "$R1");
    EXPECT_EQ(c.ProgID, server->ProgId());

    // Opening it again lists the server's items and keeps the chosen ones.
    dlg.reset(c.CreateConfigDialog());
    auto& again = dynamic_cast<TOPCclientDlg&>(*dlg);
    c.ConfigDialog = dlg.get();
    c.getKonfigData();
    again.FormShow();
    EXPECT_EQ(again.lbItems->count(), 2);
    EXPECT_EQ(again.lbUsedItems->count(), 2);

    // A server that went away: the error box, an empty item list, the form stays.
    server->Stop();
    // The server is stopped before its items are asked for again. The result is one box and an
    // empty item list, while the chosen items stay.
    again.cbServersChange(&again);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("is not running"), std::string::npos);
    EXPECT_EQ(again.lbItems->count(), 0);
    EXPECT_EQ(again.lbUsedItems->count(), 2);
    // ConfigDialog is cleared before dlg destroys the dialog.
    c.RestoreConfig();
    c.ConfigDialog = nullptr;
}

TEST_F(Opc, FormBrowsesForAComputerAndSpeaksThreeLanguages)
{
    TOPCclientDlg form;
    EXPECT_EQ(form.windowTitle(), "OPC Data Access 2.0 Client");
    EXPECT_EQ(form.size(), QSize(640, 480));
    // The hook stands in for the modal computer dialog. It fills ComputerEdit and returns 1, as if
    // the user confirmed.
    DialogHooks().RunModal = [](QDialog& d) {
        d.findChild<QLineEdit*>("ComputerEdit")->setText("faraway.invalid");
        return 1;
    };
    // The stale entry shows that the server list is rebuilt for the chosen host, which lists none.
    form.cbServers->addItem("Stale");
    form.BrowseBtnClick();
    DialogHooks().RunModal = nullptr;
    EXPECT_EQ(form.HostEdit->text(), "faraway.invalid");
    EXPECT_EQ(form.cbServers->count(), 0) << "a host out of reach lists no servers";

    const struct {
        int lang;
        const char* add;
        const char* clear;
        const char* cancel;
        const char* group5;
    } rows[] = {{0, "&Hinzufügen", "Liste &löschen", "Abb&rechen", "Ausgewählte Werte für Velmarok"},
                {1, "&Add", "&Clear", "&Cancel", "Items selected for Velmarok"},
                {2, "&Ajouter", "&Supprimer liste", "&Annuler", "Dispositifs sélectionnés pour Velmarok"}};
    for (const auto& r : rows) {
        // Languages 0, 1 and 2 give the German, English and French texts.
        DialogHooks().Language = [&] { return r.lang; };
        form.SetLanguageTexts();
        EXPECT_EQ(form.AddBtn->text(), QString::fromUtf8(r.add)) << r.lang;
        EXPECT_EQ(form.ClearBtn->text(), QString::fromUtf8(r.clear)) << r.lang;
        EXPECT_EQ(form.CancelBtn->text(), QString::fromUtf8(r.cancel)) << r.lang;
        EXPECT_EQ(form.GroupBox5->title(), QString::fromUtf8(r.group5)) << r.lang;
    }
    DialogHooks().Language = nullptr;
}

TEST_F(Opc, AServerThatGoesAwayKeepsThePreviousValues)
{
    auto server = serve(progId("Gone"), {{"A", VT_R8, "1.25"}, {"B", VT_BSTR, "kept"}});
    TOPC_DA2_ReadClient c;
    configure(c, server->ProgId(), {"A", "B"});
    c.SimStart();
    exchange(c);
    ASSERT_EQ(pin(c, 1).Text, "kept");
    server->Stop();
    QElapsedTimer t;
    t.start();
    // All five exchanges together stay under one call time-out plus slack. So once the server has
    // gone, later exchanges do not wait again.
    for (int i = 0; i < 5; ++i)
        exchange(c);
    EXPECT_LT(t.elapsed(), kOpcCallTimeoutMs + 500) << "a lost server costs at most one bounded wait";
    EXPECT_DOUBLE_EQ(double(pin(c, 0).GetValue()), 1.25);
    EXPECT_EQ(pin(c, 1).Text, "kept");
    c.SimStop();

    // A server that accepts and never answers: one bounded wait, then the
    // connection counts as lost.
    QLocalServer mute;
    // The QLocalServer accepts connections but nothing answers, so Connect returns null after one
    // bounded wait.
    const std::string id = progId("Mute");
    ASSERT_TRUE(mute.listen(QString::fromStdString(OpcServerSocket(id))));
    std::string error;
    t.restart();
    EXPECT_EQ(OpcDaBackend().Connect("", id, error), nullptr);
    EXPECT_LT(t.elapsed(), kOpcCallTimeoutMs + 700);
}

namespace {

// A server that answers the set-up of a run (identity, group, items) and
// then takes every read without answering it.
class OpcStalledServer {
public:
    // snprintf cuts the path to fit sun_path. A file left at the path is removed so that bind can
    // succeed. The thread starts only when both bind and listen worked.
    explicit OpcStalledServer(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        path_ = path;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0)
            thread_ = std::thread([this] { Run(); });
    }
    // The shutdown lets a pending accept return, so the join does not hang when no client came.
    // The 50 ms poll in Run lets a served connection see stop_.
    ~OpcStalledServer()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    // Counts 'R' requests only.
    int Reads() const { return reads_.load(); }
    // Every request that came, reads and the set-up included.
    int Requests() const { return requests_.load(); }
    // The client closed the connection.
    bool Closed() const { return closed_.load(); }

private:
    void Run()
    {
        // Serves a single client, then ends.
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        std::string buffer;
        std::vector<opcwire::TMessage> messages;
        char chunk[4096];
        while (!stop_) {
            pollfd p{c, POLLIN, 0};
            // The 50 ms poll makes the loop check stop_ regularly.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
            // recv returning 0 means the client closed the connection.
            if (n <= 0) {
                closed_ = true;
                break;
            }
            buffer.append(chunk, size_t(n));
            messages.clear();
            // TakeFrames takes whole frames out of buffer into messages. A false return ends the
            // serving.
            if (!opcwire::TakeFrames(buffer, messages))
                break;
            for (const opcwire::TMessage& m : messages) {
                ++requests_;
                // The first field is the request's sequence, which each reply echoes first so that
                // the client can pair them.
                const std::string& seq = m.Fields.empty() ? std::string() : m.Fields[0];
                std::string reply;
                // I, G and A get answers, and each A takes the next number from items_. R is only
                // counted and gets no reply, which is the stall.
                if (m.Op == 'I')
                    reply = opcwire::Frame('i', {seq, "{0}", "test", "stalled"});
                else if (m.Op == 'G')
                    reply = opcwire::Frame('g', {seq, "0", "7"});
                else if (m.Op == 'A')
                    reply = opcwire::Frame('a', {seq, "0", "0", std::to_string(++items_), "3"});
                else if (m.Op == 'R')
                    ++reads_;
                // MSG_NOSIGNAL keeps a send to a closed client from raising SIGPIPE; the send's
                // result is ignored.
                if (!reply.empty())
                    (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(c);
    }
    int fd_ = -1;
    std::string path_;
    // items_ is touched only on the server thread. The atomics below are also read by the test
    // thread.
    int items_ = 0;
    std::atomic<int> reads_{0};
    std::atomic<int> requests_{0};
    std::atomic<bool> closed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

// A server that stops answering holds no step: the reads go out, the steps
// go on, and the exchange is given up once the call time-out has passed on
// the program clock; the pins keep their values. The server is given up with
// it: no later update period posts to it, and the stop does not wait for it.
TEST_F(Opc, AServerThatStopsAnsweringHoldsNoStep)
{
    const std::string id = progId("Stalled");
    OpcStalledServer server(OpcServerSocket(id));
    TOPC_DA2_ReadClient c;
    c.ProgID = id;
    c.Items.Add("A");
    c.Items.Add("B");
    // The pins are built directly instead of through the form, so no item probe runs.
    c.ItemPort().BuildPins(2, true);
    c.BuildPinList();
    c.SimStart();
    ASSERT_TRUE(c.Running);
    pin(c, 0).SetValue(4);
    // One update period makes the first step post both reads.
    clock.AdvanceMs(c.UpdateRate);
    c.MachEsJetzt();
    ASSERT_TRUE(c.Exchanging());
    QElapsedTimer t;
    t.start();
    // Real time is waited until both reads have reached the server thread.
    while (server.Reads() < 2 && t.elapsed() < 3000)
        QThread::msleep(1);
    ASSERT_EQ(server.Reads(), 2) << "both reads went out in the first step";
    t.restart();
    for (int i = 0; i < 50; ++i)
        c.MachEsJetzt();
    EXPECT_LT(t.elapsed(), 500) << "fifty steps while the server is silent";
    EXPECT_TRUE(c.Exchanging());
    // The time-out is measured on the program clock, so advancing it by kOpcCallTimeoutMs ends the
    // exchange in one step with no real wait.
    clock.AdvanceMs(kOpcCallTimeoutMs);
    c.MachEsJetzt();
    EXPECT_FALSE(c.Exchanging()) << "given up after the call time-out";
    EXPECT_DOUBLE_EQ(double(pin(c, 0).GetValue()), 4.0);
    t.restart();
    while (!server.Closed() && t.elapsed() < 3000)
        QThread::msleep(1);
    EXPECT_TRUE(server.Closed()) << "the connection to the silent server is closed";
    // The request count is taken now; no later period and not the stop may add to it.
    const int requests = server.Requests();
    for (int period = 0; period < 3; ++period) {
        clock.AdvanceMs(c.UpdateRate);
        c.MachEsJetzt();
        EXPECT_FALSE(c.Exchanging()) << "update period " << period << " posted to the silent server";
    }
    t.restart();
    c.SimStop();
    EXPECT_LT(t.elapsed(), kOpcCallTimeoutMs / 2) << "the stop waited for the silent server";
    EXPECT_EQ(server.Requests(), requests) << "nothing went to the silent server after it was given up";
    EXPECT_EQ(server.Reads(), 2);
    EXPECT_DOUBLE_EQ(double(pin(c, 0).GetValue()), 4.0);
}

TEST_F(Opc, TheServerProgramExchangesItemsWithBothClients)
{
    const std::string id = progId("Program");
    QProcess p;
    // The program is started with two items, each with a type and a start value, and the ProgID
    // last.
    p.setProgram(QString::fromStdString(std::string(VK_BINARY_DIR) + "/bin/VKOpcServer"));
    p.setArguments({"--item", "Speed", "R8", "12.5", "--item", "Text", "BSTR", "hello world", QString::fromStdString(id)});
    p.start();
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(p.waitForReadyRead(5000)) << p.readAllStandardError().toStdString();
    const std::string first = p.readLine().toStdString();
    // The first output line announces the ProgID followed by a class id in braces, which is
    // checked only up to the brace.
    EXPECT_EQ(first.rfind("SERVING " + id + " {", 0), 0u) << first;

    TOPC_DA2_ReadClient r;
    configure(r, id, {"Speed", "Text"});
    TOPC_DA2_WriteClient w;
    configure(w, id, {"Speed"});
    r.SimStart();
    w.SimStart();
    pin(w, 0).SetValue(99);
    // w has only one item, so its pin 1 is EN.
    pin(w, 1).SetBool(true);
    exchange(w);
    exchange(r);
    EXPECT_DOUBLE_EQ(double(pin(r, 0).GetValue()), 99.0);
    EXPECT_EQ(pin(r, 1).Text, "hello world");
    r.SimStop();
    w.SimStop();
    ASSERT_TRUE(p.waitForReadyRead(3000));
    // The program prints a line for each write it receives.
    EXPECT_EQ(p.readLine().toStdString(), "WRITE Speed 99\n");
    p.terminate();
    // NormalExit means the program ended by itself on the terminate request instead of being
    // killed by the signal.
    EXPECT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(Opc, BothClientsAreRegisteredWithTheirLibraryIdentity)
{
    RegisterCommInterfaceClasses();
    const struct {
        const char* cls;
        const char* prefix;
        const char* bibo;
        const char* name;
        const char* port;
    } rows[] = {{"TOPC_DA2_ReadClient", "OPCR-", "OPC DA V2 Client\r(READ)", "OPC Data Access V2 Client (Read)",
                 "Read items"},
                {"TOPC_DA2_WriteClient", "OPCW-", "OPC DA V2 Client\r(WRITE)", "OPC Data Access V2 Client (Write)",
                 "Write items"}};
    // Each class is created by name. A read client starts with no pins, and a write client with
    // only EN.
    for (const auto& r : rows) {
        std::unique_ptr<TIOInterface> itf = CreateInterface(r.cls);
        auto* c = dynamic_cast<TOPC_DA2_Client*>(itf.get());
        ASSERT_NE(c, nullptr) << r.cls;
        EXPECT_EQ(c->ClassName(), r.cls);
        EXPECT_EQ(c->Praefix(), r.prefix);
        EXPECT_EQ(c->BiboName(), r.bibo);
        EXPECT_EQ(c->Beschriftung(), "OPC");
        EXPECT_EQ(c->Name, r.name);
        EXPECT_EQ(c->ItemPort().Name, r.port);
        EXPECT_EQ(c->HelpContext, 36006);
        EXPECT_EQ(c->UpdateRate, 500);
        // Read: no pins; write: only EN.
        EXPECT_EQ(c->PinCount(), c->IsReadClient() ? 0 : 1);
    }
}

// Browse filters come from any client of the user: a pattern made to
// backtrack, or a flood of stars, must neither stall the server nor take it
// down; the next request is answered as usual.
TEST_F(Opc, HostileBrowseFiltersAreAnsweredAndTheServerGoesOn)
{
    const std::string id = progId("Browse");
    auto server = serve(id, {{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", VT_R8, "1"},
                             {"Pump.Speed", VT_R8, "2"}, {"Pump.State", VT_BOOL, "0"}, {"Tank", VT_I4, "3"}});
    std::string error;
    std::unique_ptr<IOpcServer> s = OpcDaBackend().Connect("", id, error);
    ASSERT_TRUE(s) << error;

    const struct {
        std::string Criteria;
        HRESULT Result;
        std::vector<std::string> Ids;
    } cases[] = {
        {"Pump.*", S_OK, {"Pump.Speed", "Pump.State"}},
        {"*.S?ee*", S_OK, {"Pump.Speed"}},
        {"*", S_OK, {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Pump.Speed", "Pump.State", "Tank"}},
        {"T*k", S_OK, {"Tank"}},
        {"Tank?", S_OK, {}},
        // Exponential for a recursive matcher: over the client's 1 s wait.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*b", S_OK, {}},
        {std::string(300000, '*'), E_INVALIDARG, {}},
        {std::string(1024, '*'), S_OK, {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Pump.Speed", "Pump.State", "Tank"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ids;
        // Browse returns the ids matching a pattern of * and ?. "Tank?" needs one character after
        // Tank, so it matches none. 300000 stars are refused with E_INVALIDARG while 1024 stars
        // match everything, so the length limit lies between the two.
        EXPECT_EQ(s->Browse(2, c.Criteria, VT_EMPTY, 0, ids), c.Result) << c.Criteria.substr(0, 40);
        EXPECT_EQ(ids, c.Ids) << c.Criteria.substr(0, 40);
    }
}
