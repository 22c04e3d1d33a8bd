/*
 * Drives two kinds of relay card. In the serial chain, each card's output port turns its eight
 * pins into a byte in its step. When that byte is due, the port writes a four-byte frame to the
 * shared COM port, asking the interface first whether the pause since the last frame has passed.
 * The printer-port card's single port opens the LPT device at the start of a run and writes one
 * byte, without blocking, whenever the pattern changes; it reopens the device after hard errors.
 * Both kinds mark the pattern as due again after a failed write and report only the first failure
 * of a run.
 */
#include "hardware/serial/Io_rel.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialSettings.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QLoggingCategory>
#include <QSpinBox>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vk {

Q_LOGGING_CATEGORY(lcRelay, "velmarok.driver.relay")

// ---------------------------------------------------------------------------
// Serial cards

TSerRelaisOutPort::TSerRelaisOutPort(int card) : Card(uint8_t(card))
{
    // Short pin names join the card and relay numbers; card 2, relay 3 is "2K3". Relay k is pin
    // k-1.
    Name = ByLanguage("Relaiskarte ", "Relay card ", "Carte relais ") + std::to_string(card);
    FreePins();
    for (int k = 1; k <= 8; ++k)
        AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(k),
               std::to_string(card) + "K" + std::to_string(k), 0, 5, false);
    SetInputPort(false);
}

// The frame is a leading 3, the card number, the relay byte, then the XOR of the first three. For
// card 1 with relays 1 and 2 on (0x03), it is 3, 1, 3, 3^1^3 = 1.
void TSerRelais::RelayFrame(uint8_t card, uint8_t relays, uint8_t frame[4])
{
    frame[0] = 3;
    frame[1] = card;
    frame[2] = relays;
    frame[3] = uint8_t(3 ^ card ^ relays);
}

void TSerRelaisOutPort::SimStart()
{
    TSerialPort::SimStart();
    SendDue = true;
}

void TSerRelaisOutPort::MachEsJetzt()
{
    // Nothing is sent without a COM object or with port number 0.
    if (!Comm || Comm->Port() == 0)
        return;
    const uint8_t relays = uint8_t(GetBits16() & 0xFF);
    if (relays == LastSent && !SendDue)
        return;
    if (Owner && !Owner->FrameSlotFree())
        return; // the card before still has its pause: a later step
    // The rate is set before every frame; a failure to set it is only logged, and the write is
    // still tried.
    try {
        Comm->SetBaudRate(TBaudRate::__19200);
    } catch (const ECommError& e) {
        qCWarning(lcRelay) << e.what();
    }
    uint8_t frame[4];
    TSerRelais::RelayFrame(Card, relays, frame);
    if (Comm->Write(frame, 4) != 4) {
        // A closed or vanished port took nothing: the card keeps its old
        // pattern, so the frame goes out again in the next step.
        SendDue = true;
        if (Owner)
            Owner->FrameNotWritten(*this);
        return;
    }
    // Only a complete four-byte write updates LastSent, clears SendDue and starts the owner's
    // pause.
    LastSent = relays;
    SendDue = false;
    if (Owner)
        Owner->FrameSent();
}

// No pause is active before the first frame of a run. A frame at tick 1000 frees the slot at 1010,
// and at 1005 the slot is still closed.
bool TSerRelais::FrameSlotFree() const
{
    if (!framePaused_)
        return true;
    const uint32_t now = GetClock().TickCountMs();
    // A tick count that went back (wrapped) ends the pause.
    return now < lastFrame_ || now - lastFrame_ >= kFramePauseMs;
}

void TSerRelais::FrameSent()
{
    framePaused_ = true;
    lastFrame_ = GetClock().TickCountMs();
}

void TSerRelais::FrameNotWritten(const TSerRelaisOutPort& port)
{
    // Only the first failure of a run is reported; SimStart clears the flag.
    if (failureReported_)
        return;
    failureReported_ = true;
    const std::string message = port.Name + ": " +
                                ByLanguage("Relaisbefehl nicht gesendet, er wird wiederholt",
                                           "relay command not sent; it is sent again",
                                           "commande de relais non envoy\u00E9e, elle sera r\u00E9p\u00E9t\u00E9e");
    qCWarning(lcRelay) << Name.c_str() << message.c_str();
    ReportSerialProblem(Name, message);
}

