#pragma once
// What every serial-port object of the process shares: the map from COM
// numbers to device paths, where problems are reported, and the modem-line
// backend made for each port as it opens. Set from any thread; a lock
// guards them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vk {

class TSerialLines;

// Device path of COM n from the settings; the default is /dev/ttyS<n-1>.
std::string ComDevicePath(int n);
// Device path of the printer port LPT n (key "LPT<n>" of the same section);
// the default is /dev/lp<n-1>.
std::string LptDevicePath(int n);
// The settings file that maps COM numbers to paths; empty restores
// "<program folder>/Settings/SERIAL.INI".
void SetComSettingsFile(std::string path);
std::string ComSettingsFile();

// "NoPort" for 0; else "COM<m>" (m <= 9) or "\\.\COM<m>" for the low 7 bits m.
std::string PortName(uint8_t n);
// "COM<m>" for the low 7 bits m, as messages name a port.
std::string ComLabel(uint8_t n);

// Where a problem that no caller sees as an error is reported (a port that
// cannot be opened at the start of a run, a device that vanished during it).
// Called on the user-interface thread. The default is a warning message box;
// empty restores it.
using TSerialProblemReporter = std::function<void(const std::string& caption, const std::string& message)>;
void SetSerialProblemReporter(TSerialProblemReporter reporter);
void ReportSerialProblem(const std::string& caption, const std::string& message);

// Creates the modem-line backend of each port object as it opens; tests
// install a recording one. Empty restores the tty ioctls.
using TSerialLinesFactory = std::function<std::unique_ptr<TSerialLines>()>;
void SetSerialLinesFactory(TSerialLinesFactory factory);

// A new modem-line backend from the installed factory, else the tty one.
std::unique_ptr<TSerialLines> MakeSerialLines();

} // namespace vk
