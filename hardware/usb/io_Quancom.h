#pragma once
// Quancom cards through the QLIB library (DLL_QLIB.h).
//
// TQuancom_USBREL8 drives one of four eight-channel USB cards: two relay
// cards (outputs written when they change, switched off at the end of a run)
// and two opto-input cards (read every step).
//
// The QLIB function components each make one library call per step on any
// card QLIB knows, chosen by its card-type id and device number: read or
// write 1..64 digital lines, write or read an analog value, or run a special
// job on a falling clock.
//
// The calls talk to the cards over USB: they run on the library's worker
// (QlibWorker), one at a time, each component resting 10 ms after its call;
// a step hands over what to write and takes what was read last, which
// reaches the pins a step or more later.
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <atomic>
#include <cstdint>

namespace vk {

constexpr int kQuancomWait = 10;

// The worker that makes the QLIB calls of a run.
TLibraryWorker& QlibWorker();

class TQuancom_USBREL8_DOutPort : public TDOutPort, public TLibraryJob {
public:
    TQuancom_USBREL8_DOutPort();
    std::string ClassName() const override { return "TQuancom_USBREL8_DOutPort"; }
    void SetCardType(int t);
    void MachEsJetzt() override;
    int Exchange(TLibraryWorker& worker) override;
    // Relays off (only while a card is open): handed to the worker during a
    // run, written at once after it (the end of a run).
    void Reset() override;
    // Start of a run, before the worker has the port.
    void Begin();
    uint32_t Handle = 0;
    uint8_t CardType = 0;
    // Kept from run to run: relays that are all off at a start are not written.
    uint16_t Last = 0;

private:
    std::atomic<uint16_t> wanted_{0};
    // What the card holds as far as this run wrote it (the worker's).
    std::atomic<uint16_t> written_{0};
    TLatestValue<uint16_t> latest_;
    uint16_t reading_ = 0;
};

class TQuancom_USBREL8 : public TIOInterface {
public:
    TQuancom_USBREL8();
    ~TQuancom_USBREL8() override;
    static constexpr const char* kClassName = "TQuancom_USBREL8";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "QCOM"; }
    std::string BiboName() override { return "Quancom"; }
    std::string Beschriftung() override { return "Quancom"; }

    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    // 0 USBREL8, 1 USBREL8LC, 2 USBOPTO8, 3 USBOPTO8LC.
    void SetCardType(int t);
    int CardType() const { return cardType_; }
    // The QLIB card-type id of a card type.
    static uint32_t CardTypeId(int t);
    bool EnsureLibrary();
    TQuancom_USBREL8_DOutPort& Port() { return static_cast<TQuancom_USBREL8_DOutPort&>(*Ports[0]); }
    uint32_t Handle = 0;

private:
    int cardType_ = 0;
};

// ---- QLIB function components ----

// What a component asks the worker to do, and what the worker read.
struct TQlibOrder {
    uint8_t Function = 0;
    uint32_t Channel = 0, Mode = 0;
    uint64_t Value = 0;
    uint32_t Args[3] = {};
    int Rest = kQuancomWait;
};
struct TQlibReading {
    uint64_t Bits = 0;
};

class TQuancomPort : public TIOPort, public TLibraryJob {
public:
    std::string ClassName() const override { return "TQuancomPort"; }
    virtual void SetWidth(int function) { (void)function; }
    int Exchange(TLibraryWorker& worker) override;
    // On the worker: the call of an order. In the step: what was read.
    virtual void Transfer(const TQlibOrder& order) { (void)order; }
    virtual void Collect(const TQlibReading& reading) { (void)reading; }
    void TakeReading();
    uint32_t Handle = 0;
    uint8_t Function = 0;
    int32_t Channel = 0;
    int32_t Mode = 0;

protected:
    void Order(const TQlibOrder& order);
    TQlibOrder Plain() const { return {.Function = Function, .Channel = uint32_t(Channel), .Mode = uint32_t(Mode)}; }
    void Put(const TQlibReading& r) { latest_.Put(r); }

private:
    TLatestValue<TQlibOrder> order_;
    TLatestValue<TQlibReading> latest_;
    TQlibReading reading_;
};

class TQuancomInterface : public TIOInterface {
public:
    TQuancomInterface();
    ~TQuancomInterface() override;
    static constexpr const char* kClassName = "TQuancomInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "QLIB"; }
    std::string Beschriftung() override { return "QLIB"; }
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    int RunConfigDialog() override;
    bool EnsureLibrary();
    // Stores the function, lets the port rebuild its pins.
    void SetFunction(int f);
    TQuancomPort& Port() { return static_cast<TQuancomPort&>(*Ports[0]); }

    int32_t CardTypeId = 0;   // 0..255
    int32_t DeviceNumber = 0; // 0..15
    uint32_t Handle = 0;
};

class TQuancom_DINPort : public TQuancomPort {
public:
    TQuancom_DINPort() { Name = "DIN"; }
    std::string ClassName() const override { return "TQuancom_DINPort"; }
    void SetWidth(int function) override;
    void MachEsJetzt() override;
    void Transfer(const TQlibOrder& order) override;
    void Collect(const TQlibReading& reading) override;
};

class TQuancom_DOUTPort : public TQuancomPort {
public:
    TQuancom_DOUTPort() { Name = "DOUT"; }
    std::string ClassName() const override { return "TQuancom_DOUTPort"; }
    void SetWidth(int function) override;
    void MachEsJetzt() override;
    void Transfer(const TQlibOrder& order) override;
    uint64_t Last = 0;
};

class TQuancom_DAPort : public TQuancomPort {
public:
    TQuancom_DAPort();
    std::string ClassName() const override { return "TQuancom_DAPort"; }
    void MachEsJetzt() override;
    void Transfer(const TQlibOrder& order) override;
    int32_t Last = 0;
};

class TQuancom_ADPort : public TQuancomPort {
public:
    TQuancom_ADPort();
    std::string ClassName() const override { return "TQuancom_ADPort"; }
    void MachEsJetzt() override;
    void Transfer(const TQlibOrder& order) override;
    void Collect(const TQlibReading& reading) override;
};

class TQuancom_SpecialPort : public TQuancomPort {
public:
    TQuancom_SpecialPort();
    std::string ClassName() const override { return "TQuancom_SpecialPort"; }
    void MachEsJetzt() override;
    void Transfer(const TQlibOrder& order) override;
    void Collect(const TQlibReading& reading) override;
};

class TQuancom_ReadDI : public TQuancomInterface {
public:
    TQuancom_ReadDI();
    static constexpr const char* kClassName = "TQuancom_ReadDI";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rRead DI"; }
    const TSettingsTable& Settings() const override;
};

class TQuancom_WriteDO : public TQuancomInterface {
public:
    TQuancom_WriteDO();
    static constexpr const char* kClassName = "TQuancom_WriteDO";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rWrite DO"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
};

class TQuancom_WriteDA : public TQuancomInterface {
public:
    TQuancom_WriteDA();
    static constexpr const char* kClassName = "TQuancom_WriteDA";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rWrite DA"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
};

class TQuancom_ReadAD : public TQuancomInterface {
public:
    TQuancom_ReadAD();
    static constexpr const char* kClassName = "TQuancom_ReadAD";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rRead AD"; }
    const TSettingsTable& Settings() const override;
};

class TQuancom_SpecialFunc : public TQuancomInterface {
public:
    TQuancom_SpecialFunc();
    static constexpr const char* kClassName = "TQuancom_SpecialFunc";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rSpecial Command"; }
    const TSettingsTable& Settings() const override;
};

} // namespace vk
