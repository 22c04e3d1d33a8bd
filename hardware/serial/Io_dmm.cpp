/*
 * Models a serially connected measuring instrument as a circuit component. A table maps each model
 * name to a decoder code, the interface owns one meter driver made from that code, and its input
 * port turns the driver's latest readings into channel pins plus an error pin. ExchangeMeter is
 * where the driver is swapped outside a run and the pins are rebuilt; the constructors, loading
 * and applying the dialog all end in it. SimStart makes a fresh driver and SimStop stops it and
 * sets its port to 0. The dialog's model index counts in an alphabetically sorted copy of the
 * list, while a model's code is found by its position in the unsorted table.
 */
#include "hardware/serial/Io_dmm.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/MeterDrivers.h"
#include "hardware/serial/SerialSettings.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>

// Warnings about a COM port that did not open at the start of a run go to this category.
Q_LOGGING_CATEGORY(lcDmm, "velmarok.driver.dmm")

namespace vk {

namespace {

// One table entry: a display name and the decoder code handed to CreateMeter. Models may share a
// code; the first eight all use 0.
struct TModelRow {
    const char* Name;
    uint8_t Code;
};

// In this order: a model's place is what older projects relied on.
const TModelRow kModels[] = {
    {"M 3610 D", 0},    {"M 3640 D", 0},     {"M 3650 D", 0},   {"M 3830", 0},       {"M 3850", 0},
    {"M 4650 CR", 0},   {"MS 9150", 0},      {"MS 9160", 0},    {"Protek 506", 2},   {"M 3860 M", 1},
    {"M 4660", 1},      {"GDM 703", 3},      {"GDM 705", 3},    {"ME-22", 4},        {"ME-32", 5},
    {"VC 350 (alt)", 6}, {"VC 630", 7},      {"VC 650", 7},     {"VC 670", 7},       {"VC 350 (neu)", 8},
    {"MXD 4660A", 1},   {"M 3850 M", 1},     {"ME-42", 11},     {"VC 635", 13},      {"VC 655", 13},
    {"VC 675", 13},     {"GDM 704", 3},      {"VC 820", 14},    {"VC 840", 14},      {"VC 608", 15},
    {"DMM 750", 19},    {"DT 4000 ZC", 20},  {"MAS-345", 11},   {"DVM 345 DI", 11},  {"UT60E", 14},
    {"VC 920", 21},     {"VC 960", 21},      {"LX 1108", 22},   {"MS-1280", 23},     {"VC 940", 21},
    {"VA18B", 24},      {"Benning MM10", 26}, {"UT803", 27},    {"UT70D", 28},       {"UT70B", 29},
    {"VC 870", 30},     {"VC 850", 31},      {"VC 830", 31},    {"UT803-V2", 32},    {"UT61E", 33},
    {"PeakTech 3430", 36},
};

// The first table entry, whose code 0 matches DecoderCode's initial value, so a new interface's
// name and driver agree.
const char* const kDefaultModel = "M 3610 D";

std::string PortCaption()
{
    return ByLanguage("DMM-Kan\u00E4le", "DMM channels", "Canaux DMM");
}

} // namespace

// ---------------------------------------------------------------------------
// Ports

TDMMInPort::TDMMInPort()
{
    Name = PortCaption();
    SetInputPort(true);
}

// Rebuilds the pins from the current meter: channel pins 0 to KanalAnz()-1, then the error pin at
// index KanalAnz(). With no meter the port keeps no pins at all. For example, a two-channel meter
// gives pins 0 and 1 and the error pin 2.
void TDMMInPort::setKanalPins()
{
    FreePins();
    if (!Meter)
        return;
    for (int i = 0; i < Meter->KanalAnz(); ++i)
        AddPin(Meter->ChannelNames[size_t(i)], Meter->ChannelShortNames[size_t(i)], 0, 5, true);
    AddPin("Error", "ERR", 0, 5, true);
    SetInputPort(true);
}

Extended TDMMInPort::ErrorValue() const
{
    // A missing meter, one that has stopped receiving, or an overload reads 5.0, the top of the
    // pin range; otherwise the value is 0.0.
    return !Meter || !Meter->Receiving() || Meter->Overloaded() ? 5.0 : 0.0;
}

Extended TDMMInPort::GetInputValue(int i)
{
    if (!Meter)
        return 0;
    // Pin i reads meter value i+1 because the meter counts its values from 1. With two channels,
    // pin 0 reads GetValue(1) and pin 2 is the error pin.
    if (i != Meter->KanalAnz())
        return Meter->GetValue(i + 1);
    return ErrorValue();
}

// Each value is stamped with the performance counter at the moment it is asked for, not when the
// meter received it.
int64_t TDMMInPort::GetInputTime(int) { return GetClock().PerformanceCounter(); }

void TDMMStringPort::setKanalPins()
{
    TDMMInPort::setKanalPins();
    // The text pin follows the error pin, so its index is KanalAnz()+1.
    AddPin("$Data", "$D", 0, 5, false);
    SetInputPort(true);
}

std::string TDMMStringPort::getStringInput(int)
{
    // The same condition that drives the error pin replaces the display text with "Error".
    if (!Meter || ErrorValue() >= 5.0)
        return "Error";
    return Meter->DisplayText();
}

// ---------------------------------------------------------------------------
// The interface

TDMMInterface::TDMMInterface()
{
    // Models stays in table order, because DecoderOfModel matches names to kModels by position.
    ListModels(Models);
    Name = kDefaultModel;
    HelpContext = 36000;
    OutputPinCount = 0;
    // The meter port must exist before ExchangeMeter, which reaches it through Ports.front().
    Ports.push_back(std::make_unique<TDMMInPort>());
    ExchangeMeter();
}

TDMMInterface::~TDMMInterface()
{
    // Timers are stopped and the port number set to 0 before the unique_ptr frees the driver.
    if (meter_) {
        meter_->StopTimers();
        meter_->SetPort(0);
    }
}

void TDMMInterface::ListModels(std::vector<std::string>& list)
{
    list.clear();
    for (const TModelRow& m : kModels)
        list.emplace_back(m.Name);
}

uint8_t TDMMInterface::DecoderOfModel(const std::string& model) const
{
    // Matches by position: the i-th name in Models gives the i-th row's code, bounded by both
    // sizes. A name not found gives code 0.
    for (size_t i = 0; i < Models.size() && i < std::size(kModels); ++i)
        if (Models[i] == model)
            return kModels[i].Code;
    return 0;
}

// The first port is cast without a check; each constructor here puts a TDMMInPort or
// TDMMStringPort there.
TDMMInPort& TDMMInterface::MeterPort() const { return static_cast<TDMMInPort&>(*Ports.front()); }

void TDMMInterface::ExchangeMeter()
{
    TDMMInPort& port = MeterPort();
    if (meter_) {
        meter_->StopTimers();
        meter_->SetPort(0);
    }
    // The port's pointer is cleared before the assignment frees the old driver, so it never points
    // at freed memory.
    port.Meter = nullptr;
    meter_ = CreateMeter(DecoderCode);
    // The watchdog runs only in a run.
    meter_->WatchdogTimer.SetEnabled(Running);
    port.Meter = meter_.get();
    // The pins follow the new driver's channel count, and the interface's pin list is then rebuilt
    // from the port.
    port.setKanalPins();
    BuildPinList();
    // Outside a run the new driver gets no port; in a run it is given the configured COM number.
    if (Running)
        meter_->SetPort(uint8_t(ComNumber()));
}

std::string TDMMInterface::BiboName()
{
    return UiLanguage() == LangFrench ? "Multim\u00E8tre\r(COM)" : "Multimeter\r(COM)";
}

const TSettingsTable& TDMMInterface::Settings() const
{
    // Built on the first call and then shared by every instance. The Model row shows SortedModels
    // and stores an index into it, not a name, and it is hidden during a run.
    static const TSettingsTable table = TSerialInterface::Settings().With(
        {{.Kind = TSettingKind::Choice,
          .Id = "Model",
          .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
          .Access = Number<TDMMInterface>([](TDMMInterface& d) { return int64_t(d.ModelIndex); },
                                          [](TDMMInterface& d, int64_t v) { d.ModelIndex = int32_t(v); }),
          .Bad = TBadValue::Keep,
          .Width = 120,
          .ChoiceList = [](TIOInterface& i) { return static_cast<TDMMInterface&>(i).SortedModels; },
          .Shown = [](TIOInterface& i) { return !i.IsRunning && !i.IsRunOnly; }},
         // The stored decoder code is only written: the model name decides.
         {.Kind = TSettingKind::Integer,
          .Id = "Decoder",
          .Access = Number<TDMMInterface>([](TDMMInterface& d) { return int64_t(d.DecoderCode); },
                                          [](TDMMInterface&, int64_t) {}),
          .Max = 255,
          .Bad = TBadValue::Keep,
          .OnPage = false}},
        {{"Decoder"}, {"COM"}});
    return table;
}

void TDMMInterface::getKonfigData()
{
    // SortedModels is filled and sorted on first use. ModelIndex then becomes the current Name's
    // place in sorted order; for example, "VC 820" gets its sorted position, not its table
    // position 27. A Name not in the list leaves ModelIndex as it was.
    if (SortedModels.empty()) {
        SortedModels = Models;
        std::sort(SortedModels.begin(), SortedModels.end());
    }
    for (size_t i = 0; i < SortedModels.size(); ++i)
        if (SortedModels[i] == Name)
            ModelIndex = int32_t(i);
    TSerialInterface::getKonfigData();
    // Only a THwPropDialog has the pin button; any other dialog is left as it is.
    if (auto* d = qobject_cast<THwPropDialog*>(ConfigDialog))
        d->SetPinButtonVisible(false);
}

void TDMMInterface::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    // SortedModels may still be empty if no dialog was opened, so the index is resolved against
    // the same sorted list that getKonfigData builds.
    if (SortedModels.empty()) {
        SortedModels = Models;
        std::sort(SortedModels.begin(), SortedModels.end());
    }
    // In a run the meter keeps reading: a new model takes effect in the next run.
    if (IsRunning || IsRunOnly || Running)
        return;
    // An index out of range keeps the old Name and DecoderCode, yet ExchangeMeter still runs and
    // makes a fresh driver.
    if (ModelIndex >= 0 && size_t(ModelIndex) < SortedModels.size()) {
        Name = SortedModels[size_t(ModelIndex)];
        DecoderCode = DecoderOfModel(Name);
    }
    ExchangeMeter();
}

