// Two circuits, one with a TCP link server and one with a client, prepared
// and stepped by the engine as two programs would run them.
#include "comm/NetLinks.h"
#include "comm/io_TCP.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "support/CircuitParts.h"
#include "support/NetPeers.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// A circuit: value and enable sources into the link's TX and EN, its RX into
// a readout.
struct LinkCircuit {
    TPlatine sheet;
    TBTHardware* hw = nullptr;
    TTestSource* value = nullptr;
    TTestSource* enable = nullptr;
    TTestProbe* readout = nullptr;

    LinkCircuit(int mode, uint16_t port)
    {
        auto comp = MakeObject<TBTHardware>();
        auto link = std::make_unique<TTCP>();
        link->Mode = mode;
        link->TcpPort = port;
        link->Channel = 9;
        comp->SetInterface(std::move(link));
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        // sources first: the link sends this step's values
        value = &Place(sheet, MakeObject<TTestSource>(), 300, comp->In(0).Y - 40);
        enable = &Place(sheet, MakeObject<TTestSource>(), 300, comp->In(1).Y - 40 + 400);
        hw = &static_cast<TBTHardware&>(sheet.AddObject(std::move(comp)));
        TBauteilPin& rx = PinNamed(hw->Outputs, "RX");
        readout = &Place(sheet, MakeObject<TTestProbe>(), 1600, rx.Y - 40);
        sheet.AddWire(WiringPoint(value->Out(0)), WiringPoint(hw->In(0)));
        sheet.AddWire(WiringPoint(enable->Out(0)), {enable->Out(0).X + 100, enable->Out(0).Y});
        sheet.AddWire({enable->Out(0).X + 100, enable->Out(0).Y}, {enable->Out(0).X + 100, hw->In(1).Y});
        sheet.AddWire({enable->Out(0).X + 100, hw->In(1).Y}, WiringPoint(hw->In(1)));
        sheet.AddWire(WiringPoint(rx), WiringPoint(readout->In(0)));
        sheet.SelectAll(false);
        enable->Value = 5;
    }
};

} // namespace

TEST(LinkCircuits, ServerAndClientCircuitsExchangeAValue)
{
    RegisterCoreClasses();
    RegisterHardwareClasses();
    TNetLinks links;
    const uint16_t port = vk::test::FreeTcpPort();
    LinkCircuit server(1, port), client(0, port);
    ASSERT_EQ(client.hw->In(0).Driver, nullptr);   // not prepared yet

    Program().Running = true;
    server.sheet.PrepareSimulation();
    links.RunStarted();
    client.sheet.PrepareSimulation();
    EXPECT_EQ(client.hw->In(0).Driver, &client.value->Out(0));

    client.value->Value = 3.25L;
    server.value->Value = -7;
    const bool arrived = vk::test::WaitUntil([&] {
        client.sheet.SimStep();
        server.sheet.SimStep();
        return server.readout->Value == 3.25L && client.readout->Value == -7.0L;
    });
    EXPECT_TRUE(arrived) << "server read " << double(server.readout->Value) << ", client read "
                         << double(client.readout->Value);

    client.sheet.SimStopAll();
    server.sheet.SimStopAll();
    links.RunStopped();
    Program().Running = false;
}
