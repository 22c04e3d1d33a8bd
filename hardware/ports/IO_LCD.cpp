/*
 * Drives a character LCD from the circuit through three ports that TLCD creates in a fixed order:
 * the control port (bus pins and command queue), the screen select port, and the input port with
 * the backlight pin. On each TLCD step, the backlight follows the BL pin and the base step runs.
 * When the queue is empty, the selected screen is rendered and its changed rows are queued. The
 * control port's own step executes one queued bus step and then waits that step's delay. SimStart
 * binds the screens' inserts to the input pins before the base start. SimStop first drains the
 * queue while the port is still open and unbinds afterwards. The config model exists only from
 * getKonfigData until ApplyConfig or RestoreConfig.
 */
#include "hardware/ports/IO_LCD.h"

#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/ui/Props.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/ports/Dlg_LCD.h"
#include "hardware/ports/LcdConfigModel.h"
#include "platform/Filer.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vk {

namespace {

// Bits of the control register at B + 2 (E, R/W and the backlight are inverted by the port).
constexpr uint8_t kBitE = 0, kBitRW = 1, kBitRS = 2, kBitBacklight = 3;
// Room for the longest update (two rows of 40, or four of 20) and the
// initialisation, so that queueing in a step never allocates.
constexpr size_t kQueueCapacity = 1024;

// What an insert on a channel that does not exist reads.
const Extended kNoValue = 0;
// Both are static, so pointers that BindInserts stores to them stay valid for the whole run.
const std::string kNoText;

} // namespace

TLcdEnvironment MakeProgramLcdEnvironment()
{
    TLcdEnvironment env;
    env.DecimalSeparator = DecimalSeparator();
    // Each text is made once a second at most; the step reuses it meanwhile.
    struct TCached {
        int Key = -1;
        std::string Text;
    };
    // The caches are held by shared_ptr, so every copy of the returned environment (each
    // std::function copies its lambda) shares the same cache. Key -1 matches no time, so the first
    // call always formats.
    auto time = std::make_shared<TCached>();
    auto date = std::make_shared<TCached>();
    env.TimeText = [time](const DateTimeParts& t, std::string& out) {
        // Seconds of the day, so 12:34:56 gives (12*60+34)*60+56 = 45296. Milliseconds are not in
        // the key, so the text is only remade when the second changes.
        const int key = (t.hour * 60 + t.minute) * 60 + t.second;
        if (key != time->Key) {
            time->Key = key;
            time->Text = QTime(t.hour, t.minute, t.second, t.ms)
                             .toString(QString::fromStdString(Locale().LongTimeFormat))
                             .toStdString();
        }
        out.assign(time->Text);
    };
    env.DateText = [date](const DateTimeParts& t, std::string& out) {
        // Months (1..12) stay below 13 and days (1..31) below 32, so each date gets its own key.
        // For example, year 1, month 2, day 3 gives (13+2)*32+3 = 483.
        const int key = (t.year * 13 + t.month) * 32 + t.day;
        if (key != date->Key) {
            date->Key = key;
            date->Text = QDate(t.year, t.month, t.day)
                             .toString(QString::fromStdString(Locale().ShortDateFormat))
                             .toStdString();
        }
        out.assign(date->Text);
    };
    return env;
}

// ---- control port: the bus and the queue ------------------------------------------

TLCDControlPort::TLCDControlPort()
{
    FreePins();
    Name = "LCD control";
    // Pin order is fixed: data 0..7, then RS, R/W and E at 8, 9 and 10, matching kRSPin, kRWPin
    // and kEPin.
    for (int n = 0; n < 8; ++n)
        AddPin("LCD data " + std::to_string(n), "D" + std::to_string(n), 0, 5, false);
    AddPin("LCD register select", "RS", 0, 5, false);
    AddPin("LCD read/write", "R/W", 0, 5, false);
    AddPin("LCD enable/clk", "E", 0, 5, false);
    SetInputPort(true);
    queue_.reserve(kQueueCapacity);
    for (auto& l : ShadowLines)
        l.reserve(TLCDScreen::kLineLength);
    row_.reserve(TLCDScreen::kLineLength);
}

