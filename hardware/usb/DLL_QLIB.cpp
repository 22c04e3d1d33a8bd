/*
 * Binds the QLIB card library's entry points by name into the shared Qlib table, loads it on
 * demand, and maps card-type ids to their names. QlibLibrary() builds its binding once, on its
 * first call. LoadQLIB32DLL() goes through that binding only while QlibLoaded is clear, so a
 * repeat load after a success costs nothing. QLIBCardTypeName() stands apart and needs no loaded
 * library.
 */
#include "hardware/usb/DLL_QLIB.h"

#include "hardware/framework/VendorLibrary.h"

#include <iterator>

namespace vk {

// Handed to the binding together with the Qlib table below; LoadQLIB32DLL reads it to skip a
// second load.
bool QlibLoaded = false;
TQlibEntries Qlib;

TVendorLibrary& QlibLibrary()
{
    using E = TQlibEntries;
    // A function-local static, so the binding is made on the first call and every later call
    // returns the same one. Each pair ties an exported name to the TQlibEntries member that
    // receives it. QAPIGetLastErrorStringEx goes through Optional, so its member may stay null.
    static TVendorBinding<E> lib("QLIB32.dll", Qlib, QlibLoaded,
                                 {
                                     {"QAPIExtOpenCard", &E::QAPIExtOpenCard},
                                     {"QAPIExtCloseCard", &E::QAPIExtCloseCard},
                                     {"QAPIExtWriteDO1", &E::QAPIExtWriteDO1},
                                     {"QAPIExtWriteDO8", &E::QAPIExtWriteDO8},
                                     {"QAPIExtWriteDO16", &E::QAPIExtWriteDO16},
                                     {"QAPIExtWriteDO32", &E::QAPIExtWriteDO32},
                                     {"QAPIExtWriteDO64", &E::QAPIExtWriteDO64},
                                     {"QAPIExtReadDI1", &E::QAPIExtReadDI1},
                                     {"QAPIExtReadDI8", &E::QAPIExtReadDI8},
                                     {"QAPIExtReadDI16", &E::QAPIExtReadDI16},
                                     {"QAPIExtReadDI32", &E::QAPIExtReadDI32},
                                     {"QAPIExtReadDI64", &E::QAPIExtReadDI64},
                                     {"QAPIExtWriteDA", &E::QAPIExtWriteDA},
                                     {"QAPIExtLatchDA", &E::QAPIExtLatchDA},
                                     {"QAPIExtReadAD", &E::QAPIExtReadAD},
                                     {"QAPIExtSpecial", &E::QAPIExtSpecial},
                                     Optional("QAPIGetLastErrorStringEx", &E::QAPIGetLastErrorStringEx),
                                 });
    return lib;
}

// Short-circuits: once the flag is set, Load is not called again; otherwise the result of Load is
// the result.
bool LoadQLIB32DLL() { return QlibLoaded || QlibLibrary().Load(); }

std::string QLIBCardTypeName(int id)
{
    // Indexed by card-type id, with position 0 first. The order is the mapping, so inserting or
    // removing a name shifts every id after it.
    static const char* const names[] = {
        "PAR8DA",       "UNITIMER",      "PAR12AD",      "PDAC4",        "PAD12",        "sPAD16",
        "PAD12DAC4",    "PAD16DAC4",     "PUNIREL",      "ADGVT12",      "ADGVT16",      "PAR16AD",
        "PREL8",        "PREL16",        "POPTOREL16",   "POPTO16IN",    "PWDOG",        "POPTOLCA",
        "WATCHDOG",     "PTTL24IO",      "PROTO1",       "PROTO2",       "PAR8R",        "PAR8O",
        "PAR48IO",      "PAR2DA",        "DAC4",         "OPTORELTTL",   "OPTOREL16",    "OPTOMOS",
        "OPTOLCALC",    "OPTOLCA",       "OPTO16IN",     "DAC4UI",       "DAC16BITDUAL", "ADI1",
        "ADI2",         "AD12BIT",       "C3X32BIT",     "R220V",        "REL16",        "REL8",
        "REL8UM",       "TIMER9",        "TIMER9LCA",    "TTL24IO",      "WATCHDOG3",    "MFB51",
        "TAP13PCI",     "TAP13ISA",      "USBWDOG1",     "USBWDOG2",     "USBWDOG3",     "GPIB",
        "PCIGPIB",      "USBGPIB",       "PCITTL32",     "PCIOPTOREL16", "PCIOPTO16IO",  "PCIOPTO16IOLC",
        "PCIREL16",     "PCIPROTO",      "USBOPTOREL16", "USBOPTO16IO",  "USBREL8",      "USBOPTO8",
        "PCIAD16DAC4",  "USBREL8LC",     "USBOPTO8LC",   "LOGICANALYZER", "TASTMAUS1",   "PCIWDOG3",
        "PCIWDOG4",     "USBOPTOREL32",  "USBOPTOIO32",  "PCIEXT64",     "PCITTL64",     "USBFLASH",
        "USBAD8LC",     "USBOPTOIN64",   "USBOPTOOUT64", "USBREL64",     "PCITTL64FIFO", "PCIDAC416",
        "USBAD8DAC2",   "SEROPTOREL32",  "SERREL64",     "ETHOPTOREL32", "ETHREL64",     "USBOPTOREL8",
        "USBOPTOIO8",   "USBAD8DAC214",  "USBTTL24",     "ETHOPTO64IN",  "ETHOPTO64OUT", "ETHOPTO32IO",
        "ETHOPTOREL16", "ETHOPTO16IO",   "ETHOPTOREL8",  "ETHOPTO8IO",   "SEROPTO64IN",  "SEROPTO64OUT",
        "SEROPTO32IO",  "SEROPTOREL16",  "SEROPTO16IO",  "SEROPTOREL8",  "SEROPTO8IO",   "USBPROTO1",
        "USBCAN1",      "USBSPIMON",     "USBSPIANA",    "USBCOUNTER1",  "PCIEXPTTL128", "PCIEXPPROTO1"};
    // Pins the table at 114 names, so an added or dropped entry stops the build instead of quietly
    // shifting ids.
    static_assert(std::size(names) == 114);
    // Both ends are checked. Id 0 gives "PAR8DA" and id 113 gives the last name, "PCIEXPPROTO1".
    // Id -1 or id 114 gives "RESERVED".
    return id >= 0 && id < int(std::size(names)) ? names[id] : "RESERVED";
}

} // namespace vk
