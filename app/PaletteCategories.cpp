/*
 * Sorts the program's component classes into palette libraries and describes the palette's
 * categories. A fixed table gives each category record its menu group, its library file and
 * captions in German, English and French; a second list orders the records into group submenus
 * with separators, and the lookup and stepping functions walk those submenus. Each registered
 * class, and each registered hardware interface wrapped in a hardware component, is given a
 * library file by exact names, then name parts, then its kind. InstallPaletteLibraries writes one
 * file per distinct table file and leaves files whose bytes already match. Caption search compares
 * accent-free capital forms.
 */
#include "app/PaletteCategories.h"

#include "core/BT_Textlabel.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/ProjectHeader.h"
#include "core/Translation.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/Io_ports.h"
#include "platform/Filer.h"
#include "platform/Paths.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace vk {

namespace {

// Indexed by record number, 0 to 59 for the rows listed: menu group (0 to 4, as
// PaletteGroupCaption names them), library file, then German, English and French captions, where a
// null English or French caption falls back as PaletteCategoryCaption shows. Records 17 and 27
// share digital.bib. In Qt menu texts a doubled ampersand shows a single ampersand.
const std::array<TPaletteCategoryRow, kPaletteCategoryCount> kRows{{
    {0, "bedien_d.bib", "Bedienung digital", "Digital controls", "Commandes digitales"},
    {0, "bedien_a.bib", "Bedienung analog", "Analogue controls", "Commandes analogiques"},
    {1, "gatter.bib", "Gatter", "Gates", "Portes"},
    {1, "flipflop.bib", "Flipflops", "Flip-flops", "Flip-flops"},
    {1, "zaehler.bib", "Zähler", "Counter", "Compteurs"},
    {1, "register.bib", "Register", nullptr, "Registres"},
    {1, "schieber.bib", "Schieberegister", "Shift register", "Reg. à décalage"},
    {1, "mux.bib", "Multiplexer", nullptr, "Multiplexeurs"},
    {1, "arithm.bib", "Arithmetik", "Arithmetic", "Arithmétique"},
    {1, "ramrom.bib", "Ram && Rom", "RAM && ROM", "RAM && ROM"},
    {1, "timer.bib", "Zeitgeber", "Timer", "Timers"},
    {3, "diverses.bib", "Diverses", "Miscellaneous", "Divers"},
    {4, "hardware.bib", "Allgemein, PC", "Miscellaneous", "PC général"},
    {2, "Math.bib", "Berechnung", "Calculation", "Calcul"},
    {1, "wandler.bib", "AD/DA-Wandler", "AD/DA", "AN/NA"},
    {2, "analog.bib", "Sonstige", "Miscellaneous", "Divers"},
    {0, "anzeigen.bib", "Anzeigen", "Displays", "Afficheurs"},
    {1, "digital.bib", "Digitales", "Logic", "Logique"},
    {4, "kolter.bib", "Kolter", nullptr, nullptr},
    {4, "elv.bib", "ELV", nullptr, nullptr},
    {4, "modulbus.bib", "ModulBus", nullptr, nullptr},
    {4, "com.bib", "RS-232", nullptr, nullptr},
    {0, "uhren.bib", "Uhren", "Clocks", "Horloges"},
    {1, "dekoder.bib", "Dekoder", "Decoder", "Décodeur"},
    {4, "dmm.bib", "Multimeter", nullptr, "Multimètres"},
    {4, "relais.bib", "Relaiskarten", "Relay cards", "Cartes Relais"},
    {4, "ports.bib", "Portzugriffe", "Port access", "Port d\u00B4accès"},
    {1, "digital.bib", "Digitales", "Logic", "Logique"},
    {4, "bmc.bib", "BMC", nullptr, nullptr},
    {4, "meilhaus.bib", "Meilhaus", nullptr, nullptr},
    {4, "phidgets.bib", "Phidgets", nullptr, nullptr},
    {4, "labjack.bib", "LabJack", nullptr, nullptr},
    {4, "Hygrosens.bib", "Hygrosens", nullptr, nullptr},
    {4, "fischertechnik.bib", "fischertechnik", nullptr, nullptr},
    {2, "Regler.bib", "Regler", "Controllers", "Controlleurs"},
    {3, "Strings.bib", "Strings", nullptr, "Chaîne"},
    {0, "Schreiber.bib", "Schreiber", "Plots", "Plots"},
    {3, "Files.bib", "Dateizugriff", "File access", "Fichers"},
    {3, "DDE.bib", "DDE", nullptr, nullptr},
    {3, "Hotkeys.bib", "Hotkeys", nullptr, nullptr},   // caption from the translation table
    {4, "Conrad.bib", "Conrad", nullptr, nullptr},
    {4, "Velleman.bib", "Velleman", nullptr, nullptr},
    {4, "OPC.bib", "OPC", nullptr, nullptr},
    {4, "MIDI.bib", "MIDI", nullptr, nullptr},
    {2, "Vergleicher.bib", "Vergleicher", "Comparators", "Comparateurs"},
    {2, "Verstaerker.bib", "Verstärker", "Amplifiers", "Amplificateurs"},
    {2, "AMUX.bib", "Multiplexer", nullptr, "Multiplexeurs"},
    {2, "Quellen.bib", "Quellen", "Sources", "Sources"},
    {3, "Masse.bib", "Plus,Masse,Test", "Vcc,Ground,Test", "Vcc,Ground,Test"},
    {4, "HW_Andere.bib", "Andere Hersteller", "Other manufacturers", "Autres fabricants"},
    {4, "DataTranslation.bib", "Data Translation", nullptr, nullptr},
    {4, "ModbusTCP.bib", "Modbus/TCP", nullptr, nullptr},
    {4, "ModbusRTU.bib", "Modbus/RTU", nullptr, nullptr},
    {4, "Sorvek.bib", "Sorvek", nullptr, nullptr},
    {4, "CodeMercs.bib", "Code Mercenaries", nullptr, nullptr},
    {4, "Toradex.bib", "Toradex", nullptr, nullptr},
    {4, "Htronic.bib", "H-TRONIC", nullptr, nullptr},
    {4, "Quancom.bib", "Quancom", nullptr, nullptr},
    {4, "Deditec.bib", "Deditec", nullptr, nullptr},
    {4, "Teracom.bib", "Teracom", nullptr, nullptr},
}};

// Record 39 is the Hotkeys row; its caption comes from Translate rather than from the table.
constexpr int kHotkeysRecord = 39;

// The order in which the items go into their submenus; -g is a separator in group g.
constexpr int kMenuOrder[] = {
    16, 1,  0,  36, 22, 14, 8,  23, 3,  2,  7,  9,  5,  6,  10, 4,  48, 37, 38, 39, 35, -3, 11, 13, 46, 47,
    34, 44, 45, -2, 15, 12, 43, 52, 51, 24, 42, 26, 25, 21, -4, 53, 28, 54, 40, 50, 58, 19, 33, 56, 32, 18,
    31, 29, 20, 30, 57, 59, 55, 41, -4, 49,
};

// Uppercases byte by byte; the cast to unsigned char keeps bytes above 127 valid for toupper, and
// in the default C locale such bytes, as in UTF-8 letters, stay unchanged.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Plain case-sensitive substring test, so both sides must already be in capitals.
bool Contains(const std::string& upperHay, const char* upperNeedle)
{
    return upperHay.find(upperNeedle) != std::string::npos;
}

// ---- which category offers a class ----
//
// Exact class names first, then parts of names (upper case), checked in
// order; what neither names falls back by kind.

struct TClassRule {
    // The whole upper-case class name for kExact, or a part of one for kParts and kHardware.
    const char* Name;
    // A library file name as it appears in kRows.
    const char* File;
};

// Compared with the whole upper-case name before any part rule, so a class listed here never
// reaches kParts; for example TBTCOUNTER holds COUNT and would land in zaehler.bib, but this list
// puts it in anzeigen.bib.
const TClassRule kExact[] = {
    // logic
    {"TBTINVERTER", "gatter.bib"}, {"TBTAND", "gatter.bib"}, {"TBTNAND", "gatter.bib"},
    {"TBTOR", "gatter.bib"}, {"TBTNOR", "gatter.bib"}, {"TBTEXOR", "gatter.bib"},
    {"TBTBUSTREIBER", "dekoder.bib"}, {"TBTADRESSDEKODER", "dekoder.bib"},
    {"TBTADD2", "arithm.bib"}, {"TBTADD4", "arithm.bib"}, {"TBTADD8", "arithm.bib"},
    {"TBTVGL4", "arithm.bib"}, {"TBTVGL8", "arithm.bib"},
    {"TBTADC", "wandler.bib"}, {"TBTDAC", "wandler.bib"},
    {"TBT_I2C_MASTER", "digital.bib"},
    // analogue
    {"TBTADD", "Math.bib"}, {"TBTSUB", "Math.bib"}, {"TBTMUL", "Math.bib"}, {"TBTDIV", "Math.bib"},
    {"TBTMATH", "Math.bib"}, {"TBTPOLYNOM", "Math.bib"}, {"TBT_INKRETMENT", "Math.bib"},
    {"TBTFEST", "Quellen.bib"},
    {"TBTANALOGVGL", "Vergleicher.bib"}, {"TBTTRIGGER", "Vergleicher.bib"},
    {"TBTANALOGMUX", "AMUX.bib"}, {"TBTANALOGDEMUX", "AMUX.bib"},
    {"TBTINTEGRIERER", "Regler.bib"}, {"TBTDIFFERENZIERER", "Regler.bib"}, {"TBTPT1", "Regler.bib"},
    {"TBTPT2", "Regler.bib"}, {"TBTDT1", "Regler.bib"}, {"TBT_2_PUNKT_REGLER", "Regler.bib"},
    // miscellaneous
    {"TBTMASSE", "Masse.bib"},
    {"TBTSOUND", "diverses.bib"}, {"TBTSYSTIME", "diverses.bib"}, {"TBTSYSDATE", "diverses.bib"},
    {"TBTFREQCOUNT", "diverses.bib"}, {"TBTJUMP", "diverses.bib"}, {"TBTJUMPTARGET", "diverses.bib"},
    {"TTEXT", "diverses.bib"}, {"TBTVCC", "Masse.bib"}, {"TBTRANDOM", "Quellen.bib"},
    {"TBTPULSE", "Quellen.bib"}, {"TBTRAMPENGENERATOR", "Quellen.bib"}, {"TBTBCDDEKODER", "dekoder.bib"}, {"TBTLIMITER", "Verstaerker.bib"}, {"TBTGAIN", "Verstaerker.bib"},
    {"TBTOFFSET", "Verstaerker.bib"}, {"TBTKORREKTURTABELLE", "Math.bib"}, {"TBTSTOP", "Masse.bib"},
    {"TBTTESTPUNKT", "Masse.bib"}, {"TBTRANGECHECK", "Vergleicher.bib"},
    {"TBTPIN", "diverses.bib"}, {"TBTFPACTIVATE", "diverses.bib"},
    // data files
    {"TBTMESSWERTRECORDER", "Files.bib"}, {"TBTSAMPLER", "Files.bib"},
    // panel elements
    {"TBTSCHALTER", "bedien_d.bib"}, {"TBTTASTER", "bedien_d.bib"},
    {"TBTANALOGSCHALTER", "bedien_a.bib"}, {"TBTANALOGSCHALTER2", "bedien_a.bib"},
    {"TBTANALOGTASTER", "bedien_a.bib"}, {"TBTANALOGTASTER2", "bedien_a.bib"},
    {"TBTPOTI", "bedien_a.bib"}, {"TBTSLIDER", "bedien_a.bib"},
    {"TBTDPOTI", "bedien_d.bib"}, {"TBTDSLIDER", "bedien_d.bib"},
    {"TBTNUMEINGABE", "bedien_a.bib"}, {"TBTSTREDIT", "Strings.bib"}, {"TBTTASTATUR", "bedien_d.bib"},
    {"TBTHEXINPUT", "bedien_d.bib"}, {"TBTAUSWAHLLISTE", "bedien_d.bib"}, {"TBTSETLISTE", "bedien_d.bib"},
    // a panel display whose name holds a counter word
    {"TBTCOUNTER", "anzeigen.bib"},
    {"TBTDLL", "diverses.bib"}, {"TBTEMAILSENDEN", "diverses.bib"},
    // the computer and other programs ("TBTSTR..." and "HOTKEY" hold other rules' words)
    {"TBTEXE", "diverses.bib"}, {"TBTEXEPARAM", "diverses.bib"}, {"TBTSTRINFO", "Strings.bib"},
    {"TBTSENDMESSAGE", "diverses.bib"}, {"TBTHOTKEY_SENDEN", "Hotkeys.bib"}, {"TBTAUDIOTRIGGER", "diverses.bib"},
    {"TBTTABELLE", "Schreiber.bib"}, {"TBTXY", "Schreiber.bib"},
    {"TBTJOYST", "bedien_a.bib"}, {"TBTRAENDEL", "bedien_d.bib"},
    {"TBTPROJEKTOR", "anzeigen.bib"}, {"TBTMEDIAPLAYER", "diverses.bib"}, {"TBTBROWSER", "diverses.bib"},
};

// The first entry whose text occurs anywhere in the name wins, so order is priority: a name
// holding both STRING and COUNT goes to Strings.bib, because STRING is tried first.
const TClassRule kParts[] = {
    // strings before everything that a string class may also contain
    {"TBTSTR", "Strings.bib"}, {"TBT_STR", "Strings.bib"}, {"STRING", "Strings.bib"},
    {"HOTKEY", "Hotkeys.bib"}, {"DDE", "DDE.bib"}, {"FILE", "Files.bib"}, {"DATEI", "Files.bib"},
    {"SCHIEBEREG", "schieber.bib"}, {"SHIFT", "schieber.bib"}, {"TBTSREG", "schieber.bib"},
    {"TBTRAM", "ramrom.bib"}, {"TBTROM", "ramrom.bib"}, {"TBT_RAM", "ramrom.bib"}, {"TBT_ROM", "ramrom.bib"},
    {"EEPROM", "ramrom.bib"},
    {"REGISTER", "register.bib"}, {"TBTREG", "register.bib"},
    {"FLIPFLOP", "flipflop.bib"}, {"RSFF", "flipflop.bib"}, {"JKFF", "flipflop.bib"}, {"DFF", "flipflop.bib"},
    {"CNT", "zaehler.bib"}, {"ZAEHL", "zaehler.bib"}, {"COUNT", "zaehler.bib"},
    {"DMUX", "mux.bib"}, {"MUX", "mux.bib"},
    {"DEKOD", "dekoder.bib"}, {"DECOD", "dekoder.bib"},
    {"TAKT", "timer.bib"}, {"MONOFLOP", "timer.bib"}, {"DELAY", "timer.bib"}, {"VERZOEG", "timer.bib"},
    {"POWERON", "timer.bib"}, {"VCO", "timer.bib"}, {"CLOCK", "timer.bib"},
    {"INTCONV", "Math.bib"}, {"BTINT", "Math.bib"}, {"MATH", "Math.bib"}, {"FORMEL", "Math.bib"},
    {"MITTEL", "Math.bib"}, {"MEAN", "Math.bib"},
    {"REGLER", "Regler.bib"}, {"PT1", "Regler.bib"}, {"PT2", "Regler.bib"},
    {"VGL", "Vergleicher.bib"}, {"COMPAR", "Vergleicher.bib"},
    {"VERSTAERK", "Verstaerker.bib"}, {"AMPLIF", "Verstaerker.bib"},
    {"QUELLE", "Quellen.bib"}, {"GENERATOR", "Quellen.bib"}, {"SINUS", "Quellen.bib"}, {"RAUSCH", "Quellen.bib"},
    {"ANALOG", "analog.bib"}, {"SAMPLE", "analog.bib"}, {"RELAIS", "analog.bib"},
    {"UHR", "uhren.bib"}, {"STOPWATCH", "uhren.bib"}, {"STOPPUHR", "uhren.bib"}, {"WECKER", "uhren.bib"},
    {"ZEITSCHALT", "uhren.bib"}, {"TIMESWITCH", "uhren.bib"},
    {"GRAF", "Schreiber.bib"}, {"SCOPE", "Schreiber.bib"}, {"SCHREIBER", "Schreiber.bib"},
    {"PLOT", "Schreiber.bib"}, {"RECORDER", "Schreiber.bib"}, {"ANALYS", "Schreiber.bib"},
    {"LOGIK", "Schreiber.bib"},
    {"SCHALTER", "bedien_d.bib"}, {"TASTER", "bedien_d.bib"}, {"BUTTON", "bedien_d.bib"},
    {"POTI", "bedien_a.bib"}, {"SLIDER", "bedien_a.bib"}, {"REGLERELEMENT", "bedien_a.bib"},
    {"EDIT", "bedien_a.bib"}, {"EINGABE", "bedien_a.bib"},
    {"LED", "anzeigen.bib"}, {"LAMPE", "anzeigen.bib"}, {"DISPLAY", "anzeigen.bib"}, {"ANZEIGE", "anzeigen.bib"},
    {"METER", "anzeigen.bib"}, {"INSTRUMENT", "anzeigen.bib"},
};

// Hardware interfaces by parts of their class names.
const TClassRule kHardware[] = {
    // the Kolter mini USB modules and the USB twins of the VModul family; the HYGROSENS devices
    {"TMINI_", "kolter.bib"}, {"TOPTO4", "kolter.bib"}, {"TXCOMUSB", "kolter.bib"}, {"TVMODUL", "kolter.bib"},
    {"THT_", "Hygrosens.bib"}, {"HYGROTEC", "Hygrosens.bib"}, {"WATCHDOGREL", "Hygrosens.bib"},
    // the CH341 chip and the maker's modules on it
    {"TCH341A", "Sorvek.bib"}, {"TUSBKAP9", "Sorvek.bib"},
    // the Meilhaus cards by their model numbers; the Wasco register access under other manufacturers
    {"TME630", "meilhaus.bib"}, {"TME94", "meilhaus.bib"}, {"TME95", "meilhaus.bib"}, {"TME96", "meilhaus.bib"},
    {"TME1400", "meilhaus.bib"}, {"TME8100", "meilhaus.bib"}, {"TME1000", "meilhaus.bib"},
    {"TME4600", "meilhaus.bib"}, {"TME8254", "meilhaus.bib"}, {"TWASCO", "HW_Andere.bib"},
    // the Universal Library boards and the IDS cards under their maker, the Open Layers subsystems under theirs
    {"TPMD_31XX", "meilhaus.bib"}, {"TULINTERFACE", "meilhaus.bib"}, {"TOPENLAYER", "DataTranslation.bib"},
    {"TIDSINTERFACE", "meilhaus.bib"},
    // the PMD USB modules and the RedLab temperature modules under their maker; the UD-library LabJacks
    // before any rule of their timer and counter words
    {"TPMD", "meilhaus.bib"}, {"TLABJACK", "labjack.bib"},
    {"AD210", "modulbus.bib"}, {"WR64", "modulbus.bib"}, {"RD30", "modulbus.bib"}, {"TRELINT", "modulbus.bib"},
    {"IOR4", "relais.bib"}, {"IR365", "dmm.bib"},
    // modules behind an FTDI chip
    {"TSUPER4REL", "relais.bib"}, {"TTOP16", "HW_Andere.bib"}, {"TELV_CSI8", "elv.bib"},
    {"TUIO88", "elv.bib"}, {"TUAD8", "elv.bib"}, {"TUDA7", "elv.bib"},
    // HID devices and the devices behind control libraries; the Oak relay module before "RELAIS", the
    // Voltcraft converters before the Voltcraft instruments
    {"TELV_BAT", "elv.bib"}, {"TOAK_", "Toradex.bib"}, {"TVOLTCRAFT_AD_USB", "HW_Andere.bib"},
    {"TAD16F", "bmc.bib"}, {"TLABJACK_U12", "labjack.bib"}, {"TPHIDGETS_", "phidgets.bib"},
    // the boards behind their own device driver: the USB SERAI before the serial SERAI converters
    {"TSERAI812_USB", "HW_Andere.bib"},
    // I/O boards and chips, the fischertechnik interfaces, bus and network modules behind libraries
    {"TRAVAR_", "HW_Andere.bib"}, {"TWARRIOR", "CodeMercs.bib"}, {"TROBOINTERFACE", "fischertechnik.bib"},
    {"TEASYBUS", "HW_Andere.bib"}, {"TETDL_", "HW_Andere.bib"},
    // request/acknowledge serial modules: the ELV ones by their own words, CompuLAB before "COM"
    {"CSI7002", "elv.bib"}, {"TIO88", "elv.bib"}, {"TM232", "elv.bib"}, {"WETTER", "elv.bib"},
    {"COMPULAB", "HW_Andere.bib"}, {"TSIOS", "HW_Andere.bib"}, {"DLP_IO8", "HW_Andere.bib"},
    // serial lab instruments, before "FT_" (which "VOLTCRAFT_" holds): the Voltcraft ones with the
    // multimeters, the others under other manufacturers
    {"LCR4080", "dmm.bib"}, {"TAN80", "dmm.bib"}, {"TVOLTCRAFT_", "dmm.bib"},
    {"SARTORIUS", "dmm.bib"},
    {"TP500", "HW_Andere.bib"}, {"MOTECH", "HW_Andere.bib"},
    {"TPSVC", "dmm.bib"}, {"TPCEINTERFACE", "dmm.bib"}, {"TRUMETER", "dmm.bib"},
    {"TIBP", "HW_Andere.bib"}, {"BK1856D", "HW_Andere.bib"},
    // any device that sends lines of values
    {"TUSERINTERFACE", "com.bib"},
    {"SORVEK", "Sorvek.bib"}, {"K8055", "Velleman.bib"}, {"K8061", "Velleman.bib"}, {"VELLEMAN", "Velleman.bib"},
    {"KOLTER", "kolter.bib"}, {"MODBUSTCP", "ModbusTCP.bib"}, {"MODBUSRTU", "ModbusRTU.bib"},
    {"TDAC4", "kolter.bib"}, {"PCIDIGITAL", "kolter.bib"}, {"OPTO3", "kolter.bib"}, {"COUNTER1", "kolter.bib"},
    {"AD12LC", "kolter.bib"}, {"ADGVT", "kolter.bib"}, {"CSI7001", "elv.bib"},
    {"PCIANALOG", "kolter.bib"},
    {"ADA8", "elv.bib"}, {"ADA162", "elv.bib"}, {"PIO32", "elv.bib"}, {"8255", "ports.bib"},
    {"MODBUSASCII", "ModbusRTU.bib"}, {"MODBUS", "ModbusTCP.bib"}, {"MIDI", "MIDI.bib"}, {"OPC", "OPC.bib"},
    {"TERACOM", "Teracom.bib"}, {"DEDITEC", "Deditec.bib"}, {"QUANCOM", "Quancom.bib"},
    {"HTRONIC", "Htronic.bib"}, {"TORADEX", "Toradex.bib"}, {"IOWARRIOR", "CodeMercs.bib"},
    {"CODEMERC", "CodeMercs.bib"}, {"DATATRANS", "DataTranslation.bib"}, {"FT_", "fischertechnik.bib"},
    {"FISCHER", "fischertechnik.bib"}, {"HYGROSENS", "Hygrosens.bib"}, {"LABJACK", "labjack.bib"},
    {"PHIDGET", "phidgets.bib"}, {"MEILHAUS", "meilhaus.bib"}, {"BMC", "bmc.bib"}, {"ELV", "elv.bib"},
    {"CONRAD", "Conrad.bib"}, {"MODULBUS", "modulbus.bib"}, {"RELAIS", "relais.bib"}, {"RELAY", "relais.bib"},
    {"VOLTCRAFT", "dmm.bib"}, {"METEX", "dmm.bib"}, {"MULTIMETER", "dmm.bib"}, {"DMM", "dmm.bib"},
    // converter modules clocked through the lines of a COM port
    {"VMODUL", "kolter.bib"}, {"8KANAL", "Conrad.bib"}, {"ADS12", "elv.bib"}, {"LTC2400", "elv.bib"},
    {"SERAI", "com.bib"},
    // the character LCD on the parallel port
    {"TLCD", "ports.bib"},
    {"LPT", "ports.bib"}, {"TVIC", "ports.bib"}, {"PORT", "ports.bib"},
    {"SERIAL", "com.bib"}, {"RS232", "com.bib"}, {"COM", "com.bib"},
    {"TCP", "hardware.bib"}, {"UDP", "hardware.bib"}, {"JOYSTICK", "hardware.bib"},
    {"SOUND", "hardware.bib"}, {"PC", "hardware.bib"},
    {"GAMEPAD", "hardware.bib"},
    {"TCW", "Teracom.bib"},
    {"K8000", "Velleman.bib"}, {"K8056", "Velleman.bib"},
};

// Scans in table order and returns the first match, whole-name equality when exact is set and
// substring otherwise; null when no entry matches. An empty name matches no part rule, since every
// Name is non-empty.
const char* FindRule(const std::string& upperName, const TClassRule* begin, const TClassRule* end, bool exact)
{
    for (const TClassRule* r = begin; r != end; ++r)
        if (exact ? upperName == r->Name : Contains(upperName, r->Name))
            return r->File;
    return nullptr;
}

// The registered classes that are no part of their own.
bool IsBaseClass(const std::string& upperName)
{
    // Only whole names count: a class whose name merely starts with one of these, such as TMAKRO
    // followed by more letters, is not skipped.
    static const char* const kBases[] = {"TBAUTEIL", "TIOBAUTEIL", "TSEGMENT", "TGRUNDBT", "TMAKRO",
                                         "TBTHARDWARE", "TBTFRONT"};
    return std::any_of(std::begin(kBases), std::end(kBases), [&](const char* b) { return upperName == b; });
}

} // namespace

