#pragma once
// The HYGROSENS USB boards, each reached through its type's library (see
// DLL_HygroSens_USB.h): the relay board REL8HC-IN8-USB (8 relays, 8 inputs in
// one exchange), the board with 32 inputs and 32 outputs, and the
// OUT8-IN8-AD4-DA board (8 outputs and 8 inputs like the relay board, plus a
// 4-input 8-bit A/D and an 8-bit D/A converter on its I2C bus). The user
// sets each board's card number (0..31, as on the board); while a run is
// prepared the library is loaded and the card's device index looked up, so
// boards may be replugged between runs. Each port exchanges at most every
// 100 ms.
//
// A library that is missing or a card that is not found is said once per
// run; the run goes on without the board and its inputs keep their values.
// So does a board that stops answering during a run (unplugged): every
// exchange asks the library for the board's error, and one that failed
// changes no input. Every board is closed at the end of its run.
//
// The libraries talk to their boards over USB and may take as long as a
// board wants, so the exchanges run on the library's worker: a step hands
// each due port's bytes over, and the answers reach the pins in a later step.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/DLL_HygroSens_USB.h"

#include <cstdint>
#include <mutex>

namespace vk {

// One port's exchange with its board: what a step hands over and what the
// worker got back.
struct THygroExchange {
    // Asked for and not yet made.
    bool Due = false;
    uint8_t Out[8] = {};
    // The bytes to send or to read.
    int32_t Count = 0;
    // Made, and not yet taken by a step; the bytes read and how many.
    bool Done = false;
    uint8_t In[8] = {};
    int32_t Read = 0;
    // The board's error after the call (0: it answered), and the call.
    int32_t Error = 0;
    const char* Call = "";
};

// A port that exchanges bytes with its board.
class THygroExchangePort {
public:
    virtual ~THygroExchangePort() = default;
    // On the worker: the library call of the exchange; returns its name.
    virtual const char* Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x) = 0;
    // In the step: the answer of an exchange that reached the board.
    virtual void Collect(const THygroExchange& x) { (void)x; }
};

// True once more than 100 ms passed since last (which then becomes now); a
// tick count that went back starts the interval again.
bool HygroPollDue(uint32_t& last);

class THygroUsbBoard : public TIOInterface, public TLibraryJob {
public:
    THygroUsbBoard();
    ~THygroUsbBoard() override;
    // The card number lives in the base address.
    uint8_t CardNumber() const { return uint8_t(BaseAddress & 0xFF); }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    // Loads the library and looks the card up.
    void DetectDevice() override;
    // Opens and enables the board found; says once what keeps it from working.
    void SimStart() override;
    void SimStop() override;
    // Takes the answers, then serves the ports.
    void MachEsJetzt() override;
    // On the worker: the exchanges the ports asked for, in port order.
    int Exchange(TLibraryWorker& worker) override;

    // The library's entries, whether it is loaded and its worker.
    virtual const THygroUsbEntries& Lib() const = 0;
    virtual bool LibLoaded() const = 0;
    virtual bool LoadLib() = 0;
    virtual uint8_t FindIndex(uint8_t card) = 0;
    virtual TLibraryWorker& Worker() const = 0;

    // In the step: the port's exchange is due, with these bytes to send and
    // count bytes to send or read; the worker makes it.
    void Ask(const TIOPort& port, const uint8_t* out, int32_t count);
    // In the step: hands the answers of the exchanges made to their ports
    // (the step does this first).
    void TakeAnswers();
    // Whether the board answered the call; one that did not is said once a run.
    bool Answered(int32_t error, const char* call);

    uint8_t BoardIndex = kNoHygroBoard;
    // Whether the board was opened at this run's start.
    bool Opened = false;
    // Whether this run said that the board stopped answering.
    bool LostSaid = false;

protected:
    static constexpr size_t kSlots = 4;
    // The port of each slot that exchanges (by port index), set by the
    // constructors.
    THygroExchangePort* Exchangers[kSlots] = {};
    // Asks the worker for the exchanges asked for in this step.
    void RequestAsked();

private:
    std::mutex m_;
    THygroExchange slots_[kSlots]; // under m_
    bool asked_ = false;           // this step asked for an exchange
    // What the worker uses during a run.
    const THygroUsbEntries* lib_ = nullptr;
    uint8_t index_ = kNoHygroBoard;
};

// ---- relay board ----

class THT_USB_RELDOutPort : public TDOutPort, public THygroExchangePort {
public:
    THT_USB_RELDOutPort();
    std::string ClassName() const override { return "THT_USB_RELDOutPort"; }
    void MachEsJetzt() override;
    const char* Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x) override;
    void Collect(const THygroExchange& x) override;
    THygroUsbBoard* Board = nullptr;
    uint32_t LastExchange = 0;
    uint8_t InputByte = 0;
};

class THT_USB_RELDInPort : public TDInPort {
public:
    THT_USB_RELDInPort();
    std::string ClassName() const override { return "THT_USB_RELDInPort"; }
    void MachEsJetzt() override;
    THT_USB_RELDOutPort* Outputs = nullptr;
};

