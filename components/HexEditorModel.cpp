/*
 * Implements the memory editor's model: reading and writing the memory text format, mapping grid
 * cells to buffer bytes in three views, checking cell input and storing it, and the size list.
 * Grid rows and data columns count from 1; hexadecimal and decimal rows hold eight bytes, while a
 * binary row is one byte whose bits are the columns. FirstByte keeps the top row's byte across
 * view switches, fills, loads and size changes, so the dialog can scroll back to it.
 */
#include "components/HexEditorModel.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vk {

namespace {

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

std::string Hex(int v, int digits)
{
    char buf[8];
    // Zero-padded upper-case digits to the given width, e.g. Hex(10, 2) gives "0A" and Hex(300, 4)
    // gives "012C".
    std::snprintf(buf, sizeof buf, "%0*X", digits, unsigned(v));
    return buf;
}

} // namespace

int ReadMemoryText(std::string_view text, uint8_t* bytes, int size)
{
    // Cleared first, so bytes the text does not supply stay 0.
    std::fill(bytes, bytes + size, uint8_t(0));
    int n = 0;
    size_t i = 0;
    while (i < text.size() && n < size) {
        size_t end = text.find('\n', i);
        if (end == std::string_view::npos)
            end = text.size();
        // k + 1 < end keeps each pair inside one line. For "0G12": '0','G' fails, 'G','1' fails,
        // then '1','2' gives 0x12. A trailing '\r' and lower-case digits are skipped.
        for (size_t k = i; k + 1 < end && n < size;) {
            if (IsUpperHex(text[k]) && IsUpperHex(text[k + 1])) {
                bytes[n++] = uint8_t(HexValue(text[k]) * 16 + HexValue(text[k + 1]));
                k += 2;
            } else {
                ++k;
            }
        }
        // On a last line with no newline, end is text.size(), so i passes the end and the loop
        // stops.
        i = end + 1;
    }
    return n;
}

std::string MemoryText(const uint8_t* bytes, int size)
{
    std::string out;
    // Four characters a byte: two digits plus CR LF.
    out.reserve(size_t(size) * 4);
    for (int i = 0; i < size; ++i)
        out += Hex(bytes[i], 2) + "\r\n";
    return out;
}

int LoadMemoryFile(const std::string& path, uint8_t* bytes, int size)
{
    // Binary mode keeps '\r' in the text; the reader skips it as a non-digit.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fill(bytes, bytes + size, uint8_t(0));
        return -1;
    }
    std::ostringstream content;
    content << f.rdbuf();
    return ReadMemoryText(content.str(), bytes, size);
}

std::string THexEditorModel::RowLabel(int row) const
{
    const int first = ByteOfRow(row);
    // Row 3 in hexadecimal view is byte 16, so "$0010", or "16" in decimal view; in binary view
    // row 3 is byte 2, so "$0002".
    return View == kDec ? std::to_string(first) : "$" + Hex(first, 4);
}

std::string THexEditorModel::ColumnHead(int column) const
{
    return (View == kBin ? "bit " : "+") + std::to_string(column - 1);
}

std::string THexEditorModel::CellText(int row, int column) const
{
    // In binary view the row is the byte index plus 1 and the column the bit number plus 1, so
    // column 1 is bit 0.
    if (View == kBin)
        return (Buffer[size_t(row - 1)] >> (column - 1)) & 1 ? "1" : "0";
    const uint8_t b = Buffer[size_t(8 * (row - 1) + column - 1)];
    return View == kHex ? Hex(b, 2) : std::to_string(b);
}