const TPaletteCategoryRow& PaletteCategoryRow(int index)
{
    // at throws std::out_of_range for an index outside the table.
    return kRows.at(size_t(index));
}

std::string PaletteCategoryCaption(int index, int language)
{
    if (index == kHotkeysRecord)
        return Translate("Hotkeys");
    const TPaletteCategoryRow& r = PaletteCategoryRow(index);
    // A missing English caption takes the German one and a missing French caption takes the
    // English one, which may itself be German; e.g. record 5 gives Register, Register, Registres,
    // and record 18 gives Kolter in all three languages.
    const char* en = r.English ? r.English : r.German;
    const char* fr = r.French ? r.French : en;
    // "same" in the table means the German caption in every language.
    if (!r.English && !r.French)
        fr = r.German;
    // The captions go in German, English, French order, and language picks among them.
    return ByLanguageIndex(language, r.German, en, fr);
}

std::string PaletteGroupCaption(int group, int language)
{
    // Groups 0 to 4 match the Group values of kRows; any other number gives an empty caption.
    switch (group) {
    case 0: return ByLanguageIndex(language, "Frontplattenelemente", "Control elements", "Eléments de commande");
    case 1: return ByLanguageIndex(language, "Logikbauteile", "Logic components", "Composants logiques");
    case 2: return ByLanguageIndex(language, "Analoges", "Analogue components", "Composants analogiques");
    case 3: return ByLanguageIndex(language, "Diverses", "Miscellaneous", "Divers");
    case 4: return ByLanguageIndex(language, "Hardware", "Hardware components", "Composants Hardware");
    default: return {};
    }
}

