#pragma once
// A driver's settings described once, as a table of rows. From one table come
// the rows of the settings page, the values taken back on OK (limited to the
// row's range), the keys of the hardware settings file and the fields the
// driver adds to its object-stream record.
//
// A row binds a setting of the driver through an accessor (a member, or a
// getter and setter pair). A setter is called on OK, on reading the settings
// file and on reading the stream; it is where a driver reacts to a change.
//
// A stored value that cannot be read, or is outside the row's range, never
// reaches the driver as it stands: TBadValue says what happens instead.
//
// Ports are rows too (TPortRow): the port's name and its numbered pins in
// three languages, the direction and the range; the port class only adds its
// per-step device I/O.
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QWidget;

namespace vk {

class TIOInterface;
class TIOPort;
class TIniFile;
class THwPropDialog;
class TReader;
class TWriter;

// A text in the three languages, a word of a translation dictionary, or one
// the driver computes when the page opens.
struct TDriverText {
    TDriverText() = default;
    TDriverText(const char* same) : De(same) {}
    TDriverText(const char* de, const char* en, const char* fr) : De(de), En(en), Fr(fr) {}
    // A German word looked up in a dictionary (HwTranslate, say), with a
    // suffix that is the same in every language.
    static TDriverText Word(std::string (*dictionary)(const std::string&), const char* german,
                            const char* suffix = "");
    static TDriverText Computed(std::function<std::string(TIOInterface&)> text);

    std::string Text(TIOInterface& itf) const;
    // Without a driver at hand (a computed text gives nothing).
    std::string Text() const;

    const char* De = nullptr;
    const char* En = nullptr;
    const char* Fr = nullptr;
    const char* Suffix = "";
    std::string (*Dictionary)(const std::string&) = nullptr;
    std::function<std::string(TIOInterface&)> Compute;
};

enum class TSettingKind : uint8_t {
    Caption, // a heading line of the page; nothing stored
    Integer, // decimal; the settings file writes the number
    Hex,     // a 16-bit word; the settings file and an edit row hold 4 hex digits
    Choice,  // an index into Choices; stored as the number
    Text,
    Flag,
    Custom,  // a page row the driver builds itself (Build)
};

// How an Integer or Hex row is edited on the page.
enum class TSettingEditor : uint8_t { Edit, Spin };

// What a value that cannot be read or lies outside the range gives.
enum class TBadValue : uint8_t {
    Clamp,   // the nearest end of the range (a Choice: the default); text
             // that is no number keeps the value on the page and gives the
             // default from the settings file
    Keep,    // the setting stays as it was
    Default, // the row's default
};

// Reads and writes one setting of a driver.
struct TSettingAccess {
    std::function<int64_t(TIOInterface&)> GetNumber;
    std::function<void(TIOInterface&, int64_t)> SetNumber;
    std::function<std::string(TIOInterface&)> GetText;
    std::function<void(TIOInterface&, const std::string&)> SetText;
};

// A member of the driver class D (or of one of its bases).
template <class D, class M> TSettingAccess Field(M D::*member)
{
    TSettingAccess a;
    if constexpr (std::is_same_v<M, std::string>) {
        a.GetText = [member](TIOInterface& i) { return static_cast<D&>(i).*member; };
        a.SetText = [member](TIOInterface& i, const std::string& v) { static_cast<D&>(i).*member = v; };
    } else {
        static_assert(std::is_arithmetic_v<M>, "a setting is a number, a flag or a text");
        a.GetNumber = [member](TIOInterface& i) { return int64_t(static_cast<D&>(i).*member); };
        a.SetNumber = [member](TIOInterface& i, int64_t v) { static_cast<D&>(i).*member = M(v); };
    }
    return a;
}

// A number reached through the driver's own routines.
template <class D>
TSettingAccess Number(int64_t (*get)(D&), void (*set)(D&, int64_t))
{
    TSettingAccess a;
    a.GetNumber = [get](TIOInterface& i) { return get(static_cast<D&>(i)); };
    a.SetNumber = [set](TIOInterface& i, int64_t v) { set(static_cast<D&>(i), v); };
    return a;
}

struct TSettingRow {
    TSettingKind Kind = TSettingKind::Caption;
    // Names the row in the table's stream list and for SettingsEditor.
    const char* Id = "";
    TDriverText Label;
    TSettingAccess Access;
    // The key in the hardware settings file; none: not stored there.
    const char* IniKey = nullptr;
    int64_t Min = 0;
    int64_t Max = 0;
    int64_t Default = 0;
    const char* DefaultText = "";
    TBadValue Bad = TBadValue::Clamp;
    TSettingEditor Editor = TSettingEditor::Edit;
    int Width = 60;
    int MaxLength = 0; // edit rows; 0: no limit
    std::vector<TDriverText> Choices;
    // Choices the driver computes instead (used when Choices is empty).
    std::function<std::vector<std::string>(TIOInterface&)> ChoiceList;
    // false: only in the settings file or the stream.
    bool OnPage = true;
    // Whether the page shows the row this time (null: always). A row not
    // shown is not taken back either.
    std::function<bool(TIOInterface&)> Shown;
    std::function<void(TIOInterface&, THwPropDialog&)> Build;
};

// How a stream field is stored: by the row's kind (Integer, Hex and Choice
// as an integer, Text as a string, Flag as a boolean), or as one raw byte.
enum class TStreamForm : uint8_t { ByKind, Byte };

struct TStreamField {
    const char* Id;
    TStreamForm Form = TStreamForm::ByKind;
};

struct TSettingsTable {
    std::vector<TSettingRow> Rows;
    // The driver's fields after its ports in the object stream, in stored order.
    std::vector<TStreamField> Stream;

