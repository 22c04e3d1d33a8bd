#pragma once
// One subdevice of a Meilhaus board through the ME-iDS library: the page
// picks a device and one of its subdevices (analog output or input, digital
// I/O, output or input, counter); the pins follow the subdevice's type and
// channel count. At the start of a run every channel is configured (range,
// direction, output mode, counter mode and clock); each step exchanges all
// channels, in one call on PCI and one call a channel on USB.
//
// The calls run on the library's worker (MeIDSWorker): a step hands the
// outputs (or the counter's order) to the interface's job and takes what its
// last exchange read, so readings reach the pins a step or more later.
//
// Reading a project configures nothing: the hardware is set up when a run
// starts.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/meIDSmain/meIDSmain.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vk {

class TPinEdit;

namespace ids {
// Where a pin keeps its settings.
inline int32_t& RangeIndex(TPin& p) { return p.DriverInts[9]; }
inline int32_t& MaxData(TPin& p) { return p.DriverInts[5]; }
inline uint8_t& InputMode(TPin& p) { return p.DriverByte1; } // 0 single ended, 1 differential
// The finest granularity of a digital subdevice's capability flags: 1, 8,
// 16 or 32 bits, 0 for none.
int Granularity(int32_t caps);
// "DIR  0..7" and so on: the label of direction group g at granularity gran.
std::string GroupLabel(int gran, int g);
} // namespace ids

class TIDSPort : public TIOPort {
public:
    TIDSPort();
    std::string ClassName() const override { return "TIDSPort"; }
    // The pins of a subdevice of this type with n channels; names the port.
    void BuildPins(int32_t type, int32_t subdevice, int32_t n);
    int32_t SubdeviceType = 0;
};

// One exchange of an interface with its subdevice, made on the worker. Its
// data belongs to the worker while the job is busy, to the step otherwise.
class TIDSExchange final : public TLibraryJob {
public:
    ~TIDSExchange() override { Leave(); }
    int Exchange(TLibraryWorker& worker) override;

    enum class TKind : uint8_t { Channels, CounterRead, CounterReset, CounterLoad };
    struct TChannel {
        bool Output = false;
        bool Bitwise = false; // a line addressed bit by bit
        bool High = false;
        double Min = 0, Max = 0, Value = 0;
        int32_t MaxData = 0;
        double Read = 0; // an input's value, from the worker
    };
    // Set at the start of a run.
    int32_t Device = 0, Subdevice = 0, Bus = 0, Flags = 0;
    // Sized at the start of a run: a step allocates nothing.
    std::vector<TChannel> Channels;
    std::vector<meids::TSingleEntry> Entries;
    size_t Count = 0; // the channels of this exchange
    TKind Kind = TKind::Channels;
    uint32_t Load = 0;
    int32_t Counted = 0;
    // What the last exchange read waits for a step.
    std::atomic<bool> Fresh{false};
};

class TIDSInterface : public TIOInterface {
public:
    TIDSInterface();
    static constexpr const char* kClassName = "TIDSInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "IDS"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "IDS"; }
    const TSettingsTable& Settings() const override;
    void MachEsJetzt() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;

    TIDSPort& DevicePort() const { return static_cast<TIDSPort&>(*Ports[0]); }
    bool CheckLibrary();
    // Configures every channel of the subdevice (the start of a run).
    void SingleConfig();
    // The page's lists: "NONE" and the devices; the chosen device's subdevices.
    std::vector<std::string> DeviceList() const;
    std::vector<std::string> SubdeviceList(int32_t deviceNo) const;
    // The pin editor's configure button: direction, or range and mode.
    void ConfigurePin(TPinEdit* editor);

    int32_t DeviceNo = 0;
    int32_t SubdeviceNo = 0;
    int32_t Dir0 = 0, Dir1 = 0, Dir2 = 0, Dir3 = 0;
    int32_t OutputMode = 0;
    int32_t CounterMode = 0;
    int32_t ClockRef = 0x40004;
    int32_t ClockIndex = 0;
    int32_t Spare = 0;
    int32_t TrigChannel = 0, TrigType = 0, TrigEdge = 0, ConfigFlags = 0;
    int32_t SingleFlags = 0;
    int32_t BusType = 0;

private:
    void CounterStep();
    // Page handlers.
    void DeviceChanged();
    void SubdeviceChanged();
    void ClockChanged();
    void AdaptRows();
    void InstallPinHook();
    int32_t PageDevice() const;
    int32_t PageSubdevice() const;
    // The clocks of the chosen counter: text and reference constant.
    std::vector<std::pair<std::string, int32_t>> clocks_;
    TIDSExchange exchange_;
    // Counter edges seen while an exchange was under way, made next.
    bool resetPending_ = false;
    bool loadPending_ = false;
    uint32_t loadValue_ = 0;
};

} // namespace vk
