/*
 * Carries out the handshake-line transfers of line-clocked modules and moves them onto the COM
 * port's worker. TComLines wraps the port object's line calls so that the first failure of a
 * transfer is kept, and every later call of that transfer does nothing until Begin clears it. A
 * port's step runs only while its job is idle. It takes the finished transfer's result, asks
 * Prepare whether another transfer is wanted, and requests the job. The job's Exchange then runs
 * Transfer or ResetTransfer on the worker and sets ended_. TLineModule attaches every port's job
 * at run start and detaches them before a stop or its destruction.
 */
#include "hardware/serial/ComLines.h"

#include "hardware/framework/HwServices.h"
#include "hardware/serial/ByteModules.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialSettings.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace vk {

bool TComLines::Open() const { return port_.Comm && port_.Comm->IsOpen(); }

void TComLines::Fail(const char* why)
{
    // Only the first failure is kept, so Error names the cause and not the calls that failed after
    // it.
    if (failed_)
        return;
    failed_ = true;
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
    // A false return (the port has no handshake lines) and a thrown ECommError both count as this
    // transfer's failure.
    try {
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
    // The queues are purged only when the break could be set.
    if (!failed_) {
        port_.Comm->PurgeIn();
        port_.Comm->PurgeOut();
    }
}

// After a failure or with the port closed, both inputs read false without touching the port.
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

bool TComLines::Pause(double ms)
{
    const double span = ms < 0 ? -ms : ms;
    // The sign is ignored. Below one millisecond this is a plain sleep: 0.25 ms sleeps 250
    // microseconds. Longer pauses round to whole milliseconds on the worker: 2.4 gives 2 and 2.5
    // gives 3.
    if (span < 1) {
        std::this_thread::sleep_for(std::chrono::microseconds(long(span * 1000)));
        return true;
    }
    // A stop cuts the pause short and the transfer ends without its pauses,
    // so that the module is left between two transfers, as a step leaves it.
    return worker_->Pause(int(span + 0.5));
}

void TComLines::Wait(double ms)
{
    if (failed_)
        return;
    if (worker_)
        Pause(ms);
    else
        port_.Wait(ms);
}

void TComLines::Sleep(int ms)
{
    if (failed_)
        return;
    if (worker_)
        Pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TLinePort::TransferOk()
{
    if (Lines.Ok())
        return true;
    // Without an Owner (OwnPorts not yet run) the failure is only returned and not reported.
    if (Owner)
        Owner->Problem(ComLabel(uint8_t(Owner->ComNumber())) + ": " + Lines.Error());
    return false;
}

int TLinePort::TJob::Exchange(TLibraryWorker&)
{
    int rest = 0;
    // The reset replaces the transfer and leaves no rest before the next one.
    if (port_.reset_)
        port_.ResetTransfer();
    else
        rest = port_.Transfer();
    // Set on the worker and read by MachEsJetzt only once the job is idle again.
    port_.ended_ = true;
    return rest;
}

void TLinePort::SimStart()
{
    TSerialPort::SimStart();
    // What a job of the last run left is not this run's.
    ended_ = false;
    reset_ = false;
}

void TLinePort::Ask()
{
    Lines.Begin();
    job_.Request();
}

void TLinePort::StartReset()
{
    // A reset never displaces a transfer already under way or requested.
    if (!Lines.Open() || job_.Busy())
        return;
    reset_ = true;
    Ask();
}

void TLinePort::MachEsJetzt()
{
    // Without an attached job (no worker this run) or with a transfer running, the step leaves
    // everything alone, so Prepare and Deliver never overlap Transfer.
    if (!job_.Attached() || job_.Busy())
        return;
    if (ended_) {
        // A port that closed during the transfer is said here too.
        ended_ = false;
        const bool ok = TransferOk();
        // A reset's failure is reported like any other, but it has no result to deliver.
        if (!reset_)
            Deliver(ok);
    }
    // This is cleared before Prepare, so the next request is a normal transfer unless StartReset
    // runs again.
    reset_ = false;
    if (Lines.Open() && Prepare())
        Ask();
}

void TLineModule::OwnPorts()
{
    for (auto& p : Ports)
        if (auto* lp = dynamic_cast<TLinePort*>(p.get()))
            lp->Owner = this;
}

TLineModule::~TLineModule() { LeaveWorker(); }

void TLineModule::SimStart()
{
    ProblemShown = false;
    // The previous run's jobs leave the worker before the base restarts the port.
    LeaveWorker();
    TSerialInterface::SimStart();
    // With no port chosen, no worker is attached, so the ports' steps do nothing this run.
    if (ComNumber() == 0) {
        Problem(ByLanguage("Kein COM-Port gew\u00E4hlt", "No COM port chosen", "Aucun port COM choisi"));
        return;
    }
    if (!GetComm()->IsOpen())
        return;
    // Every module on this COM port shares its worker, so their line calls
    // never interleave.
    TLibraryWorker& w = TLibraryWorker::ForDevice("lines of " + ComLabel(uint8_t(ComNumber())));
    worker_ = &w;
    // UseWorker comes before Attach, so the very first transfer already pauses on the worker.
    for (auto& p : Ports)
        if (auto* lp = dynamic_cast<TLinePort*>(p.get())) {
            lp->Lines.UseWorker(&w);
            w.Attach(lp->Job());
        }
}

void TLineModule::LeaveWorker()
{
    if (!worker_)
        return;
    // The jobs are gathered so that Detach handles them in one call. Afterwards Lines fall back to
    // the caller thread's waits.
    std::vector<TLibraryJob*> jobs;
    std::vector<TLinePort*> ports;
    for (auto& p : Ports)
        if (auto* lp = dynamic_cast<TLinePort*>(p.get())) {
            jobs.push_back(&lp->Job());
            ports.push_back(lp);
        }
    worker_->Detach(jobs);
    for (TLinePort* lp : ports)
        lp->Lines.UseWorker(nullptr);
    worker_ = nullptr;
}

void TLineModule::SimStop()
{
    LeaveWorker();
    TSerialInterface::SimStop();
}

void TLineModule::MachEsJetzt()
{
    if (!Running)
        return;
    TSerialInterface::MachEsJetzt();
}

const TSettingsTable& TLineModule::Settings() const { return ComByteSettings(); }

void TLineModule::Problem(const std::string& what)
{
    // ProblemShown is cleared by SimStart, so each run reports only its first problem.
    if (ProblemShown)
        return;
    ProblemShown = true;
    ReportSerialProblem(Name, what);
}

} // namespace vk