void TLCDControlPort::QueueCommand(uint8_t signal, uint8_t value, int32_t delay)
{
    queue_.push_back({signal, value, delay});
}

// E goes high then low, each for a 1 ms step; the controller takes the byte on the falling edge.
void TLCDControlPort::QueuePulseE()
{
    QueueCommand(TOutputCommand::E, 1, 1);
    QueueCommand(TOutputCommand::E, 0, 1);
}

void TLCDControlPort::QueueByte(uint8_t b, int32_t delay)
{
    QueueCommand(TOutputCommand::Data, b, delay);
    QueuePulseE();
}

// RS low selects the instruction register. The set-address instruction is bit 7 plus a 7-bit
// address, so address 0x40 becomes 0xC0.
void TLCDControlPort::QueueSetAddress(uint8_t address)
{
    QueueCommand(TOutputCommand::RS, 0, 0);
    QueueByte(uint8_t((address & 0x7F) + 0x80), 1);
}

void TLCDControlPort::QueueText(const char* chars, size_t count)
{
    // RS high selects the data register. Each character adds three bus steps: the byte with no
    // delay, then the two 1 ms E steps.
    QueueCommand(TOutputCommand::RS, 1, 1);
    for (size_t i = 0; i < count; ++i)
        QueueByte(static_cast<uint8_t>(chars[i]), 0);
}

void TLCDControlPort::QueueInit()
{
    // R/W low means write. The first function set waits 10 ms, and each later instruction waits 1
    // ms. The total is 2 + 5*3 + 4*3 = 29 steps.
    QueueCommand(TOutputCommand::RW, 0, 0);
    QueueCommand(TOutputCommand::RS, 0, 0);
    QueueByte(0x3C, 10);
    for (int i = 0; i < 4; ++i)
        QueueByte(0x3C, 1);
    QueueByte(0x08, 1);
    QueueByte(0x01, 1);
    QueueByte(0x06, 1);
    QueueByte(0x0C, 1);
}

bool TLCDControlPort::TakeCommand(TOutputCommand& c)
{
    // head_ marks the next command. Once the last one is taken, the vector is cleared (keeping its
    // capacity) and refilled from the front.
    if (head_ >= queue_.size())
        return false;
    c = queue_[head_++];
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    }
    return true;
}

void TLCDControlPort::QueueScreenUpdate(TLCDScreen& screen, const TLcdEnvironment& env)
{
    CurrentScreen = &screen;
    screen.Render(env);
    // At most four rows, the size of ShadowLines. Columns are kept within 1..kLineLength.
    const int rows = std::min(LCDRows(LCDType), 4);
    const size_t columns = size_t(std::clamp(LCDColumns(LCDType), 1, TLCDScreen::kLineLength));
    for (int i = 1; i <= rows; ++i) {
        const std::string& line = screen.Lines[size_t(i - 1)];
        // Each row is cut or padded with spaces to exactly the column count. For example, "Hello"
        // on a 16-column type becomes Hello followed by 11 spaces.
        row_.assign(line, 0, std::min(columns, line.size()));
        row_.resize(columns, ' ');
        std::string& shadow = ShadowLines[size_t(i - 1)];
        if (row_ != shadow) {
            if (LCDType == 2) {
                // One row of 16 wired as two halves of 8.
                QueueSetAddress(LCDRowAddress(LCDType, i));
                QueueText(row_.data(), 8);
                // The second half has its own row address, taken as row i + 1 of this type.
                QueueSetAddress(LCDRowAddress(LCDType, i + 1));
                QueueText(row_.data() + 8, 8);
            } else {
                QueueSetAddress(LCDRowAddress(LCDType, i));
                QueueText(row_.data(), row_.size());
            }
        }
        // After an equal comparison this copy changes nothing. It runs for every row so the shadow
        // always holds the padded text.
        shadow.assign(row_);
    }
}

void TLCDControlPort::WriteControlBit(uint8_t bit, bool set)
{
    // Read-modify-write, so the other control bits keep their levels.
    const uint16_t control = uint16_t(BaseAddress + 2);
    uint8_t v = ReadPortByte(control);
    v = set ? uint8_t(v | (1u << bit)) : uint8_t(v & ~(1u << bit));
    WritePortByte(control, v);
}

