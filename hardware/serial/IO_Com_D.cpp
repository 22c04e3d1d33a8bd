/*
 * Uses the control lines of a COM port as digital pins. SimStart opens the COM device named by the
 * base address without blocking, makes a TSerialLines object for it, and hands the descriptor and
 * that object to both ports. At each step the output port sets DTR, RTS and break from its pins,
 * and the input port copies the modem status bits into its pins. SimStop closes the device and
 * hands -1 to the ports, which then skip their steps. Loading turns stored UART addresses into COM
 * numbers and adds the transmit pin to older files.
 */
#include "hardware/serial/IO_Com_D.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialSettings.h"
#include "hardware/serial/SerialTty.h"

#include <QLoggingCategory>

#include <fcntl.h>
#include <unistd.h>

namespace vk {

Q_LOGGING_CATEGORY(lcComD, "velmarok.driver.comd")

TCOM_DOutPort::TCOM_DOutPort()
{
    Name = ByLanguage("COM-Ausgänge", "COM outputs", "Sorties COM");
    FreePins();
    AddPin("Data terminal ready", "DTR", 0, 5, false);
    AddPin("Ready to send", "RTS", 0, 5, false);
    AddPin("Transmit data", "TXD", 0, 5, false);
    SetInputPort(false);
}

void TCOM_DOutPort::MachEsJetzt()
{
    // Every step, changed or not: a line someone else touched is set again.
    if (BaseAddress <= 0 || !Lines || Fd < 0)
        return;
    // Pin i drives lines[i]: DTR, RTS, then TXD as break, so a high TXD pin holds the transmit
    // line in break.
    const TSerialLines::TLine lines[] = {TSerialLines::Dtr, TSerialLines::Rts, TSerialLines::Break};
    // Bounded by PinCount, so a port with fewer pins sets only the lines it has.
    for (int i = 0; i < 3 && i < PinCount(); ++i)
        Lines->SetLine(Fd, lines[i], Pins[size_t(i)]->IsHigh());
}

TCOM_DInPort::TCOM_DInPort()
{
    Name = ByLanguage("COM-Eingänge", "COM inputs", "Entrées COM");
    FreePins();
    AddPin("Clear to send", "CTS", 0, 5, false);
    AddPin("Data set ready", "DSR", 0, 5, false);
    AddPin("Ring indicator", "RI", 0, 5, false);
    AddPin("Data carrier detect", "DCD", 0, 5, false);
    SetInputPort(true);
}

void TCOM_DInPort::MachEsJetzt()
{
    if (BaseAddress <= 0 || !Lines || Fd < 0)
        return;
    uint32_t status = 0;
    // A failed read keeps the inputs as they are.
    if (Lines->GetModemStatus(Fd, status) != 0)
        return;
    // Same order as the pins CTS, DSR, RI, DCD; RLSD is the status bit of DCD.
    const uint32_t bits[] = {MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON};
    for (int i = 0; i < 4 && i < PinCount(); ++i)
        Pins[size_t(i)]->SetBool(status & bits[i]);
}

TCOM_D::TCOM_D()
{
    Name = "COM-Port";
    HelpContext = 18755;
    Legacy = true;
    Ports.push_back(std::make_unique<TCOM_DOutPort>());
    Ports.push_back(std::make_unique<TCOM_DInPort>());
    BuildPinList();
    // Address 0 means no port, so SimStart opens nothing until a COM number is chosen.
    BaseAddress = 0;
    CopyAddressToPorts();
}

TCOM_D::~TCOM_D()
{
    // Closes a descriptor that is still open if the object goes away during a run.
    if (fd_ >= 0)
        ::close(fd_);
}

std::string TCOM_D::BiboName() { return ByLanguage("COM-Port\r(direkt)", "COM-Port\r(direct)", "Port COM\r(direct)"); }

void TCOM_D::HandToPorts()
{
    auto* out = static_cast<TCOM_DOutPort*>(Ports[0].get());
    auto* in = static_cast<TCOM_DInPort*>(Ports[1].get());
    // Both ports share the one descriptor and lines object; lines_ keeps ownership.
    out->Fd = in->Fd = fd_;
    out->Lines = in->Lines = lines_.get();
}

void TCOM_D::SimStart()
{
    TIOInterface::SimStart();
    // A descriptor left over from an earlier start is closed before the device is opened again.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (BaseAddress > 0) {
        const std::string path = ComDevicePath(BaseAddress);
        // O_NONBLOCK keeps open from waiting for the carrier, and O_NOCTTY keeps the port from
        // becoming the controlling terminal.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            qCInfo(lcComD) << "cannot open" << path.c_str();
        else
            lines_ = MakeSerialLines();
    }
    HandToPorts();
}

void TCOM_D::SimStop()
{
    TIOInterface::SimStop();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // The ports get -1 and skip later steps; lines_ is kept until the next start.
    HandToPorts();
}

void TCOM_D::MachEsJetzt()
{
    if (PortWaiting())
        return;
    for (auto& p : Ports)
        p->MachEsJetzt();
}

void TCOM_D::Reset()
{
    ResetByRestart(*this);
}

const TSettingsTable& TCOM_D::Settings() const
{
    static const TSettingsTable table{
        {LineChoiceRow("COM", TSerialPortTable::Size - 1, [](TIOInterface&) { return SerialComList(); })}};
    return table;
}

void TCOM_D::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TCOM_D::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // The ports receive the new COM number before Reset restarts the interface.
    CopyAddressToPorts();
    Reset();
}

int ComNumberOfStoredAddress(int32_t stored)
{
    switch (stored) {
    // Example: 0x2F8 gives 2, a stored 7 stays 7, and 0x100 or -1 gives 0.
    case 0x3F8: return 1;
    case 0x2F8: return 2;
    case 0x3E8: return 3;
    case 0x2E8: return 4;
    default: return stored >= 0 && stored <= 19 ? stored : 0;
    }
}

void TCOM_D::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // The conversion has to run before CopyAddressToPorts so the ports get the COM number.
    BaseAddress = ComNumberOfStoredAddress(BaseAddress);
    TIOPort& out = *Ports[0];
    if (out.PinCount() < 3) {
        // Files from before the transmit line.
        TPin* txd = out.AddPin("TXD", "TXD", 0, 5, false);
        // The added pin gets the output flag and the 0..5 raw range of the other outputs, and the
        // pin list is rebuilt so it shows up.
        txd->IsOutput = 1;
        txd->RawMin = 0;
        txd->RawMax = 5;
        BuildPinList();
    }
    CopyAddressToPorts();
}

} // namespace vk