TSerRelais::TSerRelais()
{
    Name = ByLanguage("serielle Relaiskarten", "Relay cards (COM)", "Carte relais (COM)");
    HelpContext = 37000;
    Legacy = true;
    SetKartenAnz(1);
    BaseAddress = 0;
    CopyAddressToPorts();
}

std::string TSerRelais::BiboName()
{
    return ByLanguage("Relaiskarte\rseriell (CONRAD)", "Relay card\r(serial)", "Carte relais\r(série)");
}

std::string TSerRelais::Beschriftung()
{
    return ByLanguage("Relaiskarte an COM", "Relay card (COM)", "Carte relais (COM)");
}

// The count is clamped, so 0 gives 1 and 75 gives 60. All ports are then made anew, so every card
// starts with SendDue set and LastSent 0.
void TSerRelais::SetKartenAnz(int n)
{
    cards_ = std::clamp(n, 1, 60);
    FreePorts();
    for (int c = 1; c <= cards_; ++c) {
        auto port = std::make_unique<TSerRelaisOutPort>(c);
        port->Owner = this;
        Ports.push_back(std::move(port));
    }
    BuildPinList();
    OutputPinCount = 8 * cards_;
    CopyAddressToPorts();
}

void TSerRelais::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    // The card's line format is 19200 baud, 8 data bits, no parity and one stop bit, with
    // SetMultimeter and SetBisteGDM off.
    c->SetBaudRate(TBaudRate::__19200);
    c->SetDatabits(TDataBits::_8);
    c->SetMultimeter(false);
    c->SetBisteGDM(false);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_1);
}

void TSerRelais::SimStart()
{
    // Failure reporting and the frame pause start over before the base start; the setup frame is
    // then written once per run.
    failureReported_ = false;
    framePaused_ = false;
    TSerialInterface::SimStart();
    const uint8_t setup[4] = {1, 1, 0, 0};
    GetComm()->Write(setup, 4);
}

const TSettingsTable& TSerRelais::Settings() const
{
    static const TSettingsTable table = TSerialInterface::Settings().With(
        {{.Kind = TSettingKind::Custom,
          .Id = "Cards",
          .Shown = [](TIOInterface& i) { return !i.IsRunning && !i.IsRunOnly; },
          .Build = [](TIOInterface& i, THwPropDialog& d) { static_cast<TSerRelais&>(i).AddCardRow(d); }}});
    return table;
}

void TSerRelais::AddCardRow(THwPropDialog& d)
{
    // The spin box starts at the current count with a range of 1 to 60. Each change rebuilds the
    // ports at once, so the pin editor is given the new list.
    pageCards_ = cards_;
    auto* spin = qobject_cast<QSpinBox*>(d.AddSpin(HwTranslate("Karten"), pageCards_, 1, 60, 90));
    if (!spin)
        return;
    // The pin list of the page follows the count at once.
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [this](int n) {
        SetKartenAnz(n);
        PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    });
}

void TSerRelais::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    // Eight pins per card, so 3 cards give 24.
    OutputPinCount = 8 * cards_;
    CopyAddressToPorts();
}

void TSerRelais::writeToStream(TStream& s, TWriter& w)
{
    // Written as card count, then base data, then COM number; readFromStream reads in the same
    // order.
    w.WriteInteger(cards_);
    TSerialInterface::writeToStream(s, w);
    w.WriteInteger(ComNumber());
}

void TSerRelais::readFromStream(TStream& s, TReader& r)
{
    // The ports are built from the count before the base data is read. Afterwards the cards are
    // numbered 1, 2, ... by position.
    SetKartenAnz(r.ReadInteger());
    TSerialInterface::readFromStream(s, r);
    SetComNumber(r.ReadInteger());
    for (size_t i = 0; i < Ports.size(); ++i)
        if (auto* p = dynamic_cast<TSerRelaisOutPort*>(Ports[i].get()))
            p->Card = uint8_t(i + 1);
    OutputPinCount = 8 * cards_;
    CopyAddressToPorts();
}

// ---------------------------------------------------------------------------
// Printer-port card

TRelaiskarteOutPort::TRelaiskarteOutPort()
{
    Name = ByLanguage("Relais der Relaiskarte", "Relay outputs", "Sorties relais");
    FreePins();
    for (int i = 0; i < 8; ++i)
        AddPin(ByLanguage("Relais an D", "Relay at D", "Relais en D") + std::to_string(i),
               "RL" + std::to_string(i + 1), 0, 5, false);
    SetInputPort(false);
}