const std::vector<std::vector<int>>& PaletteMenuGroups()
{
    // Built once, on the first call, and shared by every later call. Each group keeps kMenuOrder's
    // relative order and holds -1 where a separator stands; position in kMenuOrder orders items
    // only within their own group, so 12 (group 4) still lands in group 4 though it follows -2.
    // Worked out, group 2 is 13, 46, 47, 34, 44, 45, -1, 15 and group 3 is 48, 37, 38, 39, 35, -1,
    // 11.
    static const std::vector<std::vector<int>> groups = [] {
        std::vector<std::vector<int>> g(kPaletteGroupCount);
        for (int item : kMenuOrder) {
            // An entry -g adds a -1 to group g, e.g. -3 a separator to group 3.
            if (item < 0)
                g[size_t(-item)].push_back(-1);
            else
                g[size_t(PaletteCategoryRow(item).Group)].push_back(item);
        }
        return g;
    }();
    return groups;
}

// Returns the group and the position within it of the record shown, or (-1, -1) when shown is
// negative or in no submenu; the negative check keeps -1 from matching a separator.
std::pair<int, int> FindShownCategory(int shown)
{
    const auto& groups = PaletteMenuGroups();
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t j = 0; j < groups[g].size(); ++j)
            if (shown >= 0 && groups[g][j] == shown)
                return {int(g), int(j)};
    return {-1, -1};
}

