// Serial interfaces sharing port objects by COM number, over a pseudo-terminal.
#include "core/Translation.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_srial.h"
#include "platform/IniFile.h"
#include "support/PtyDevice.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// A driver with one output byte and one input byte: each step writes the
// output pins as one byte and shows the last byte received on the inputs.
class TTestSerialDriver : public TSerialInterface {
public:
    // The baud rate and stop bits given here are not applied at construction; they reach the
    // shared port object only when `SetComDefaults` runs.
    explicit TTestSerialDriver(TBaudRate baud = TBaudRate::__19200, TStopBits stop = TStopBits::_2)
        : baud_(baud), stop_(stop)
    {
        // The order is load-bearing: `MachEsJetzt` takes `Ports[0]` as the output port and
        // `Ports[1]` as the input port by index, and the tests address DO pins as values 0 to 7
        // and DI pins as inputs 0 to 7.
        Ports.push_back(std::make_unique<TSerialDOutPort>());
        Ports.push_back(std::make_unique<TSerialDInPort>());
        BuildPinList();
    }
    std::string ClassName() const override { return "TTestSerialDriver"; }

    // The base defaults run first, so the driver's own settings below override them; the counter
    // lets a test prove whether a start ran the defaults at all.
    void SetComDefaults() override
    {
        TSerialInterface::SetComDefaults();
        ++defaultsCalls;
        // The settings go onto the port object shared by every interface with the same COM number,
        // so they affect all of them.
        TCate* c = GetComm();
        c->SetBaudRate(baud_);
        c->SetStopbits(stop_);
        c->SetMultimeter(false);
        c->SetBisteGDM(true);
    }

    // One step writes the output pins as one byte, then takes in whatever has arrived.
    void MachEsJetzt() override
    {
        auto* out = static_cast<TSerialPort*>(Ports[0].get());
        auto* in = static_cast<TSerialPort*>(Ports[1].get());
        // `Comm` is null until the ports have been given the port object; until then the step does
        // nothing.
        if (!out->Comm)
            return;
        // Only the low eight bits are sent; for example, DO0 and DO2 high give 0x05.
        uint8_t b = uint8_t(out->GetBits16());
        out->Comm->Write(&b, 1);
        uint8_t got;
        // This reads one byte at a time until no byte is left; each byte overwrites the inputs, so
        // only the last one shows, and an empty queue leaves the inputs unchanged.
        while (in->Comm->Read(&got, 1) == 1)
            in->SetBits16(got);
    }

    // This is raised by each `SetComDefaults` call and is read by the tests.
    int defaultsCalls = 0;

private:
    TBaudRate baud_;
    TStopBits stop_;
};

// Each test maps COM numbers to devices and records reported problems; `table` is declared last,
// so it is destroyed first, while the pseudo-terminal and the number map still exist.
class SerialInterfaceTest : public ::testing::Test {
protected:
    SerialInterfaceTest()
    {
        // COM 3 leads to the pseudo-terminal and COM 9 to a path that cannot be opened; numbers
        // such as 4 stay unmapped.
        map.Map(3, dev.SlavePath());
        map.Map(9, "/nonexistent/ttyQ");
        // The language is set for every test and put back to 0 by the destructor, so later tests
        // start from language 0.
        SetUiLanguage(1);
    }
    ~SerialInterfaceTest() override { SetUiLanguage(0); }

    ScopedComMap map;
    PtyDevice dev;
    ScopedProblemLog problems;
    TSerialPortTable table;  // as the main window owns it
};

} // namespace

TEST_F(SerialInterfaceTest, InterfacesOfOneNumberShareOnePortObject)
{
    TTestSerialDriver a, b, c;
    a.SetComNumber(3);
    b.SetComNumber(3);
    c.SetComNumber(4);
    EXPECT_EQ(a.GetComm(), b.GetComm());
    EXPECT_NE(a.GetComm(), c.GetComm());
    // The table hands out the same object to both interfaces on 3 and counts each of them as a
    // user.
    EXPECT_EQ(a.GetComm(), table.Find(3));
    EXPECT_EQ(table.Users(3), 2);
    a.CopyAddressToPorts();
    // After copying, the input port holds the interface's port object, and `BaseAddress` carries
    // the COM number.
    EXPECT_EQ(static_cast<TSerialPort*>(a.Ports[1].get())->Comm, a.GetComm());
    EXPECT_EQ(a.BaseAddress, 3);
}

