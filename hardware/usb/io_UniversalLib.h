#pragma once
// One function of the Universal Library ("cbw32.dll") as a hardware
// component: the user picks a board (its number in the vendor's
// configuration program, 0..99) and one of 22 functions; the function's
// parameters and results are the component's pins. A falling edge on Clock
// calls the function once with the parameters as they are then (each limited
// to its range and rounded); Error No. and Error give the library's result
// as number and text. The board may be on USB, so the library's worker
// (CbwWorker) makes the call: Busy is high from the fall until the step
// that takes the result, and a fall meanwhile calls nothing.
//
// A function the installed library lacks is marked " - not found!" in the
// list and never called: choosing it anyway gives Error No. -1.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TPinEdit;

namespace ul {
// A parameter of a library function: its pin and how its value is limited
// before it is rounded (Max below 0: passed as it is, no limit).
struct TParam {
    const char* Name;
    const char* Short;
    double Max;
};
struct TFunction {
    const char* Name;
    std::vector<TParam> Params;
    // The result pin (none when Short is null); a text pin when Short starts with '$'.
    const char* ResultName;
    const char* ResultShort;
};
// The 22 functions in list order.
const std::vector<TFunction>& Functions();
constexpr int kFunctionCount = 22;
// Error No. of a function the library lacks.
constexpr int32_t kNotFound = -1;
} // namespace ul

// The call of a clock fall, made on the worker.
class TULCall final : public TLibraryJob {
public:
    ~TULCall() override { Leave(); }
    int Exchange(TLibraryWorker& worker) override;

    // Handed over by the step: the function, the board, the parameters as
    // limited and rounded, cbVOut's value, the levels of the pins 1 and 2.
    int32_t FunctionNo = 0;
    int32_t Board = 0;
    int64_t Params[4] = {};
    float Volts = 0;
    bool High[3] = {};
    // What came back: the result code, the result pin's value, the scan
    // (ScanLow..ScanHigh), the library's message for a failing code.
    int32_t Code = 0;
    Extended Result = 0;
    int32_t ScanLow = 0, ScanHigh = -1;
    std::array<float, 256> Scan{};
    char Message[256] = {};
    // Made and not yet taken by a step.
    bool Done = false;
};

class TUL_ControlPort : public TIOPort {
public:
    TUL_ControlPort();
    std::string ClassName() const override { return "TUL_ControlPort"; }
    enum { Clock, Busy, ErrorNo, Error };
    bool CallPending = false;
};

class TUL_FunctionPort : public TIOPort {
public:
    TUL_FunctionPort();
    std::string ClassName() const override { return "TUL_FunctionPort"; }
    void SimStart() override;
    // The pins of function n (0 .. kFunctionCount - 1); keepNames: pins of
    // the same shape keep their descriptions.
    void BuildFunctionPins(int32_t n, bool keepNames);
    // Hands the function and its parameters to call; false (and ResultCode
    // set) when the library lacks the function.
    bool Hand(TULCall& call);
    // The result of call to the pins and ResultCode.
    void Take(const TULCall& call);

    int32_t FunctionNo = 0;
    int32_t ResultCode = 0;

private:
    // The parameter pin i, limited and rounded as its row says.
    int64_t Param(int i, double max);
    void Result(Extended v);
    void ScanToText(const TULCall& call);
    std::string scanText_;
};

class TULInterface : public TIOInterface {
public:
    TULInterface();
    static constexpr const char* kClassName = "TULInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "UL-"; }
    std::string BiboName() override { return "Universal Library\rRedLab"; }
    std::string Beschriftung() override { return "Universal Library"; }
    const TSettingsTable& Settings() const override;
    void MachEsJetzt() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;

    TUL_ControlPort& Control() const { return static_cast<TUL_ControlPort&>(*Ports[0]); }
    TUL_FunctionPort& Function() const { return static_cast<TUL_FunctionPort&>(*Ports[1]); }
    // Loads the library; the driver-missing box when it cannot be.
    bool CheckLibrary();
    // The list of the page: the names, with " - not found!" behind those
    // the loaded library lacks.
    std::vector<std::string> FunctionList() const;
    // The function the page and the stream set; the pins follow.
    void SetFunction(int32_t n, bool keepNames);
    int32_t FunctionNo() const { return Function().FunctionNo; }
    const TULCall& PendingCall() const { return call_; }

private:
    // Error No. and Error of the call just finished.
    void ShowResult();
    TULCall call_;
};

} // namespace vk