void TRelaiskarteOutPort::Reset()
{
    LastWritten = 0xFF;
    FirstWrite = true;
    TDOutPort::Reset();
}

TRelaiskarteOutPort::~TRelaiskarteOutPort() { CloseDevice(); }

// Closes only an open descriptor and then marks it closed, so repeated calls do nothing.
void TRelaiskarteOutPort::CloseDevice()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TRelaiskarteOutPort::SimStart()
{
    TDOutPort::SimStart();
    FirstWrite = true;
    failureReported_ = false;
    CloseDevice();
    path_.clear();
    // A base address of 0 or less means no port was chosen: path_ stays empty and every step
    // returns at once.
    if (BaseAddress <= 0)
        return;
    // Opened once for the run: an open and a close in every step that
    // writes may each wait on the printer (a close waits for the output to
    // drain).
    path_ = LptDevicePath(BaseAddress);
    // A failed open leaves fd_ at -1; path_ is kept so MachEsJetzt can try again.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void TRelaiskarteOutPort::SimStop()
{
    CloseDevice();
    TDOutPort::SimStop();
}

void TRelaiskarteOutPort::MachEsJetzt()
{
    if (BaseAddress <= 0 || path_.empty())
        return;
    const uint8_t relays = uint8_t(GetBits16() & 0xFF);
    if (relays == LastWritten && !FirstWrite)
        return;
    // A device missing at the start is looked for again when a byte is due.
    if (fd_ < 0)
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Non-blocking: a printer that takes nothing leaves the byte for a later step.
    const bool written = fd_ >= 0 && ::write(fd_, &relays, 1) == 1;
    // EAGAIN and EINTR keep the device open, since the printer was only busy or the call was
    // interrupted.
    if (!written && fd_ >= 0 && errno != EAGAIN && errno != EINTR)
        CloseDevice(); // gone: opened again for the next try
    if (!written) {
        // The card keeps its old pattern: the byte is written again in the
        // next step; the failure is said once per run.
        FirstWrite = true;
        if (!failureReported_) {
            failureReported_ = true;
            const std::string message = "LPT " + std::to_string(BaseAddress) + " (" + path_ + "): " +
                                        ByLanguage("das Relaismuster wurde nicht geschrieben",
                                                   "the relay pattern was not written",
                                                   "le motif des relais n'a pas \u00E9t\u00E9 \u00E9crit");
            qCWarning(lcRelay) << message.c_str();
            ReportSerialProblem(Name, message);
        }
        return;
    }
    // A success also clears the failure flag, so a later failure in the same run is reported
    // again.
    LastWritten = relays;
    FirstWrite = false;
    failureReported_ = false;
}

TRelaiskarte::TRelaiskarte()
{
    Name = ByLanguage("LPT-Relaiskarte", "Relay card (LPT)", "Carte relais (LPT)");
    HelpContext = 37000;
    Legacy = true;
    // One port of eight relays, with no LPT chosen until the dialog sets BaseAddress.
    Ports.push_back(std::make_unique<TRelaiskarteOutPort>());
    BuildPinList();
    OutputPinCount = 8;
    BaseAddress = 0;
    CopyAddressToPorts();
}

std::string TRelaiskarte::BiboName()
{
    return ByLanguage("Relaiskarte\ran LPT", "Relay card\r(parallel)", "Carte relais\r(parallèle)");
}

std::string TRelaiskarte::Beschriftung()
{
    return ByLanguage("Relaiskarte an LPT", "Relay card (LPT)", "Carte relais (LPT)");
}

void TRelaiskarte::Reset()
{
    ResetByRestart(*this);
}

const TSettingsTable& TRelaiskarte::Settings() const
{
    static const TSettingsTable table{{LineChoiceRow("LPT", 3, [](TIOInterface&) {
        return std::vector<std::string>{HwTranslate("Kein"), "LPT 1", "LPT 2", "LPT 3"};
    })}};
    return table;
}

void TRelaiskarte::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The pin editor is pointed at this interface's port list after the base has filled the
    // dialog.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TRelaiskarte::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // The chosen address is copied to the port, whose SimStart opens the device from it.
    CopyAddressToPorts();
}

void TRelaiskarte::BuildInfoLines()
{
    InfoLines.clear();
    // The line names the card and then either "LPT n" or "keine" when no port is chosen.
    InfoLines.push_back(Name + ": " + (BaseAddress > 0 ? "LPT " + std::to_string(BaseAddress) : std::string("keine")));
}

} // namespace vk
