#include "app/main/Program.h"

#include "panel/base/BT_FrontplatteAktivieren.h"
#include "panel/base/ElementRegistry.h"
#include "app/Frontpl.h"
#include "app/Main.h"
#include "comm/CommRegister.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "hardware/usb/UsbRegister.h"
#include "panel/controls/PanelControls.h"
#include "hardware/core/BT_Hardware.h"
#include "panel/instruments/InstrumentRegister.h"

#include <QApplication>
#include <QTimer>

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

TProgram::TProgram() = default;

TProgram::~TProgram() { form_.reset(); }

TSerialPortTable* TProgram::SerialPorts() const { return form_ ? form_->SerialPorts() : nullptr; }
TNetLinks* TProgram::NetLinks() const { return form_ ? form_->NetLinks() : nullptr; }

void TProgram::Create(const std::string& programFile)
{
    form_ = std::make_unique<TForm1>();
    // The program ends its event loop once the main window has closed.
    form_->OnClosed = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); };
    form_->FormCreate(programFile);
    form_->CreatePanelWindow();
}

void TProgram::Show(const std::vector<std::string>& params)
{
    form_->show();
    form_->FormShow(params);
}

} // namespace vk