bool TLCDControlPort::ExecuteNext(TOutputCommand& c)
{
    const bool have = TakeCommand(c);
    // Port addresses only start above 255 (for example 0x378). At base 0 the steps appear on the
    // pins alone.
    const bool port = BaseAddress > 255;
    // Written on every call, including with an empty queue, so the backlight follows the BL pin
    // while the display is idle. Bits 0, 1 and 3 are inverted by the port, so E, R/W and the
    // backlight are written negated; RS is not.
    if (port)
        WriteControlBit(kBitBacklight, !Backlight);
    if (!have)
        return false;
    const bool high = c.Value != 0;
    auto show = [this](int pin, bool level) {
        if (TPin* p = Pin(pin))
            p->SetBool(level);
    };
    switch (c.Signal) {
    case TOutputCommand::E:
        if (port)
            WriteControlBit(kBitE, !high);
        show(kEPin, high);
        break;
    case TOutputCommand::RS:
        if (port)
            WriteControlBit(kBitRS, high);
        show(kRSPin, high);
        break;
    case TOutputCommand::RW:
        if (port)
            WriteControlBit(kBitRW, !high);
        show(kRWPin, high);
        break;
    case TOutputCommand::Data:
        for (int i = 0; i < 8; ++i)
            show(i, (c.Value >> i) & 1);
        if (port)
            WritePortByte(uint16_t(BaseAddress), c.Value);
        break;
    default:
        break;
    }
    return true;
}

void TLCDControlPort::MachEsJetzt()
{
    // While the previous step's delay runs, no new bus step starts. Commands with zero delay start
    // no wait, so the next one runs on the next circuit step.
    if (Waiting)
        return;
    TOutputCommand c;
    if (ExecuteNext(c) && c.Delay > 0)
        Wait(c.Delay); // the circuit keeps stepping meanwhile
}

int TLCDControlPort::DrainStep()
{
    TOutputCommand c;
    // Clears a wait begun during the run, so draining is not blocked by it.
    Waiting = false;
    // Without a driven port nothing is timed, so the stop does not pause for delays only the pins
    // would show.
    if (!ExecuteNext(c) || c.Delay <= 0 || BaseAddress <= 255)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.Delay));
    return c.Delay;
}

void TLCDControlPort::SimStart()
{
    TDInPort::SimStart();
    // Anything left from an earlier run is dropped, so the first bus steps of each run initialise
    // the controller.
    queue_.clear();
    head_ = 0;
    CurrentScreen = nullptr;
    QueueInit();
    // Every row differs from these, so the first update writes them all.
    for (auto& l : ShadowLines)
        l.clear();
}

// ---- input ports --------------------------------------------------------------------

