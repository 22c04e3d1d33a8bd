/*
 * Drives the joystick and game-pad ports from the controller backend. Each port's SimStart calls
 * StartPolling with its own BaseAddress, the 1-based controller number, and this fixes for the
 * whole run whether the port is Inactive. MachEsJetzt then calls Poll, which gives a fresh state
 * at most every 25 ms and otherwise leaves the pins as they are. Axes become pins with raw range
 * 0..65535, buttons and directions become boolean pins, and the POV and button pins carry numbers.
 * Both interfaces share one settings row whose choice index is the controller number, and
 * ApplyConfig copies it into every port.
 */
#include "hardware/usb/Io_joyst.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/JoystickDevice.h"

namespace vk {

namespace {

// Each port keeps its own LastPoll, so each port of one interface reads the controller on its own
// schedule.
constexpr auto kPollInterval = std::chrono::milliseconds(25);

void AddAxis(TIOPort& p, const std::string& name, const std::string& shortName)
{
    // The raw range is set to 0..65535 to match what ScaleAxis gives, so the default 32767 is the
    // middle of the range.
    TPin* pin = p.AddPin(name, shortName, -100, 100, true);
    pin->RawMin = 0;
    pin->RawMax = 65535;
}

// An axis pin from its raw value; Y is turned so that forward is positive.
void SetAxis(TIOPort& p, int pin, uint16_t raw, bool negate)
{
    // The pin index must exist in Pins; the sign is flipped after SetRaw, so it applies to the
    // scaled value and not to the raw one.
    TPin& x = *p.Pins[size_t(pin)];
    x.SetRaw(raw);
    if (negate)
        x.SetValue(-x.GetValue());
}

} // namespace

void TJoystickPortBase::StartPolling(int number)
{
    TJoystickBackend& b = JoystickBackend();
    TJoystickState s;
    // This is decided once per run: number 0, a number above the controllers found, or a failed
    // first read leaves the port silent until the next SimStart, even if a controller is plugged
    // in later. The state read here is thrown away.
    Inactive = number <= 0 || number > b.DeviceCount() || !b.Read(number - 1, s);
    // Setting LastPoll now makes the first real poll come 25 ms after the start.
    LastPoll = std::chrono::steady_clock::now();
}

bool TJoystickPortBase::Poll(int number, TJoystickState& s)
{
    if (Inactive)
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - LastPoll < kPollInterval)
        return false;
    // LastPoll moves before the read, so after a failed read the next try also waits 25 ms.
    LastPoll = now;
    // A controller pulled out during the run: the pins keep their values.
    return JoystickBackend().Read(number - 1, s);
}

// ---- joystick -----------------------------------------------------------------

TJoystickAInPort::TJoystickAInPort()
{
    Name = ByLanguage("Joystick-Achsen", "Joystick axes", "Axes joystick");
    // Pins are cleared first because MachEsJetzt addresses them by position: 0 is X, 1 is Y, 2 is
    // Z.
    FreePins();
    AddAxis(*this, ByLanguage("X-Achse", "x-axis", "Axe-x"), "X");
    AddAxis(*this, ByLanguage("Y-Achse", "y-axis", "Axe-y"), "Y");
    AddAxis(*this, ByLanguage("Z-Achse", "z-axis", "Axe-Z"), "Z");
    SetInputPort(true);
}

void TJoystickAInPort::SimStart()
{
    TAInPort::SimStart();
    StartPolling(BaseAddress);
}

void TJoystickAInPort::MachEsJetzt()
{
    TJoystickState s;
    if (!Poll(BaseAddress, s))
        return;
    SetAxis(*this, 0, s.Axes[TJoystickState::X], false);
    SetAxis(*this, 1, s.Axes[TJoystickState::Y], true);
    SetAxis(*this, 2, s.Axes[TJoystickState::Z], false);
}

TJoystickDInPort::TJoystickDInPort()
{
    Name = ByLanguage("Joystick-Buttons", "Joystick buttons", "Boutons joystick");
    FreePins();
    // Only mask bits 0..3 reach pins; a controller's fifth and later buttons are ignored by this
    // port.
    for (int k = 0; k < 4; ++k)
        AddPin("Button " + std::to_string(k + 1), "B" + std::to_string(k), 0, 5, false);
    SetInputPort(true);
}

void TJoystickDInPort::SimStart()
{
    TDInPort::SimStart();
    StartPolling(BaseAddress);
}

void TJoystickDInPort::MachEsJetzt()
{
    TJoystickState s;
    if (!Poll(BaseAddress, s))
        return;
    // Bit k drives pin k; for example, Buttons 0b0101 sets B0 and B2 and clears B1 and B3.
    for (int k = 0; k < 4; ++k)
        Pins[size_t(k)]->SetBool(s.Buttons & (1u << k));
}

// ---- game pad -----------------------------------------------------------------

TGamePadAchsenPort::TGamePadAchsenPort()
{
    Name = HwTranslate("Achsen");
    FreePins();
    for (const char* a : {"X", "Y", "Z", "U", "V", "R"})
        AddAxis(*this, a, a);
    SetInputPort(true);
}

