/*
 * Drives three single-port Meilhaus cards, the ME-1400, ME-8100 and ME-1000, through one card
 * class and one port class, each set up by a per-card kind record. The record holds the card text,
 * its port letters, the library port number for each letter, the bits per port, the loaded flag
 * and the library. The card holds one port. The page chooses board, letter and direction, and
 * ApplyConfig sets the direction before the letter so that SetPortLetter builds the right pins. A
 * letter the card lacks gives port number -1, which SimStart reports with a warning. Each port
 * type reads its inputs into the pins every step and writes outputs only when they differ from the
 * Shadow value reset at every start.
 */
#include "hardware/ports/IO_Meilhaus_Ports.h"

#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "platform/Filer.h"

#include <QComboBox>

#include <algorithm>
#include <cstring>

namespace vk {

namespace {

// Library port numbers by letter position: on the ME-1400, letter E is position 4 and port 9.
constexpr int32_t kME1400Ports[] = {0, 1, 2, 8, 9, 10};
constexpr int32_t kME8100Ports[] = {0, 1};
constexpr int32_t kME1000Ports[] = {0, 1, 2, 3};

// Card text, letters, port numbers per letter, bits per port, loaded flag and library for each
// card.
const TMEPortCardKind kME1400Kind{"ME-1400", "ABCDEF", kME1400Ports, 8, &ME1400Loaded, &ME1400Library};
const TMEPortCardKind kME8100Kind{"ME-8100", "AB", kME8100Ports, 16, &ME8100Loaded, &ME8100Library};
const TMEPortCardKind kME1000Kind{"ME-1000", "ABCD", kME1000Ports, 32, &ME1000Loaded, &ME1000Library};

int LetterIndexOf(const TMEPortCardKind& k, char letter)
{
    // The null letter is excluded first, because std::strchr would find the terminating null and
    // give an index one past the last letter.
    const char* at = letter ? std::strchr(k.Letters, letter) : nullptr;
    return at ? int(at - k.Letters) : -1;
}

} // namespace

// ---- the port ---------------------------------------------------------------------------------

TMELetterPort::TMELetterPort(const TMEPortCardKind& kind) : Kind(kind)
{
    // The port starts as an output with no pins; the derived constructors build them with
    // SetPortLetter('A').
    LibraryLoaded = kind.Loaded;
    IsInputPort = false;
}

void TMELetterPort::SetPortLetter(char letter)
{
    Letter = letter;
    Name = std::string(Kind.Card) + " Port " + letter;
    FreePins();
    // Builds one pin per bit, named by letter and bit, e.g. letter B on the ME-8100 gives B0 to
    // B15, then any pins the port type adds.
    for (int n = 0; n < Kind.Bits; ++n)
        AddPin(std::string("Port ") + letter + " Bit " + std::to_string(n), letter + std::to_string(n), 0, 5, false);
    AddExtraPins();
    // IsInputPort must already hold the wanted direction, since it is applied again here to the
    // new pins.
    SetInputPort(IsInputPort);
}

int32_t TMELetterPort::PortNumber() const
{
    const int i = LetterIndexOf(Kind, Letter);
    // Returns -1 when the letter is not on the card, e.g. 'G' on the ME-1400.
    return i < 0 ? -1 : Kind.PortNumbers[i];
}

void TMELetterPort::writeToStream(TStream& s, TWriter& w)
{
    TMeilhausPort::writeToStream(s, w);
    // The letter is stored as a one-character string after the base data.
    w.WriteString(std::string(1, Letter));
}

void TMELetterPort::readFromStream(TStream& s, TReader& r)
{
    TMeilhausPort::readFromStream(s, r);
    const std::string l = r.ReadString();
    // A letter the card lacks stays as read: the start says so and the port
    // keeps still.
    Letter = l.size() == 1 ? l[0] : '\0';
    // The pins are not rebuilt here; only the name shows the letter, or "?" for a null letter.
    Name = std::string(Kind.Card) + " Port " + (Letter ? std::string(1, Letter) : std::string("?"));
}

TME1400DIOPort::TME1400DIOPort() : TMELetterPort(kME1400Kind) { SetPortLetter('A'); }

void TME1400DIOPort::SimStart()
{
    TMELetterPort::SimStart();
    Shadow = -1;
    // Direction code 0 for an input, 1 for an output.
    if (Active())
        ME1400.DIOSetPortDirection(BaseAddress, PortNumber(), IsInputPort ? 0 : 1);
}

void TME1400DIOPort::MachEsJetzt()
{
    if (!Active())
        return;
    if (IsInputPort) {
        // A read that writes nothing leaves the inputs as they were.
        int32_t v = GetBits16();
        ME1400.DIGetByte(BaseAddress, PortNumber(), &v);
        SetBits16(uint16_t(v & 0xFF));
        return;
    }
    // The byte is masked to eight bits and written only when it differs from Shadow.
    const uint16_t m = uint16_t(GetBits16() & 0xFF);
    if (m != Shadow) {
        ME1400.DOSetByte(BaseAddress, PortNumber(), m);
        Shadow = m;
    }
}

TME8100DIOPort::TME8100DIOPort() : TMELetterPort(kME8100Kind) { SetPortLetter('A'); }

void TME8100DIOPort::AddExtraPins()
{
    // Output ports get a seventeenth pin, OE, after the sixteen data pins, so it sits at index 16.
    if (!IsInputPort)
        AddPin("Output enable", "OE", 0, 5, false);
}

void TME8100DIOPort::writeToStream(TStream& s, TWriter& w)
{
    TMELetterPort::writeToStream(s, w);
    w.WriteInteger(SinkSource);
}

void TME8100DIOPort::readFromStream(TStream& s, TReader& r)
{
    TMELetterPort::readFromStream(s, r);
    // Any nonzero stored value becomes 1, matching the page's Sink and Source choices at 0 and 1.
    SinkSource = r.ReadInteger() == 0 ? 0 : 1;
}

void TME8100DIOPort::SimStart()
{
    TMELetterPort::SimStart();
    Shadow = -1;
    // With StateSent false, the first output step sends the tristate state whichever it is.
    StateSent = false;
    if (Active() && !IsInputPort)
        ME8100.SetSinkSourceMode(BaseAddress, PortNumber(), SinkSource);
}

void TME8100DIOPort::MachEsJetzt()
{
    if (!Active())
        return;
    const int32_t port = PortNumber();
    if (IsInputPort) {
        // Some library versions write only 16 bits of the variable: its upper
        // half starts clear, so the sign test never sees an earlier read. A
        // read that writes nothing leaves the inputs as they were.
        int32_t v = GetBits16();
        ME8100.DIGetWord(BaseAddress, port, &v);
        if (v >= 0)
            SetBits16(uint16_t(v & 0xFFFF));
        return;
    }
    const TPin* oe = Pin(16);
    // OE counts as on at 2.5 V or more; with no OE pin it counts as off.
    const bool e = oe && oe->GetValue() >= 2.5L;
    // Off before new data, on after it; the first step of a run says either.
    if (!e && (!StateSent || LastState)) {
        LastState = false;
        StateSent = true;
        ME8100.DIOSetTristateON(BaseAddress, port);
    }
    const uint16_t m = GetBits16();
    if (m != Shadow) {
        ME8100.DOSetWord(BaseAddress, port, m);
        Shadow = m;
    }
    if (e && (!StateSent || !LastState)) {
        LastState = true;
        StateSent = true;
        ME8100.DIOSetTristateOFF(BaseAddress, port);
    }
}

TME1000DIOPort::TME1000DIOPort() : TMELetterPort(kME1000Kind) { SetPortLetter('A'); }

void TME1000DIOPort::SimStart()
{
    TMELetterPort::SimStart();
    Shadow = -1;
    if (Active())
        ME1000.DIOSetPortDirection(BaseAddress, PortNumber(), IsInputPort ? 0 : 1);
}

void TME1000DIOPort::MachEsJetzt()
{
    if (!Active())
        return;
    if (IsInputPort) {
        // All 32 bits are used, and the word is seeded from the pins so that a read that writes
        // nothing leaves them as they were.
        int32_t v = GetBits32();
        ME1000.DIGetLong(BaseAddress, PortNumber(), &v);
        SetBits32(v);
        return;
    }
    const uint32_t m = uint32_t(GetBits32());
    // Widening to int64_t keeps the all-ones word 0xFFFFFFFF (4294967295) apart from the start
    // value -1, so the first step always writes.
    if (int64_t(m) != Shadow) {
        ME1000.DOSetLong(BaseAddress, PortNumber(), int32_t(m));
        Shadow = m;
    }
}

// ---- the interfaces ---------------------------------------------------------------------------

TMEPortCard::TMEPortCard(const TMEPortCardKind& kind, std::unique_ptr<TMELetterPort> port) : Kind(kind)
{
    Legacy = true;
    Kind.Library().Load();
    Name = std::string("Meilhaus ") + Kind.Card + " Port";
    port->Card = this;
    Ports.push_back(std::move(port));
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
}

std::string TMEPortCard::Praefix()
{
    std::string p;
    // Drops the dashes from the card text, e.g. "ME-1400" gives "ME1400-".
    for (const char* c = Kind.Card; *c; ++c)
        if (*c != '-')
            p += *c;
    return p + "-";
}

std::string TMEPortCard::BiboName() { return std::string("Meilhaus\r") + Kind.Card + " Port"; }

std::vector<TSettingRow> TMEPortCard::PageRows(int letters)
{
    // Board, port letter and direction rows shared by the three cards; letters sets the port
    // choice's upper index, and the direction defaults to output.
    return {
        {.Kind = TSettingKind::Choice,
         .Id = "Board",
         .Label = TDriverText::Word(HwTranslate, "Karte"),
         .Access = Field(&TIOPort::BaseAddress),
         .Max = 31,
         .Width = 130,
         .ChoiceList = [](TIOInterface&) { return MeilhausBoardList(); }},
        {.Kind = TSettingKind::Choice,
         .Id = "Port",
         .Label = "Port",
         .Access = Field(&TMEPortCard::LetterIndex),
         .Max = letters - 1,
         .Width = 130,
         .ChoiceList =
             [](TIOInterface& itf) {
                 std::vector<std::string> v;
                 // The list comes from the interface's own kind, so each card offers only its own
                 // letters.
                 for (const char* c = static_cast<TMEPortCard&>(itf).Kind.Letters; *c; ++c)
                     v.push_back(std::string("Port ") + *c);
                 return v;
             }},
        {.Kind = TSettingKind::Choice,
         .Id = "Direction",
         .Label = TDriverText::Word(HwTranslate, "Richtung"),
         .Access = Field(&TMEPortCard::DirectionIndex),
         .Max = 1,
         .Default = 1,
         .Width = 130,
         .Choices = {TDriverText::Word(HwTranslate, "Eingang"), TDriverText::Word(HwTranslate, "Ausgang")}},
    };
}

void TMEPortCard::getKonfigData()
{
    // A letter the card lacks opens the page at the first letter.
    LetterIndex = std::max(0, LetterIndexOf(Kind, Port().Letter));
    DirectionIndex = Port().IsInputPort ? 0 : 1;
    TMeilhausCard::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* port = qobject_cast<QComboBox*>(SettingsEditor("Port"));
    auto* direction = qobject_cast<QComboBox*>(SettingsEditor("Direction"));
    // Without the dialog or either editor, the page runs with no live updates.
    if (!d || !port || !direction)
        return;
    // The pin editor shows the chosen port at once; Cancel brings the stored one back.
    auto changed = [this, port, direction] {
        const int i = port->currentIndex();
        // A combo with no selection gives -1 and is ignored, as is any index past the last letter.
        if (i < 0 || i >= int(std::strlen(Kind.Letters)))
            return;
        Port().SetInputPort(direction->currentIndex() == 0);
        Port().SetPortLetter(Kind.Letters[i]);
        BuildPinList();
        PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    };
    QObject::connect(port, &QComboBox::currentIndexChanged, d, changed);
    QObject::connect(direction, &QComboBox::currentIndexChanged, d, changed);
}

void TMEPortCard::ApplyConfig()
{
    TMeilhausCard::ApplyConfig();
    // The direction first, so that the pins the letter builds follow it.
    Port().SetInputPort(DirectionIndex == 0);
    // An out-of-range letter index leaves the port's letter as it was.
    if (LetterIndex >= 0 && LetterIndex < int(std::strlen(Kind.Letters)))
        Port().SetPortLetter(Kind.Letters[LetterIndex]);
    BuildPinList();
    CopyAddressToPorts();
}

int TMEPortCard::RunConfigDialog()
{
    // Returns 2 without opening the page when the library is missing.
    if (!CheckVendorLibrary(Kind.Library(), Name))
        return 2;
    return TMeilhausCard::RunConfigDialog();
}

void TMEPortCard::SimStart()
{
    // The port's start already talks to the card: board and library first.
    Idle = false;
    CopyAddressToPorts();
    // Idle is set only when the library is present and the letter gives port -1; a missing library
    // is reported by the check itself.
    if (CheckVendorLibrary(Kind.Library(), Name) && Port().PortNumber() < 0) {
        Idle = true;
        const std::string text =
            std::string("Port \"") + Port().Letter + "\": " +
            ByLanguage("diesen Port hat die Karte nicht; es wird nichts gesendet.",
                       "the card has no such port; nothing is sent.",
                       "la carte n'a pas ce port ; rien n'est envoy\u00E9.");
        HwWarning(Name, text);
    }
    TIOInterface::SimStart();
}

TME1400::TME1400() : TMEPortCard(kME1400Kind, std::make_unique<TME1400DIOPort>()) {}

const TSettingsTable& TME1400::Settings() const
{
    // Six letters, A to F.
    static const TSettingsTable table = TSettingsTable{{BaseAddressIniRow()}}.With(PageRows(6));
    return table;
}

TME8100::TME8100() : TMEPortCard(kME8100Kind, std::make_unique<TME8100DIOPort>()) {}

const TSettingsTable& TME8100::Settings() const
{
    // Two letters, plus the sink or source choice.
    static const TSettingsTable table = TSettingsTable{{BaseAddressIniRow()}}.With(PageRows(2)).With({
        {.Kind = TSettingKind::Choice,
         .Id = "Mode",
         .Label = TDriverText::Word(HwTranslate, "Modus"),
         .Access = Field(&TME8100::SinkSourceIndex),
         .Max = 1,
         .Width = 130,
         .Choices = {"Sink", "Source"}},
    });
    return table;
}

void TME8100::getKonfigData()
{
    // Taken from the port before the base call, like the letter and direction.
    SinkSourceIndex = static_cast<TME8100DIOPort&>(Port()).SinkSource;
    TMEPortCard::getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* direction = qobject_cast<QComboBox*>(SettingsEditor("Direction"));
    auto* mode = SettingsEditor("Mode");
    if (!d || !direction || !mode)
        return;
    // Sink or source matters to outputs only.
    auto follow = [direction, mode] { mode->setEnabled(direction->currentIndex() == 1); };
    QObject::connect(direction, &QComboBox::currentIndexChanged, d, follow);
    // Run once so the page opens with the mode editor matching the current direction.
    follow();
}

void TME8100::ApplyConfig()
{
    TMEPortCard::ApplyConfig();
    // Any index other than 0 becomes source, 1.
    static_cast<TME8100DIOPort&>(Port()).SinkSource = uint8_t(SinkSourceIndex == 0 ? 0 : 1);
}

TME1000::TME1000() : TMEPortCard(kME1000Kind, std::make_unique<TME1000DIOPort>()) {}

// Both the Device row, which is not on the page, and the page's Board row bind BaseAddress, so
// they edit the same value.
const TSettingsTable& TME1000::Settings() const
{
    // Its settings file keeps the board under "Device".
    static const TSettingsTable table = TSettingsTable{{
                                                           {.Kind = TSettingKind::Hex,
                                                            .Id = "Device",
                                                            .Access = Field(&TIOPort::BaseAddress),
                                                            .IniKey = "Device",
                                                            .Min = 0,
                                                            .Max = 0xFFFF,
                                                            .DefaultText = "0000",
                                                            .OnPage = false},
                                                       }}
                                            .With(PageRows(4));
    return table;
}

} // namespace vk