bool THexEditorModel::CheckCell(const std::string& text, std::string& normal, int& value) const
{
    switch (View) {
    case kHex: {
        if (text.size() > 2)
            return false;
        // Empty means "00", one digit gets a leading zero and lower case is folded, so "a" becomes
        // "0A" with value 10.
        std::string t = text.empty() ? "00" : text.size() == 1 ? "0" + text : text;
        for (char& c : t) {
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            if (!IsUpperHex(c))
                return false;
        }
        normal = t;
        value = HexValue(t[0]) * 16 + HexValue(t[1]);
        return true;
    }
    case kBin:
        if (text.empty() || text == "0" || text == "1") {
            normal = text.empty() ? "0" : text;
            value = normal == "1";
            return true;
        }
        return false;
    default: {
        // At most three digits. "007" gives value 7 with normal form "7"; "256" passes the digit
        // test and fails the range check.
        if (text.size() > 3)
            return false;
        const std::string t = text.empty() ? "0" : text;
        if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        value = std::stoi(t);
        if (value > 255)
            return false;
        normal = std::to_string(value);
        return true;
    }
    }
}

bool THexEditorModel::StoreCell(int row, int column, const std::string& text, std::string& normal)
{
    int value = 0;
    if (!CheckCell(text, normal, value))
        return false;
    if (View == kBin) {
        uint8_t& b = Buffer[size_t(row - 1)];
        // Column 1 gives mask 0x01, column 8 gives 0x80.
        const uint8_t mask = uint8_t(1u << (column - 1));
        b = value ? uint8_t(b | mask) : uint8_t(b & ~mask);
    } else {
        Buffer[size_t(8 * (row - 1) + column - 1)] = uint8_t(value);
    }
    return true;
}

std::string THexEditorModel::InvalidCellText(int language) const
{
    static const char* const kTexts[3][3] = {
        {"Kein gültiger HEX-Wert", "Invalid HEX value", "Valeur HEX incorrecte"},
        {"Kein gültiger Binärwert", "Invalid binary value", "Valeur binaire incorrecte"},
        {"Kein gültiger Dezimalwert", "Invalid decimal value", "Valeur décimale incorrecte"},
    };
    // Out-of-range view or language picks the nearest row or column of the table.
    return kTexts[std::clamp(View, 0, 2)][std::clamp(language, 0, 2)];
}

std::string THexEditorModel::InvalidCellCaption(int language)
{
    static const char* const kTexts[3] = {"Fehleingabe", "Invalid entry", "Saisie incorrecte"};
    return kTexts[std::clamp(language, 0, 2)];
}

void THexEditorModel::FlipBit(int row, int column)
{
    std::string normal;
    StoreCell(row, column, CellText(row, column) == "1" ? "0" : "1", normal);
}

void THexEditorModel::SetView(int view, int topRow)
{
    // topRow counts in the old view. Hexadecimal top row 5 is byte 32; after switching to binary,
    // RowOfByte(32) is row 33.
    FirstByte = std::clamp(ByteOfRow(std::max(topRow, 1)), 0, Size - 1);
    View = std::clamp(view, 0, 2);
}

void THexEditorModel::Fill(uint8_t value)
{
    // Only the memory's Size bytes; the rest of the buffer keeps its content.
    std::fill(Buffer.begin(), Buffer.begin() + Size, value);
    FirstByte = 0;
}

void THexEditorModel::SetSizeIndex(int index)
{
    // Index 0 gives 256 bytes, 2 gives 1024, 8 gives 65536.
    Size = 1 << (std::clamp(index, 0, 8) + 8);
    FirstByte = std::min(FirstByte, Size - 1);
}

int THexEditorModel::SizeIndex() const
{
    int k = 0;
    // Smallest k with 256 << k at least Size, e.g. 1024 gives 2.
    while ((256 << k) < Size && k < 8)
        ++k;
    return k;
}

int THexEditorModel::LoadText(std::string_view text)
{
    FirstByte = 0;
    return ReadMemoryText(text, Buffer.data(), Size);
}

std::string THexEditorModel::BytesReadText(int count, int language)
{
    const std::string n = std::to_string(count);
    // Language 0 and any unknown value give the German text.
    switch (language) {
    case 1: return n + " bytes imported.";
    case 2: return n + " octets importés.";
    default: return "Es wurden " + n + " Bytes eingelesen.";
    }
}

} // namespace vk