TLCDSelectScreenPort::TLCDSelectScreenPort()
{
    FreePins();
    Name = "Screen select";
    // Pin i is bit i of the screen number, read in SelectedScreen.
    for (int n = 0; n < 8; ++n)
        AddPin("Screen select " + std::to_string(n), "SC" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

TLCDAnalogPort::TLCDAnalogPort()
{
    FreePins();
    Name = "Analogue channels";
    for (int n = 0; n < 8; ++n)
        AddPin("Input " + std::to_string(n), "$IN" + std::to_string(n), 0, 5, false);
    // Pin 8 is read by TLCD::MachEsJetzt for the backlight.
    AddPin("Backlight", "BL", 0, 5, false);
    SetInputPort(false);
}

// ---- interface ----------------------------------------------------------------------

TLCD::TLCD()
{
    Name = "LCD";
    Legacy = true;
    HelpContext = 18835;
    FreePorts();
    // ControlPort, SelectPort and AnalogPort cast Ports[0..2], so this order must not change.
    Ports.push_back(std::make_unique<TLCDControlPort>());
    Ports.push_back(std::make_unique<TLCDSelectScreenPort>());
    Ports.push_back(std::make_unique<TLCDAnalogPort>());
    for (size_t i = 0; i < Screens.size(); ++i) {
        Screens[i] = std::make_unique<TLCDScreen>();
        // Each screen starts out showing its own number, from its first insert.
        Screens[i]->Inserts[0]->Text = "[#" + std::to_string(i) + "]";
    }
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
}

TLCD::~TLCD() = default;

std::string TLCD::BiboName() { return ByLanguage("LCD-Display", "LCD display", "LCD"); }

TLCDControlPort* TLCD::ControlPort() const { return static_cast<TLCDControlPort*>(Ports[0].get()); }
TLCDSelectScreenPort* TLCD::SelectPort() const { return static_cast<TLCDSelectScreenPort*>(Ports[1].get()); }
TLCDAnalogPort* TLCD::AnalogPort() const { return static_cast<TLCDAnalogPort*>(Ports[2].get()); }

int TLCD::SelectedScreen() const
{
    int s = 0;
    const auto& pins = SelectPort()->Pins;
    // A pin above 2.5 sets its bit. SC0 and SC2 high give 1 + 4 = 5. Eight bits give 0..255, which
    // covers all 256 Screens.
    for (size_t i = 0; i < 8 && i < pins.size(); ++i)
        if (pins[i]->GetValue() > 2.5L)
            s |= 1 << i;
    return s;
}

namespace {

// Points every insert at the value and text of its input pin.
void BindInserts(TLCD& lcd)
{
    auto& pins = lcd.AnalogPort()->Pins;
    for (auto& screen : lcd.Screens)
        for (auto& ins : screen->Inserts) {
            // Channels outside 0..7, or beyond the pins present, read the static empty value and
            // text instead of a pin.
            const bool exists = ins->Channel >= 0 && ins->Channel <= 7 && size_t(ins->Channel) < pins.size();
            ins->ValueRef = exists ? &pins[size_t(ins->Channel)]->Value : &kNoValue;
            ins->TextRef = exists ? &pins[size_t(ins->Channel)]->Text : &kNoText;
        }
}

void UnbindInserts(TLCD& lcd)
{
    for (auto& screen : lcd.Screens)
        for (auto& ins : screen->Inserts) {
            ins->ValueRef = nullptr;
            ins->TextRef = nullptr;
        }
}

} // namespace

void TLCD::SimStart()
{
    // The environment and bindings are ready before the base start begins stepping.
    Environment = MakeProgramLcdEnvironment();
    BindInserts(*this);
    TTVicInterface::SimStart();
}

void TLCD::SimStop()
{
    TLCDControlPort& ctl = *ControlPort();
    // With ClearOnStop, the reinitialisation is queued after whatever is still pending. The
    // backlight goes off on the first drain step, because ExecuteNext writes the backlight bit
    // every time. Each DrainStep takes one command, so the loop ends.
    if (Running) {
        if (ClearOnStop) {
            ctl.QueueInit(); // clears the display
            ctl.Backlight = false;
        }
        // Every queued bus step still goes out, each after the previous one's
        // delay, while the port is open.
        while (ctl.QueueLength() > 0)
            ctl.DrainStep();
    }
    // The queue is drained before the base stop so the port is still usable for it.
    TTVicInterface::SimStop();
    UnbindInserts(*this);
}

void TLCD::MachEsJetzt()
{
    // Steps run inside one of the bus waits leave the bus alone.
    if (!Running || PortWaiting())
        return;
    TLCDControlPort& ctl = *ControlPort();
    // The backlight is off if the BL pin is missing or at 2.5 or below.
    const TPin* bl = AnalogPort()->Pin(8);
    ctl.Backlight = bl && bl->GetValue() > 2.5L;
    TTVicInterface::MachEsJetzt();
    // The run may have stopped inside the wait.
    if (Running && ctl.QueueLength() == 0)
        ctl.QueueScreenUpdate(*Screens[size_t(SelectedScreen())], Environment);
}

int TLCD::RequestPortAccess() { return RequestCardRange(*this, 3); }

const TSettingsTable& TLCD::Settings() const
{
    // Built once and shared by every TLCD. Values are reached through Field accessors on the
    // instance passed in.
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        {.Kind = TSettingKind::Caption, .Id = "Ports", .Label = "LPT1=0378 LPT2=0278 LPT3=03BC"},
        {.Kind = TSettingKind::Hex,
         .Id = "Address",
         .Label = TDriverText::Word(HwTranslate, "Adresse", " [LPT]"),
         .Access = Field(&TIOPort::BaseAddress),
         .Min = 0,
         .Max = 0xFFFF,
         .Width = 50,
         .MaxLength = 4},
        {.Kind = TSettingKind::Caption, .Id = "LCD", .Label = "LCD"},
        {.Kind = TSettingKind::Custom,
         .Id = "Config",
         .Build =
             [](TIOInterface& itf, THwPropDialog& d) {
                 auto& lcd = static_cast<TLCD&>(itf);
                 // The model exists only between getKonfigData and ApplyConfig or RestoreConfig;
                 // otherwise no configuration row is shown.
                 if (!lcd.ConfigModel())
                     return;
                 // The form gets its own share of the model through SharedConfigModel, so
                 // config_.reset() does not free it under the form.
                 auto* form = new TLCDDlg(lcd.SharedConfigModel(), &d);
                 TDialogProp* row = d.PropScrollbox->AddDialog(HwTranslate("Konfiguration"), lcd.DialogResult, form);
                 row->BeforeShow = [form](TDialogProp&) { form->Prepare(); };
                 // However the form was left without OK, its edits go.
                 row->AfterShow = [form, &lcd](TDialogProp&) {
                     if (lcd.DialogResult != 1)
                         form->Model.CancelEdit();
                 };
             }},
    }};
    return table;
}

