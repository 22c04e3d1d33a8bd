#pragma once
// The system-information component: one of 80 items about the computer,
// the locale, the memory, the processors or this program, as text on "$I",
// its name on "$N". Items that this system has no counterpart for give
// "(Unbekannt)", locale items without a value "Hallo".
#include "components/Strings.h"
#include "core/ComponentRow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk {

// Busy share of each processor between the last two refreshes.
class TCpuUsageReader {
public:
    virtual ~TCpuUsageReader() = default;
    virtual void Refresh() = 0;
    virtual int Count() const = 0;
    // 0..1; 0 before two refreshes or when no time passed between them.
    virtual double Usage(int cpu) const = 0;
};

// Reads the kernel's processor times (/proc/stat, or another file of that
// form).
class TProcStatCpuReader : public TCpuUsageReader {
public:
    explicit TProcStatCpuReader(std::string file = "/proc/stat");
    void Refresh() override;
    int Count() const override { return int(busy_.size()); }
    double Usage(int cpu) const override;

private:
    struct Times {
        unsigned long long busy = 0, total = 0;
    };
    std::string file_;
    std::vector<Times> last_;
    std::vector<double> busy_;
};

// What the items about the program read of the windows above the component
// library; the program's composition fills them.
struct TProgramInfoSource {
    std::function<std::string()> PanelCaption;
    std::function<int()> ActivePanel;         // counting from 1
    std::function<bool()> WebServerRunning;
};
TProgramInfoSource& ProgramInfoSource();

// The item names, by the index a project stores.
constexpr int kSystemInfoItemCount = 80;
const std::vector<std::string>& SystemInfoItemNames();
// Where each item comes from here, one line per item (for the help and the tests).
const char* SystemInfoItemSource(int item);
// The value of one item now; the processor items are not among them (they
// need the component's reader and clock).
std::string SystemInfoValue(int item);

extern const TComponentRow kStrInfoRow;

class TBTStrInfo : public TStamped<TStrBT, kStrInfoRow> {
    VK_CLASS(TBTStrInfo)
public:
    TBTStrInfo();
    ~TBTStrInfo() override;

    enum { outName = 0, outValue = 1 };
    static constexpr int kFirstCpuItem = 72, kLastCpuUsageItem = 78, kCpuCountItem = 79;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;

    int32_t Item = 0;
    std::unique_ptr<TCpuUsageReader> Cpu;
    std::string LastCpuTime;   // the clock's text at the last processor update
};

void RegisterSystemInfoClasses();

} // namespace vk