void TDMMInterface::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    // The code comes from the loaded Name, whatever the stream held for it, and the driver is
    // rebuilt to match.
    DecoderCode = DecoderOfModel(Name);
    ExchangeMeter();
}

void TDMMInterface::SimStart()
{
    // Each run starts with a fresh meter: no reading, silent, until bytes
    // come. Its channels are those of the pins the component has marked.
    meter_->StopTimers();
    meter_->SetPort(0);
    MeterPort().Meter = nullptr;
    meter_ = CreateMeter(DecoderCode);
    MeterPort().Meter = meter_.get();
    // The meter reads on its own port object; the shared object of the
    // number is not opened (it would find the port taken).
    meter_->WatchdogTimer.SetEnabled(true);
    // CopyAddressToPorts gives the new driver its COM number only if Running is set by then.
    TIOInterface::SimStart();
    CopyAddressToPorts();
    // Port number 0 means none, so no warning is given. Otherwise a driver port that did not open
    // is logged and reported with its last error, and the run goes on.
    if (ComNumber() != 0 && !meter_->PortObject->IsOpen()) {
        qCWarning(lcDmm) << Name.c_str() << "cannot open COM" << ComNumber()
                         << meter_->PortObject->LastError().c_str();
        ReportSerialProblem(Name, meter_->PortObject->LastError());
    }
}