    const TSettingRow* Find(std::string_view id) const;
    // This table's rows and stream fields followed by more.
    TSettingsTable With(std::vector<TSettingRow> rows, std::vector<TStreamField> stream = {}) const;
};

// The row of the base address under "Basisadresse" in the settings file,
// which every driver without a key of its own keeps.
TSettingRow BaseAddressIniRow();
// The line (COM or LPT number, 0 none .. max) a driver works on, kept in the
// base address and under the row's id in the settings file; a number out of
// range gives none.
TSettingRow LineChoiceRow(const char* id, int64_t max, std::function<std::vector<std::string>(TIOInterface&)> items);

// The page while it is open: the values the rows edit and their controls.
class TSettingsPage {
public:
    TSettingsPage(TIOInterface& itf, const TSettingsTable& table);
    // Adds the shown rows to the dialog, filled from the driver.
    void Build(THwPropDialog& d);
    // Takes the edited values back into the driver, each limited to its row.
    void Apply();
    // The control of row id on the page, or null.
    QWidget* Editor(std::string_view id) const;
    // The label of the first typed number that cannot be read, empty when
    // every one can: a driver whose settings belong together applies none
    // of them then.
    std::string Unreadable() const;

private:
    struct TSlot {
        const TSettingRow* Row = nullptr;
        QWidget* Editor = nullptr;
        bool Bound = false;
        int Number = 0;
        std::string Text;
        bool Flag = false;
    };
    TIOInterface& itf_;
    std::vector<TSlot> slots_; // sized once: the dialog holds references into it
};

// A number for row r from stored or typed text; false when it cannot be read.
bool ParseSettingNumber(const TSettingRow& r, std::string_view text, int64_t& v);
// Gives the driver value v of row r (read, typed or stored) by the row's
// rule for bad values; readable false: there was no value to read.
void AcceptSetting(const TSettingRow& r, TIOInterface& itf, int64_t v, bool readable);

void WriteSettingsIni(const TSettingsTable& t, TIOInterface& itf, TIniFile& ini, const std::string& section);
void ReadSettingsIni(const TSettingsTable& t, TIOInterface& itf, TIniFile& ini, const std::string& section);
void WriteSettingsStream(const TSettingsTable& t, TIOInterface& itf, TWriter& w);
void ReadSettingsStream(const TSettingsTable& t, TIOInterface& itf, TReader& r);

// ---------------------------------------------------------------------------
// Ports from rows.

enum class TPortKind : uint8_t { AnalogIn, AnalogOut, DigitalIn, DigitalOut, CounterIn, ControlOut };

// A pin with a name of its own (not a stem and a number).
struct TPinRow {
    TDriverText Name;
    const char* Short = "";
    Extended Min = 0;
    Extended Max = 5;
    bool Configurable = false;
};

struct TPortRow {
    TPortKind Kind = TPortKind::DigitalIn;
    int Count = 0;
    TDriverText PortName;
    // Pin i is named stem + number, short stem + number.
    TDriverText PinStem;
    const char* ShortStem = "";
    Extended Min = 0;
    Extended Max = 5;
    bool Configurable = false;
    int FirstNumber = 1;
    // The port class that does the per-step I/O.
    std::unique_ptr<TIOPort> (*Make)() = nullptr;
    // Named pins, after the numbered ones.
    std::vector<TPinRow> Named = {};
};

template <class P> std::unique_ptr<TIOPort> MakePort() { return std::make_unique<P>(); }

bool IsInputKind(TPortKind k);
// Names the port and gives it the row's pins and direction.
void BuildPort(TIOPort& port, const TPortRow& row);
// Adds one port per row (made by the row's Make) to the interface.
void AddPorts(TIOInterface& itf, const std::vector<TPortRow>& rows);

} // namespace vk
