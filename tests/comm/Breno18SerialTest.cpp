// The BRENO18 module's ports, request and answer coding, and the serial form
// against a scripted module on a pseudo-terminal.
#include "DorvanSim.h"
#include "support/HexText.h"
#include "SerialModuleSim.h"
#include "comm/io_SORVEK_Multi.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <chrono>

using namespace vk;
using namespace vk::test;

namespace {

std::string request(TIOInterface& itf)
{
    // The request is built into a buffer of the fixed request size and returned as spaced hex.
    uint8_t r[kBreno18RequestSize];
    BuildBreno18Request(itf, r);
    return Hex(std::string(reinterpret_cast<char*>(r), sizeof r));
}

// What the module's thread uses is made before the thread starts and goes
// after it has stopped: a base ahead of the simulator.
struct SerialModuleState {
    Breno18Model model;
    // When set, the next answer loses its last byte; the flag clears after that one answer.
    bool dropNextByte = false;
};

// The module on COM 7: every 7-byte request gets its 15 bytes.
struct SerialModule : SerialModuleState, SerialModuleSim {
    SerialModule()
        : SerialModuleSim(7, 7, [this](const std::string& request) {
              // Each request gets the model's 15-byte answer.
              std::string a = model.Handle(reinterpret_cast<const uint8_t*>(request.data()), 15);
              if (dropNextByte) {
                  a.pop_back();
                  dropNextByte = false;
              }
              return a;
          })
    {
    }
};

} // namespace

TEST(Breno18Ports, NamesOrderAndMergedPins)
{
    TSORVEK_Multi m;
    // Ten ports: read B, C, D (0-2), write B, C, D (3-5), direction B, C, D (6-8) and ADC (9).
    ASSERT_EQ(m.Ports.size(), 10u);
    struct { int port; const char* name; const char* pin0; const char* short0; const char* short5; } rows[] = {
        {0, "Port B (read) ", "Port B (read) 0", "B0", "B5"},
        {2, "Port D (read) ", "Port D (read) 2", "D2", "D7"},
        {4, "Port C (write) ", "Port C (write) 0", "C0", "C5"},
        {6, "Data Direction B (HI=INPUT)", "Data Direction B0", "DRB0", "DRB5"},
        {8, "Data Direction D (HI=INPUT)", "Data Direction D2", "DRD2", "DRD7"},
        {9, "ADC", "ADC 0", "ADC0", "ADC5"},
    };
    for (auto r : rows) {
        TIOPort& p = *m.Ports[size_t(r.port)];
        EXPECT_EQ(p.Name, r.name);
        ASSERT_EQ(p.PinCount(), 6);
        // Port D's pins start at D2, so pin 0 is D2 and pin 5 is D7.
        EXPECT_EQ(p.Pins[0]->Name, r.pin0);
        EXPECT_EQ(p.Pins[0]->ShortName, r.short0);
        EXPECT_EQ(p.Pins[5]->ShortName, r.short5);
    }
    // Converter pins have the raw range 0..1023.
    EXPECT_EQ(m.Ports[9]->Pins[3]->RawMax, 1023);
    EXPECT_TRUE(m.Ports[3]->Pins[0]->DirectionSelectable);
    // 36 outputs of ports 3-8 first, then the 24 inputs of ports 0-2 and 9.
    EXPECT_EQ(m.PinCount(), 60);
    EXPECT_EQ(m.OutputPinCount, 36);
    EXPECT_EQ(m.OutputPinShortName(0), "B0");
    // Output 18 lies 3 ports × 6 pins in, at the first pin of port 6, DRB0; input 23 is the last
    // of 4 × 6 inputs, ADC5.
    EXPECT_EQ(m.OutputPinShortName(18), "DRB0");
    EXPECT_EQ(m.InputPinShortName(0), "B0");
    EXPECT_EQ(m.InputPinShortName(23), "ADC5");
    EXPECT_EQ(m.Praefix(), "µKelt");
    EXPECT_EQ(m.Name, "µKelt / BRENO18");
}

TEST(Breno18Coding, RequestsFromDirectionAndWritePins)
{
    TSORVEK_Multi m;
    // With no direction or write pin set, the request shows the defaults.
    EXPECT_EQ(request(m), "03 FF FF FF 00 00 00");
    Breno18Port(m, kBrenoDir + 0).Pins[0]->SetValue(5);
    // DRB0 high on its own changes the second byte from FF to FE.
    EXPECT_EQ(request(m), "03 FE FF FF 00 00 00");
    Breno18Port(m, kBrenoWrite + 2).Pins[0]->SetValue(5); // D2
    Breno18Port(m, kBrenoDir + 2).Pins[5]->SetValue(5);   // DRD7
    Breno18Port(m, kBrenoWrite + 1).Pins[5]->SetValue(5); // C5
    Breno18Adc(m).RefSource = 1;
    // D2, DRD7, C5 and source 1 together; the source also shows in the first byte, 01 here and 00
    // below.
    EXPECT_EQ(request(m), "01 FE FF 7F 00 20 04");
    Breno18Adc(m).RefSource = 0;
    EXPECT_EQ(request(m).substr(0, 2), "00");
}