// Moves one item forward or back within the submenus, stepping over a single separator and
// wrapping into the next or previous non-empty group, the last group wrapping to the first.
// Traced: forward from 45 (group 2, position 5) meets the separator at 6 and returns 15; forward
// from 15, the last of group 2, returns 48, the first of group 3; back from 16, the first of group
// 0, returns 49, the last of group 4.
int StepPaletteCategory(int shown, bool plus)
{
    const auto& groups = PaletteMenuGroups();
    auto [g, j] = FindShownCategory(shown);
    // An unknown record starts from group 0 with position -1, so a forward step gives that group's
    // first item, 16, and a backward step wraps to the last item of the last non-empty group, 49.
    if (g < 0)
        g = 0;
    const int count = int(groups.size());
    auto itemAt = [&](int gi, int ji) { return groups[size_t(gi)][size_t(ji)]; };
    if (plus) {
        const int last = int(groups[size_t(g)].size()) - 1;
        if (j < last) {
            ++j;
            if (itemAt(g, j) < 0 && j < last)
                ++j;
        } else {
            // Empty groups are passed over; the menu order puts items into each of groups 0 to 4,
            // so the loop always ends.
            do
                g = (g + 1) % count;
            while (groups[size_t(g)].empty());
            j = 0;
        }
    } else {
        if (j >= 1) {
            --j;
            if (itemAt(g, j) < 0 && j >= 1)
                --j;
        } else {
            do
                g = (g + count - 1) % count;
            while (groups[size_t(g)].empty());
            j = int(groups[size_t(g)].size()) - 1;
        }
    }
    return itemAt(g, j);
}

