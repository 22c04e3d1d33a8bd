/*
 * Ports and modules for the BMC meM-ADfo and meM-ADDA, each port reaching the vendor API through
 * its owning TBmcAnalogModule. Control() is null while the module's API is not loaded, and every
 * MachEsJetzt returns early without a control or outside a run. Output ports remember the last
 * value sent and reset it at SimStart, so the first pass of a run writes. The module forwards
 * disable-errors, card id and service calls only while ApiLoaded holds. The constructors add the
 * ports, then set the address to 0, create the control and build the pin list.
 */
#include "hardware/cards/io_BMC_memADDA.h"

#include "core/Translation.h"
#include "hardware/cards/CardSupport.h"
#include "hardware/core/DriverSettings.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/PinEdit.h"

namespace vk {

// Null when there is no module or its API is not loaded; every caller treats null as nothing to
// do.
void* TBmcAnalogPort::Control() const { return Module && Module->ApiLoaded ? Module->Control.Get() : nullptr; }
// Needs Module to be non-null; it is only reached after Control() returned non-null.
const TMemAdEntries& TBmcAnalogPort::Api() const { return Module->Api; }

TBMCMEMADFO_Relais::TBMCMEMADFO_Relais()
{
    NumberedPins(*this, "Relais ", "Relay ", "Relais ", "R", 1, 8, false);
    Name = ByLanguage("Relais", "Relays", "Relais");
}

void TBMCMEMADFO_Relais::SimStart()
{
    TBmcAnalogPort::SimStart();
    // A reset to -1 makes the first pass send the pattern even when all relays are off.
    Shadow = -1;
}

void TBMCMEMADFO_Relais::MachEsJetzt()
{
    void* c = Control();
    if (!c || !Running)
        return;
    const int32_t m = GetBits16();
    if (m != Shadow) {
        // The whole relay pattern goes out in one call, and only when it changed.
        Api().DigitalOut(c, 2, m);
        Shadow = m;
    }
}

TBMCMEMADFO_Opto::TBMCMEMADFO_Opto()
{
    NumberedPins(*this, "Opto IN", "Opto IN", "Opto IN", "D", 1, 8, true);
    Name = ByLanguage("Optoeing\u00E4nge", "Opto inputs", "Entr\u00E9es opto");
}

void TBMCMEMADFO_Opto::MachEsJetzt()
{
    if (void* c = Control(); c && Running)
        SetBits16(uint16_t(Api().DigitalIn(c, 1) & 0xFF));
}

TBMCMEMADDA_AIN::TBMCMEMADDA_AIN()
{
    NumberedPins(*this, "Analog IN", "Analogue IN", "Analogue IN", "AI", 1, 16, true, -5, 5);
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
}

void TBMCMEMADDA_AIN::MachEsJetzt()
{
    void* c = Control();
    if (!c || !Running)
        return;
    // Library channels are 1-based, so channel ch lands on pin ch-1; all 16 channels are read on
    // every call.
    for (int ch = 1; ch <= 16; ++ch)
        Pins[size_t(ch - 1)]->SetValue(Api().AnalogIn(c, ch));
}

TBMCMEMADDA_AOUT::TBMCMEMADDA_AOUT()
{
    // The inherited pins are dropped and a single output pin is added in their place.
    FreePins();
    AddPin(ByLanguage("Analog OUT1", "Analogue OUT1", "Analogique OUT1"), "AO1", -5, 5, false);
    SetInputPort(false);
    Name = ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques");
}

void TBMCMEMADDA_AOUT::SimStart()
{
    TBmcAnalogPort::SimStart();
    // The value -99 lies outside the -5 to 5 clamp below, so the first pass of a run always
    // writes.
    LastValue = -99;
}

void TBMCMEMADDA_AOUT::MachEsJetzt()
{
    void* c = Control();
    if (!c || !Running)
        return;
    Extended v = Pins[0]->GetValue();
    // For example, 7.2 goes out as 5 and -6 as -5; NaN fails v >= -5 and also becomes -5.
    if (v > 5)
        v = 5;
    else if (!(v >= -5)) // an invalid number too
        v = -5;
    if (v != LastValue) {
        Api().AnalogOut(c, 1, float(v));
        LastValue = v;
    }
}

TBMCMEMADDA_DIN::TBMCMEMADDA_DIN()
{
    NumberedPins(*this, "DIn ", "DIn ", "DIn ", "DI", 1, 4, true);
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
}

void TBMCMEMADDA_DIN::MachEsJetzt()
{
    if (void* c = Control(); c && Running)
        SetBits16(uint16_t(Api().DigitalIn(c, 1) & 0x0F));
}

TBMCMEMADDA_DOUT::TBMCMEMADDA_DOUT()
{
    NumberedPins(*this, "DOut ", "DOut ", "DOut ", "DO", 1, 4, false);
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
}

TBmcAnalogModule::TBmcAnalogModule(TVendorLibrary& (*library)(), TMemAdEntries& api, const bool& loaded)
    : TBmcModule(library, api.Create, api.Free), Api(api), ApiLoaded(loaded)
{
}

void TBmcAnalogModule::SetDisableErrors()
{
    if (ApiLoaded)
        Api.SetDisableErrors(Control.Get(), 1);
}

void TBmcAnalogModule::SetCardId(int32_t card)
{
    if (ApiLoaded)
        Api.SetCardId(Control.Get(), card);
}

void TBmcAnalogModule::Service()
{
    if (ApiLoaded)
        Api.Service(Control.Get());
}

const TSettingsTable& TBmcAnalogModule::Settings() const
{
    static const TSettingsTable table{{BaseAddressIniRow(), BmcDeviceRow()}};
    return table;
}

void TBmcAnalogModule::getKonfigData()
{
    TBmcModule::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TBmcAnalogModule::ApplyConfig()
{
    TBmcModule::ApplyConfig();
    // The pin list is rebuilt after the base has applied the settings.
    BuildPinList();
}

TBMCMEMADFO::TBMCMEMADFO() : TBmcAnalogModule(&MemAdfoLibrary, MemAdfo, MemAdfoLoaded)
{
    Name = "BMC meM-ADfo";
    AddPort<TBMCMEMADFO_Relais>();
    AddPort<TBMCMEMADFO_Opto>();
    AddPort<TBMCMEMADDA_AIN>();
    AddPort<TBMCMEMADDA_AOUT>();
    BaseAddress = 0;
    MakeControl();
    BuildPinList();
}

TBMCMEMADDA::TBMCMEMADDA() : TBmcAnalogModule(&MemAddaLibrary, MemAdda, MemAddaLoaded)
{
    // The name is the palette's, line break and all (the settings file keeps it on one line).
    Name = BiboName();
    AddPort<TBMCMEMADDA_AIN>();
    AddPort<TBMCMEMADDA_AOUT>();
    AddPort<TBMCMEMADDA_DIN>();
    AddPort<TBMCMEMADDA_DOUT>();
    BaseAddress = 0;
    MakeControl();
    BuildPinList();
}

TBMC_USB_AD12::TBMC_USB_AD12() { Name = BiboName(); }

} // namespace vk
