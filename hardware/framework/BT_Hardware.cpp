/*
 * Implements the single circuit component that hosts one hardware interface, plus the registration
 * that lets older per-device class names load as this component. The constructor or the stream
 * creates the interface, and Host links the interface's pin-change callback back to the component.
 * Pins, prefix, caption, label and help context are copied from the interface after construction,
 * on SetInterface, on load and after editing. In a run, Calculate pushes input levels into the
 * interface, calls MachEsJetzt and reads the interface's inputs back onto the outputs in reverse
 * order. Pin naming waits for AfterConstruction through constructed_.
 */
#include "hardware/framework/BT_Hardware.h"

#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorInfo.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>

#include <stdexcept>

namespace vk {

// ---- older component class names --------------------------------------------------

namespace {

// One row maps a stored older component class name to the interface class it now creates.
struct LegacyRow {
    const char* component;
    const char* interface;
};

// Stored by older files, one component class per device. Append only.
constexpr LegacyRow kLegacy[] = {
    {"TBTRelaiskarte", "TRelaiskarte"},
    {"TBTRelaisSeriell", "TSerRelais"},
    {"TBTHardware", "TIOInterface"},
    {"TBTUSBDMM", "THID_DMM"},
    {"TBTCompuLab", "TCompuLab"},
    {"TBTSIOS", "TSios"},
    {"TBTPIO32", "TPIO32"},
    {"TBTELV_Analyzer", "TELVAnalyser"},
    {"TBTLPT", "TLPTInterface"},
    {"TBTChip8255", "T8255Interface"},
    {"TBTCSI7001", "TCSI7001"},
    {"TBTCSI7002", "TCSI7002"},
    {"TBTELVInterface", "TELVInterface"},
    {"TBTCOMD", "TCOM_D"},
    {"TBTMemPIO", "TBMCMEMPIO"},
    {"TBTAD12", "TAD12LC"},
    {"TBTHygroTec", "THygrotecInterface"},
    {"TBTOpto_3", "TOpto3"},
    {"TBTDAC4", "TDAC4"},
    {"TBTADGVT", "TADGVT"},
    {"TBTPCI_Analog", "TPCIAnalogkarte"},
    {"TBTPCI_Digital", "TPCIDigitalkarte"},
    {"TBTPort_W", "TwPort"},
    {"TBTPort_R", "TrPort"},
    {"TBTPort16_R", "TrPort16"},
    {"TBTPort16_W", "TwPort16"},
    {"TBTSartorius", "TSartoriusInterface"},
    {"TBTConrad8", "T8KanalInterface"},
    {"TBTConrad8_API", "T8KanalInterface_API"},
    {"TBTCOM_SendByte", "TComByteSenden"},
    {"TBTCOM_SendText", "TComBytefolgeSenden"},
    {"TBTCOM_SendValue", "TComZahlSenden"},
    {"TBTCOM_ReceiveByte", "TComByteEmpfangen"},
    {"TBTCOM_ReceiveValue", "TComZahlEmpfangen"},
    {"TBTSERAI18", "TSerai18"},
    {"TBTSERAI18API", "TSerai18_API"},
    {"TBTSERAI610", "TSerai610"},
    {"TBTSERAI610API", "TSerai610_API"},
    {"TBTSERAI812", "TSerai812"},
    {"TBTSERAI812API", "TSerai812_API"},
    {"TBTVModul", "TVModul"},
    {"TBTM232", "TM232"},
    {"TBTADS12", "TADS12"},
    {"TBTADS12_API", "TADS12_API"},
    {"TBTADA8", "TADA8"},
    {"TBTADA16_2", "TADA162"},
    {"TBTCounter1", "TCounter1"},
    {"TBTVModulAD", "TVModulAD"},
    {"TBTDAC416", "TDAC416"},
    {"TBTWetter", "TWettersensor"},
    {"TBTVModulUSB", "TVModulUSB"},
    {"TBTxcomUSB", "TxcomUSB"},
    {"TBTVModulADUSB", "TVModulADUSB"},
    {"TBTP500", "TP500"},
    {"TBTHT_Feuchte", "THT_Feuchte"},
    {"TBTHT_Temp16", "THT_Temp16"},
    {"TBTUSB_Counter", "TMini_Counter"},
    {"TBT_USB_DAC", "TMini_DAC"},
    {"TBT_USB_IO", "TMini_IO"},
    {"TBT_USB_Proto", "TMini_Proto"},
    {"TBT_USB_AD", "TMini_AD"},
    {"TBTJoystick", "TJoystick"},
    {"TBTDMM", "TDMMInterface"},
    {"TBTWatchdogRelaiskarte", "TWatchdogRel"},
    {"TBT_USB_Opto4_In", "TOpto4In"},
    {"TBT_USB_Opto4_Out", "TOpto4Out"},
    {"TBTBMC_PC20", "TBMC_PC20"},
    {"TBTSerai812USB", "TSerai812_USB"},
    {"TBTCompuLabUSB", "TCompulab_USB"},
    {"TBTMotech300", "TMotech_LPS305"},
    {"TBTVoltcraft_MXG9810A", "TVoltcraft_MXG9810A"},
    {"TBTVoltcraft_DIGI_35_CPU", "TVoltcraft_Digi35CPU"},
    {"TBTLabJack_U12", "TLabJack_U12"},
    {"TBTIntelligent", "TFT_Intelligent"},
    {"TBTIntelligentExtension", "TFT_IntelligentExtension"},
};

// Compares ASCII text without regard to case and needs equal lengths. The cast to unsigned char
// keeps toupper defined for bytes above 127.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// Scans the whole table and keeps the last match, so a later row would win over an earlier one;
// null when no row matches. For example, "tbtlpt" gives "TLPTInterface".
const char* HardwareClassOfComponent(std::string_view name)
{
    const char* found = nullptr;
    for (const LegacyRow& r : kLegacy)
        if (SameTextAscii(name, r.component))
            found = r.interface;
    return found;
}

std::unique_ptr<TBTHardware> NewHardwareComponent(std::string_view storedClassName)
{
    // The name is checked first because the constructor throws std::invalid_argument for an
    // unmapped name; here an unknown name yields null instead.
    if (!HardwareClassOfComponent(storedClassName))
        return nullptr;
    return MakeObject<TBTHardware>(storedClassName);
}

void RegisterHardwareClasses()
{
    RegisterFrameworkInterfaceClasses();
    RegisterClass<TBTHardware>();
    // Older files name one component class per device: each such name builds
    // the one hardware component, which creates the matching interface.
    for (const LegacyRow& r : kLegacy)
        if (!SameTextAscii(r.component, TBTHardware::StaticClassName()))
            RegisterClassAlias(r.component, [](std::string_view name) -> std::unique_ptr<TBauteil> {
                // The alias factory receives the stored name and maps it again through the table.
                // The "TBTHardware" row is skipped because that name is already the class's own
                // registration.
                return NewHardwareComponent(name);
            });
    // The property dialog's pins button and its clean-up reach the pin dialog.
    DialogHooks().ShowPinPortDlg = [](const std::string& caption) {
        TPinPortDlg* d = PinPortDialog();
        d->setWindowTitle(QString::fromStdString(TitleText(caption)));
        HwExecDialog(d);
    };
    DialogHooks().ClearPinPortCallbacks = [] {
        // The callbacks are cleared only when a dialog is returned; null leaves nothing to clear.
        if (TPinPortDlg* d = PinPortDialogIfCreated()) {
            d->PinEdit->OnConfigurePin = nullptr;
            d->PinEdit->OnPinShown = nullptr;
        }
    };
}

bool TBTHardware::IsLegacyHardware() const
{
    // A component without an interface counts as not legacy.
    return Interface && Interface->Legacy;
}

void TBTHardware::ShowVendorLinks()
{
    // The active window parents the dialog and may be null.
    vk::ShowVendorLinks(*this, QApplication::activeWindow());
}

void TBTHardware::ReleaseHardwareInterface()
{
    // Leaves the component bare, so that LoadFromStream, which reads a class name only while
    // Interface is null, creates the interface the stream brings.
    Interface.reset();
}

void TBTHardware::SetRunWait(std::function<void()> step)
{
    // An empty step clears every callback instead of storing an empty function in the interface
    // and its ports.
    if (step)
        SetHardwareWait(*this, std::move(step));
    else
        ClearHardwareWait(*this);
}

void TBTHardware::DetectDevice()
{
    if (Interface)
        Interface->DetectDevice();
}

void SetHardwareWait(TBTHardware& c, std::function<void()> step)
{
    if (!c.Interface)
        return;
    // The step is copied into the interface and into each port, so all of them call the same work;
    // a component without an interface is left untouched.
    c.Interface->OnWait = step;
    for (auto& p : c.Interface->Ports)
        p->OnWait = step;
}

void PrepareHardwareRun(TBTHardware& c, std::function<void()> step)
{
    // The callbacks are set before DetectDevice, so any OnWait call made during detection already
    // runs the step.
    SetHardwareWait(c, std::move(step));
    if (c.Interface)
        c.Interface->DetectDevice();
}

void ClearHardwareWait(TBTHardware& c)
{
    if (!c.Interface)
        return;
    c.Interface->OnWait = nullptr;
    for (auto& p : c.Interface->Ports)
        p->OnWait = nullptr;
}

std::string HardwareSectionName(int sheetNumber, const TIOBauteil& c)
{
    // For example, sheet 3, prefix "DAC" and number 1 give "3.DAC1".
    return std::to_string(sheetNumber) + "." + c.Prefix + std::to_string(c.Number);
}

// ---- TBTHardware ---------------------------------------------------------------------

TBTHardware::TBTHardware(std::string_view componentClassName)
{
    // The default name maps to "TIOInterface", which creates no interface here: the stream or
    // SetInterface supplies it later.
    const char* cls = HardwareClassOfComponent(componentClassName);
    if (!cls)
        throw std::invalid_argument("no hardware interface for component class " +
                                    std::string(componentClassName));
    // These values hold until AfterConstruction, SetInterface or a load copies the interface's
    // help context.
    HasDialog = true;
    HelpContext = 35500;
    // Darker than the standard box: a device, not a function.
    TopColour = 0x909090;
    BottomColour = 0xD0D0D0;
    if (std::string_view(cls) != "TIOInterface")
        Interface = CreateInterface(cls);
    // Does nothing while Interface is null; LoadFromStream and SetInterface call Host again once
    // they create one.
    Host();
}

void TBTHardware::Host()
{
    if (!Interface)
        return;
    // The interface is owned by this component's unique_ptr, so the captured this stays valid for
    // as long as the interface can call it.
    Interface->OnPinsChanged = [this] { TakeInterfacePins(); };
}

void TBTHardware::TakeInterfacePins()
{
    if (!Interface)
        return;
    // The counts are crossed: the interface's output pins feed this component's inputs, and its
    // input pins drive the outputs.
    SetInputCount(Interface->OutputPinCount);
    SetOutputCount(Interface->InputCount());
    NameInputs();
    NameOutputs();
    // Sheet is null while the component is not placed, and then no repaint is requested.
    if (Sheet)
        Sheet->Invalidate(this);
}

TBTHardware::~TBTHardware() = default;

void TBTHardware::TakeInterfaceTexts()
{
    // Has no null check, so callers set Interface first. The prefix is cut to 10 characters and
    // the caption to 40, so a 50-character caption keeps its first 40.
    Prefix = Interface->Praefix().substr(0, 10);
    Caption = Interface->Beschriftung().substr(0, 40);
}

void TBTHardware::AfterConstruction()
{
    TGrundBT::AfterConstruction();
    // constructed_ holds back pin naming and the label's copy into the interface until the base
    // class has finished.
    constructed_ = true;
    if (!Interface)
        return;
    TakeInterfaceTexts();
    // The label is the interface's name (the base set the palette text).
    TIOBauteil::SetLabel(Interface->Name);
    SetInputCount(Interface->OutputPinCount);
    SetOutputCount(Interface->InputCount());
    HelpContext = Interface->HelpContext;
}

void TBTHardware::SetInterface(std::unique_ptr<TIOInterface> itf)
{
    // A null itf leaves the component bare and skips every copy below.
    Interface = std::move(itf);
    if (!Interface)
        return;
    Host();
    TakeInterfaceTexts();
    TIOBauteil::SetLabel(Interface->Name);
    SetInputCount(Interface->OutputPinCount);
    SetOutputCount(Interface->InputCount());
    NameInputs();
    NameOutputs();
    HelpContext = Interface->HelpContext;
}

void TBTHardware::Paint(TCanvas& canvas)
{
    if (Interface)
        Caption = Interface->Beschriftung().substr(0, 40);
    TGrundBT::Paint(canvas);
    // The caption is black in monochrome mode, otherwise white on the darker device colours.
    DrawVerticalCaption(canvas, Caption, Monochrome ? clBlack : clWhite);
}

void TBTHardware::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    // The record is the interface class name followed by the interface's own data; LoadFromStream
    // reads them in that order.
    if (Interface) {
        w.WriteString(Interface->ClassName());
        Interface->writeToStream(w.stream(), w);
    } else {
        // A bare component still stores a record that reads back.
        TIOInterface none;
        // A default TIOInterface provides the record for a bare component, so the load finds a
        // class name and data as it would for any device.
        w.WriteString(none.ClassName());
        none.writeToStream(w.stream(), w);
    }
}

void TBTHardware::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    // An interface the constructor created from an older name is kept; only a bare component reads
    // the class name from the stream.
    if (!Interface) {
        size_t at = r.stream().position();
        std::string cls = r.ReadString();
        // fail is given the position before the name, so the error points at the class name.
        if (!IsInterfaceClassRegistered(cls))
            r.fail("Klasse " + cls + " nicht gefunden", at);
        Interface = CreateInterface(cls);
        Host();
        TakeInterfaceTexts();
        // The user's label names the interface (its dialog caption and
        // messages); the interface's own record does not hold the name.
        if (version >= 40 && !Program().LibraryLoadMode && !Label.empty() && Label != "Hardware")
            Interface->Name = Label;
    }
    // The reader's context names the interface class while its data is read and is then restored,
    // so read errors there carry that name.
    std::string context = r.context();
    r.setContext(Interface->ClassName());
    Interface->readFromStream(r.stream(), r);
    r.setContext(context);
    // The pins follow the data just read, because the counts stored by the base may differ
    // (AcceptsPinCounts accepts any).
    SetInputCount(Interface->OutputPinCount);
    SetOutputCount(Interface->InputCount());
    NameInputs();
    NameOutputs();
    HelpContext = Interface->HelpContext;
}

