#pragma once
// Modules clocked through the handshake lines of the shared serial-port
// object: the lines of a port's object as THandshakeLines, and the base of
// the interfaces that drive such modules. A line that cannot be set or a port
// that closes ends the transfer at once; the interface says so once per run
// and the pins keep their values.
//
// Each line call may be a USB control transfer of a millisecond or more, so
// a run's transfers go to a worker of the COM port (TLibraryWorker, one for
// every module on that port): the step hands a port's outputs to its job,
// asks for the transfer and takes its inputs in a later step, once the job
// is done; the bit timing's waits are the worker's pauses. The start of a
// run still makes its few line calls itself, before the worker is attached.
#include "hardware/framework/LibraryWorker.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/VModulBits.h"

#include <string>

namespace vk {

class TLineModule;

class TComLines final : public THandshakeLines {
public:
    explicit TComLines(TSerialPort& port) : port_(port) {}

    // The port object is open (a closed one is left alone, silently).
    bool Open() const;
    // A new transfer: an earlier failure is forgotten.
    void Begin() { failed_ = false; }
    // Why the last transfer failed.
    const char* Error() const { return error_; }

    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    // The port object's break, which also discards both queues.
    void SetBreak(bool on) override;
    // The break alone, without the queue purge.
    void SetBreakOnly(bool on);
    bool Cts() override;
    bool Dsr() override;
    // One byte out on the transmit line (the USB modules clock with it).
    void WriteByte(uint8_t b);
    // Without a worker the port's wait; on one its pause (a stop ends it at
    // once), below a millisecond a plain sleep.
    void Wait(double ms) override;
    void Sleep(int ms) override;
    bool Ok() const override { return !failed_; }
    // The worker the transfers run on from now on; null: the caller's thread.
    void UseWorker(TLibraryWorker* worker) { worker_ = worker; }

private:
    void Escape(int function);
    void Fail(const char* why);
    // A pause on the worker; false when a stop cut it short.
    bool Pause(double ms);
    TSerialPort& port_;
    TLibraryWorker* worker_ = nullptr;
    bool failed_ = false;
    char error_[160] = "";
};

// A port of a line-clocked module. Its step (MachEsJetzt) takes the result
// of the transfer its job finished, then hands over what the next one needs
// and asks for it; the three parts below are what a module defines.
class TLinePort : public TSerialPort {
public:
    TLinePort() : Lines(*this), job_(*this) {}
    TComLines Lines;
    TLineModule* Owner = nullptr;
    // Whether the transfer just made succeeded; if not, the owner is told.
    bool TransferOk();

    void SimStart() override;
    // Nothing while the port object is closed or the transfer runs.
    void MachEsJetzt() override;
    // The next transfer is the module's reset (ResetTransfer), asked for now.
    void StartReset();
    TLibraryJob& Job() { return job_; }

protected:
    // In a step, the job idle: copies what the transfer needs into the
    // port's own fields; false: no transfer this time.
    virtual bool Prepare() { return false; }
    // On the worker: the transfer's line calls, over the fields Prepare
    // filled; returns the milliseconds to rest before the next.
    virtual int Transfer() { return 0; }
    // In a step, after the transfer ended (ok: it succeeded; a failure was
    // said already): takes its results.
    virtual void Deliver(bool ok) { (void)ok; }
    // On the worker: the reset sequence StartReset asked for.
    virtual void ResetTransfer() {}

private:
    class TJob final : public TLibraryJob {
    public:
        explicit TJob(TLinePort& port) : port_(port) {}
        ~TJob() override { Leave(); }
        int Exchange(TLibraryWorker&) override;

    private:
        TLinePort& port_;
    };
    // Asks for the job's transfer; Lines forget an earlier failure.
    void Ask();
    TJob job_;
    // Handed over with the job: the transfer is the reset; one has ended
    // (written on the worker, read in a step once the job is idle).
    bool reset_ = false;
    bool ended_ = false;
};

class TLineModule : public TSerialInterface {
public:
    // Leaves the worker before the ports go.
    ~TLineModule() override;
    // The base's start (which reports a port that does not open), and one
    // message when no port is chosen; then the ports' jobs join the worker
    // of the COM port.
    void SimStart() override;
    // The jobs leave (a transfer under way ends first) before the port closes.
    void SimStop() override;
    void MachEsJetzt() override;
    // The COM number as one byte after the inherited record.
    const TSettingsTable& Settings() const override;
    // A problem of this run, reported the first time only.
    void Problem(const std::string& what);
    bool ProblemShown = false;

    // The worker of this run's COM port; null while none runs.
    TLibraryWorker* Worker() const { return worker_; }

protected:
    // Ties the ports to this interface (after they were added).
    void OwnPorts();

private:
    void LeaveWorker();
    TLibraryWorker* worker_ = nullptr;
};

} // namespace vk
