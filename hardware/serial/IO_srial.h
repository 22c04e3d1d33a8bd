#pragma once
// Base of the hardware interfaces that reach their device through a COM port.
// All interfaces with one COM number share one serial-port object from the
// table of 101 entries (0 = none): the first to start a run applies its line
// settings and opens it, the others use it as they find it, the first to stop
// closes it for all.
#include "hardware/framework/Io_ports.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vk {

class TCate;

// The table of serial-port objects, index = COM number 0..100. The main
// window owns one for the life of the program; while it lives it is the
// table every serial interface uses (without one, a table of the process
// serves, so tools and tests need none). Destroying it closes and frees every
// object left in it.
//
// An object is created on first use and freed when the last interface of its
// number is gone or changes to another number, so no port keeps an object
// that another interface freed.
class TSerialPortTable {
public:
    static constexpr int Size = 101;

    TSerialPortTable();
    ~TSerialPortTable();
    TSerialPortTable(const TSerialPortTable&) = delete;
    TSerialPortTable& operator=(const TSerialPortTable&) = delete;

    static TSerialPortTable& Current();
    // The table with this id while it lives, else null.
    static TSerialPortTable* Alive(uint64_t id);
    uint64_t Id() const { return id_; }

    // The object of number n, or null (also for n outside 0..100).
    TCate* Find(int n) const;
    // Stores a new object at n unless there is one; returns the object.
    TCate* Create(int n);
    // Frees every object.
    void Clear();

    int Users(int n) const;
    void AddUser(int n);
    // The last user gone: the object of n is freed.
    void RemoveUser(int n);

private:
    std::array<std::unique_ptr<TCate>, Size> ports_;
    std::array<int, Size> users_{};
    TSerialPortTable* previous_ = nullptr;
    uint64_t id_;
};

// The shared texts of line-setting rows (list index = enumeration value).
const std::vector<std::string>& SerialBaudRateList();
const std::vector<std::string>& SerialParityList();
const std::vector<std::string>& SerialDataBitsList();
const std::vector<std::string>& SerialStopBitsList();

// The four remembered line settings (indices into the lists above): the
// settings page of any serial interface fills them from the shared object of
// its number, and its OK writes them to the object of the chosen number.
// Drivers that show line-setting rows bind their rows to these.
struct TSerialLineChoice {
    int BaudRate = 6;  // 9600
    int Parity = 0;
    int DataBits = 4;  // 8
    int StopBits = 0;
};
TSerialLineChoice& SerialLineChoice();

// Items of the COM row: Translate("Kein"), then "COM 1" .. "COM 100".
std::vector<std::string> SerialComList();
// The COM row (settings key "COM") that serial drivers put in their tables.
struct TSettingRow;
TSettingRow SerialComRow();

// A port that holds its interface's shared serial-port object.
class TSerialPort : public TIOPort {
public:
    std::string ClassName() const override { return "TSerialPort"; }
    TCate* Comm = nullptr;  // set by TSerialInterface::CopyAddressToPorts
};

class TSerialDOutPort : public TSerialPort {
public:
    TSerialDOutPort();
    std::string ClassName() const override { return "TSerialDOutPort"; }
};

class TSerialDInPort : public TSerialPort {
public:
    TSerialDInPort();
    std::string ClassName() const override { return "TSerialDInPort"; }
};

class TSerialInterface : public TIOInterface {
public:
    TSerialInterface();
    ~TSerialInterface() override;
    static constexpr const char* kClassName = "TSerialInterface";
    std::string ClassName() const override { return kClassName; }

    // 0 (none) .. 100; the base address carries a copy.
    int16_t ComNumber() const { return comNumber_; }
    // The COM row's combo box while the page is open.
    QWidget* ComEditor = nullptr;

    // The shared object of the current number, created (with this driver's
    // defaults) when its entry is empty.
    TCate* GetComm();
    // The driver's line settings; the base closes the object when it is set
    // to a port.
    virtual void SetComDefaults();
    // Switches to number n; nothing for n outside 0..100 or the current one.
    void SetComNumber(int n);

    void CopyAddressToPorts() override;
    void SimStart() override;
    void SimStop() override;
    void Reset() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void BuildInfoLines() override;
    const TSettingsTable& Settings() const override;

protected:
    // The COM number and the four line settings, as the drivers with line
    // settings store them after the base record. A setting out of range in a
    // stream leaves the object on its current one.
    void WriteComLine(TWriter& w);
    void ReadComLine(TReader& r);

private:
    // The table this interface counts as a user of (the current one when
    // that is gone).
    TSerialPortTable& Table();

    int16_t comNumber_ = 0;
    uint64_t tableId_ = 0;
};

} // namespace vk