namespace {

// The form a search compares: compatibility forms ("²" is "2"), letters
// without their accents ("ä" is "a", "é" is "e"), in capitals.
QString plainSearchForm(const std::string& text)
{
    // Compatibility decomposition (NFKD) yields base letters followed by combining marks, which
    // the loop below drops.
    const QString decomposed = QString::fromStdString(text).normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    // toUpper runs after the marks are gone, so é and É both end as E.
    return plain.toUpper();
}

} // namespace

std::vector<std::string> SearchCaptions(const std::vector<std::string>& captions, const std::string& text)
{
    // Search words are separated by spaces with empty pieces skipped; a text with no words matches
    // every caption, because all_of over no words is true.
    const QStringList words = plainSearchForm(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<std::string> out;
    for (const std::string& caption : captions) {
        const QString plain = plainSearchForm(caption);
        // Every word must occur somewhere in the caption, in any order and also inside other
        // words; e.g. dec reg finds Reg. à décalage, whose plain form REG. A DECALAGE holds both
        // DEC and REG.
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return plain.contains(w); }))
            out.push_back(caption);
    }
    return out;
}

// ---- standard libraries ----

std::string PaletteLibraryOf(const TBauteil& part)
{
    // A hardware component is placed by the class name of its interface only, through kHardware;
    // with no interface the name is empty, matches nothing and the part goes to HW_Andere.bib, as
    // does any interface no rule names.
    if (auto* hw = dynamic_cast<const TBTHardware*>(&part)) {
        const std::string name = hw->Interface ? Upper(hw->Interface->ClassName()) : std::string();
        // Order matters in kHardware as well: TVOLTCRAFT_AD_USB is tried before TVOLTCRAFT_, so
        // those converters go to HW_Andere.bib and other Voltcraft devices to dmm.bib.
        if (const char* f = FindRule(name, std::begin(kHardware), std::end(kHardware), false))
            return f;
        return "HW_Andere.bib";
    }
    const std::string name = Upper(std::string(part.ClassName()));
    if (const char* f = FindRule(name, std::begin(kExact), std::end(kExact), true))
        return f;
    if (const char* f = FindRule(name, std::begin(kParts), std::end(kParts), false))
        return f;
    if (auto* c = dynamic_cast<const TIOBauteil*>(&part)) {
        // A component with a panel element class counts as a display and goes to anzeigen.bib
        // before its pins are looked at.
        if (!c->FrontElementClass.empty())
            return "anzeigen.bib";
        // Text pins mark a string function.
        auto textPins = [](const auto& pins) {
            return std::any_of(pins.begin(), pins.end(), [](const auto& p) { return p->IsStringPin(); });
        };
        // One string pin among inputs or outputs is enough; with none, and for parts that are not
        // components, the result is diverses.bib.
        if (textPins(c->Inputs) || textPins(c->Outputs))
            return "Strings.bib";
    }
    return "diverses.bib";
}

