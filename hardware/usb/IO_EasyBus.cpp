/*
 * Drives EasyBus components through the functions bound from "B32E.drv". Each running component
 * registers in a shared bus list, and a shared turn index lets only the listed component whose
 * turn it is start or finish a transaction. A falling trigger edge marks a transaction as pending.
 * On its turn, the step latches the address, function and pin values into members and wakes the
 * component's worker thread, which calls EBTransmit. On a later turn, the step copies the values
 * back to the receive pins and passes the turn on. SimStart registers the component, opens the COM
 * port and starts the worker; SimStop clears the list, joins the worker and closes the port.
 */
#include "hardware/usb/IO_EasyBus.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcEasyBus, "velmarok.driver.easybus")

bool B32ELoaded = false;
TB32EEntries B32E;

TVendorLibrary& B32ELibrary()
{
    using E = TB32EEntries;
    // The binding is built on first use and shared by every caller. The three EB entries are
    // required, GetType and GetUnit are bound as optional, and B32ELoaded reports a successful
    // load.
    static TVendorBinding<E> lib("B32E.drv", B32E, B32ELoaded,
                                 {
                                     {"EBOpenCom", &E::EBOpenCom},
                                     {"EBCloseCom", &E::EBCloseCom},
                                     {"EBTransmit", &E::EBTransmit},
                                     Optional("GetType", &E::GetType),
                                     Optional("GetUnit", &E::GetUnit),
                                 });
    return lib;
}

// Once the library is loaded, the flag short-circuits. After a failed load, every call tries to
// load again.
bool LoadB32EDrv() { return B32ELoaded || B32ELibrary().Load(); }

