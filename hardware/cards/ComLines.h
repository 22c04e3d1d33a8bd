#pragma once
// Modules clocked through the handshake lines of the shared serial-port
// object: the lines of a port's object as THandshakeLines, and the base of
// the interfaces that drive such modules. A line that cannot be set or a port
// that closes ends the transfer at once; the interface says so once per run
// and the pins keep their values.
#include "hardware/cards/VModulBits.h"
#include "hardware/core/IO_srial.h"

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
    void Wait(double ms) override;
    void Sleep(int ms) override;
    bool Ok() const override { return !failed_; }

private:
    void Escape(int function);
    void Fail(const char* why);
    TSerialPort& port_;
    bool failed_ = false;
    char error_[160] = "";
};

// An input port of a line-clocked module.
class TLinePort : public TSerialPort {
public:
    TLinePort() : Lines(*this) {}
    TComLines Lines;
    TLineModule* Owner = nullptr;
    // Whether the transfer just made succeeded; if not, the owner is told.
    bool TransferOk();
};

class TLineModule : public TSerialInterface {
public:
    // The base's start (which reports a port that does not open), and one
    // message when no port is chosen.
    void SimStart() override;
    void MachEsJetzt() override;
    // The COM number as one byte after the inherited record.
    const TSettingsTable& Settings() const override;
    // A problem of this run, reported the first time only.
    void Problem(const std::string& what);
    bool ProblemShown = false;

protected:
    // Ties the ports to this interface (after they were added).
    void OwnPorts();
};

} // namespace vk
