/*
 * Drives one subdevice of a Meilhaus board through the ME-iDS library. On the settings page the
 * user picks a device and a subdevice, and the port's pins are rebuilt from that subdevice's type
 * and channel count; ranges and directions are set per pin or per group. At the start of a run,
 * SingleConfig sends the configuration. Each step, MachEsJetzt (or CounterStep for a counter)
 * copies pin state into the TIDSExchange job and requests it. The worker thread runs Exchange,
 * which calls meIOSingle and raises Fresh, and the next free step moves the read values to the
 * pins. Library calls from the page or from a start go through Lib, which holds the worker's lock.
 */
#include "hardware/usb/io_Meilhaus_IDS.h"

#include "core/Translation.h"
#include "core/ui/Props.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/DLL_meIDS.h"
#include "platform/Filer.h"
#include "platform/NumberText.h"

#include <QComboBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcMeIds, "velmarok.driver.meilhaus.ids")

using namespace meids;

namespace {

constexpr int kHelpContext = 36018;

// Gives the label of a supported subdevice type and null for any other type. Null marks a
// subdevice as not supported in port names, in the subdevice list and in AdaptRows.
const char* TypeName(int32_t type)
{
    switch (type) {
    case kTypeAO: return "DAC OUT";
    case kTypeAI: return "ADC IN";
    case kTypeDIO: return "DIGITAL I/O";
    case kTypeDO: return "DIGITAL OUT";
    case kTypeDI: return "DIGITAL IN";
    case kTypeCounter: return "COUNTER";
    default: return nullptr;
    }
}

// A call from the page or a start: between two exchanges of a run.
template <class F> decltype(auto) Lib(F&& f) { return MeIDSWorker().Locked(std::forward<F>(f)); }

// The library's result codes are its own and are not looked at: every out
// value starts as what a query that writes nothing should leave (no
// channels, no type, no capabilities, the pin's range as it was).

int32_t Channels(int32_t d, int32_t s)
{
    int32_t n = 0;
    Lib([&] { MeIDS.meQueryNumberChannels(d, s, &n); });
    // A negative count becomes 0 and a count above 256 becomes 256, so the loops that build pins
    // and list rows stay bounded.
    return std::clamp(n, 0, 256);
}

void TypeOf(int32_t d, int32_t s, int32_t& type, int32_t& subtype)
{
    type = subtype = 0;
    Lib([&] { MeIDS.meQuerySubdeviceType(d, s, &type, &subtype); });
}

int32_t CapsOf(int32_t d, int32_t s)
{
    int32_t caps = 0;
    Lib([&] { MeIDS.meQuerySubdeviceCaps(d, s, &caps); });
    return caps;
}

// Range r of the subdevice into the pin.
void TakeRange(TPin& p, int32_t d, int32_t s, int32_t r)
{
    int32_t unit = 0, maxData = ids::MaxData(p);
    double min = double(p.Min), max = double(p.Max);
    Lib([&] { MeIDS.meQueryRangeInfo(d, s, r, &unit, &min, &max, &maxData); });
    p.Min = min;
    p.Max = max;
    ids::MaxData(p) = maxData;
}

// Copies the C strings into the owned strings that ListRow keeps.
std::vector<std::string> Words(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

TSettingRow ListRow(const char* id, const char* label, int32_t TIDSInterface::*member,
                    std::vector<std::string> items)
{
    // Max is the last index of the list, so the three output mode words give 0..2 and the two
    // directions give 0..1.
    const int64_t max = int64_t(items.size()) - 1;
    return {.Kind = TSettingKind::Choice,
            .Id = id,
            .Label = label,
            .Access = Field(member),
            .Max = max,
            .Width = 300,
            .ChoiceList = [items = std::move(items)](TIOInterface&) { return items; }};
}

// Index 0 is input and index 1 is output; Dir0..Dir3 and the pin dialog store 1 for output, and
// ApplyConfig and ConfigurePin test for exactly 1.
const std::vector<std::string> kDirections = {"INPUT", "OUTPUT"};

} // namespace

// Gives the finest unit in which a digital subdevice switches direction: 1, 8, 16 or 32 lines, or
// 0 when no unit bit is set. The bit flag is tested first, so the finest unit wins when the caps
// name several.
int ids::Granularity(int32_t caps)
{
    if (caps & kCapsBit)
        return 1;
    if (caps & kCapsByte)
        return 8;
    if (caps & kCapsWord)
        return 16;
    if (caps & kCapsDWord)
        return 32;
    return 0;
}

std::string ids::GroupLabel(int gran, int g)
{
    if (gran == 32)
        return "DIR 0..31";
    // A one-digit start gets a leading space so the labels line up: granularity 8 and group 1 give
    // "DIR  8..15".
    auto pad = [](int v) { return v < 10 ? " " + std::to_string(v) : std::to_string(v); };
    return "DIR " + pad(g * gran) + ".." + std::to_string(g * gran + gran - 1);
}

// ---- port ----------------------------------------------------------------------------------------

TIDSPort::TIDSPort()
{
    Name = "Not defined";
    // Until a subdevice is chosen, the port holds one placeholder input that nothing configures.
    AddPin("Not defined", "nc", 0, 5, false)->IsOutput = 0;
}

void TIDSPort::BuildPins(int32_t type, int32_t subdevice, int32_t n)
{
    // The old pins are freed before the list is cleared, so that no pin of the previous subdevice
    // outlives the rebuild.
    FreePins();
    Pins.clear();
    SubdeviceType = type;
    auto add = [this](const std::string& name, const std::string& shortName, bool output, bool configurable,
                      bool selectable) {
        TPin* p = AddPin(name, shortName, 0, 5, configurable);
        p->IsOutput = output ? 1 : 0;
        p->DirectionSelectable = selectable ? 1 : 0;
    };
    const std::string sub = "SUBDEVICE " + std::to_string(subdevice);
    Name = TypeName(type) ? sub + ": " + TypeName(type) : sub + "; NOT SUPPORTED";
    // A counter gets four fixed pins, whatever n is. CounterStep relies on their order: 0 is the
    // value to load, 1 the count read back, 2 /LOAD and 3 /RESET.
    if (type == kTypeCounter) {
        add("COUNT (write)", "CW", true, false, false);
        add("COUNT (read)", "CR", false, false, false);
        add("/LOAD", "|LD", true, false, true);
        add("/RESET", "|RST", true, false, true);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        switch (type) {
        case kTypeAO: add("ANALOG OUT " + k, "AO" + k, true, true, false); break;
        case kTypeAI: add("ANALOG IN " + k, "AI" + k, false, true, false); break;
        // Digital pins are marked direction-selectable. MachEsJetzt also uses that mark to send
        // them bit by bit (Bitwise) rather than as converted analog values.
        case kTypeDIO: add("DIO " + k, "D" + k, false, false, true); break;
        case kTypeDO: add("DIGITAL OUT " + k, "DO" + k, true, false, true); break;
        case kTypeDI: add("DIGITAL IN " + k, "DI" + k, false, false, true); break;
        // An unsupported type still gets one pin per channel, so the port's shape follows the
        // hardware, but those pins offer neither a range nor a direction dialog.
        default: add(HwTranslate("NOT SUPPORTED") + k, "nc" + k, false, false, false); break;
        }
    }
}

// ---- interface -----------------------------------------------------------------------------------

TIDSInterface::TIDSInterface()
{
    Name = "IDS";
    HelpContext = kHelpContext;
    Ports.push_back(std::make_unique<TIDSPort>());
    BuildPinList();
}

std::string TIDSInterface::BiboName()
{
    return std::string("Meilhaus\r") + ByLanguage("Karten mit IDS", "Cards with IDS", "Cartes avec IDS");
}

const TSettingsTable& TIDSInterface::Settings() const
{
    // The table is static, so every instance shares it. Device index 0 is "NONE", which makes
    // DeviceNo the device number plus one. The choice lists depend on the hardware, so Max is left
    // open at INT32_MAX.
    static const TSettingsTable table{{
        {.Kind = TSettingKind::Choice,
         .Id = "Device",
         .Label = "Device",
         .Access = Field(&TIDSInterface::DeviceNo),
         .Max = INT32_MAX,
         .Width = 300,
         .ChoiceList = [](TIOInterface& i) { return static_cast<TIDSInterface&>(i).DeviceList(); }},
        {.Kind = TSettingKind::Choice,
         .Id = "Subdevice",
         .Label = "Subdevice",
         .Access = Field(&TIDSInterface::SubdeviceNo),
         .Max = INT32_MAX,
         .Width = 300,
         .ChoiceList =
             [](TIOInterface& i) {
                 auto& ids = static_cast<TIDSInterface&>(i);
                 // The subdevice list follows the stored DeviceNo; when the page's device changes,
                 // DeviceChanged refills the combo directly.
                 return ids.SubdeviceList(ids.DeviceNo);
             }},
        ListRow("OutputMode", "Mode", &TIDSInterface::OutputMode, Words({"SINK", "SOURCE", "HIGH IMPEDANCE"})),
        ListRow("Dir0", "Dir0", &TIDSInterface::Dir0, kDirections),
        ListRow("Dir1", "Dir1", &TIDSInterface::Dir1, kDirections),
        ListRow("Dir2", "Dir2", &TIDSInterface::Dir2, kDirections),
        ListRow("Dir3", "Dir3", &TIDSInterface::Dir3, kDirections),
        ListRow("CounterMode", "Mode", &TIDSInterface::CounterMode,
                Words({"MODE 0: INTERRUPT ON TERMINAL COUNT", "MODE 1: HARDWARE RETRIGGERABLE ONE-SHOT",
                       "MODE 2: RATE GENERATOR", "MODE 3: SQUARE WAVE MODE", "MODE 4: SOFTWARE TRIGGERED STROBE",
                       "MODE 5: HARDWARE TRIGGERED STROBE"})),
        ListRow("Clock", "Clock source", &TIDSInterface::ClockIndex,
                Words({"EXTERNAL", "INTERNAL 1MHZ", "INTERNAL 10MHZ", "INTERNAL PREVIOUS"})),
    }};
    return table;
}

bool TIDSInterface::CheckLibrary()
{
    // Shows the missing-driver notice when the library fails to load, so a caller only has to
    // check the result.
    if (LoadMeIDSMainDLL())
        return true;
    ShowDriverMissing("Meilhaus IDS (meIDSmain.dll)");
    return false;
}

std::vector<std::string> TIDSInterface::DeviceList() const
{
    // "NONE" comes first, so page index k stands for library device k-1; without the library it is
    // the only entry.
    std::vector<std::string> items{"NONE"};
    int32_t n = 0;
    if (!MeIDSLoaded)
        return items;
    Lib([&] { MeIDS.meQueryNumberDevices(&n); });
    for (int32_t i = 0; i < std::clamp(n, 0, 256); ++i) {
        char name[256] = {};
        Lib([&] { MeIDS.meQueryNameDevice(i, name, 255, 100); });
        // The last byte is forced to 0 in case the library fills the whole buffer without a
        // terminator.
        name[255] = 0;
        items.push_back("DEVICE " + std::to_string(i) + ": " + name);
    }
    return items;
}

std::vector<std::string> TIDSInterface::SubdeviceList(int32_t deviceNo) const
{
    std::vector<std::string> items;
    // deviceNo is a page index, so 0 ("NONE") gives d = -1 and an empty list.
    const int32_t d = deviceNo - 1;
    int32_t n = 0;
    if (!MeIDSLoaded || d < 0)
        return items;
    Lib([&] { MeIDS.meQueryNumberSubdevices(d, &n); });
    for (int32_t s = 0; s < std::clamp(n, 0, 256); ++s) {
        int32_t type, subtype;
        TypeOf(d, s, type, subtype);
        std::string t = "SUBDEVICE " + std::to_string(s);
        if (TypeName(type))
            t += std::string(": ") + TypeName(type);
        else if (type == kTypeIrq)
            t += "; IRQ";
        else
            t += "; " + HwTranslate("UNKNOWN");
        if (const int32_t c = Channels(d, s); c > 0)
            t += "; CHANNELS: " + std::to_string(c);
        items.push_back(t);
    }
    return items;
}

int TIDSInterface::RunConfigDialog()
{
    // Without the library the stored settings are put back and the dialog is not shown; the caller
    // gets 2.
    if (!CheckLibrary()) {
        RestoreConfig();
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

int32_t TIDSInterface::PageDevice() const
{
    auto* c = qobject_cast<QComboBox*>(SettingsEditor("Device"));
    // Reads the choice still open on the page, which may differ from the stored DeviceNo, and
    // falls back to the stored setting when no page is open.
    return c ? c->currentIndex() : DeviceNo;
}

int32_t TIDSInterface::PageSubdevice() const
{
    auto* c = qobject_cast<QComboBox*>(SettingsEditor("Subdevice"));
    return c ? c->currentIndex() : SubdeviceNo;
}

void TIDSInterface::getKonfigData()
{
    // Without the library the page stays empty (the dialog says why).
    if (!LoadMeIDSMainDLL())
        return;
    TIOInterface::getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* device = qobject_cast<QComboBox*>(SettingsEditor("Device"));
    auto* sub = qobject_cast<QComboBox*>(SettingsEditor("Subdevice"));
    auto* clock = qobject_cast<QComboBox*>(SettingsEditor("Clock"));
    if (d && device && sub && clock) {
        // Each change of device, subdevice or clock on the page rebuilds what depends on it at
        // once, before the settings are applied.
        QObject::connect(device, &QComboBox::currentIndexChanged, d, [this] { DeviceChanged(); });
        QObject::connect(sub, &QComboBox::currentIndexChanged, d, [this] { SubdeviceChanged(); });
        QObject::connect(clock, &QComboBox::currentIndexChanged, d, [this] { ClockChanged(); });
        d->SetCaption(DeviceNo > 0 && device->currentIndex() > 0 ? "IDS " + device->currentText().toStdString()
                                                                 : "Meilhaus IDS");
    }
    // Shows only the rows that the stored subdevice needs, then hands the current ports to the pin
    // editor.
    AdaptRows();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    InstallPinHook();
}

void TIDSInterface::DeviceChanged()
{
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* device = qobject_cast<QComboBox*>(SettingsEditor("Device"));
    auto* sub = qobject_cast<QComboBox*>(SettingsEditor("Subdevice"));
    if (!d || !device || !sub)
        return;
    d->SetCaption(device->currentIndex() > 0 ? "IDS " + device->currentText().toStdString() : "Meilhaus IDS");
    {
        // The subdevice combo is refilled with its signals blocked, so SubdeviceChanged runs once,
        // below, after the first entry has been selected.
        const QSignalBlocker block(sub);
        sub->clear();
        for (const std::string& t : SubdeviceList(device->currentIndex()))
            sub->addItem(QString::fromStdString(t));
        sub->setCurrentIndex(sub->count() > 0 ? 0 : -1);
    }
    SubdeviceChanged();
}

void TIDSInterface::SubdeviceChanged()
{
    // Pins are rebuilt only with the library loaded and a real device and subdevice chosen;
    // otherwise the old pins stay and only the page is refreshed.
    const int32_t d = PageDevice() - 1, s = PageSubdevice();
    if (MeIDSLoaded && d >= 0 && s >= 0) {
        const int32_t n = Channels(d, s);
        int32_t type, subtype;
        TypeOf(d, s, type, subtype);
        DevicePort().BuildPins(type, s, n);
        for (auto& p : DevicePort().Pins) {
            // A new subdevice starts every pin at range index 0 and reads that range's limits into
            // the pin.
            ids::RangeIndex(*p) = 0;
            TakeRange(*p, d, s, 0);
        }
    }
    AdaptRows();
    BuildPinList();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TIDSInterface::ClockChanged()
{
    auto* clock = qobject_cast<QComboBox*>(SettingsEditor("Clock"));
    // The combo index is looked up in clocks_, which AdaptRows builds in the order of the clocks
    // the caps offer; an index outside clocks_ leaves ClockRef unchanged.
    if (clock && DevicePort().SubdeviceType == kTypeCounter && clock->currentIndex() >= 0 &&
        size_t(clock->currentIndex()) < clocks_.size())
        ClockRef = clocks_[size_t(clock->currentIndex())].second;
}

void TIDSInterface::AdaptRows()
{
    auto* dlg = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!dlg)
        return;
    // The page row that holds the editor of setting id.
    auto row = [&](const char* id) -> TProp* {
        // A row matches when its editor is the settings editor itself or contains it.
        QWidget* e = SettingsEditor(id);
        for (auto& r : dlg->PropScrollbox->Rows)
            if (e && r->Editor && (r->Editor == e || r->Editor->isAncestorOf(e)))
                return r.get();
        return nullptr;
    };
    auto show = [&](const char* id, bool on, const std::string& label = {}) {
        if (TProp* r = row(id)) {
            r->Editor->setHidden(!on);
            if (!label.empty())
                r->Editor->NameLabel->setText(QString::fromStdString(label));
        }
    };
    // Every type-specific row is hidden first, so switching subdevices never leaves a row of the
    // previous type visible.
    for (const char* id : {"Dir0", "Dir1", "Dir2", "Dir3", "OutputMode", "CounterMode", "Clock"})
        show(id, false);
    const int32_t d = PageDevice() - 1, s = PageSubdevice();
    if (MeIDSLoaded && d >= 0 && s >= 0) {
        const int32_t n = DevicePort().PinCount();
        int32_t type, subtype;
        TypeOf(d, s, type, subtype);
        const int32_t caps = CapsOf(d, s);
        if (type == kTypeDIO) {
            const int gran = ids::Granularity(caps);
            // With a per-bit direction, the group rows stay hidden and each pin becomes
            // configurable as an input, so its direction is chosen in the pin editor.
            if (gran == 1)
                // Bit by bit: each pin's direction is chosen in the pin editor.
                for (auto& p : DevicePort().Pins) {
                    p->Configurable = true;
                    p->IsOutput = 0;
                }
            else if (gran > 1) {
                static const char* const kDirs[] = {"Dir0", "Dir1", "Dir2", "Dir3"};
                // At most four groups are shown: 32/gran gives four at byte level, two at word
                // level and one at dword level. A group after the first is shown only if the
                // channels reach it; 12 channels at byte level show Dir0 and Dir1 but not Dir2.
                for (int g = 0; g < 32 / gran && g < 4; ++g)
                    show(kDirs[g], g == 0 || n > g * gran, ids::GroupLabel(gran, g));
            }
        } else if (type == kTypeDO) {
            // The sink/source/high-impedance row appears only when the subdevice reports that
            // capability; SingleConfig sends the mode under the same condition.
            show("OutputMode", (caps & kCapsSinkSource) != 0);
        } else if (type == kTypeCounter && subtype == kSubtypeCounter8254) {
            show("CounterMode", true);
            // The clock list is rebuilt from the caps on every adapt. The combo is refilled with
            // its signals blocked, then set to the first clock, and ClockChanged is called so that
            // ClockRef follows that clock.
            clocks_.clear();
            if (caps & 8)
                clocks_.push_back({"EXTERNAL", kClockExternal});
            if (caps & 2)
                clocks_.push_back({"INTERNAL 1MHz", kClock1MHz});
            if (caps & 4)
                clocks_.push_back({"INTERNAL 10MHz", kClock10MHz});
            if (caps & 1)
                clocks_.push_back({"PREVIOUS", kClockPrevious});
            if (auto* clock = qobject_cast<QComboBox*>(SettingsEditor("Clock"))) {
                {
                    const QSignalBlocker block(clock);
                    clock->clear();
                    for (auto& c : clocks_)
                        clock->addItem(QString::fromStdString(c.first));
                }
                clock->setCurrentIndex(clock->count() > 0 ? 0 : -1);
                ClockChanged();
            }
            show("Clock", true);
        }
        DevicePort().Name = TypeName(type) ? "SUBDEVICE " + std::to_string(s) + ": " + TypeName(type)
                                           : "SUBDEVICE " + std::to_string(s) + "; NOT SUPPORTED";
    }
    dlg->PropScrollbox->ArrangeRows();
    // Pins can be edited only once both a device and a subdevice are chosen.
    dlg->SetPinButtonVisible(d >= 0 && s >= 0);
}

void TIDSInterface::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    if (!MeIDSLoaded) {
        BuildPinList();
        return;
    }
    const int32_t d = DeviceNo - 1, s = SubdeviceNo;
    int32_t type, subtype;
    TypeOf(d, s, type, subtype);
    auto& pins = DevicePort().Pins;
    // Analog inputs read the limits of their stored range index again, so Min, Max and MaxData
    // match what SingleConfig will configure.
    if (type == kTypeAI)
        for (auto& p : pins)
            TakeRange(*p, d, s, ids::RangeIndex(*p));
    if (type == kTypeDIO) {
        const int gran = ids::Granularity(CapsOf(d, s));
        const int32_t dirs[4] = {Dir0, Dir1, Dir2, Dir3};
        // Pin i takes the direction of group i/gran, capped at Dir3; at byte level pin 10 follows
        // Dir1. Only the first 32 pins are set this way. At per-bit level the pins keep the
        // directions chosen in the pin dialog.
        if (gran > 1)
            for (size_t i = 0; i < pins.size() && i < 32; ++i)
                pins[i]->IsOutput = dirs[std::min<size_t>(i / size_t(gran), 3)] == 1 ? 1 : 0;
    }
    BuildPinList();
}

void TIDSInterface::InstallPinHook()
{
    // The pin editor calls back into ConfigurePin, which reaches the subclass's virtual override.
    PinPortDialog()->PinEdit->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

void TIDSInterface::ConfigurePin(TPinEdit* editor)
{
    // Without a pin or without the library, the click does nothing.
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin || !MeIDSLoaded)
        return;
    const int32_t d = PageDevice() - 1, s = PageSubdevice();
    {
        auto dlg = std::make_unique<THwPropDialog>();
        dlg->HelpContext = kHelpContext;
        dlg->SetCaption(pin->Name);
        dlg->SetPinButtonVisible(false);
        // A digital pin is asked only for its direction; any other pin gets the subdevice's range
        // list and, for some inputs, a mode.
        if (pin->DirectionSelectable) {
            int dir = pin->IsOutput ? 1 : 0;
            dlg->AddCombo(HwTranslate("Richtung"), dir, 200, kDirections);
            if (dlg->ShowModal() == 1)
                pin->IsOutput = dir == 1 ? 1 : 0;
        } else {
            std::vector<std::string> ranges;
            int32_t count = 0;
            Lib([&] { MeIDS.meQueryNumberRanges(d, s, kUnitAny, &count); });
            // One entry is made per range the library reports, capped at 256, in the library's own
            // index order, so the combo index is the range index.
            for (int32_t r = 0; r < std::clamp(count, 0, 256); ++r) {
                int32_t unit = 0, maxData = 0;
                double min = 0, max = 0;
                Lib([&] { MeIDS.meQueryRangeInfo(d, s, r, &unit, &min, &max, &maxData); });
                const char* letter = unit == kUnitVolt ? "V" : unit == kUnitAmpere ? "A" : " ";
                ranges.push_back(ToFixed(min, 2) + letter + " ... " + ToFixed(max, 2) + letter);
            }
            // The stored index is clamped into the list, so a stored 5 with four ranges shows
            // range 3, and an empty list shows 0.
            int range = std::clamp(ids::RangeIndex(*pin), 0, std::max(0, int(ranges.size()) - 1));
            int mode = ids::InputMode(*pin) == 1 ? 1 : 0;
            dlg->AddCombo(HwTranslate("Bereich"), range, 200, ranges);
            // The mode row appears only for inputs in the lower half of the channels, the same
            // half in which SingleConfig applies differential mode.
            const bool modeRow = !pin->IsOutput && pin->PinIndex < DevicePort().PinCount() / 2;
            if (modeRow)
                dlg->AddCombo(HwTranslate("Modus"), mode, 200,
                              {"SINGLE ENDED (all devices)", "DIFFERENTIAL (if supported by device)"});
            if (dlg->ShowModal() == 1) {
                // The range limits are read and stored only on OK; a cancelled dialog leaves the
                // pin as it was.
                TakeRange(*pin, d, s, range);
                ids::RangeIndex(*pin) = range;
                if (modeRow)
                    ids::InputMode(*pin) = uint8_t(mode);
            }
        }
    }
    // Freeing the dialog cleared the pin editor's hook.
    InstallPinHook();
    // Shows the pin again so the editor displays its new direction or range.
    editor->ShowPin(pin);
}

void TIDSInterface::writeToStream(TStream& s, TWriter& w)
{
    // Sixteen integers are written in a fixed order ahead of the base data, and readFromStream
    // reads them back in the same order. Adding or moving one changes the stream format for both.
    for (int32_t v : {DeviceNo, SubdeviceNo, Dir0, Dir1, Dir2, Dir3, OutputMode, CounterMode, ClockRef, ClockIndex,
                      Spare, TrigChannel, TrigType, TrigEdge, ConfigFlags, SingleFlags})
        w.WriteInteger(v);
    TIOInterface::writeToStream(s, w);
}

void TIDSInterface::readFromStream(TStream& s, TReader& r)
{
    for (int32_t* v : {&DeviceNo, &SubdeviceNo, &Dir0, &Dir1, &Dir2, &Dir3, &OutputMode, &CounterMode, &ClockRef,
                       &ClockIndex, &Spare, &TrigChannel, &TrigType, &TrigEdge, &ConfigFlags, &SingleFlags})
        *v = r.ReadInteger();
    TIOInterface::readFromStream(s, r);
    // Nothing goes to the hardware here: merely opening a project must not
    // switch lines of a wired board; the start of a run configures it.
}

void TIDSInterface::SingleConfig()
{
    if (!MeIDSLoaded)
        return;
    const int32_t d = DeviceNo - 1, s = SubdeviceNo;
    int32_t vendor, id, serial, busNo, devNo, funcNo, plugged;
    // BusType is cleared before the query so a failed one leaves 0 rather than the previous run's
    // bus; MachEsJetzt then exchanges nothing for a bus other than PCI or USB.
    BusType = 0;
    Lib([&] { MeIDS.meQueryInfoDevice(d, &vendor, &id, &serial, &BusType, &busNo, &devNo, &funcNo, &plugged); });
    const int32_t caps = CapsOf(d, s);
    int32_t type, subtype;
    TypeOf(d, s, type, subtype);
    DevicePort().SubdeviceType = type;
    auto& pins = DevicePort().Pins;
    // Every analog channel is configured on its own, with a software trigger and its pin's range.
    if (type == kTypeAO || type == kTypeAI) {
        TrigChannel = kTrigChannelDefault;
        TrigType = kTrigSoftware;
        TrigEdge = 0;
        for (size_t i = 0; i < pins.size(); ++i) {
            TPin& p = *pins[i];
            int32_t range = ids::RangeIndex(p);
            int32_t ref = type == kTypeAO ? kRefAOGround : kRefAIGround;
            if (type == kTypeAI && i < pins.size() / 2 && ids::InputMode(p) == 1) {
                // A differential input measures in the bipolar range of the same span.
                ref = kRefAIDifferential;
                // Range 1 becomes 0 and range 3 becomes 2; any other index is sent unchanged.
                if (range == 1 || range == 3)
                    range -= 1;
            }
            // The pin takes the limits of the range actually configured, because Exchange converts
            // values with the pin's Min, Max and MaxData.
            TakeRange(p, d, s, range);
            Lib([&] {
                MeIDS.meIOSingleConfig(d, s, int32_t(i), range, ref, TrigChannel, TrigType, TrigEdge, ConfigFlags);
            });
        }
    } else if (type == kTypeCounter && subtype == kSubtypeCounter8254) {
        TrigChannel = kTrigChannelDefault;
        TrigType = 0;
        TrigEdge = 0;
        ConfigFlags = 0;
        // The counter mode index 0..5 is added to the first mode code; the clock reference comes
        // from ClockChanged.
        Lib([&] { MeIDS.meIOSingleConfig(d, s, 0, kCounterMode0 + CounterMode, ClockRef, kTrigChannelDefault, 0, 0, 0); });
    } else if (type == kTypeDIO || type == kTypeDO || type == kTypeDI) {
        if (caps & kCapsSinkSource) {
            const int32_t mode = OutputMode == 0 ? kDigitalSink : OutputMode == 1 ? kDigitalSource : kDigitalHighZ;
            Lib([&] { MeIDS.meIOSingleConfig(d, s, 0, mode, 0, 0, 0, 0, 0); });
        }
        const int gran = ids::Granularity(caps);
        int32_t last = -1;
        // At byte level, pins 0..15 configure groups 0 and 1 through pins 0 and 8. At per-bit
        // level each pin is its own group. A granularity of 0 sends no direction at all.
        for (size_t i = 0; i < pins.size() && gran > 0; ++i) {
            if (!pins[i]->DirectionSelectable)
                continue;
            // Each group of lines once, by its first pin (all pins of a group share the direction).
            const int32_t group = int32_t(i) / gran;
            if (group == last)
                continue;
            last = group;
            const int32_t dir = pins[i]->IsOutput ? kDigitalOutput : kDigitalInput;
            Lib([&] { MeIDS.meIOSingleConfig(d, s, group, dir, 0, 0, 0, 0, 0); });
        }
    }
}

void TIDSInterface::SimStart()
{
    // A start without a stop before: the job's data is the start's again.
    MeIDSWorker().Detach(exchange_);
    CheckLibrary();
    SingleConfig();
    const size_t n = DevicePort().Pins.size();
    // Both buffers match the pin count; Exchange uses the smallest of them and Count, so a stale
    // Count cannot run past them.
    exchange_.Channels.assign(n, TIDSExchange::TChannel{});
    exchange_.Entries.assign(n, TSingleEntry{});
    exchange_.Device = DeviceNo - 1;
    exchange_.Subdevice = SubdeviceNo;
    exchange_.Bus = BusType;
    exchange_.Flags = SingleFlags;
    // Fresh is cleared so the first step takes no result left from an earlier run.
    exchange_.Fresh.store(false, std::memory_order_relaxed);
    resetPending_ = loadPending_ = false;
    for (auto& p : DevicePort().Pins)
        p->LastState = false;
    TIOInterface::SimStart();
    // Nothing is attached without the library or without a chosen device; MachEsJetzt then sees no
    // attached job and exchanges nothing.
    if (MeIDSLoaded && DeviceNo > 0 && !MeIDSWorker().Attach(exchange_))
        qCWarning(lcMeIds) << "no worker for the ME-iDS exchanges";
}

void TIDSInterface::SimStop()
{
    // Waits only for a call still inside the library.
    MeIDSWorker().Detach(exchange_);
    // The job is detached before the base class stops the run.
    TIOInterface::SimStop();
}

int TIDSExchange::Exchange(TLibraryWorker& worker)
{
    using TKind = TIDSExchange::TKind;
    // Runs on the worker thread. A counter job touches only channel 0. A reset first resets the
    // subdevice and then writes 0xFFFF; a load writes the low 16 bits of Load; a read fetches the
    // count. Counted takes the entry's value in every case, but CounterStep moves it to a pin only
    // after a read.
    if (Kind != TKind::Channels) {
        if (Kind == TKind::CounterReset)
            MeIDS.meIOResetSubdevice(Device, Subdevice, 0);
        const bool write = Kind != TKind::CounterRead;
        const uint32_t v = Kind == TKind::CounterReset ? 0xFFFF : Load;
        TSingleEntry e{Device, Subdevice, 0, write ? kDirOutput : kDirInput, write ? int32_t(v & 0xFFFF) : 0, 0, 0, 0};
        MeIDS.meIOSingle(&e, 1, 0);
        Counted = e.Value;
        // The release store publishes Counted (or the read channels) before the step's acquire
        // exchange sees Fresh.
        Fresh.store(true, std::memory_order_release);
        return 0;
    }
    // Only the channels set up by the last MachEsJetzt are exchanged, bounded by both buffers.
    const size_t n = std::min(Count, std::min(Channels.size(), Entries.size()));
    auto fill = [&](size_t i) {
        const TChannel& c = Channels[i];
        TSingleEntry& e = Entries[i];
        e = TSingleEntry{Device, Subdevice, int32_t(i), c.Output ? kDirOutput : kDirInput, 0, 0, 0, 0};
        // A bitwise channel sends flag 1 and, as an output, just 0 or 1. An analog output converts
        // its physical value into the raw value of the pin's range.
        if (c.Bitwise) {
            e.Flags = 1;
            if (c.Output)
                e.Value = c.High ? 1 : 0;
        } else if (c.Output) {
            int32_t digital = 0;
            MeIDS.meUtilityPhysicalToDigital(c.Min, c.Max, c.MaxData, c.Value, &digital);
            e.Value = digital;
        }
    };
    auto take = [&](size_t i) {
        TChannel& c = Channels[i];
        const TSingleEntry& e = Entries[i];
        if (c.Output)
            return;
        if (c.Bitwise) {
            // A bitwise input becomes 5.0 when bit 0 of the read value is set, else 0.0; an analog
            // input is converted back with the same range.
            c.Read = (e.Value & 1) != 0 ? 5.0 : 0.0;
        } else {
            double physical = 0;
            MeIDS.meUtilityDigitalToPhysical(c.Min, c.Max, c.MaxData, e.Value, 0, 0.0, &physical);
            c.Read = physical;
        }
    };
    if (Bus == kBusPCI) {
        for (size_t i = 0; i < n; ++i)
            fill(i);
        MeIDS.meIOSingle(Entries.data(), int32_t(n), Flags);
        for (size_t i = 0; i < n; ++i)
            take(i);
    } else {
        // A USB device: one call a channel; a stop waits for no further one.
        for (size_t i = 0; i < n; ++i) {
            // A pause that is ended by a stop returns before Fresh is raised, so a partly
            // exchanged set is never taken by a step.
            if (i > 0 && !worker.Pause(0))
                return 0;
            fill(i);
            MeIDS.meIOSingle(&Entries[i], 1, Flags);
            take(i);
        }
    }
    Fresh.store(true, std::memory_order_release);
    return 0;
}

void TIDSInterface::CounterStep()
{
    using TKind = TIDSExchange::TKind;
    auto& pins = DevicePort().Pins;
    // The four counter pins from BuildPins are needed; a port with fewer exchanges nothing.
    if (pins.size() < 4)
        return;
    TPin& load = *pins[2];
    TPin& reset = *pins[3];
    // Edges count in every step; a reset or load seen while the last
    // exchange is under way is made next, before any read.
    bool edge = false;
    // Only a fall of /RESET (high to low) requests a reset. When it does, the /LOAD check is
    // skipped for this step and /LOAD's LastState is left alone, so its edge is still seen in the
    // next step.
    if (reset.IsHigh() != reset.LastState) {
        reset.LastState = reset.IsHigh();
        if (!reset.LastState) {
            resetPending_ = true;
            edge = true;
        }
    }
    if (!edge && load.IsHigh() != load.LastState) {
        load.LastState = load.IsHigh();
        if (!load.LastState) {
            loadPending_ = true;
            // The value to load is taken from pin 0 at the moment of the edge, not when the load
            // is finally sent.
            loadValue_ = uint32_t(RoundHalfEven(pins[0]->GetValue()));
        }
    }
    // While the worker is busy, the edges are only recorded and sent in a later step.
    if (exchange_.Busy())
        return;
    // The count goes to pin 1 only when the finished job was a read; a finished reset or load
    // leaves the pin.
    if (exchange_.Fresh.exchange(false, std::memory_order_acquire) && exchange_.Kind == TKind::CounterRead)
        pins[1]->SetValue(exchange_.Counted);
    // A pending reset goes before a pending load, and either goes before a read, so a step sends
    // one kind at a time and reads only when nothing is pending.
    if (resetPending_) {
        resetPending_ = false;
        exchange_.Kind = TKind::CounterReset;
    } else if (loadPending_) {
        loadPending_ = false;
        exchange_.Kind = TKind::CounterLoad;
        exchange_.Load = loadValue_;
    } else {
        exchange_.Kind = TKind::CounterRead;
    }
    exchange_.Request();
}

void TIDSInterface::MachEsJetzt()
{
    // Exchanges run only while running, with the library loaded, a device chosen, nothing waiting
    // and the job attached to the worker.
    if (!Running || !MeIDSLoaded || DeviceNo <= 0 || AnyWaiting() || !exchange_.Attached())
        return;
    TIDSPort& port = DevicePort();
    if (port.SubdeviceType == kTypeCounter) {
        CounterStep();
        return;
    }
    // An IRQ subdevice, a bus other than PCI or USB, or a job still in the library skips the step;
    // the pins keep their values.
    if (port.SubdeviceType == kTypeIrq || (BusType != kBusPCI && BusType != kBusUSB) || exchange_.Busy())
        return;
    auto& pins = port.Pins;
    const size_t n = std::min(pins.size(), exchange_.Channels.size());
    // The results of the last finished exchange are taken once. A pin gets a value only when both
    // the pin and its channel were inputs, so a direction changed in between drops that value.
    if (exchange_.Fresh.exchange(false, std::memory_order_acquire))
        for (size_t i = 0; i < std::min(n, exchange_.Count); ++i) {
            TPin& p = *pins[i];
            const TIDSExchange::TChannel& c = exchange_.Channels[i];
            if (!p.IsOutput && !c.Output)
                p.SetValue(c.Read);
        }
    // Every channel is refreshed from its pin in every step: direction, bit mode, level and range,
    // and the value to write. The worker then sends it, and the inputs reach the pins in a later
    // step.
    for (size_t i = 0; i < n; ++i) {
        TPin& p = *pins[i];
        TIDSExchange::TChannel& c = exchange_.Channels[i];
        c.Output = p.IsOutput != 0;
        c.Bitwise = p.DirectionSelectable != 0;
        c.High = p.IsHigh();
        c.Min = double(p.Min);
        c.Max = double(p.Max);
        c.Value = double(p.GetValue());
        c.MaxData = ids::MaxData(p);
    }
    exchange_.Count = n;
    exchange_.Kind = TIDSExchange::TKind::Channels;
    exchange_.Request();
}

} // namespace vk