class THT_USB_REL : public THygroUsbBoard {
public:
    THT_USB_REL();
    ~THT_USB_REL() override;
    static constexpr const char* kClassName = "THT_USB_REL";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "USBREL-"; }
    std::string BiboName() override { return "HYGROSENS\rREL8HC-IN8-USB"; }
    std::string Beschriftung() override { return "REL8HC-IN8-USB"; }
    const THygroUsbEntries& Lib() const override { return USB8IO; }
    bool LibLoaded() const override { return USB8IOLoaded; }
    bool LoadLib() override { return LoadUSB8IODLL(); }
    uint8_t FindIndex(uint8_t card) override { return USB8IODeviceIndex(card); }
    TLibraryWorker& Worker() const override { return USB8IOWorker(); }
};

// ---- 32-channel board ----

class THT_USB_32In32OutDOutPort : public TIOPort, public THygroExchangePort {
public:
    THT_USB_32In32OutDOutPort();
    std::string ClassName() const override { return "THT_USB_32In32OutDOutPort"; }
    void MachEsJetzt() override;
    const char* Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x) override;
    THygroUsbBoard* Board = nullptr;
    uint32_t LastExchange = 0;
};

class THT_USB_32In32OutDInPort : public TIOPort, public THygroExchangePort {
public:
    THT_USB_32In32OutDInPort();
    std::string ClassName() const override { return "THT_USB_32In32OutDInPort"; }
    void MachEsJetzt() override;
    const char* Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x) override;
    void Collect(const THygroExchange& x) override;
    THygroUsbBoard* Board = nullptr;
    uint32_t LastExchange = 0;
};

class THT_USB_32In32Out : public THygroUsbBoard {
public:
    THT_USB_32In32Out();
    ~THT_USB_32In32Out() override;
    static constexpr const char* kClassName = "THT_USB_32In32Out";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "USB32-"; }
    std::string BiboName() override { return "HYGROSENS\rIN32-OUT32"; }
    std::string Beschriftung() override { return "HYGROSENS USB IN32-OUT32"; }
    const THygroUsbEntries& Lib() const override { return USB32IO; }
    bool LibLoaded() const override { return USB32IOLoaded; }
    bool LoadLib() override { return LoadUSB32IODLL(); }
    uint8_t FindIndex(uint8_t card) override { return USB32IODeviceIndex(card); }
    TLibraryWorker& Worker() const override { return USB32IOWorker(); }
    void SimStart() override;
    // Outputs and inputs take turns.
    void MachEsJetzt() override;
    int32_t NextPort = 0;
};

// ---- OUT8-IN8-AD4-DA board ----

class THT_USB_8841AInPort : public TIOPort, public THygroExchangePort {
public:
    THT_USB_8841AInPort();
    std::string ClassName() const override { return "THT_USB_8841AInPort"; }
    // The input configuration 0..3: its pins (raw 0..255; signed pins
    // -128..127) and its control byte. The pins are made anew only when the
    // configuration differs from the one they were made for.
    void SetMode(int mode);
    void MachEsJetzt() override;
    const char* Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x) override;
    void Collect(const THygroExchange& x) override;
    static uint8_t ControlByteOf(int mode) { return uint8_t(0x44 | (mode & 3) << 4); }
    uint8_t Mode = 0;
    uint8_t PinsMode = 0;
    uint8_t ControlByte = 0x44;
    THygroUsbBoard* Board = nullptr;
    uint32_t LastExchange = 0;
};

class THT_USB_8841AOutPort : public TIOPort, public THygroExchangePort {
public:
    THT_USB_8841AOutPort();
    std::string ClassName() const override { return "THT_USB_8841AOutPort"; }
    void MachEsJetzt() override;
    const char* Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x) override;
    THygroUsbBoard* Board = nullptr;
    THT_USB_8841AInPort* Inputs = nullptr;
    uint32_t LastExchange = 0;
};

class THT_USB_8841 : public THygroUsbBoard {
public:
    THT_USB_8841();
    ~THT_USB_8841() override;
    static constexpr const char* kClassName = "THT_USB_8841";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "HSADDA-"; }
    std::string BiboName() override { return "HYGROSENS\rOUT8-IN8-AD4-DA"; }
    std::string Beschriftung() override { return "HYGROSENS OUT8-IN8-AD4-DA"; }
    const THygroUsbEntries& Lib() const override { return USB8IOADD; }
    bool LibLoaded() const override { return USB8IOADDLoaded; }
    bool LoadLib() override { return LoadUSB8IOADDDLL(); }
    uint8_t FindIndex(uint8_t card) override { return USB8IOADDDeviceIndex(card); }
    TLibraryWorker& Worker() const override { return USB8IOADDWorker(); }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    THT_USB_8841AInPort& AnalogInputs() const { return static_cast<THT_USB_8841AInPort&>(*Ports[2]); }
    // The configuration names, in the order of their numbers.
    static const std::vector<std::string>& ModeItems();
};

} // namespace vk