TEST(Breno18Coding, AnswerSetsReadPinsAndScalesTheConverters)
{
    TSORVEK_Multi m;
    TSORVEK_MultiAInPort& adc = Breno18Adc(m);
    adc.RefSource = 1;
    // Source 1 with VRef 5000 mV makes the full scale 5.0 V.
    adc.VRef = 5000;
    uint8_t a[15] = {0x21, 0x00, 0xFC, 0x03, 0xFF, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    ApplyBreno18Answer(m, a);
    EXPECT_DOUBLE_EQ(double(adc.Pins[0]->Value), 5.0);
    // 2.5024 is 5000 mV × 512 / 1023, about 2.50244 V.
    EXPECT_NEAR(double(adc.Pins[1]->Value), 2.5024, 1e-4);
    EXPECT_EQ(adc.Pins[0]->Max, 5.0L);
    EXPECT_EQ(Breno18Port(m, kBrenoRead + 0).GetBits16(), 0x21);
    EXPECT_EQ(Breno18Port(m, kBrenoRead + 2).GetBits16(), 0x3F) << "D2..D7 all high";
}

TEST(Breno18Serial, OneByteAStepAndTheRequestDelay)
{
    FakeClock clock;
    ScopedClock use(clock);
    SerialModule module;
    module.Locked([&] {
        module.model.External[0] = 0x05;
        module.model.Adc[2] = 1023;
    });
    TSORVEK_Multi m;
    m.SetComNumber(7);
    m.RequestDelay = 500;
    // Direction B all high makes port B inputs, and D2's write pin is set.
    Breno18Port(m, kBrenoDir + 0).SetBits16(0x3F); // port B all inputs
    Breno18Port(m, kBrenoWrite + 2).SetBits16(0x01); // D2 driven high
    m.SimStart();
    // The clock reaches the settle time, so the first step may send.
    clock.AdvanceMs(TBreno18Settle::kSettleMs);
    ASSERT_TRUE(m.GetComm()->IsOpen()) << m.GetComm()->LastError();
    // The port runs at 57600 baud on both ends of the pseudo-terminal.
    EXPECT_EQ(m.GetComm()->BaudRate(), TBaudRate::__57600);
    EXPECT_EQ(module.dev.Pty().Settings().BaudRate, 57600u);

    m.MachEsJetzt(); // the request
    // Waits in real time until the module has all 7 bytes.
    ASSERT_TRUE(module.dev.WaitReceived(7));
    EXPECT_EQ(Hex(module.Requests().at(0)), "03 C0 FF FF 00 00 04");
    // All 15 answer bytes are queued before the steps are counted, so each step takes exactly one
    // byte.
    ASSERT_TRUE(PumpUntil([&] { return m.GetComm()->InQueCount() >= 15; }));
    for (int i = 0; i < 14; ++i)
        m.MachEsJetzt();
    // After 14 steps, 14 bytes are collected and no pin has changed yet, because an answer is
    // applied only when it is complete.
    EXPECT_EQ(m.CollectedAnswer().size(), 14u);
    EXPECT_EQ(Breno18Port(m, kBrenoRead).GetBits16(), 0);
    // The fifteenth byte completes the answer.
    m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    EXPECT_EQ(Breno18Port(m, kBrenoRead).GetBits16(), 0x05);
    EXPECT_NEAR(double(Breno18Adc(m).Pins[2]->Value), 1.1, 1e-9);
    EXPECT_EQ(Breno18Port(m, kBrenoRead + 2).GetBits16(), 0x01) << "D2 as the module drives it";

    // The next request waits for the delay.
    m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    // 501 ms puts the clock past the delay.
    clock.AdvanceMs(501);
    m.MachEsJetzt();
    EXPECT_TRUE(m.Awaiting());
    m.SimStop();
}

TEST(Breno18Serial, LostByteIsGivenUpAndTheNextAnswerIsInStep)
{
    FakeClock clock;
    ScopedClock use(clock);
    SerialModule module;
    module.Locked([&] {
        // The first answer arrives one byte short.
        module.dropNextByte = true;
        module.model.External[1] = 0x2A;
    });
    TSORVEK_Multi m;
    m.SetComNumber(7);
    Breno18Port(m, kBrenoDir + 1).SetBits16(0x3F);
    m.SimStart();
    clock.AdvanceMs(TBreno18Settle::kSettleMs);
    m.MachEsJetzt();
    ASSERT_TRUE(PumpUntil([&] { return m.GetComm()->InQueCount() >= 14; }));
    // Twenty more steps cannot complete a 14-byte answer.
    for (int i = 0; i < 20; ++i)
        m.MachEsJetzt();
    EXPECT_TRUE(m.Awaiting()) << "14 bytes: still waiting";
    // 1001 ms later the step gives up the incomplete answer.
    clock.AdvanceMs(1001);
    m.MachEsJetzt(); // gives the answer up
    EXPECT_FALSE(m.Awaiting());
    // The following step sends a new request, and this time it is answered in full.
    m.MachEsJetzt(); // a new request
    ASSERT_TRUE(PumpUntil([&] { return m.GetComm()->InQueCount() >= 15; }));
    for (int i = 0; i < 15; ++i)
        m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    EXPECT_EQ(Breno18Port(m, kBrenoRead + 1).GetBits16(), 0x2A);
    // Exactly two requests reached the module.
    EXPECT_EQ(module.Requests().size(), 2u);
    m.SimStop();
}

TEST(Breno18Serial, StartReturnsAtOnceAndNoRequestGoesOutBeforeTheSettleTime)
{
    FakeClock clock;
    ScopedClock use(clock);
    SerialModule module;
    TSORVEK_Multi m;
    m.SetComNumber(7);
    // The start is timed on the real clock.
    const auto t0 = std::chrono::steady_clock::now();
    m.SimStart();
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_TRUE(m.GetComm()->IsOpen()) << m.GetComm()->LastError();
    EXPECT_LT(took, std::chrono::milliseconds(TBreno18Settle::kSettleMs)) << "the start waits on no one";

    for (int i = 0; i < 3; ++i)
        m.MachEsJetzt();
    clock.AdvanceMs(TBreno18Settle::kSettleMs - 1);
    m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    // 50 ms of real time pass with no byte at the module.
    EXPECT_FALSE(module.dev.WaitReceived(1, 50)) << "nothing sent within the settle time";

    clock.AdvanceMs(1);
    m.MachEsJetzt();
    EXPECT_TRUE(m.Awaiting());
    EXPECT_TRUE(module.dev.WaitReceived(kBreno18RequestSize));

    // The next run settles again.
    m.SimStop();
    // A new start resets the settle time; the fake clock has not moved, so the first step sends
    // nothing.
    m.SimStart();
    m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    m.SimStop();
}

TEST(Breno18Serial, ClosedPortDoesNothing)
{
    TSerialPortTable table;
    TSORVEK_Multi m;
    m.SimStart(); // COM 0: no port
    m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    m.SimStop();
}

TEST(Breno18Serial, StreamAndSettingsPage)
{
    TSerialPortTable table;
    TSORVEK_Multi a;
    a.SetComNumber(12);
    Breno18Adc(a).RefSource = 1;
    Breno18Adc(a).VRef = 5000;
    a.RequestDelay = 250;
    Breno18Port(a, kBrenoDir).Pins[1]->SetValue(5);
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TSORVEK_Multi b;
    b.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.ComNumber(), 12);
    EXPECT_EQ(Breno18Adc(b).RefSource, 1);
    EXPECT_EQ(Breno18Adc(b).VRef, 5000);
    EXPECT_EQ(b.RequestDelay, 250);
    // DRB1 was set before writing, so the bits read back as 0x02.
    EXPECT_EQ(Breno18Port(b, kBrenoDir).GetBits16(), 0x02);
    EXPECT_EQ(b.OutputPinCount, 36);

    b.ConfigDialog = b.CreateConfigDialog();
    b.getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(b.ConfigDialog);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> labels;
    for (int i = 0; i < d->RowCount(); ++i)
        labels.push_back(d->PropScrollbox->Row(size_t(i))->Label);
    EXPECT_EQ(labels, (std::vector<std::string>{"COM", "ADC VREF", "SOURCE", "VREF [mV] ", "Optionen",
                                                 "Request Delay [ms] "}));
    // Row 2 is the SOURCE combo; its item 2, INTERNAL 1.1 V, is stored as RefSource 2.
    auto* source = qobject_cast<QComboBox*>(d->RowEditor(2));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->itemText(2), "INTERNAL 1.1 V");
    source->setCurrentIndex(2);
    // Row 5 is the request delay.
    qobject_cast<QSpinBox*>(d->RowEditor(5))->setValue(40);
    // OK takes the page's values, and ApplyConfig then writes them to b.
    d->OkClick();
    b.ApplyConfig();
    delete b.ConfigDialog;
    b.ConfigDialog = nullptr;
    EXPECT_EQ(Breno18Adc(b).RefSource, 2);
    EXPECT_EQ(b.RequestDelay, 40);
}