int TBTHardware::EditProperties()
{
    if (!Interface)
        return 2;
    TIOInterface& itf = *Interface;
    // The run flags are set before the dialog is created and before getKonfigData, so both see the
    // current mode.
    itf.IsRunOnly = HwRunOnlyMode();
    itf.IsRunning = HwSimulationRunning();
    std::unique_ptr<QDialog> dlg(itf.CreateConfigDialog());
    // ConfigDialog points into dlg only while dlg exists and is cleared before dlg.reset().
    itf.ConfigDialog = dlg.get();
    itf.getKonfigData();
    auto* prop = dynamic_cast<TDefault_Dlg*>(dlg.get());
    // The runtime checkbox is added only while editing outside a run, and only when the dialog is
    // a TDefault_Dlg; otherwise prop is null.
    if (!itf.IsRunOnly && !itf.IsRunning && prop)
        prop->PropScrollbox->AddCheck(HwTranslate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    if (!itf.IsRunOnly && prop)
        prop->HelpContext = itf.HelpContext;
    int r = itf.RunConfigDialog();
    // Only result 1 applies the configuration and updates the pin counts; any other result
    // restores the previous settings.
    if (r == 1) {
        itf.ApplyConfig();
        SetInputCount(itf.OutputPinCount);
        SetOutputCount(itf.InputCount());
    } else {
        itf.RestoreConfig();
    }
    itf.ConfigDialog = nullptr;
    dlg.reset();
    // Pin names are refreshed on every path, after the dialog has been freed.
    NameInputs();
    NameOutputs();
    return r;
}

std::string TBTHardware::GetHintText() const
{
    std::string text = TGrundBT::GetHintText();
    // A bare component shows port 0. The address appears in hex followed by its decimal value in
    // brackets.
    int32_t base = Interface ? Interface->BaseAddress : 0;
    text += "\rPort " + Hex4(base) + "h ( " + std::to_string(base) + " )";
    if (std::string status = Interface ? Interface->StatusText() : std::string(); !status.empty())
        text += "\r" + status;
    return text;
}

void TBTHardware::Calculate()
{
    TIOInterface* itf = Interface.get();
    if (!itf)
        return;
    // Levels, and texts for string pins, go into the interface before MachEsJetzt works on them.
    for (int i = 0; i < InputCount; ++i) {
        itf->SetValue(i, InputLevel(i));
        if (In(i).IsStringPin())
            itf->SetText(i, InputText(i));
    }
    itf->MachEsJetzt();
    const int n = OutputCount;
    for (int i = 0; i < n; ++i) {
        // Outputs read the interface inputs in reverse order: with n = 4, output 0 takes input 3
        // and output 3 takes input 0.
        SetOutputLevel(i, itf->GetInputValue(n - 1 - i));
        if (Out(i).IsStringPin())
            SetOutputText(i, itf->getStringInput(n - 1 - i));
    }
}

void TBTHardware::SimStart()
{
    if (!Interface)
        return;
    // Each pin's connection state tells the interface which pins are used. The outputs use the
    // same reversed index as Calculate.
    for (int i = 0; i < InputCount; ++i)
        Interface->SetPinUsed(i, In(i).Connected);
    const int n = OutputCount;
    for (int i = 0; i < n; ++i)
        Interface->SetInputUsed(n - 1 - i, Out(i).Connected);
    Interface->SimStart();
}

void TBTHardware::SimStop()
{
    if (Interface)
        Interface->SimStop();
}

void TBTHardware::NameInputs()
{
    if (!Interface || !constructed_)
        return;
    TIOInterface& itf = *Interface;
    // The loop is bounded by both counts, since InputCount can differ from OutputPinCount.
    for (int i = 0; i < InputCount && i < itf.OutputPinCount; ++i)
        In(i).SetName(itf.OutputPinShortName(i));
    // The port-register interfaces have a clock input beyond their pins.
    const int clock = itf.ClockInputPin();
    // A negative clock index means there is no clock; it is named only when it lies inside the
    // inputs.
    if (clock >= 0 && clock < InputCount)
        In(clock).SetName(itf.OutputPinShortName(clock));
}

void TBTHardware::NameOutputs()
{
    if (!Interface || !constructed_)
        return;
    const int n = OutputCount;
    // Same reversal as in Calculate: output i carries interface input n - 1 - i.
    for (int i = 0; i < n; ++i)
        Out(i).SetName(Interface->InputPinShortName(n - 1 - i));
}

// Without an interface, the default name and the label both fall back to "Hardware".
std::string TBTHardware::GetDefaultName() const { return Interface ? Interface->BiboName() : "Hardware"; }

std::string TBTHardware::GetLabel() const { return Interface ? Interface->Name : "Hardware"; }

void TBTHardware::SetLabel(const std::string& s)
{
    TIOBauteil::SetLabel(s);
    // Before AfterConstruction the label stays on the component only; after it, the label also
    // renames the interface.
    if (Interface && constructed_)
        Interface->Name = Label;
}

} // namespace vk