void TDMMInterface::SimStop()
{
    // The driver is kept after the stop, with its timers stopped and port 0, until the next start
    // or model change.
    TIOInterface::SimStop();
    meter_->StopTimers();
    meter_->SetPort(0);
}

void TDMMInterface::CopyAddressToPorts()
{
    TSerialInterface::CopyAddressToPorts();
    // The meter's port is open only in a run.
    if (meter_ && Running)
        meter_->SetPort(uint8_t(ComNumber()));
}

// ---------------------------------------------------------------------------
// Sartorius balance

namespace {
// The one listed model name; the component's Name is the translated caption instead.
const char* const kSartoriusModel = "Sartorius-Waage";
std::string SartoriusName() { return ByLanguage("Sartorius-Waage", "Sartorius scale", "Balance Sartorius"); }
} // namespace

TSartoriusInterface::TSartoriusInterface()
{
    // The base constructor already made a driver for code 0 from the full DMM list. Here the list
    // is replaced by the single model and the driver is rebuilt with kDecoder.
    ListModels(Models);
    // Because SortedModels is filled now, getKonfigData and ApplyConfig keep this one-entry list
    // and never sort it again.
    SortedModels = Models;
    MeterPort().Name = ByLanguage("Sartorius-Waage", "Sartorius scales", "Balances Sartorius");
    DecoderCode = kDecoder;
    ExchangeMeter();
    Name = SartoriusName();
    CopyAddressToPorts();
    HelpContext = 18765;
}

void TSartoriusInterface::ListModels(std::vector<std::string>& list) { list = {kSartoriusModel}; }

std::string TSartoriusInterface::BiboName()
{
    return ByLanguage("Sartorius-Waage", "Sartorius-Scales", "Balances Sartorius");
}

void TSartoriusInterface::getKonfigData()
{
    TDMMInterface::getKonfigData();
    if (ConfigDialog)
        ConfigDialog->setWindowTitle("Sartorius");
}

void TSartoriusInterface::ApplyConfig()
{
    // Base ApplyConfig sets Name to the chosen model, so Name is saved before the call and put
    // back after; the code stays kDecoder whatever the name.
    const std::string name = Name;
    TDMMInterface::ApplyConfig();
    // The one model's name is not the component's.
    Name = name;
}

void TSartoriusInterface::readFromStream(TStream& s, TReader& r)
{
    TDMMInterface::readFromStream(s, r);
    DecoderCode = kDecoder;
}

// The base constructor made a plain TDMMInPort and a driver. Here the driver is stopped and freed,
// the port is replaced by a TDMMStringPort, and ExchangeMeter builds a new driver wired to the
// text port.
TDMMStringInterface::TDMMStringInterface()
{
    meter_->StopTimers();
    meter_->SetPort(0);
    Ports.clear();
    meter_.reset();
    Ports.push_back(std::make_unique<TDMMStringPort>());
    ExchangeMeter();
}

std::string TDMMStringInterface::BiboName()
{
    return ByLanguage("Multimeter\r(COM, Text)", "Multimeter\r(COM, text)", "Multim\u00E8tre\r(COM, texte)");
}

} // namespace vk
