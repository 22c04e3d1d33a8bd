/*
 * Implements the ports and modules declared in the header. Each port's MachEsJetzt runs in the
 * simulation step and only prepares data and sets Due. Call runs on the worker and talks to the
 * module through its Api table. An input's values travel from Call into the port's private buffer
 * and reach the pins in a later step. An output's value travels from the pins into write_ and out
 * through Call.
 */
#include "hardware/usb/io_BMC_memADDA.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"

namespace vk {

const TMemAdEntries& TBmcAnalogPort::Api() const { return Module->Api; }
// A port may call only while its module exists, the library's entry table is loaded, a control
// object has been created, and the simulation is running.
bool TBmcAnalogPort::Live() const { return Module && Module->ApiLoaded && Module->Control && Running; }

TBMCMEMADFO_Relais::TBMCMEMADFO_Relais()
{
    NumberedPins(*this, "Relais ", "Relay ", "Relais ", "R", 1, 8, false);
    Name = ByLanguage("Relais", "Relays", "Relais");
}

void TBMCMEMADFO_Relais::SimStart()
{
    TBmcAnalogPort::SimStart();
    // No mask can equal -1 before anything has been sent, so the first step of a run always writes
    // the relays.
    Shadow = -1;
}

void TBMCMEMADFO_Relais::MachEsJetzt()
{
    if (!Live())
        return;
    const int32_t m = GetBits16();
    if (m != Shadow) {
        // write_ is the copy that Call sends. Shadow remembers it, so an unchanged mask in later
        // steps causes no call.
        write_ = Shadow = m;
        Due = true;
    }
}

void TBMCMEMADFO_Relais::Call(void* c) { Api().DigitalOut(c, 2, write_); }

void TBmcDigitalInPort::SimStart()
{
    TBmcAnalogPort::SimStart();
    read_ = false;
}

void TBmcDigitalInPort::MachEsJetzt()
{
    if (!Live())
        return;
    // read_ is set by Call on the worker. The values read there are applied here in the following
    // step, and then the flag is cleared.
    if (read_) {
        read_ = false;
        // The mask keeps only the module's own inputs. For example, a raw value of 0x3A with the
        // meM-ADDA's mask 0x0F gives 0x0A on the four pins.
        SetBits16(uint16_t(value_ & mask_));
    }
    // Due is set in every live step, so the inputs are polled continuously, not only on change.
    Due = true;
}

void TBmcDigitalInPort::Call(void* c)
{
    value_ = Api().DigitalIn(c, 1);
    read_ = true;
}

TBMCMEMADFO_Opto::TBMCMEMADFO_Opto() : TBmcDigitalInPort(0xFF)
{
    NumberedPins(*this, "Opto IN", "Opto IN", "Opto IN", "D", 1, 8, true);
    Name = ByLanguage("Optoeing\u00E4nge", "Opto inputs", "Entr\u00E9es opto");
}

TBMCMEMADDA_AIN::TBMCMEMADDA_AIN()
{
    NumberedPins(*this, "Analog IN", "Analogue IN", "Analogue IN", "AI", 1, 16, true, -5, 5);
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
}

void TBMCMEMADDA_AIN::SimStart()
{
    TBmcAnalogPort::SimStart();
    read_ = false;
}

void TBMCMEMADDA_AIN::MachEsJetzt()
{
    if (!Live())
        return;
    if (read_) {
        read_ = false;
        for (size_t ch = 0; ch < 16; ++ch)
            Pins[ch]->SetValue(values_[ch]);
    }
    Due = true;
}

void TBMCMEMADDA_AIN::Call(void* c)
{
    // Library channels are numbered 1..16 and are stored in values_[0..15], which map to
    // Pins[0..15].
    for (int ch = 1; ch <= 16; ++ch)
        values_[ch - 1] = Api().AnalogIn(c, ch);
    read_ = true;
}

TBMCMEMADDA_AOUT::TBMCMEMADDA_AOUT()
{
    FreePins();
    AddPin(ByLanguage("Analog OUT1", "Analogue OUT1", "Analogique OUT1"), "AO1", -5, 5, false);
    SetInputPort(false);
    Name = ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques");
}

void TBMCMEMADDA_AOUT::SimStart()
{
    TBmcAnalogPort::SimStart();
    // A clamped value can never be -99, so the first step of a run always sends the output.
    LastValue = -99;
}

void TBMCMEMADDA_AOUT::MachEsJetzt()
{
    if (!Live())
        return;
    Extended v = Pins[0]->GetValue();
    // For example, 7.3 becomes 5 and -9 becomes -5. A NaN fails the comparison v >= -5 and also
    // ends at -5.
    if (v > 5)
        v = 5;
    else if (!(v >= -5)) // an invalid number too
        v = -5;
    if (v != LastValue) {
        write_ = float(v);
        LastValue = v;
        Due = true;
    }
}

void TBMCMEMADDA_AOUT::Call(void* c) { Api().AnalogOut(c, 1, write_); }

TBMCMEMADDA_DIN::TBMCMEMADDA_DIN() : TBmcDigitalInPort(0x0F)
{
    NumberedPins(*this, "DIn ", "DIn ", "DIn ", "DI", 1, 4, true);
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
}

TBMCMEMADDA_DOUT::TBMCMEMADDA_DOUT()
{
    NumberedPins(*this, "DOut ", "DOut ", "DOut ", "DO", 1, 4, false);
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
}

TBmcAnalogModule::TBmcAnalogModule(TVendorLibrary& (*library)(), TLibraryWorker& (*worker)(), TMemAdEntries& api,
                                   const bool& loaded)
    : TBmcModule(library, worker, api.Create, api.Free), Api(api), ApiLoaded(loaded)
{
}

void TBmcAnalogModule::SetDisableErrors()
{
    // Each call into the library is guarded by ApiLoaded, so without a loaded library these do
    // nothing.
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
    // One table serves all three modules and every instance: base address and device number.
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
    // The pin list is rebuilt after applying the settings, so it reflects the ports as configured.
    BuildPinList();
}

TBMCMEMADFO::TBMCMEMADFO() : TBmcAnalogModule(&MemAdfoLibrary, &MemAdfoWorker, MemAdfo, MemAdfoLoaded)
{
    Name = "BMC meM-ADfo";
    AddPort<TBMCMEMADFO_Relais>();
    AddPort<TBMCMEMADFO_Opto>();
    AddPort<TBMCMEMADDA_AIN>();
    AddPort<TBMCMEMADDA_AOUT>();
    BaseAddress = 0;
    MakeControl();
    // The ports are added before BuildPinList, so the list holds every pin of all four ports.
    BuildPinList();
}

TBMCMEMADDA::TBMCMEMADDA() : TBmcAnalogModule(&MemAddaLibrary, &MemAddaWorker, MemAdda, MemAddaLoaded)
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

// During TBMCMEMADDA's constructor the virtual BiboName call resolves to TBMCMEMADDA's own
// version. This body therefore sets the name again, this time to the USB-AD12 text. The ports come
// from the base constructor.
TBMC_USB_AD12::TBMC_USB_AD12() { Name = BiboName(); }

} // namespace vk
