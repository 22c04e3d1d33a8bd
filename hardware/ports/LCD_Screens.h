#pragma once
// Screens of the character LCD: a screen is an ordered list of inserts, each
// putting a text at a row and column of the display (a fixed text, an input's
// value or text in one of several formats, the time or the date). Rendering
// fills four lines of 50 display characters; later inserts win where they
// overlap, and whatever lies beyond column 50 is dropped.
//
// Display characters are bytes: texts are turned into Windows-1252 (a
// character without a 1252 form becomes "?"), and code 255 is the display's
// full block, which bar inserts are made of.
//
// No Qt here: the decimal separator, the time and date texts and the clock
// come in through TLcdEnvironment, so that tests pin them.
#include "platform/Clock.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TReader;
class TWriter;

// ---- display types ----------------------------------------------------------------

constexpr int kLcdTypeCount = 13;
// "1x8" .. "4x20" for the types 0..12.
const char* LCDTypeName(int type);
// Rows and columns of a type; any other type is 1 row of 1 column.
int LCDRows(int type);
int LCDColumns(int type);
// The display-memory address of a row 1..4 (0x00 for anything else).
uint8_t LCDRowAddress(int type, int row);

// ---- inserts ----------------------------------------------------------------------

enum TLcdInsertKind : uint8_t {
    lkText = 0,
    lkInt,
    lkFixed,
    lkFloat,
    lkExp,
    lkHex,
    lkBool,
    lkBin,
    lkBar,
    lkTime,
    lkDate,
    lkString,
};
constexpr int kLcdInsertKindCount = 12;
// "TEXT" .. "STRING": the names of the kind list.
const char* LcdInsertKindName(int kind);

// What rendering needs from outside: the decimal separator of number texts,
// the time of day and date texts, and the clock.
struct TLcdEnvironment {
    std::string DecimalSeparator = ".";
    // Write the text of the given local time into out (reusing its storage).
    std::function<void(const DateTimeParts&, std::string& out)> TimeText;
    std::function<void(const DateTimeParts&, std::string& out)> DateText;
    const IClock* Clock = nullptr; // null: the program's clock
};

class TInsert {
public:
    int32_t Row = 1;
    int32_t Column = 1;
    uint8_t Kind = lkText;
    // Where the value and the text are read while a run is on; unset (null),
    // the insert shows the widest sample of its format.
    const Extended* ValueRef = nullptr;
    const std::string* TextRef = nullptr;
    std::string Text = "ABC";
    int32_t Channel = 0;
    int32_t Digits = 5;
    bool LeadingZeros = false;
    bool ShowSign = true;
    bool RightAlign = true;
    int32_t Decimals = 2;
    std::string HighText = "HIGH";
    std::string LowText = "LOW";

    // Every field but the two references.
    void Assign(const TInsert& source);
    // The insert's display characters into out (its storage reused).
    void Render(std::string& out, const TLcdEnvironment& env);
    std::string Render(const TLcdEnvironment& env);
    // One line of the dialog's program list: TEXT("..."), INT(IN3), TIME, $STRING.
    std::string Describe() const;

    void WriteToStream(TWriter& w) const;
    // Fields change only when the whole record was read.
    void ReadFromStream(TReader& r);

private:
    Extended Value() const;
};

// The smallest stream record of an insert, for count checks.
constexpr size_t kMinInsertRecord = 3 * 2 + 2 + 3 * 2 + 3 + 2 * 2;

class TLCDScreen {
public:
    static constexpr int kLineLength = 50;

    // Four empty lines and one default insert.
    TLCDScreen();
    TLCDScreen(const TLCDScreen&) = delete;
    TLCDScreen& operator=(const TLCDScreen&) = delete;

    // Display characters of rows 1..4 (index 0..3) after Render.
    std::array<std::string, 4> Lines;
    std::vector<std::unique_ptr<TInsert>> Inserts;

    void Render(const TLcdEnvironment& env);
    // Copies the lines and a copy of every insert (references unset).
    void Assign(const TLCDScreen& source);
    void ClearInserts();
    void WriteToStream(TWriter& w) const;
    // Replaces every insert (the default one too) with the stored ones; a
    // damaged record fails the read at its place and leaves the screen as it was.
    void ReadFromStream(TReader& r);

private:
    std::string scratch_;
};

} // namespace vk