TEST_F(SerialInterfaceTest, FirstToStartOpensWithItsSettingsFirstToStopClosesForAll)
{
    TTestSerialDriver a(TBaudRate::__19200, TStopBits::_2);
    TTestSerialDriver b(TBaudRate::___4800, TStopBits::_1);
    a.SetComNumber(3);
    b.SetComNumber(3);
    a.SimStart();
    TCate* port = a.GetComm();
    ASSERT_TRUE(port->IsOpen()) << port->LastError();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 19200u);
    // `StopBits` here is in tenths: `TStopBits::_2` gives 20.
    EXPECT_EQ(dev.Pty().Settings().StopBits, 20);

    const int bDefaults = b.defaultsCalls;
    b.SimStart();  // finds it open: neither reopens nor changes the settings
    // The unchanged count shows that the second start skipped `SetComDefaults`, so `b`'s 4800 baud
    // never reached the open port.
    EXPECT_EQ(b.defaultsCalls, bDefaults);
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 19200u);
    EXPECT_EQ(port->BaudRate(), TBaudRate::__19200);

    // `a`'s stop closes the port for `b` as well, and the port number falls back to 0; `b`'s later
    // stop must not report a problem.
    a.SimStop();
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(port->Port(), 0);
    b.SimStop();
    EXPECT_TRUE(problems.Messages().empty());

    // The next run applies the starter's settings again.
    b.SimStart();
    // `b` now opens first, so its own defaults of 4800 baud apply.
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 4800u);
    b.SimStop();
}

TEST_F(SerialInterfaceTest, DriverBytesGoOutAndComeBackThroughThePorts)
{
    // This device answers each byte with its bitwise complement.
    PtyDevice echo([](std::string& pending) {
        std::string out;
        for (char ch : pending)
            out.push_back(char(~ch));
        pending.clear();
        return out;
    });
    map.Map(5, echo.SlavePath());
    TTestSerialDriver d;
    d.SetComNumber(5);
    d.SimStart();
    // Value indices 0 and 2 are DO0 and DO2, so the step sends 0x05.
    d.SetValue(0, 5.0L);  // DO0
    d.SetValue(2, 5.0L);  // DO2
    d.MachEsJetzt();
    ASSERT_TRUE(echo.WaitReceived(1));
    EXPECT_EQ(echo.Received(), std::string(1, '\x05'));
    // The echoed byte arrives asynchronously, so steps repeat until it has been read into the
    // inputs.
    ASSERT_TRUE(PumpUntil([&] {
        d.MachEsJetzt();
        return d.GetInputValue(0) == 0.0L && d.GetInputValue(1) == 5.0L;
    }));
    EXPECT_EQ(d.GetInputValue(2), 0.0L);  // ~0x05 = 0xFA: DI0 low, DI1 high, DI2 low
    EXPECT_EQ(d.GetInputValue(3), 5.0L);
    d.SimStop();
}