void TGamePadAchsenPort::SimStart()
{
    TAInPort::SimStart();
    StartPolling(BaseAddress);
}

void TGamePadAchsenPort::MachEsJetzt()
{
    TJoystickState s;
    if (!Poll(BaseAddress, s))
        return;
    using A = TJoystickState;
    // Pin i takes backend axis order[i]. The backend enum runs X, Y, Z, R, U, V, so pins U, V and
    // R read enum slots 4, 5 and 3. Only Y is negated.
    const A::TAxis order[] = {A::X, A::Y, A::Z, A::U, A::V, A::R};
    for (int i = 0; i < 6; ++i)
        SetAxis(*this, i, s.Axes[order[i]], order[i] == A::Y);
}

TGamePadSteuerPort::TGamePadSteuerPort()
{
    Name = ByLanguage("Steuerkreuz", "Point of view", "Position");
    FreePins();
    AddPin(HwTranslate("Links"), "PL", 0, 5, false);
    AddPin(HwTranslate("Rechts"), "PR", 0, 5, false);
    AddPin(HwTranslate("Auf"), "PU", 0, 5, false);
    AddPin(HwTranslate("Ab"), "PD", 0, 5, false);
    AddPin(HwTranslate("Point of view"), "POV", 0, 5, false);
    SetInputPort(true);
}

void TGamePadSteuerPort::SimStart()
{
    TDInPort::SimStart();
    StartPolling(BaseAddress);
}

void TGamePadSteuerPort::MachEsJetzt()
{
    TJoystickState s;
    if (!Poll(BaseAddress, s))
        return;
    // Diagonals set none of the four directions.
    Pins[0]->SetBool(s.Pov == 27000);
    // Pov is in hundredths of a degree: 0 is up, 9000 right, 18000 down, 27000 left.
    Pins[1]->SetBool(s.Pov == 9000);
    Pins[2]->SetBool(s.Pov == 0);
    Pins[3]->SetBool(s.Pov == 18000);
    // The POV pin shows degrees: 9000 gives 90, and centred (65535) gives 655.35.
    Pins[4]->SetValue(Extended(s.Pov) / 100);
}

TGamePadButtonPort::TGamePadButtonPort()
{
    Name = HwTranslate("Knöpfe");
    FreePins();
    AddPin(HwTranslate("Knöpfe"), "BTN", 0, 5, false);
    SetInputPort(true);
}

void TGamePadButtonPort::SimStart()
{
    TDInPort::SimStart();
    StartPolling(BaseAddress);
}

void TGamePadButtonPort::MachEsJetzt()
{
    TJoystickState s;
    // The whole mask as one number; for example, buttons 1 and 3 pressed gives 5.
    if (Poll(BaseAddress, s))
        Pins[0]->SetValue(Extended(s.Buttons));
}

// ---- interfaces ---------------------------------------------------------------

const TSettingsTable& TJoystickInterfaceBase::Settings() const
{
    // The list shows every controller there is, so its index is the number.
    static const TSettingsTable table{{
        {.Kind = TSettingKind::Choice,
         .Id = "Joystick",
         .Label = "Joystick",
         .Access = Field(&TIOPort::BaseAddress),
         .IniKey = "Joystick#",
         .Min = 0,
         .Max = 16,
         .Bad = TBadValue::Default,
         .Width = 130,
         .ChoiceList =
             [](TIOInterface& itf) {
                 std::vector<std::string> list{HwTranslate("Kein")};
                 // The list grows to the saved number when that is higher, so a controller that is
                 // not plugged in keeps its row and the index stays the number. For example, 2
                 // controllers and BaseAddress 4 gives "Kein" and #1..#4.
                 const int n = std::max(JoystickBackend().DeviceCount(), int(itf.BaseAddress));
                 for (int i = 1; i <= n; ++i)
                     list.push_back("Joystick #" + std::to_string(i));
                 return list;
             }},
    }};
    return table;
}

void TJoystickInterfaceBase::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The pin editor is pointed at this interface's own ports.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TJoystickInterfaceBase::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // Every port polls with its own BaseAddress, so the chosen number must be copied to each port
    // after applying.
    CopyAddressToPorts();
}

TJoystick::TJoystick()
{
    Name = ByLanguage("Joystick-Interface", "Joystick interface", "Interface joystick");
    HelpContext = 18775;
    Ports.push_back(std::make_unique<TJoystickAInPort>());
    Ports.push_back(std::make_unique<TJoystickDInPort>());
    BuildPinList();
    OutputPinCount = 0;
    // A new interface starts with no controller, and the ports are given the same 0.
    BaseAddress = 0;
    CopyAddressToPorts();
}

TGamePad::TGamePad()
{
    Name = "GamePad";
    HelpContext = 18776;
    Ports.push_back(std::make_unique<TGamePadAchsenPort>());
    Ports.push_back(std::make_unique<TGamePadSteuerPort>());
    Ports.push_back(std::make_unique<TGamePadButtonPort>());
    BuildPinList();
    OutputPinCount = 0;
    BaseAddress = 0;
    CopyAddressToPorts();
}

} // namespace vk
