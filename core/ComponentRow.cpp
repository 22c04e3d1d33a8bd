/*
 * Resolves the three-language texts of component rows, expands pin-name lists that contain
 * numbered runs, and keeps the list of rows added by the stamped classes.
 */
#include "core/ComponentRow.h"

#include <cctype>

namespace vk {

std::string TText3::In(int language) const
{
    // A missing English text falls back to German, and a missing French text to that English, so a
    // row with German only passes German for all three languages.
    const char* en = English ? English : German;
    return ByLanguageIndex(language, German, en, French ? French : en, Other);
}

std::string TText3::Pick() const
{
    return In(UiLanguage());
}

namespace {

// "A0..3": stem "A", from 0 to 3. False when the entry is no run.
bool splitRun(std::string_view entry, std::string_view& stem, int& from, int& to)
{
    // Example "A0..3": dots is 2 and the digit walk stops at 1, giving stem "A", from 0 and to 3.
    // "A..3" has no digit before the dots and is kept as a plain name.
    const size_t dots = entry.find("..");
    if (dots == std::string_view::npos || dots == 0 || dots + 2 >= entry.size())
        return false;
    size_t digits = dots;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(entry[digits - 1])))
        --digits;
    if (digits == dots)
        return false;
    for (size_t i = dots + 2; i < entry.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(entry[i])))
            return false;
    stem = entry.substr(0, digits);
    from = std::stoi(std::string(entry.substr(digits, dots - digits)));
    to = std::stoi(std::string(entry.substr(dots + 2)));
    return true;
}

} // namespace

std::vector<std::string> ExpandPinNames(std::string_view list)
{
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < list.size()) {
        if (list[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = list.find(' ', pos);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view entry = list.substr(pos, end - pos);
        std::string_view stem;
        int from = 0, to = 0;
        if (splitRun(entry, stem, from, to)) {
            // The run is inclusive in either direction: "S3..0" gives S3, S2, S1, S0, and "A5..5"
            // gives only A5.
            const int step = from <= to ? 1 : -1;
            for (int i = from;; i += step) {
                names.push_back(std::string(stem) + std::to_string(i));
                if (i == to)
                    break;
            }
        } else {
            names.emplace_back(entry);
        }
        pos = end;
    }
    return names;
}

namespace {

std::vector<const TComponentRow*>& rows()
{
    static std::vector<const TComponentRow*> list;
    return list;
}

} // namespace

const std::vector<const TComponentRow*>& ComponentRows()
{
    return rows();
}

void AddComponentRow(const TComponentRow& row)
{
    // A row already listed at the same address is not added again; rows are kept by pointer.
    for (const TComponentRow* r : rows())
        if (r == &row)
            return;
    rows().push_back(&row);
}

} // namespace vk
