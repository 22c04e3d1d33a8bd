/*
 * Switches the eight relays of an addressed relay card over a COM port by writing one five-byte
 * frame per change and reading nothing back. TK8056 holds the card address, clamps it, and copies
 * it into the output port's CardAddress at construction, on address changes, after ApplyConfig, at
 * SimStart and after loading. The port packs its low eight pin bits into a byte, builds the frame
 * with RelayFrame, writes it at 2400 baud and then waits. The address is streamed ahead of the
 * base record and the COM number after it.
 */
#include "hardware/serial/IO_Velleman_K8056_Relaiskarte.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcK8056, "velmarok.driver.k8056")

TK8056OutPort::TK8056OutPort()
{
    Name = ByLanguage("Relais", "Relays", "Relais");
    // Clearing first leaves the port with exactly the eight pins added below.
    FreePins();
    for (int k = 1; k <= 8; ++k)
        AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(k), "R" + std::to_string(k), 0, 5,
               false);
    SetInputPort(false);
}

void TK8056::RelayFrame(uint8_t card, uint8_t relays, uint8_t frame[5])
{
    frame[0] = 13;
    frame[1] = card;
    frame[2] = 'B';
    frame[3] = relays;
    // The five bytes add up to a multiple of 256.
    frame[4] = uint8_t(256 - (frame[0] + frame[1] + frame[2] + frame[3]) % 256);
}

void TK8056OutPort::MachEsJetzt()
{
    // Returning before LastSent changes lets the pattern go out once a port is there.
    if (!Comm || Comm->Port() == 0)
        return;
    const uint8_t m = uint8_t(GetBits16() & 0xFF);
    // The card takes relay 1 in the top bit.
    uint8_t relays = 0;
    // Pins 1 and 2 on (m = 0x03) give relays = 0xC0.
    for (int i = 0; i < 8; ++i)
        if (m & (1 << i))
            relays |= uint8_t(0x80 >> i);
    if (relays == LastSent)
        return;
    // A failed rate change is logged, and the frame is written anyway.
    try {
        // Another interface on the same line may have changed the rate.
        Comm->SetBaudRate(TBaudRate::___2400);
    } catch (const ECommError& e) {
        qCWarning(lcK8056) << e.what();
    }
    uint8_t frame[5];
    TK8056::RelayFrame(CardAddress, relays, frame);
    Comm->Write(frame, 5);
    LastSent = relays;
    Wait(kK8056Wait);
}

TK8056::TK8056()
{
    Name = "Velleman K8056";
    HelpContext = 37000;
    Ports.push_back(std::make_unique<TK8056OutPort>());
    BuildPinList();
    OutputPinCount = 8;
    // Called after the port exists, so the port gets address 1.
    SetKartenAdresse(1);
}

std::string TK8056::BiboName()
{
    return ByLanguage("Velleman K8056\rRelaiskarte", "Velleman K8056\rRelay card", "Carte relais\rVelleman K8056");
}

void TK8056::SetKartenAdresse(int a)
{
    // 0 becomes 1 and 300 becomes 255.
    address_ = std::clamp(a, 1, 255);
    CopyAddressToPorts();
}

void TK8056::CopyAddressToPorts()
{
    // The base copy runs first. The dynamic_cast then sets CardAddress only on K8056 ports and
    // skips any others.
    TSerialInterface::CopyAddressToPorts();
    for (auto& p : Ports)
        if (auto* k = dynamic_cast<TK8056OutPort*>(p.get()))
            k->CardAddress = uint8_t(address_);
}

void TK8056::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    c->SetBaudRate(TBaudRate::___2400);
    c->SetDatabits(TDataBits::_8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_1);
    c->SetMultimeter(false);
    c->SetBisteGDM(false);
}

void TK8056::SimStart()
{
    // Pushes the current address to the port before the base starts the run.
    SetKartenAdresse(address_);
    TSerialInterface::SimStart();
}

const TSettingsTable& TK8056::Settings() const
{
    // The address belongs to the project, not to the hardware settings file.
    static const TSettingsTable table = TSerialInterface::Settings().With({{
        .Kind = TSettingKind::Integer,
        .Id = "Address",
        .Label = TDriverText::Computed(
            [](TIOInterface&) { return HwTranslate("Adresse") + " (" + HwTranslate("Karte") + ")"; }),
        .Access = Number<TK8056>([](TK8056& k) { return int64_t(k.KartenAdresse()); },
                                 [](TK8056& k, int64_t v) { k.SetKartenAdresse(int(v)); }),
        .Min = 1,
        .Max = 255,
        .Default = 1,
        .Editor = TSettingEditor::Spin,
        .Width = 90,
    }});
    return table;
}

void TK8056::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    // Config changes can replace ports or settings, so the address is pushed again.
    CopyAddressToPorts();
}

void TK8056::writeToStream(TStream& s, TWriter& w)
{
    // Order: address, base record, COM number. readFromStream reads the three in that order.
    w.WriteInteger(address_);
    TSerialInterface::writeToStream(s, w);
    w.WriteInteger(ComNumber());
}

void TK8056::readFromStream(TStream& s, TReader& r)
{
    SetKartenAdresse(r.ReadInteger());
    TSerialInterface::readFromStream(s, r);
    SetComNumber(r.ReadInteger());
    // Restored after the base loader, together with the port's address.
    OutputPinCount = 8;
    CopyAddressToPorts();
}

} // namespace vk
