#include "app/main/Program.h"

#include "panel/base/BT_FrontplatteAktivieren.h"
#include "panel/base/ElementRegistry.h"
#include "app/Frontpl.h"
#include "app/Main.h"
#include "comm/CommRegister.h"
#include "comm/NetLinks.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Gradient_Fill.h"
#include "core/Makro.h"
#include "core/PanelSeam.h"
#include "core/PropertyRequest.h"
#include "core/Schaltung.h"
#include "core/SheetUi.h"
#include "core/ui/PropertyRequestDlg.h"
#include "core/ui/SheetView.h"
#include "hardware/core/BT_Hardware.h"
#include "hardware/core/IO_srial.h"
#include "hardware/core/NT40.h"
#include "hardware/core/PortIO.h"
#include "hardware/core/VendorLibrary.h"
#include "hardware/usb/UsbRegister.h"
#include "panel/controls/PanelControls.h"
#include "panel/instruments/InstrumentRegister.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>

namespace vk {

void RegisterAllClasses()
{
    RegisterCoreClasses();
    RegisterPanelElementClasses();
    RegisterDecorationClasses();
    RegisterFrontComponentClasses();
    RegisterComponentClasses();
    RegisterPanelControlClasses();
    RegisterInstrumentClasses();
    RegisterHardwareClasses();
    RegisterUsbInterfaceClasses();
    RegisterCommInterfaceClasses();
}

namespace {

std::vector<TBTHardware*> HardwareOf(const TPlatine& sheet)
{
    std::vector<TBTHardware*> out;
    for (TIOBauteil* c : sheet.Components)
        if (auto* h = dynamic_cast<TBTHardware*>(c))
            out.push_back(h);
    return out;
}

std::vector<const TPlatine*> MacroSheetsOf(const TPlatine& sheet)
{
    std::vector<const TPlatine*> out;
    for (TMakro* m : sheet.Macros)
        if (m->OwnSheet())
            out.push_back(m->OwnSheet());
    return out;
}

std::string HardwareIniFile() { return SettingsFile("Settings/HARDWARE.INI"); }

} // namespace

TProgram::TProgram() : serial_(std::make_unique<TSerialPortTable>()) {}

TProgram::~TProgram()
{
    form_.reset();
    SetSheetUi(nullptr);
    PropertyDialogHook = nullptr;
    links_.reset();
    serial_.reset();
}

void TProgram::Create(const std::string& programFile)
{
    // QApplication took the C library's locale from the environment; our own
    // numbers never use it, but a library printing a number with printf must
    // not write a German decimal comma into a file.
    std::setlocale(LC_NUMERIC, "C");
    // The model reaches the areas above it through one owner per seam.
    SetSheetUi(&TSheetView::Ui());
    PropertyDialogHook = ShowPropertyRequestDialog;
    form_ = std::make_unique<TForm1>();
    TMainServices& s = form_->Services;
    s.RegisterClasses = [] { RegisterAllClasses(); };
    s.ClearSerialPorts = [this] { serial_->Clear(); };
    s.CreateNetLists = [this] { links_ = std::make_unique<TNetLinks>(); };
    s.FreeNetLists = [this] { links_.reset(); };
    s.NetServers = [this](bool on) {
        if (!links_)
            return;
        if (on)
            links_->RunStarted();
        else
            links_->RunStopped();
    };
    s.RemovePortDriver = [] { RemovePortDriver(); };
    s.InstallPortDriver = [] { InstallPortDriver(); };
    s.UnloadLibraries = [] {
        UnloadVendorLibraries();
        UnloadGradientFill();
        UnloadPortDLL();
    };
    s.IsHardwareComponent = [](TIOBauteil& c) { return dynamic_cast<TBTHardware*>(&c) != nullptr; };
    s.ReadHardwareIni = [this] {
        TIniFile ini(HardwareIniFile());
        int n = 1;
        ReadHardwareIni(form_->RootSheet(), ini, n, HardwareOf, MacroSheetsOf);
    };
    s.WriteHardwareIni = [this] {
        std::error_code ec;
        std::filesystem::remove(HardwareIniFile(), ec);
        TIniFile ini(HardwareIniFile());
        int n = 1;
        WriteHardwareIni(form_->RootSheet(), ini, n, HardwareOf, MacroSheetsOf);
        ini.UpdateFile();
    };
    form_->FormCreate(programFile);
    form_->CreatePanelWindow();
    SetPanelSeam(form_->PanelWindow());
}

void TProgram::Show(const std::vector<std::string>& params)
{
    form_->show();
    form_->FormShow(params);
}

void TProgram::Launch(const std::string& programFile, const std::vector<std::string>& params)
{
    Create(programFile);
    form_->OnClosed = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); };
    QTimer::singleShot(0, form_.get(), [this, params] { Show(params); });
}

void TProgram::Terminate() { form_->RequestQuietClose(); }

} // namespace vk
