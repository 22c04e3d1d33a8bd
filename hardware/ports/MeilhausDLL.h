#pragma once
// The Meilhaus card libraries, loaded at run time by file name ("ME630.dll"
// is "ME630.so" here), one binding each, shared by the port drivers and the
// 8254 counter. A library is loaded only with every entry its drivers call;
// its entries are all set while its loaded flag is.
//
// The libraries exist only for Windows: these drivers need a library with
// the same entry points.
#include "platform/vendor/ME1000/ME1000.h"
#include "platform/vendor/ME1400/ME1400.h"
#include "platform/vendor/ME4000/ME4000.h"
#include "platform/vendor/ME630/ME630.h"
#include "platform/vendor/ME8100/ME8100.h"
#include "platform/vendor/ME9x_32/ME9x_32.h"
#include "hardware/framework/Io_ports.h"

#include <string>

namespace vk {

class TVendorLibrary;

struct TME630Entries {
    me630::DIGetTTLByte_t DIGetTTLByte = nullptr;
    me630::DIGetOptoByte_t DIGetOptoByte = nullptr;
    me630::DOSetRelayWord_t DOSetRelayWord = nullptr;
    me630::DIGetRelayWord_t DIGetRelayWord = nullptr;
};

struct TME9xEntries {
    me9x::DisableInt_t me94DisableInt = nullptr;
    me9x::DisableInt_t me96DisableInt = nullptr;
    me9x::DIGetByte_t me94DIGetByte = nullptr;
    me9x::DIGetByte_t me96DIGetByte = nullptr;
    me9x::DOSetByte_t me95DOSetByte = nullptr;
    me9x::DOSetByte_t me96DOSetByte = nullptr;
};

struct TME1400Entries {
    me1400::DIOSetPortDirection_t DIOSetPortDirection = nullptr;
    me1400::DIGetByte_t DIGetByte = nullptr;
    me1400::DOSetByte_t DOSetByte = nullptr;
    me1400::CntWrite_t CntWrite = nullptr;
    me1400::CntRead_t CntRead = nullptr;
    me1400::CntInitSrc_t CntInitSrc = nullptr;
};

struct TME8100Entries {
    me8100::DIGetWord_t DIGetWord = nullptr;
    me8100::DOSetWord_t DOSetWord = nullptr;
    me8100::SetSinkSourceMode_t SetSinkSourceMode = nullptr;
    me8100::DIOSetTristate_t DIOSetTristateON = nullptr;
    me8100::DIOSetTristate_t DIOSetTristateOFF = nullptr;
    me8100::CntWrite_t CntWrite = nullptr;
    me8100::CntRead_t CntRead = nullptr;
};

struct TME1000Entries {
    me1000::DIOSetPortDirection_t DIOSetPortDirection = nullptr;
    me1000::DIGetLong_t DIGetLong = nullptr;
    me1000::DOSetLong_t DOSetLong = nullptr;
};

struct TME4000Entries {
    me4000::AISingle_t AISingle = nullptr;
    me4000::AIDigitToVolt_t AIDigitToVolt = nullptr;
    me4000::AOVoltToDigit_t AOVoltToDigit = nullptr;
    me4000::AOSingle_t AOSingle = nullptr;
    me4000::DIOConfig_t DIOConfig = nullptr;
    me4000::DIOGetByte_t DIOGetByte = nullptr;
    me4000::DIOSetByte_t DIOSetByte = nullptr;
    me4000::CntWrite_t CntWrite = nullptr;
    me4000::CntRead_t CntRead = nullptr;
};

extern bool ME630Loaded, ME9xLoaded, ME1400Loaded, ME8100Loaded, ME1000Loaded, ME4000Loaded;
extern TME630Entries ME630;
extern TME9xEntries ME9x;
extern TME1400Entries ME1400;
extern TME8100Entries ME8100;
extern TME1000Entries ME1000;
extern TME4000Entries ME4000;

TVendorLibrary& ME630Library();
TVendorLibrary& ME9xLibrary();
TVendorLibrary& ME1400Library();
TVendorLibrary& ME8100Library();
TVendorLibrary& ME1000Library();
TVendorLibrary& ME4000Library();

// Loads the library when it is not yet loaded; false, after the
// driver-missing box with this caption, when it cannot be.
bool CheckVendorLibrary(TVendorLibrary& lib, const std::string& caption);

// A card reached through one of these libraries. The libraries' result
// codes are their own: no call's result is looked at, so a call the board
// did not take leaves the run going, and the next step calls again. A read
// whose variable the library leaves alone changes no input.
class TMeilhausCard : public TIOInterface {
public:
    // Set for a run in which the card's ports make no call (a stored port
    // the card lacks).
    bool Idle = false;
    void SimStart() override;
};

// A port of such a card: it makes its calls only while the run is on, its
// library loaded and its card not idle.
class TMeilhausPort : public TIOPort {
public:
    TMeilhausCard* Card = nullptr;
    const bool* LibraryLoaded = nullptr;
    bool Active() const { return Running && LibraryLoaded && *LibraryLoaded && !(Card && Card->Idle); }
};

// The board list of the pages: Translate("Karte") + " #" + n, n = 1..32;
// item k is board k - 1.
std::vector<std::string> MeilhausBoardList();

} // namespace vk