std::vector<TStandardPart> StandardPaletteParts()
{
    std::vector<TStandardPart> parts;
    // Parts come in the order RegisteredClassNames gives, which later decides their order inside
    // each file.
    for (const std::string& name : RegisteredClassNames()) {
        // Base classes are skipped by whole upper-case name before any instance is made.
        if (IsBaseClass(Upper(name)))
            continue;
        std::unique_ptr<TBauteil> part;
        try {
            // Each class is created once here and the result owns it; a class whose creation
            // throws is left out of every library.
            part = CreateObjectByName(name);
        } catch (const std::exception&) {
            continue;   // a class that cannot stand alone
        }
        // Components and text labels; panel decorations and the like are no parts.
        if (!dynamic_cast<TIOBauteil*>(part.get()) && !dynamic_cast<TText*>(part.get()))
            continue;
        if (dynamic_cast<TBTHardware*>(part.get()))
            continue;   // hardware parts come one per interface, below
        std::string file = PaletteLibraryOf(*part);
        parts.push_back({std::move(file), std::move(part)});
    }
    for (const std::string& itf : RegisteredInterfaceClassNames()) {
        // The comparison is in capitals, so any spelling of TIOINTERFACE is skipped.
        if (Upper(itf) == "TIOINTERFACE")
            continue;
        std::unique_ptr<TBTHardware> hw;
        try {
            // Each interface gets its own new hardware component; if making the component or the
            // interface throws, that interface is left out.
            hw = MakeObject<TBTHardware>();
            hw->SetInterface(CreateInterface(itf));
        } catch (const std::exception&) {
            continue;
        }
        std::string file = PaletteLibraryOf(*hw);
        parts.push_back({std::move(file), std::move(hw)});
    }
    return parts;
}