// COM number 0 opens no device, yet the run starts, writes return 0 and nothing is reported.
TEST_F(SerialInterfaceTest, NumberZeroOpensNothing)
{
    TTestSerialDriver d;
    d.SimStart();
    EXPECT_FALSE(d.GetComm()->IsOpen());
    EXPECT_TRUE(d.Running);
    uint8_t b = 1;
    EXPECT_EQ(d.GetComm()->Write(&b, 1), 0);
    d.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

// The report names both the COM number and the path it leads to, and the run still counts as
// running.
TEST_F(SerialInterfaceTest, UnopenablePortsAreReportedAndTheRunGoesOn)
{
    TTestSerialDriver missing;
    missing.SetComNumber(9);
    missing.SimStart();
    EXPECT_TRUE(missing.Running);
    EXPECT_FALSE(missing.GetComm()->IsOpen());
    ASSERT_EQ(problems.Messages().size(), 1u);
    EXPECT_NE(problems.Messages()[0].find("COM9 (/nonexistent/ttyQ)"), std::string::npos);
    missing.MachEsJetzt();  // a closed port: nothing happens
    missing.SimStop();

    // A second port object that holds COM 3 by itself makes the driver's open fail with an
    // "already in use" report.
    TCate other;  // a driver that opens the device by itself
    other.SetPort(3);
    ASSERT_TRUE(other.IsOpen());
    TTestSerialDriver d;
    d.SetComNumber(3);
    d.SimStart();
    EXPECT_FALSE(d.GetComm()->IsOpen());
    ASSERT_EQ(problems.Messages().size(), 2u);
    EXPECT_NE(problems.Messages()[1].find("already in use"), std::string::npos);
    d.SimStop();
}

TEST_F(SerialInterfaceTest, ADeviceThatVanishesDuringARunIsReportedOnce)
{
    TTestSerialDriver d;
    d.SetComNumber(3);
    d.SimStart();
    ASSERT_TRUE(d.GetComm()->IsOpen());
    // The device disappears while the port is open.
    dev.Vanish();
    auto t0 = std::chrono::steady_clock::now();
    for (int step = 0; step < 200; ++step) {
        d.SetValue(0, step % 2 ? 5.0L : 0.0L);
        d.MachEsJetzt();
        PumpFor(1);
    }
    // The 200 steps, each followed by 1 ms of pumping, finish well under 2 s, showing no step
    // waited on the missing device, and they produce only one report between them.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));  // no step waited
    ASSERT_EQ(problems.Messages().size(), 1u);
    EXPECT_NE(problems.Messages()[0].find("COM3"), std::string::npos);
    EXPECT_NE(problems.Messages()[0].find("no longer available"), std::string::npos);
    d.SimStop();
    EXPECT_FALSE(d.GetComm()->IsOpen());

    // The next start tries the device again and reports the failure again, bringing the count to
    // two.
    d.SimStart();  // the next run: the device is still gone
    EXPECT_FALSE(d.GetComm()->IsOpen());
    EXPECT_EQ(problems.Messages().size(), 2u);
    d.SimStop();
}

TEST_F(SerialInterfaceTest, AnErrorWhileOpeningLeavesThePortClosed)
{
    class TBadDriver : public TTestSerialDriver {
    public:
        void SetComDefaults() override
        {
            TTestSerialDriver::SetComDefaults();
            // Four data bits are rejected on opening; the error must not escape `SimStart`, must
            // leave the port closed at number 0, and must be reported naming the setting.
            GetComm()->SetDatabits(TDataBits::_4);  // no device takes it
        }
    } d;
    d.SetComNumber(3);
    EXPECT_NO_THROW(d.SimStart());
    EXPECT_FALSE(d.GetComm()->IsOpen());
    EXPECT_EQ(d.GetComm()->Port(), 0);
    ASSERT_EQ(problems.Messages().size(), 1u);
    EXPECT_NE(problems.Messages()[0].find("4 data bits"), std::string::npos);
    d.SimStop();
}

TEST_F(SerialInterfaceTest, ChangingTheNumberCarriesTheLineSettingsOver)
{
    TTestSerialDriver d;
    d.SetComNumber(2);
    TCate* two = d.GetComm();
    two->SetBaudRate(TBaudRate::__57600);
    two->SetParity(TParity::Even);
    two->SetDatabits(TDataBits::_7);
    two->SetStopbits(TStopBits::_1);
    two->SetBisteGDM(false);
    ASSERT_EQ(table.Find(5), nullptr);

    // The new object gets the driver's defaults first, then the line settings of the old object,
    // so `BisteGDM` comes back true while the baud rate, parity and bits carry over.
    d.SetComNumber(5);
    TCate* five = table.Find(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(d.GetComm(), five);
    // 16000 is the read buffer size the new object has.
    EXPECT_EQ(five->ReadBufferSize(), 16000);
    EXPECT_TRUE(five->BisteGDM());  // the driver's defaults ...
    EXPECT_EQ(five->BaudRate(), TBaudRate::__57600);  // ... then the previous settings
    EXPECT_EQ(five->Parity(), TParity::Even);
    EXPECT_EQ(five->Databits(), TDataBits::_7);
    EXPECT_EQ(five->Stopbits(), TStopBits::_1);
    EXPECT_EQ(table.Find(2), nullptr);  // nobody uses 2 any more
    EXPECT_EQ(d.BaseAddress, 5);
    EXPECT_EQ(static_cast<TSerialPort*>(d.Ports[0].get())->Comm, five);
}

TEST_F(SerialInterfaceTest, ASharedObjectStaysWhileAnotherInterfaceUsesIt)
{
    TTestSerialDriver a, b;
    a.SetComNumber(3);
    b.SetComNumber(3);
    a.SimStart();
    b.SimStart();
    TCate* shared = b.GetComm();
    ASSERT_TRUE(shared->IsOpen());
    // `a` moves away at run time; the object on 3 stays open for `b`, and `b`'s step still reaches
    // the device.
    a.SetComNumber(4);  // at run time, while b runs on 3
    EXPECT_EQ(table.Find(3), shared);
    EXPECT_TRUE(shared->IsOpen());
    EXPECT_EQ(static_cast<TSerialPort*>(b.Ports[0].get())->Comm, shared);
    b.MachEsJetzt();
    EXPECT_TRUE(dev.WaitReceived(1));
    b.SimStop();
    a.SimStop();
}

TEST_F(SerialInterfaceTest, ObjectsGoWithTheirLastUserAndWithTheTable)
{
    {
        TTestSerialDriver d;
        d.SetComNumber(3);
        d.SimStart();
        ASSERT_TRUE(d.GetComm()->IsOpen());
    }
    // When the last user goes, the object leaves the table and releases the device, so a fresh
    // probe can open COM 3.
    EXPECT_EQ(table.Find(3), nullptr);
    TCate probe;
    probe.SetPort(3);
    EXPECT_TRUE(probe.IsOpen());  // the lock went with the object
    probe.SetPort(0);

    // The main window's table goes before the interfaces of its sheets.
    auto window = std::make_unique<TSerialPortTable>();  // the table in use while it lives
    TTestSerialDriver d;
    d.SetComNumber(3);
    d.SimStart();
    EXPECT_EQ(window->Find(3), d.GetComm());
    EXPECT_EQ(table.Find(3), nullptr);
    // Destroying the table frees its object and closes the device even though `d` still uses the
    // number.
    window.reset();  // frees and closes what is left in it
    probe.SetPort(3);
    EXPECT_TRUE(probe.IsOpen());
    probe.SetPort(0);
    // `GetComm` then gives `d` a new, closed object from the table still in use, with `d` as its
    // only user.
    TCate* fresh = d.GetComm();  // the interface moves on to the table in use
    EXPECT_EQ(fresh, table.Find(3));
    EXPECT_FALSE(fresh->IsOpen());
    EXPECT_EQ(table.Users(3), 1);
}

TEST_F(SerialInterfaceTest, SettingsFileKeepsTheNumberInRange)
{
    QTemporaryDir dir;
    TIniFile ini((dir.path() + "/HARDWARE.INI").toStdString());
    TTestSerialDriver d;
    d.SetComNumber(7);
    d.SaveSettings(ini, "1.RS1");
    EXPECT_EQ(ini.ReadString("1.RS1", "Name", ""), "Serial interface");
    EXPECT_EQ(ini.ReadInteger("1.RS1", "COM", 0), 7);

    // Values outside 0 to 100 are ignored and the previous number stays; 100 is accepted, and a
    // missing key gives 0.
    for (int bad : {101, -1}) {
        ini.WriteInteger("1.RS1", "COM", bad);
        d.LoadSettings(ini, "1.RS1");
        EXPECT_EQ(d.ComNumber(), 7) << bad;
    }
    ini.WriteInteger("1.RS1", "COM", 100);
    d.LoadSettings(ini, "1.RS1");
    EXPECT_EQ(d.ComNumber(), 100);
    ini.DeleteKey("1.RS1", "COM");
    d.LoadSettings(ini, "1.RS1");
    EXPECT_EQ(d.ComNumber(), 0);
}

TEST_F(SerialInterfaceTest, InfoLineNamesTheNumber)
{
    TTestSerialDriver d;
    d.BuildInfoLines();
    // With no COM number, the line ends in "keine".
    EXPECT_EQ(d.InfoLines, (std::vector<std::string>{"Serial interface: keine"}));
    d.SetComNumber(7);
    d.BuildInfoLines();
    EXPECT_EQ(d.InfoLines, (std::vector<std::string>{"Serial interface: Com 7"}));
}

TEST_F(SerialInterfaceTest, ResetReopensAndDiscardsWhatWasReceived)
{
    TTestSerialDriver d;
    d.SetComNumber(3);
    d.SimStart();
    TCate* c = d.GetComm();
    dev.Send("stale");
    // Five bytes wait in the input queue before the reset.
    ASSERT_TRUE(PumpUntil([&] { return c->InQueCount() == 5; }));
    d.SetValue(1, 5.0L);
    // `Reset` reopens the same port, empties the input queue and sets the output values back to 0;
    // bytes sent afterwards are still received.
    d.Reset();
    EXPECT_TRUE(c->IsOpen());
    EXPECT_EQ(c->Port(), 3);
    EXPECT_EQ(c->InQueCount(), 0);
    EXPECT_EQ(d.GetValue(1), 0.0L);
    dev.Send("x");
    ASSERT_TRUE(PumpUntil([&] { return c->InQueCount() == 1; }));
    d.SimStop();
}

TEST_F(SerialInterfaceTest, SettingsPageOffersEveryNumberAndAppliesTheChoice)
{
    TTestSerialDriver d;
    d.SetComNumber(3);
    TCate* three = d.GetComm();
    three->SetBaudRate(TBaudRate::_115200);

    std::unique_ptr<QDialog> dlg(d.CreateConfigDialog());
    d.ConfigDialog = dlg.get();
    d.getKonfigData();
    auto* combo = qobject_cast<QComboBox*>(d.ComEditor);
    ASSERT_NE(combo, nullptr);
    // The combo index equals the COM number: index 0 is "None" and index 100 is "COM 100".
    ASSERT_EQ(combo->count(), 101);
    EXPECT_EQ(combo->itemText(0).toStdString(), "None");
    EXPECT_EQ(combo->itemText(100).toStdString(), "COM 100");
    EXPECT_EQ(combo->currentIndex(), 3);
    // The line choice shows the current port's baud rate when the page is read.
    EXPECT_EQ(SerialLineChoice().BaudRate, int(TBaudRate::_115200));
    EXPECT_EQ(dlg->windowTitle().toStdString(), d.BiboName());

    combo->setCurrentIndex(8);
    SerialLineChoice().StopBits = int(TStopBits::_2);  // as a driver's row would
    // OK followed by `ApplyConfig` takes number 8 from the combo and keeps the baud rate from the
    // line choice, while the stop bits come from the changed choice.
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    d.ApplyConfig();
    d.ConfigDialog = nullptr;
    EXPECT_EQ(d.ComNumber(), 8);
    EXPECT_EQ(d.GetComm()->BaudRate(), TBaudRate::_115200);
    EXPECT_EQ(d.GetComm()->Stopbits(), TStopBits::_2);

    // Cancel keeps the number.
    dlg.reset(d.CreateConfigDialog());
    d.ConfigDialog = dlg.get();
    d.getKonfigData();
    qobject_cast<QComboBox*>(d.ComEditor)->setCurrentIndex(1);
    // Cancel followed by `RestoreConfig` discards the combo change, leaving the number at 8.
    static_cast<THwPropDialog*>(dlg.get())->CancelClick();
    d.RestoreConfig();
    d.ConfigDialog = nullptr;
    EXPECT_EQ(d.ComNumber(), 8);
}

TEST(SerialLineRows, ListsInEnumerationOrder)
{
    // Each list is indexed by the enumeration's value, so a row's position matches its setting;
    // the baud list has 18 rows.
    EXPECT_EQ(SerialBaudRateList().size(), 18u);
    EXPECT_EQ(SerialBaudRateList()[int(TBaudRate::_256000)], "256000");
    EXPECT_EQ(SerialBaudRateList()[int(TBaudRate::_230400)], "230400");
    EXPECT_EQ(SerialParityList()[int(TParity::Space)], "Space");
    EXPECT_EQ(SerialDataBitsList()[int(TDataBits::_8)], "8");
    EXPECT_EQ(SerialStopBitsList()[int(TStopBits::_1_5)], "1,5");
}

TEST(SerialPortsOfDrivers, NamesAndPins)
{
    // The port names are fixed when the ports are built, so they stay in language 2 after the
    // language goes back to 0.
    SetUiLanguage(2);
    TSerialDOutPort out;
    TSerialDInPort in;
    SetUiLanguage(0);
    EXPECT_EQ(out.Name, "Sortie digitale 8 bits");
    EXPECT_EQ(in.Name, "Entrée digitale 8 bits");
    ASSERT_EQ(out.PinCount(), 8);
    EXPECT_EQ(out.Pins[7]->Name, "Bit 7");
    EXPECT_EQ(out.Pins[7]->ShortName, "DO7");
    EXPECT_EQ(in.Pins[0]->ShortName, "DI0");
    EXPECT_TRUE(in.IsInputPort);
    EXPECT_FALSE(out.IsInputPort);
    EXPECT_EQ(out.Pins[0]->Max, 5.0L);
}