namespace {

std::vector<TEasyBus*>& BusList()
{
    static std::vector<TEasyBus*> list;
    return list;
}
// Only the listed component at this index may start or collect a transaction.
size_t TurnIndex = 0;

// Converts a pin value to the int32 that EBTransmit takes. NaN becomes 0, values outside the int32
// range are clamped to its ends, and the rest round in the current rounding mode: 3.6 gives 4,
// 1e12 gives 2147483647 and, under the default mode, 2.5 gives 2.
int32_t Rounded(Extended v)
{
    const double d = std::isnan(double(v)) ? 0.0 : std::clamp(double(v), -2147483648.0, 2147483647.0);
    return int32_t(std::nearbyint(d));
}

void PassTurn()
{
    const size_t n = BusList().size();
    // The turn wraps: with 3 components, index 2 goes back to 0, and an empty list keeps it at 0.
    TurnIndex = n == 0 || TurnIndex + 1 >= n ? 0 : TurnIndex + 1;
}

const std::vector<std::string>& ConverterItems()
{
    // The list index is the converter number stored in Converter, so all 20 entries exist. Numbers
    // without a name show only the number and a space.
    static const std::vector<std::string> items = [] {
        std::vector<std::string> l;
        for (int n = 0; n < 20; ++n) {
            const char* name = n == 0   ? "EB2000"
                               : n == 1 ? "EB3000"
                               : n == 6 ? "EBW1,EBW64,EBW240"
                               : n == 7 ? "EBW64E (universal Echo)"
                               : n == 8 ? "GRS3100, GRS3105 (for hand-held devices)"
                                        : "";
            l.push_back(std::to_string(n) + " " + name);
        }
        return l;
    }();
    return items;
}

const std::vector<std::string>& FunctionItems()
{
    static const std::vector<std::string> items = [] {
        static const std::pair<int, const char*> named[] = {
            {0, "EB_GetValue"},          {1, "EB_SetValue"},         {3, "EB_GetStatus"},
            {6, "EB_GetMinValue"},       {7, "EB_GetMaxValue"},      {12, "EB_GetSerialNumber"},
            {13, "EB_SetNewAddress"},    {14, "EB_GetAddress"},      {22, "EB_GetMinAlarm"},
            {23, "EB_GetMaxAlarm"},      {24, "EB_GetAlarmdelay"},   {25, "EB_GetAlarmfunction"},
            {32, "EB_GetConfigFlag"},    {100, "EB_SetStatus"},      {102, "EB_SetMinAlarm"},
            {103, "EB_SetMaxAlarm"},     {104, "EB_SetAlarmdelay"},  {105, "EB_SetAlarmfunction"},
            {160, "EB_SetConfigFlag"},   {174, "EB_ClearMinValue"},  {175, "EB_ClearMaxValue"},
            {176, "EB_GetMinRange"},     {177, "EB_GetMaxRange"},    {178, "EB_GetUnitCode"},
            {179, "EB_GetDecimalPoint"}, {180, "EB_GetMeasCode"},    {191, "EB_SetDispMeasCode"},
            {192, "EB_SetDispMinRange"}, {193, "EB_SetDispMaxRange"}, {194, "EB_SetDispUnitCode"},
            {195, "EB_SetDispDecPoint"}, {199, "EB_GetDispMeasuring"}, {200, "EB_GetDispMinRange"},
            {201, "EB_GetDispMaxRange"}, {202, "EB_GetDispUnitCode"}, {203, "EB_GetBatteryState"},
            {204, "EB_GetDispDecPoint"}, {208, "EB_GetChannelcount"}, {210, "EB_GetElectrodeState"},
            {214, "EB_GetSlopeCorrection"}, {215, "EB_SetSlopeCorrection"}, {216, "EB_GetOffsetCorrection"},
            {217, "EB_SetOffsetCorrection"}, {218, "EB_GetCorrFactor"}, {219, "EB_SetCorrFactor"},
            {220, "EB_GetAltitude"},     {221, "EB_SetAltitude"},    {222, "EB_GetPowerOffTime"},
            {223, "EB_SetPowerOffTime"}, {224, "EB_GetLoggerData"},  {225, "EB_GetLoggerCycle"},
            {226, "EB_SetLoggerCycle"},  {227, "EB_StartLogger"},    {228, "EB_GetLoggerCount"},
            {229, "EB_GetLoggerstate"},  {233, "EB_GetRealtimeClock"}, {234, "EB_SetRealtimeClock"},
            {236, "EB_GetLoggerSize"},   {240, "EB_Reset"},          {248, "EB_ModuleSpecific"},
            {254, "EB_GetSoftwareInfo"}};
        std::vector<std::string> l;
        // There is one entry per function code 0..512, so the choice index stored in Function is
        // the code itself. Names are appended to their codes, which must stay within 0..512 for
        // l[code] to be in range.
        for (int n = 0; n <= 512; ++n)
            l.push_back(std::to_string(n));
        for (const auto& [code, name] : named)
            l[size_t(code)] += std::string(" ") + name;
        return l;
    }();
    return items;
}

} // namespace

const std::vector<TEasyBus*>& TEasyBus::Bus() { return BusList(); }
size_t TEasyBus::Turn() { return TurnIndex; }