int InstallPaletteLibraries(const std::string& folder)
{
    // The trailing delimiter lets dir + file below form the full path.
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    // An existing folder is used as it is; a missing one is created, and failure throws
    // std::runtime_error.
    if (!DirectoryExists(dir) && !ForceDirectories(dir))
        throw std::runtime_error("cannot create the library folder " + dir);
    std::vector<TStandardPart> parts = StandardPaletteParts();
    // Files in the order of the category table, parts in registration order.
    std::map<std::string, std::vector<TBauteil*>> byFile;
    // parts owns every component until the function returns and byFile keeps only raw pointers to
    // them; each list keeps the order of parts, and a file no part names gets no entry.
    for (auto& p : parts)
        byFile[p.File].push_back(p.Part.get());
    int written = 0;
    std::vector<std::string> done;
    // Files follow kRows order, and done keeps a file that several records share, such as
    // digital.bib in records 17 and 27, from being built twice.
    for (const TPaletteCategoryRow& row : kRows) {
        const std::string file = row.File;
        if (std::find(done.begin(), done.end(), file) != done.end())
            continue;
        done.push_back(file);
        // Each file is built in memory: the project header, the part count as a 32-bit integer,
        // then for each part its class name followed by its own stream data. A file without parts
        // still gets a header and a count of 0.
        TStream s(true);
        TWriter w(s);
        WriteProjectHeader(w);
        const auto it = byFile.find(file);
        const std::vector<TBauteil*> none;
        const std::vector<TBauteil*>& list = it == byFile.end() ? none : it->second;
        w.WriteInteger(int32_t(list.size()));
        for (TBauteil* part : list) {
            // Position is reset on the shared part object itself, so every stored part has X and Y
            // of 0.
            part->X = 0;
            part->Y = 0;
            w.WriteString(part->ClassName());
            part->SaveToStream(w);
        }
        const std::string path = dir + file;
        // An existing file whose bytes equal the new stream is left untouched and not counted; a
        // missing or unreadable one is written.
        std::ifstream in(ToLocalPath(path), std::ios::binary);
        if (in) {
            const std::vector<uint8_t> old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (old == s.bytes())
                continue;
        }
        s.saveToFile(ToLocalPath(path));
        ++written;
    }
    // The number of files written, 0 when every file was already current.
    return written;
}

} // namespace vk
