/*
 * Turns one table of setting rows into a settings page, settings-file keys and object-stream
 * fields, and builds ports from port rows. Every value that comes back from the page, the file or
 * the stream passes through AcceptSetting, which checks it against the row's range and applies the
 * row's TBadValue rule. TSettingsPage keeps one slot per row: Build fills the slots from the
 * driver and hands them to the dialog, and Apply reads them back. Both the stream writer and the
 * stream reader go through the Stream list in order and look each id up in Rows.
 */
#include "hardware/framework/DriverSettings.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/Io_ports.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <charconv>

namespace vk {

// ---- texts ------------------------------------------------------------------------

TDriverText TDriverText::Word(std::string (*dictionary)(const std::string&), const char* german,
                              const char* suffix)
{
    // De holds the German word, which is the key passed to the dictionary.
    TDriverText t(german);
    t.Dictionary = dictionary;
    t.Suffix = suffix;
    return t;
}

TDriverText TDriverText::Computed(std::function<std::string(TIOInterface&)> text)
{
    TDriverText t;
    t.Compute = std::move(text);
    return t;
}

std::string TDriverText::Text(TIOInterface& itf) const
{
    return Compute ? Compute(itf) : Text();
}

std::string TDriverText::Text() const
{
    // A Computed text has no De, so it gives an empty string here, without its suffix.
    if (!De)
        return {};
    if (Dictionary)
        return Dictionary(De) + Suffix;
    // Only rows with all three languages go through ByLanguage; a row with just De shows De in
    // every language.
    if (En && Fr)
        return std::string(ByLanguage(De, En, Fr)) + Suffix;
    return std::string(De) + Suffix;
}

// ---- table ------------------------------------------------------------------------

const TSettingRow* TSettingsTable::Find(std::string_view id) const
{
    // Linear search in which the first row with the id wins; null when none matches, and the
    // stream functions then skip the field.
    for (const TSettingRow& r : Rows)
        if (id == r.Id)
            return &r;
    return nullptr;
}

TSettingsTable TSettingsTable::With(std::vector<TSettingRow> rows, std::vector<TStreamField> stream) const
{
    // Works on a copy, so the base table stays as it was: rows are moved in and stream fields are
    // copied.
    TSettingsTable t = *this;
    t.Rows.insert(t.Rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    t.Stream.insert(t.Stream.end(), stream.begin(), stream.end());
    return t;
}

TSettingRow BaseAddressIniRow()
{
    // OnPage false keeps the row off the page, and the range spans every 16-bit word.
    return {.Kind = TSettingKind::Hex,
            .Id = "BaseAddress",
            .Access = Field(&TIOPort::BaseAddress),
            .IniKey = "Basisadresse",
            .Min = 0,
            .Max = 0xFFFF,
            .OnPage = false};
}

TSettingRow LineChoiceRow(const char* id, int64_t max, std::function<std::vector<std::string>(TIOInterface&)> items)
{
    // The setting is stored in the base address; with Bad Default and Default 0, a value outside
    // the items gives 0.
    return {.Kind = TSettingKind::Choice,
            .Id = id,
            .Label = id,
            .Access = Field(&TIOPort::BaseAddress),
            .IniKey = id,
            .Min = 0,
            .Max = max,
            .Bad = TBadValue::Default,
            .Width = 130,
            .ChoiceList = std::move(items)};
}

namespace {

bool Numeric(TSettingKind k)
{
    // Caption, Text and Custom rows are left out: none of them is stored as a number.
    return k == TSettingKind::Integer || k == TSettingKind::Hex || k == TSettingKind::Choice ||
           k == TSettingKind::Flag;
}

int64_t ChoiceCount(const TSettingRow& r, TIOInterface& itf)
{
    // Static Choices win. A computed list is built just to count it, and a row with neither has no
    // items at all.
    if (!r.Choices.empty())
        return int64_t(r.Choices.size());
    return r.ChoiceList ? int64_t(r.ChoiceList(itf).size()) : 0;
}

std::vector<std::string> ChoiceTexts(const TSettingRow& r, TIOInterface& itf)
{
    // Uses the same order as ChoiceCount, so the combo and the range check see the same items.
    if (r.Choices.empty())
        return r.ChoiceList ? r.ChoiceList(itf) : std::vector<std::string>{};
    std::vector<std::string> v;
    for (const TDriverText& c : r.Choices)
        v.push_back(c.Text(itf));
    return v;
}

int64_t GetNumber(const TSettingRow& r, TIOInterface& itf)
{
    // A row without a number getter reads as 0.
    return r.Access.GetNumber ? r.Access.GetNumber(itf) : 0;
}

std::string GetText(const TSettingRow& r, TIOInterface& itf)
{
    return r.Access.GetText ? r.Access.GetText(itf) : std::string();
}

void SetText(const TSettingRow& r, TIOInterface& itf, const std::string& v)
{
    if (r.Access.SetText)
        r.Access.SetText(itf, v);
}

std::string_view Trimmed(std::string_view s)
{
    // Only spaces are trimmed, not tabs.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

bool ParseSettingNumber(const TSettingRow& r, std::string_view text, int64_t& v)
{
    if (r.Kind == TSettingKind::Hex) {
        // The stored form was always read leniently, digit by digit.
        v = HexToWord(std::string(text));
        return true;
    }
    text = Trimmed(text);
    // from_chars does not accept a leading '+', so one is removed; "+" alone leaves empty text and
    // fails, and "+-5" fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // The whole text must be a number: "12a" fails, and a value beyond int64 fails through
    // result_out_of_range.
    return ec == std::errc() && end == text.data() + text.size();
}

void AcceptSetting(const TSettingRow& r, TIOInterface& itf, int64_t v, bool readable)
{
    // Text and Caption rows have no number setter and are ignored.
    if (!r.Access.SetNumber)
        return;
    int64_t lo = r.Min, hi = r.Max;
    // A Choice takes its range from the item count instead of Min and Max: 3 items give 0..2, and
    // no items give 0..-1, so every value is out of range.
    if (r.Kind == TSettingKind::Choice) {
        lo = 0;
        hi = ChoiceCount(r, itf) - 1;
    } else if (r.Kind == TSettingKind::Flag) {
        lo = 0;
        hi = 1;
        // Every nonzero value becomes 1, so a readable flag is always in range.
        v = v != 0;
    }
    const bool inRange = v >= lo && v <= hi;
    if (readable && inRange) {
        r.Access.SetNumber(itf, v);
        return;
    }
    switch (r.Bad) {
    case TBadValue::Keep:
        return;
    case TBadValue::Default:
        r.Access.SetNumber(itf, r.Default);
        return;
    case TBadValue::Clamp:
        // An unreadable value under Clamp leaves the setting unchanged; a readable one with Min 1
        // and Max 10 turns 15 into 10.
        if (!readable)
            return;
        r.Access.SetNumber(itf, r.Kind == TSettingKind::Choice ? r.Default : std::clamp(v, lo, hi));
        return;
    }
}

// ---- page -------------------------------------------------------------------------

TSettingsPage::TSettingsPage(TIOInterface& itf, const TSettingsTable& table) : itf_(itf)
{
    // Sized once, with Row pointing into table.Rows, so the table must outlive the page and keep
    // its rows.
    slots_.resize(table.Rows.size());
    for (size_t i = 0; i < table.Rows.size(); ++i)
        slots_[i].Row = &table.Rows[i];
}

void TSettingsPage::Build(THwPropDialog& d)
{
    for (TSlot& s : slots_) {
        const TSettingRow& r = *s.Row;
        // Skipped rows keep Bound false, so Apply leaves them alone.
        if (!r.OnPage || (r.Shown && !r.Shown(itf_)))
            continue;
        const std::string label = r.Label.Text(itf_);
        s.Bound = true;
        switch (r.Kind) {
        case TSettingKind::Caption:
            d.AddCaption(label);
            s.Bound = false;
            continue;
        case TSettingKind::Custom:
            if (r.Build)
                r.Build(itf_, d);
            s.Bound = false;
            // A Custom row's control is taken to be the last row the dialog holds after Build has
            // run, or null when there is none.
            s.Editor = d.RowCount() > 0 ? d.RowEditor(d.RowCount() - 1) : nullptr;
            continue;
        case TSettingKind::Integer:
        case TSettingKind::Hex:
            if (r.Editor == TSettingEditor::Spin) {
                // Spin values and their range are narrowed to int.
                s.Number = int(GetNumber(r, itf_));
                s.Editor = d.AddSpin(label, s.Number, int(r.Min), int(r.Max), r.Width);
            } else {
                const int64_t v = GetNumber(r, itf_);
                // A Hex edit shows four digits: 255 becomes "00FF".
                s.Text = r.Kind == TSettingKind::Hex ? Hex4(int32_t(v)) : std::to_string(v);
                s.Editor = d.AddEdit(label, s.Text, r.Width, r.MaxLength);
            }
            break;
        case TSettingKind::Choice:
            s.Number = int(GetNumber(r, itf_));
            s.Editor = d.AddCombo(label, s.Number, r.Width, ChoiceTexts(r, itf_));
            break;
        case TSettingKind::Text:
            s.Text = GetText(r, itf_);
            s.Editor = d.AddEdit(label, s.Text, r.Width, r.MaxLength);
            break;
        case TSettingKind::Flag:
            s.Flag = GetNumber(r, itf_) != 0;
            s.Editor = d.AddCheck(label, s.Flag);
            break;
        }
    }
}

void TSettingsPage::Apply()
{
    for (TSlot& s : slots_) {
        if (!s.Bound)
            continue;
        const TSettingRow& r = *s.Row;
        switch (r.Kind) {
        case TSettingKind::Integer:
        case TSettingKind::Hex:
            if (r.Editor == TSettingEditor::Spin) {
                // A spin always holds a number, so it counts as readable; edit text is parsed, and
                // text that cannot be read falls to the row's Bad rule.
                AcceptSetting(r, itf_, s.Number, true);
            } else {
                int64_t v = 0;
                const bool ok = ParseSettingNumber(r, s.Text, v);
                AcceptSetting(r, itf_, v, ok);
            }
            break;
        case TSettingKind::Choice:
            AcceptSetting(r, itf_, s.Number, true);
            break;
        case TSettingKind::Flag:
            AcceptSetting(r, itf_, s.Flag, true);
            break;
        case TSettingKind::Text:
            // Text is given to the driver unchecked.
            SetText(r, itf_, s.Text);
            break;
        default:
            break;
        }
    }
}

std::string TSettingsPage::Unreadable() const
{
    for (const TSlot& s : slots_) {
        if (!s.Bound)
            continue;
        const TSettingRow& r = *s.Row;
        int64_t v = 0;
        // Only typed Integer and Hex rows are checked, and a Hex row always parses.
        if ((r.Kind == TSettingKind::Integer || r.Kind == TSettingKind::Hex) && r.Editor == TSettingEditor::Edit &&
            !ParseSettingNumber(r, s.Text, v))
            return r.Label.Text(itf_);
    }
    return {};
}

QWidget* TSettingsPage::Editor(std::string_view id) const
{
    // Looks through every slot, shown or not; a row that got no control gives null.
    for (const TSlot& s : slots_)
        if (id == s.Row->Id)
            return s.Editor;
    return nullptr;
}

// ---- settings file ----------------------------------------------------------------

void WriteSettingsIni(const TSettingsTable& t, TIOInterface& itf, TIniFile& ini, const std::string& section)
{
    for (const TSettingRow& r : t.Rows) {
        // Rows without a key are neither written nor read.
        if (!r.IniKey)
            continue;
        // Hex rows are written as four hex digits and other numeric rows as 32-bit integers;
        // Caption and Custom rows write nothing.
        if (r.Kind == TSettingKind::Text)
            ini.WriteString(section, r.IniKey, GetText(r, itf));
        else if (r.Kind == TSettingKind::Hex)
            ini.WriteString(section, r.IniKey, Hex4(int32_t(GetNumber(r, itf))));
        else if (Numeric(r.Kind))
            ini.WriteInteger(section, r.IniKey, int32_t(GetNumber(r, itf)));
    }
}

void ReadSettingsIni(const TSettingsTable& t, TIOInterface& itf, TIniFile& ini, const std::string& section)
{
    for (const TSettingRow& r : t.Rows) {
        if (!r.IniKey)
            continue;
        const bool present = ini.ValueExists(section, r.IniKey);
        if (r.Kind == TSettingKind::Text) {
            SetText(r, itf, present ? ini.ReadString(section, r.IniKey, "") : std::string(r.DefaultText));
        } else if (Numeric(r.Kind)) {
            // A missing key sets the default directly, without a range check.
            if (!present) {
                if (r.Access.SetNumber)
                    r.Access.SetNumber(itf, r.Default);
                continue;
            }
            int64_t v = 0;
            // The value is read as text and parsed, so an integer written by WriteInteger reads
            // back, and a Hex key is read as hex.
            const bool ok = ParseSettingNumber(r, ini.ReadString(section, r.IniKey, ""), v);
            // A word that is no number reads as missing, as the file always did.
            if (!ok && r.Bad == TBadValue::Clamp) {
                v = r.Default;
                AcceptSetting(r, itf, v, true);
            } else {
                AcceptSetting(r, itf, v, ok);
            }
        }
    }
}

// ---- object stream ----------------------------------------------------------------

void WriteSettingsStream(const TSettingsTable& t, TIOInterface& itf, TWriter& w)
{
    // The stored order is the Stream list's, not the Rows order; an id without a row is skipped on
    // both write and read, so both sides stay aligned as long as they share the table.
    for (const TStreamField& f : t.Stream) {
        const TSettingRow* r = t.Find(f.Id);
        if (!r)
            continue;
        if (f.Form == TStreamForm::Byte) {
            // Only the low 8 bits are kept: 300 is stored as 44.
            const uint8_t b = uint8_t(GetNumber(*r, itf));
            w.Write(&b, 1);
        } else if (r->Kind == TSettingKind::Text) {
            w.WriteString(GetText(*r, itf));
        } else if (r->Kind == TSettingKind::Flag) {
            w.WriteBoolean(GetNumber(*r, itf) != 0);
        } else {
            w.WriteInteger(int32_t(GetNumber(*r, itf)));
        }
    }
}

void ReadSettingsStream(const TSettingsTable& t, TIOInterface& itf, TReader& rd)
{
    for (const TStreamField& f : t.Stream) {
        const TSettingRow* r = t.Find(f.Id);
        if (!r)
            continue;
        if (f.Form == TStreamForm::Byte) {
            uint8_t b = 0;
            rd.Read(&b, 1);
            // Stream values go through AcceptSetting like typed ones, so an out-of-range byte
            // follows the row's Bad rule.
            AcceptSetting(*r, itf, b, true);
        } else if (r->Kind == TSettingKind::Text) {
            SetText(*r, itf, rd.ReadString());
        } else if (r->Kind == TSettingKind::Flag) {
            AcceptSetting(*r, itf, rd.ReadBoolean(), true);
        } else {
            AcceptSetting(*r, itf, rd.ReadInteger(), true);
        }
    }
}

// ---- ports ------------------------------------------------------------------------

bool IsInputKind(TPortKind k)
{
    // All out kinds, ControlOut among them, make output ports.
    return k == TPortKind::AnalogIn || k == TPortKind::DigitalIn || k == TPortKind::CounterIn;
}

void BuildPort(TIOPort& port, const TPortRow& row)
{
    // Existing pins are freed first, so building the same port again does not add them twice.
    port.FreePins();
    port.Name = row.PortName.Text();
    const std::string stem = row.PinStem.Text();
    // Numbers run from FirstNumber to FirstNumber+Count-1: FirstNumber 0, Count 3 and stem "E"
    // give E0, E1, E2.
    for (int n = row.FirstNumber; n < row.FirstNumber + row.Count; ++n)
        port.AddPin(stem + std::to_string(n), row.ShortStem + std::to_string(n), row.Min, row.Max,
                    row.Configurable);
    for (const TPinRow& pin : row.Named)
        port.AddPin(pin.Name.Text(), pin.Short, pin.Min, pin.Max, pin.Configurable);
    port.SetInputPort(IsInputKind(row.Kind));
}

void AddPorts(TIOInterface& itf, const std::vector<TPortRow>& rows)
{
    for (const TPortRow& row : rows) {
        // A row without Make gets a plain TIOPort; ports are appended after the existing ones, in
        // row order.
        std::unique_ptr<TIOPort> p = row.Make ? row.Make() : std::make_unique<TIOPort>();
        BuildPort(*p, row);
        itf.Ports.push_back(std::move(p));
    }
}

} // namespace vk
