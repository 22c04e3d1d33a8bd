/*
 * Drives line-clocked modules through a serial port object's handshake lines. Every operation
 * first checks a per-transfer failure flag. The first failure (a closed port, missing lines, a
 * comm exception, or a short write) records one message and turns later calls of that transfer
 * into no-ops until Begin. A line port passes a failed transfer to its owning module, which
 * reports one problem per run.
 */
#include "hardware/cards/ComLines.h"

#include "hardware/cards/ByteModules.h"
#include "hardware/core/DRV_Com.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/SerialSettings.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace vk {

bool TComLines::Open() const { return port_.Comm && port_.Comm->IsOpen(); }

void TComLines::Fail(const char* why)
{
    if (failed_)
        return;
    failed_ = true;
    // snprintf truncates a long reason to fit the 160-byte buffer and keeps it terminated.
    std::snprintf(error_, sizeof error_, "%s", why);
}

void TComLines::Escape(int function)
{
    if (failed_)
        return;
    if (!Open()) {
        Fail("the port closed during a transfer");
        return;
    }
    try {
        // A false result from Escape means the port object cannot set that line.
        if (!port_.Comm->Escape(function))
            Fail("the port has no handshake lines");
    } catch (const ECommError& e) {
        Fail(e.what());
    }
}

void TComLines::SetDtr(bool on) { Escape(on ? SETDTR : CLRDTR); }
void TComLines::SetRts(bool on) { Escape(on ? SETRTS : CLRRTS); }
void TComLines::SetBreakOnly(bool on) { Escape(on ? SETBREAK : CLRBREAK); }

void TComLines::SetBreak(bool on)
{
    SetBreakOnly(on);
    // The queues are purged only if the break succeeded, because a failure can mean Comm is absent
    // or closed.
    if (!failed_) {
        port_.Comm->PurgeIn();
        port_.Comm->PurgeOut();
    }
}

// After a failure, or on a closed port, both input lines read as false.
bool TComLines::Cts() { return !failed_ && Open() && port_.Comm->GetModemLine(1); }
bool TComLines::Dsr() { return !failed_ && Open() && port_.Comm->GetModemLine(2); }

void TComLines::WriteByte(uint8_t b)
{
    if (failed_)
        return;
    if (!Open()) {
        Fail("the port closed during a transfer");
        return;
    }
    if (port_.Comm->Write(&b, 1) != 1)
        Fail("a byte could not be written to the port");
}

void TComLines::Wait(double ms)
{
    if (!failed_)
        port_.Wait(ms);
}

void TComLines::Sleep(int ms)
{
    if (!failed_)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TLinePort::TransferOk()
{
    if (Lines.Ok())
        return true;
    // The message is prefixed with the owner's COM label, and the owner itself suppresses repeats
    // within a run.
    if (Owner)
        Owner->Problem(ComLabel(uint8_t(Owner->ComNumber())) + ": " + Lines.Error());
    return false;
}

void TLineModule::OwnPorts()
{
    // Only ports that are TLinePort get an owner; other ports are skipped.
    for (auto& p : Ports)
        if (auto* lp = dynamic_cast<TLinePort*>(p.get()))
            lp->Owner = this;
}

void TLineModule::SimStart()
{
    // Reset before the base start, so that a problem from the previous run does not hide this
    // run's first report.
    ProblemShown = false;
    TSerialInterface::SimStart();
    // A COM number of 0 is reported as no port chosen.
    if (ComNumber() == 0)
        Problem(ByLanguage("Kein COM-Port gew\u00E4hlt", "No COM port chosen", "Aucun port COM choisi"));
}

void TLineModule::MachEsJetzt()
{
    // Steps are skipped entirely while the interface is not running.
    if (!Running)
        return;
    TSerialInterface::MachEsJetzt();
}

const TSettingsTable& TLineModule::Settings() const { return ComByteSettings(); }

void TLineModule::Problem(const std::string& what)
{
    if (ProblemShown)
        return;
    ProblemShown = true;
    ReportSerialProblem(Name, what);
}

} // namespace vk