TEasyBus::TEasyBus()
{
    Name = "EasyBus - EBTransmit";
    HelpContext = 35500;
    // MachEsJetzt relies on this pin order: 0 floating value, 1 integer, 2 priority, 3 trigger on
    // Send and busy on Receive.
    auto send = std::make_unique<TEasyBusPort>();
    send->Name = "Send";
    send->AddPin("Floating point value", "VAL", 0, 5, false);
    send->AddPin("Integer value", "INT", 0, 5, false);
    send->AddPin("Priority value", "PRI", 0, 5, false);
    send->AddPin("Trigger transmission", "|TRG", 0, 5, false);
    send->SetInputPort(false);
    auto receive = std::make_unique<TEasyBusPort>();
    receive->Name = "Receive";
    receive->AddPin("Floating point value", "VAL", 0, 5, false);
    receive->AddPin("Integer value", "INT", 0, 5, false);
    receive->AddPin("Priority value", "PRI", 0, 5, false);
    receive->AddPin("Busy", "BSY", 0, 5, false);
    receive->SetInputPort(true);
    Ports.push_back(std::move(send));
    Ports.push_back(std::move(receive));
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

TEasyBus::~TEasyBus()
{
    // The worker is joined before the component leaves the list, so no EBTransmit is still writing
    // into this object's members.
    worker_.Stop();
    auto& l = BusList();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void TEasyBus::DetectDevice()
{
    TIOInterface::DetectDevice();
    LoadB32EDrv();
}

void TEasyBus::SimStart()
{
    auto& l = BusList();
    // The component is registered once, however often a run is started.
    if (std::find(l.begin(), l.end(), this) == l.end())
        l.push_back(this);
    // Every start resets the turn to the first registered component.
    TurnIndex = 0;
    Pending = false;
    Transmitting = false;
    // Seeds the edge detector with the current trigger level, so a level left over from an earlier
    // run does not count as a falling edge.
    lastTrigger_ = Ports[0]->Pins[3]->IsHigh();
    CopyAddressToPorts();
    if (LoadB32EDrv()) {
        B32E.EBOpenCom(ComChoice, 4800, Converter);
        // The worker waits for a transaction until the stop.
        request_ = false;
        // Both flags are cleared before the thread starts, so a flag left from a stopped run
        // neither starts nor completes a transaction.
        done_ = false;
        worker_.Start([this](TDeviceThread& self) {
            while (!self.StopRequested()) {
                self.Wait(-1);
                // exchange consumes the request, so one wake makes at most one EBTransmit. The
                // acquire pairs with the release store in MachEsJetzt and makes the latched
                // members visible here.
                if (request_.exchange(false, std::memory_order_acquire)) {
                    // Collect later copies these same three members to the receive pins as the
                    // answer.
                    B32E.EBTransmit(address_, function_, &priority_, &value_, &integer_);
                    // The release makes the values EBTransmit left in the members visible to the
                    // step that sees done_.
                    done_.store(true, std::memory_order_release);
                }
            }
        });
    } else {
        // Without the library the worker is never started, so MachEsJetzt returns before starting
        // any transaction for this component.
        qCWarning(lcEasyBus) << "library missing:" << B32ELibrary().ErrorText().c_str();
        ShowDriverMissing("EasyBus");
    }
    TIOInterface::SimStart();
}

void TEasyBus::SimStop()
{
    // Clears the list for every component at once; the first component to stop empties it.
    BusList().clear();
    TIOInterface::SimStop();
    // A transaction still running ends before the bus is closed.
    worker_.Stop();
    Transmitting = false;
    Pending = false;
    // EBCloseCom is called only when the library is loaded, and only after the worker has been
    // joined.
    if (B32ELoaded)
        B32E.EBCloseCom();
}

void TEasyBus::Collect()
{
    TIOPort& rx = *Ports[1];
    // Receive pins 0..2 get the values EBTransmit left in value_, integer_ and priority_.
    rx.Pins[0]->SetValue(value_);
    rx.Pins[1]->SetValue(integer_);
    rx.Pins[2]->SetValue(priority_);
    Transmitting = false;
    Pending = false;
    // The turn ends only after the answer is out, so the next component cannot start its
    // transaction before then.
    PassTurn();
}

void TEasyBus::MachEsJetzt()
{
    if (!Running)
        return;
    TIOPort& tx = *Ports[0];
    TIOPort& rx = *Ports[1];
    const bool trigger = tx.Pins[3]->IsHigh();
    // A falling edge (high in the last step, low now) marks a transaction as pending. Further
    // edges before it is collected still leave just one pending.
    if (lastTrigger_ && !trigger)
        Pending = true;
    lastTrigger_ = trigger;
    // BSY follows Pending, so it is high from the edge until Collect clears it.
    rx.Pins[3]->SetBool(Pending);
    auto& l = BusList();
    // A component that does not hold the turn, or has no running worker, only tracks its trigger
    // and BSY here.
    if (!worker_.Running() || TurnIndex >= l.size() || l[TurnIndex] != this)
        return;
    if (!Transmitting) {
        if (!Pending) {
            // With nothing pending, the turn passes straight on to the next component.
            PassTurn();
            return;
        }
        // The inputs are latched into members before request_ is set, because the worker reads
        // them while the pins keep changing.
        address_ = BaseAddress;
        function_ = Function;
        value_ = double(tx.Pins[0]->GetValue());
        integer_ = Rounded(tx.Pins[1]->GetValue());
        priority_ = Rounded(tx.Pins[2]->GetValue());
        // done_ is cleared before the request is published, so a done_ left from the last
        // transaction cannot be taken for this one.
        done_.store(false, std::memory_order_relaxed);
        Transmitting = true;
        request_.store(true, std::memory_order_release);
        worker_.Wake();
        return;
    }
    // While the worker is still transmitting, the turn stays with this component and the step ends
    // here.
    if (done_.load(std::memory_order_acquire)) {
        Collect();
        // BSY was set from Pending earlier in this step, so it is dropped now that Collect has
        // cleared Pending.
        rx.Pins[3]->SetBool(false);
    }
}

const TSettingsTable& TEasyBus::Settings() const
{
    static const TSettingsTable table{
        {{.Kind = TSettingKind::Choice,
          .Id = "COM",
          .Label = "COM",
          .Access = Field(&TEasyBus::ComChoice),
          .Width = 80,
          .ChoiceList =
              [](TIOInterface&) {
                  // Index 0 is none and index n is COM n, matching the ComChoice values.
                  std::vector<std::string> l{HwTranslate("Kein")};
                  for (int n = 1; n <= 30; ++n)
                      l.push_back("COM " + std::to_string(n));
                  return l;
              }},
         {.Kind = TSettingKind::Choice,
          .Id = "Converter",
          .Label = "Converter",
          .Access = Field(&TEasyBus::Converter),
          .Default = 8,
          .Width = 250,
          .ChoiceList = [](TIOInterface&) { return ConverterItems(); }},
         // The bus has 32 addresses.
         {.Kind = TSettingKind::Integer,
          .Id = "Address",
          .Label = TDriverText::Word(HwTranslate, "Adresse", " [0..31]"),
          .Access = Number<TEasyBus>([](TEasyBus& e) { return int64_t(e.BaseAddress); },
                                     [](TEasyBus& e, int64_t v) {
                                         // The ports carry a copy of the address, so every change
                                         // is copied to them.
                                         e.BaseAddress = int32_t(v);
                                         e.CopyAddressToPorts();
                                     }),
          .Min = 0,
          .Max = 31,
          .Editor = TSettingEditor::Spin,
          .Width = 60},
         {.Kind = TSettingKind::Choice,
          .Id = "Function",
          .Label = "Function",
          .Access = Field(&TEasyBus::Function),
          .Width = 250,
          .ChoiceList = [](TIOInterface&) { return FunctionItems(); }},
         {.Kind = TSettingKind::Hex,
          .Id = "Device",
          .Access = Number<TEasyBus>([](TEasyBus& e) { return int64_t(e.BaseAddress); },
                                     [](TEasyBus& e, int64_t v) {
                                         // This hidden row stores the same BaseAddress under the
                                         // "Device" key in hex, and setting it also updates the
                                         // ports.
                                         e.BaseAddress = int32_t(v);
                                         e.CopyAddressToPorts();
                                     }),
          .IniKey = "Device",
          .Max = 31,
          .OnPage = false}},
        {{"Converter"}, {"COM"}, {"Function"}}};
    return table;
}

void TEasyBus::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TEasyBus::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // The base configuration may change BaseAddress, so the ports' copy is refreshed after it.
    CopyAddressToPorts();
}

void TEasyBus::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // The ports' copy of the address is refreshed after loading from a stream as well.
    CopyAddressToPorts();
}

} // namespace vk