void TLCD::getKonfigData()
{
    // The model works on copies loaded from Screens. The screens themselves only change in
    // ApplyConfig through StoreScreens.
    config_ = std::make_shared<TLcdConfigModel>(MakeProgramLcdEnvironment());
    config_->LoadScreens(Screens);
    config_->PreviewType = ControlPort()->LCDType;
    config_->ScreenIndex = std::clamp(DialogScreen, 0, 255);
    config_->ClearOnStop = ClearOnStop;
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TLCD::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    if (config_) {
        config_->StoreScreens(Screens);
        // An out-of-range type from the dialog leaves the current LCDType in place.
        if (config_->PreviewType >= 0 && config_->PreviewType < kLcdTypeCount)
            ControlPort()->LCDType = uint8_t(config_->PreviewType);
        DialogScreen = std::clamp(config_->ScreenIndex, 0, 255);
        ClearOnStop = config_->ClearOnStop;
        // Ends the editing session; the settings row no longer builds its form until getKonfigData
        // runs again.
        config_.reset();
        // Settings changed while running: the new inserts read the inputs too.
        if (Running)
            BindInserts(*this);
    }
    CopyAddressToPorts();
}

void TLCD::RestoreConfig()
{
    config_.reset();
    TTVicInterface::RestoreConfig();
    // Rebinds as ApplyConfig does, so inserts of a running display keep reading the inputs.
    if (Running)
        BindInserts(*this);
}

void TLCD::writeToStream(TStream& s, TWriter& w)
{
    TTVicInterface::writeToStream(s, w);
    // After the base record come the type, all 256 screens, the clear flag and the reserved value;
    // readFromStream reads them in this same order.
    w.WriteInteger(ControlPort()->LCDType);
    for (auto& screen : Screens)
        screen->WriteToStream(w);
    w.WriteBoolean(ClearOnStop);
    w.WriteInteger(Reserved);
}

void TLCD::readFromStream(TStream& s, TReader& r)
{
    TTVicInterface::readFromStream(s, r);
    // The stream position before the type is passed to fail, so the error points at the type
    // field.
    const size_t at = r.stream().position();
    const int32_t type = r.ReadInteger();
    if (type < 0 || type > 255)
        r.fail("LCD type " + std::to_string(type) + " unknown", at);
    // Everything is read before anything is taken over.
    TLcdScreens fresh;
    for (auto& screen : fresh) {
        screen = std::make_unique<TLCDScreen>();
        screen->ReadFromStream(r);
    }
    const bool clear = r.ReadBoolean();
    const int32_t reserved = r.ReadInteger();
    ControlPort()->LCDType = uint8_t(type);
    // CurrentScreen pointed into the screens replaced on the next line.
    ControlPort()->CurrentScreen = nullptr;
    Screens = std::move(fresh);
    ClearOnStop = clear;
    Reserved = reserved;
    CopyAddressToPorts();
}

} // namespace vk
