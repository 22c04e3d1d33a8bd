#pragma once
// The byte protocols of serial multimeters as pure functions: a frame check
// that answers need more / invalid (skip a byte) / valid (length n), and a
// decoder that turns one valid frame into the reading the meter's display
// shows. Nothing here knows ports, timers or channels, so the USB cable
// variants of these meters decode with the same functions.
//
// Readings are in base units: the first letter of the unit text scales the
// displayed number (PrefixFactor). Texts are UTF-8 ("°C", "µ").
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

enum class TFrameState : uint8_t { NeedMore, Invalid, Valid };

struct TFrameCheck {
    TFrameState State = TFrameState::Invalid;
    size_t Length = 0; // of a valid frame
};

using TFrameChecker = TFrameCheck (*)(std::string_view bytes);

// Where the first valid frame starts: bytes before it that cannot start one
// are skipped. Found false: Offset is where the scan stopped (the bytes from
// there on may still become a frame when more arrive).
struct TFrameFind {
    bool Found = false;
    size_t Offset = 0;
    size_t Length = 0;
};
TFrameFind FindFrame(std::string_view bytes, TFrameChecker check);

struct TMeterReading {
    std::string Number;   // the number as displayed, sign first (" O.L" on overload)
    std::string Unit;     // prefix and unit
    std::string Text;     // what the display shows: number, a blank, unit
    double Value = 0;     // base units; 0 on overload
    bool Overload = false;
    // The secondary display of dual-display meters.
    bool SubDisplay = false;
    double SubValue = 0;
    // The selector state (function, range) of meters that report it.
    int Function = 0;
    int Range = 0;
};

// Factor of a unit text's prefix letter (p n u µ m k K M G); "psi" and
// anything else 1.
double PrefixFactor(std::string_view unit);
// The first run of "+-.0123456789E" in text.
std::string ExtractNumber(std::string_view text);
// A displayed number as a value: leading blanks skipped, "." as the point;
// overload texts and anything not starting as a number give 0.
double MeterNumber(std::string_view text);
// Text without leading and trailing blanks (only the blank counts).
std::string TrimBlanks(std::string_view text);

// Display digits with the decimal point after `before` of them; a position
// at or past the end puts a blank there instead (a whole number).
std::string PlacePoint(std::string digits, int before);

// ---- the protocols ----

// Digit-nibble frames of the VC 920/940/960: five digits, range, function,
// status; 9 bytes, a CR LF after them is part of the frame.
TFrameCheck CheckVC9x0(std::string_view bytes);
TMeterReading DecodeVC9x0(std::string_view frame);

// 14-byte display images (segment bits, byte counter in the high nibbles)
// of the VC 820/840 and UT60E.
TFrameCheck CheckVC8x0(std::string_view bytes);
TMeterReading DecodeVC8x0(std::string_view frame);

// Character frames of the UT803: range, four digits, function, status,
// up to two option bytes, CR LF.
TFrameCheck CheckUT803(std::string_view bytes);
TMeterReading DecodeUT803(std::string_view frame);

// 14-byte frames of the VC 830/850: sign, four digit characters, blank,
// point code, four status bytes, bar graph, CR LF.
TFrameCheck CheckVC850(std::string_view bytes);
TMeterReading DecodeVC850(std::string_view frame);

// 23-byte frames of the dual-display VC 870.
TFrameCheck CheckVC870(std::string_view bytes);
TMeterReading DecodeVC870(std::string_view frame);

// 14-byte character frames of the UT61E: range, five digits, function,
// status, four option bytes, CR LF.
TFrameCheck CheckUT61E(std::string_view bytes);
TMeterReading DecodeUT61E(std::string_view frame);

// One 14-character text line ("DC -1.234   V" and a CR): mode, number, unit.
TFrameCheck CheckMetexLine(std::string_view bytes);
struct TMetexLine {
    std::string Mode, Number, Unit;
};
TMetexLine SplitMetexLine(std::string_view line);

} // namespace vk
