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
    // Of a valid frame; of an invalid one, how many bytes to skip (0: one).
    size_t Length = 0;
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
    double Value = 0;     // base units; 0 on overload, except the digits'
                          // value where a meter flags an overload beside
                          // valid digits (UT803, UT70B)
    bool Overload = false;
    // The secondary display of dual-display meters.
    bool SubDisplay = false;
    double SubValue = 0;
    // The selector state (function, range) of meters that report it.
    int Function = 0;
    int Range = 0;
    // False when the frame's fields make no reading (nothing is shown).
    bool Valid = true;
};

// Readings of instruments whose channels are not a main and a secondary
// display: each channel is set or left as it was.
struct TChannelReading {
    static constexpr int kMax = 4;
    double Values[kMax] = {};
    bool Set[kMax] = {};
    std::string Text;
    bool HasText = false;
    // Channel 1..kMax.
    void Put(int channel, double value)
    {
        if (channel >= 1 && channel <= kMax) {
            Values[channel - 1] = value;
            Set[channel - 1] = true;
        }
    }
    bool Any() const { return Set[0] || Set[1] || Set[2] || Set[3]; }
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

// A value with 3 decimals and "," between thousands, as the meters' own
// displays format it ("1,234.500"), whatever the locale.
std::string GroupedNumber(double v);

// ---- text lines ----

// A printable text line ended by CR (a LF after it belongs to the line).
TFrameCheck CheckTextLine(std::string_view bytes);
// "DC -1.234 V": mode word, number, unit (Protek 506). Overload: " O.L".
TMeterReading DecodePR506(std::string_view line);

// 12 bytes: number in 1..8, unit in 9..11, a blank or "z" as the 11th (VC 350).
TFrameCheck CheckVC350(std::string_view bytes);
// "OL" anywhere is an overload; the reading is valid only when number and
// unit are made of their own characters.
TMeterReading DecodeVC350(std::string_view frame);

// Lines of at most 14 characters ending CR LF (VC 635/655/675); the number
// may hold blanks between its digits ("+1 234 mV"). A longer line, or one
// without a CR, is skipped up to its LF: its tail may look like a line.
TFrameCheck CheckVC6x5(std::string_view bytes);
TMeterReading DecodeVC6x5(std::string_view frame);

// STX-framed records of two readings (GDM 703/704/705, DMM 750): a record
// runs from its STX up to the next STX. Value and SubValue are the two readings.
TFrameCheck CheckGDM70x(std::string_view bytes);
TMeterReading DecodeGDM70x(std::string_view frame);

// ---- segment images ----

// The VC 608's frames: a start byte, nibble bytes packed in pairs, "]".
// Frames that pack into fewer than 15 bytes are no frames. Range is the
// position of the decimal point.
TFrameCheck CheckHC608(std::string_view bytes);
TMeterReading DecodeHC608(std::string_view frame);

// 14-byte images whose bytes count 1..14 in their high nibbles (DT 4000 ZC).
TFrameCheck CheckDT4000ZC(std::string_view bytes);
TMeterReading DecodeDT4000ZC(std::string_view frame);

// The VA18B's images: 14 bytes (high nibbles 1..14) or 15 bytes (1..15),
// each with a layout of its own; the length is known when the next image
// begins. A byte with high nibble 0 never starts or continues one.
TFrameCheck CheckVA18B(std::string_view bytes);
TMeterReading DecodeVA18B(std::string_view frame);

// ---- HYGROSENS instruments (one record a collect window) ----

// Anemometer: channel 1 from characters 9..16, channel 2 from 1..7 scaled
// by the prefix letter in character 7.
TChannelReading DecodeAnemometer8903(std::string_view record);
// Hygrometer: humidity ("%" in characters 8..15) on channel 1, temperature
// ("C" or "F" in characters 1..9) on channel 2.
TChannelReading DecodeHygrometer8711(std::string_view record);
// Thermometer of one or two sensors.
TChannelReading DecodeThermometer8851(std::string_view record, int channels);
// Manometer: the number in the first 8 characters.
TChannelReading DecodeManometer82xxx(std::string_view record);

// ---- PCE instruments: 16-character records ----

// Two free characters, channel digit, unit code (two digits), sign digit,
// decimals digit, eight digits (0x18 bytes where a sensor is missing), one
// more character.
TFrameCheck CheckPCERecord(std::string_view bytes);
// The PCE-910 manometer: channel 1 in Pa, channel 2 in the displayed unit.
TChannelReading DecodePCE910Record(std::string_view record);
// One channel of the PCE-T390 four-sensor thermometer.
struct TPCET390Record {
    bool Valid = false;
    int Channel = 0;     // 1..4
    bool NoSensor = false;
    double Value = 0;
    std::string Unit;    // "°C" or "°F"
};
TPCET390Record DecodePCET390Record(std::string_view record);

// ---- fixed frames ----

// 16 bytes of the LX 1108 light meter: channel 1 reading, 2 overrange,
// 3 underrange, 4 lux (5.0) or foot-candle (0.0).
TFrameCheck CheckLX1108(std::string_view bytes);
TChannelReading DecodeLX1108(std::string_view frame);

// Exactly 9 bytes of the dual-display MS-1280; more are out of step.
TFrameCheck CheckMS1280(std::string_view bytes);
TMeterReading DecodeMS1280(std::string_view frame);

// 11-byte frames ending CR LF of the DPM panel meters: range digit, four
// digits, function byte, status.
TFrameCheck CheckDPM8xx(std::string_view bytes);
TMeterReading DecodeDPM8xx(std::string_view frame);

// 11-byte frames of the Benning MM10 (bytes already masked to 7 bits).
// Continuity and unknown functions keep the factor of the frame before:
// factor carries it from frame to frame; NaN while none is known, and
// such a frame is then not valid.
TFrameCheck CheckBenningMM10(std::string_view bytes);
TMeterReading DecodeBenningMM10(std::string_view frame, double& factor);

// ---- UT70D, UT70B, PeakTech 3430 ----

// 12 bytes, optionally behind a 0xE2 that belongs to the frame.
TFrameCheck CheckUT70D(std::string_view bytes);
TMeterReading DecodeUT70D(std::string_view frame);

// UT803-like characters: range, four digits, function, status, CR LF.
TFrameCheck CheckUT70B(std::string_view bytes);
TMeterReading DecodeUT70B(std::string_view frame);

// 14-byte lines ending LF (bit 7 already cleared): range digit, five
// digits, function, status, options. Range is the range digit.
TFrameCheck CheckPeakTech3430(std::string_view bytes);
TMeterReading DecodePeakTech3430(std::string_view frame);

// ---- Sartorius balance ----

// The balance's print request.
extern const char* const kSartoriusRequest;
// A reply line ending LF; its first 13 characters count.
TFrameCheck CheckSartorius(std::string_view bytes);
// Value the weight in the balance's unit; SubDisplay true when the weight
// is stable (a unit is shown).
TMeterReading DecodeSartorius(std::string_view frame);

} // namespace vk
