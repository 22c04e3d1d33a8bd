/*
 * Drives an eight-relay card through one output port. Each step examines one relay in turn and
 * writes a one-byte command when its pin level differs from LastState or its Unsent bit is set,
 * then waits 10 ms. Unsent is reset to 0xFF each run, so every relay is sent once. The interface
 * sets 9600 baud 8N1 and stores its COM number after the base stream data.
 */
#include "hardware/serial/io_sorvek_USB_Relaiskarte.h"

#include "core/Translation.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcSorvekRelais, "velmarok.driver.sorvekrelais")

namespace {
// Milliseconds waited after every step (the card's pace).
constexpr double kRelaisWait = 10;
} // namespace

TSorvekRelaisOutPort::TSorvekRelaisOutPort()
{
    Name = HwTranslate("Relais");
    for (int n = 1; n <= 8; ++n)
        AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n), "RL" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void TSorvekRelaisOutPort::SimStart()
{
    TSerialPort::SimStart();
    Unsent = 0xFF;
    WriteWarned = false;
}

void TSorvekRelaisOutPort::MachEsJetzt()
{
    // With no port chosen, nothing is sent and Next does not advance.
    if (!Comm || Comm->Port() == 0)
        return;
    // An out-of-range Next, such as 0 or 9, starts again at relay 1.
    const int n = Next >= 1 && Next <= 8 ? Next : 1;
    if (TPin* p = Pin(n - 1)) {
        const bool high = p->IsHigh();
        const uint8_t bit = uint8_t(1u << (n - 1));
        // For relay 3 the bit is 0x04, and switching it on sends 3|0x80 = 0x83.
        if (high != p->LastState || (Unsent & bit)) {
            const uint8_t command = Command(n, high);
            if (Comm->Write(&command, 1) == 1) {
                // LastState follows the pin only after a full write, so a failed command still
                // counts as a change next time.
                p->LastState = high;
                Unsent = uint8_t(Unsent & ~bit);
            } else {
                // Not taken as sent: the relay's next turn tries again.
                Unsent = uint8_t(Unsent | bit);
                // Once a run: a port that did not open fails at every step.
                if (!WriteWarned)
                    qCWarning(lcSorvekRelais) << "command" << command << "not written";
                WriteWarned = true;
            }
        }
    }
    // Round robin: 3 becomes 4, and 8 becomes 1.
    Next = n % 8 + 1;
    // The wait comes even on steps that sent nothing.
    Wait(kRelaisWait);
}

TSorvekRelais::TSorvekRelais()
{
    Name = ByLanguage("SORVEK USB-Relaiskarte", "SORVEK USB relay card", "Carte relais USB SORVEK");
    HelpContext = 37000;
    Legacy = true;
    Ports.push_back(std::make_unique<TSorvekRelaisOutPort>());
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

std::string TSorvekRelais::BiboName()
{
    return ByLanguage("SORVEK\rUSB-Relaiskarte", "SORVEK\rUSB relay card", "SORVEK\rCarte relais USB");
}

std::string TSorvekRelais::Beschriftung()
{
    return ByLanguage("USB-Relaiskarte", "USB relay card", "Carte relais USB");
}

void TSorvekRelais::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    c->SetBaudRate(TBaudRate::___9600);
    c->SetDatabits(TDataBits::_8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_1);
    c->SetMultimeter(false);
    c->SetBisteGDM(false);
}

void TSorvekRelais::writeToStream(TStream& s, TWriter& w)
{
    TSerialInterface::writeToStream(s, w);
    // The COM number follows the base data, in the same order readFromStream reads it.
    w.WriteInteger(ComNumber());
}

void TSorvekRelais::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    SetComNumber(r.ReadInteger());
    // Output count and port addresses are set again after loading.
    OutputPinCount = 8;
    CopyAddressToPorts();
}

} // namespace vk
