#include "app/main/Program.h"

#include "panel/base/BT_FrontplatteAktivieren.h"
#include "panel/base/ElementRegistry.h"
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/SystemServices.h"
#include "comm/CommRegister.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/PanelSeam.h"
#include "core/PropertyRequest.h"
#include "core/SheetUi.h"
#include "core/ui/PropertyRequestDlg.h"
#include "core/ui/SheetView.h"
#include "panel/controls/PanelControls.h"
#include "hardware/framework/BT_Hardware.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/TableOpener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QTimer>

#include <clocale>

namespace vk {

TProgram::TProgram() = default;

TProgram::~TProgram()
{
    SetPanelSeam(nullptr);
    RemoveSystemServices();
    form_.reset();
    SetSheetUi(nullptr);
    PropertyDialogHook = nullptr;
    SetTableFileOpener(nullptr);
}

TSerialPortTable* TProgram::SerialPorts() const { return form_ ? form_->SerialPorts() : nullptr; }
TNetLinks* TProgram::NetLinks() const { return form_ ? form_->NetLinks() : nullptr; }

void TProgram::Create(const std::string& programFile)
{
    // QApplication took the C library's locale from the environment; our own
    // numbers never use it, but a library printing a number with printf must
    // not write a German decimal comma into a file.
    std::setlocale(LC_NUMERIC, "C");
    // The model reaches the areas above it through one owner per seam.
    SetSheetUi(&TSheetView::Ui());
    PropertyDialogHook = ShowPropertyRequestDialog;
    // Tables hand their rows to other programs as files the desktop opens.
    SetTableFileOpener([](const std::string& file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    });
    form_ = std::make_unique<TForm1>();
    // The program ends its event loop once the main window has closed. The
    // request belongs to this window: a program torn down before its loop
    // turns again (tests run one program after another) leaves no exit
    // behind that would end the next program's dialogs at once.
    form_->OnClosed = [form = form_.get()] {
        QTimer::singleShot(0, form, [] { QCoreApplication::exit(Program().ExitCode); });
    };
    form_->FormCreate(programFile);
    form_->CreatePanelWindow();
    SetPanelSeam(&form_->PanelWindow()->Binding());
    InstallSystemServices(*form_);
}

void TProgram::Show(const std::vector<std::string>& params)
{
    form_->show();
    form_->FormShow(params);
}

void TProgram::Launch(const std::string& programFile, const std::vector<std::string>& params)
{
    Create(programFile);
    QTimer::singleShot(0, form_.get(), [this, params] { Show(params); });
}

void TProgram::Terminate() { form_->RequestQuietClose(); }

} // namespace vk
