/*
 * Shows and stores the vendor links of a hardware component's interface. ShowVendorLinks reads
 * three links from the links file section named by the interface class and lets the user edit them
 * in a modal dialog. Unless the dialog is cancelled, it writes them back and opens the link whose
 * button ended the dialog. The dialog's result code is what picks that link.
 */
#include "hardware/core/VendorInfo.h"

#include "core/Translation.h"
#include "core/ui/ModalRun.h"
#include "hardware/core/BT_Hardware.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace vk {

std::string VendorLinksFile() { return ProgramFolder() + "Settings/HardwareLinks.ini"; }

bool IsHardwareComponent(const TIOBauteil& c) { return dynamic_cast<const TBTHardware*>(&c) != nullptr; }

int ShowVendorLinks(TIOBauteil& c, QWidget* parent)
{
    auto* hw = dynamic_cast<TBTHardware*>(&c);
    // Non-hardware components, components still waiting for their interface and legacy interfaces
    // get no dialog; they return 0, the same value as a cancelled dialog.
    if (!hw || !hw->Interface || hw->Interface->Legacy)
        return 0;
    const std::string section = hw->Interface->ClassName();
    TIniFile ini(VendorLinksFile());
    QDialog dlg(parent);
    dlg.setObjectName("HerstellerDlg");
    dlg.setWindowTitle(QString::fromStdString(hw->Caption.empty() ? section : hw->Caption));
    auto* grid = new QGridLayout(&dlg);
    QLineEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        const std::string key = "Link" + std::to_string(i + 1);
        grid->addWidget(new QLabel(QString::fromStdString(key), &dlg), i, 0);
        edits[i] = new QLineEdit(QString::fromStdString(ini.ReadString(section, key, "")), &dlg);
        edits[i]->setObjectName(QString::fromStdString(key));
        edits[i]->setMinimumWidth(320);
        grid->addWidget(edits[i], i, 1);
        auto* open = new QPushButton(QString::fromStdString(Translate("Öffnen")), &dlg);
        open->setObjectName(QString::fromStdString("Open" + key));
        // Each Open button ends the dialog with 2 plus its row, so the third row (i = 2) returns
        // 4. Because i is captured by value, each lambda keeps its own row.
        QObject::connect(open, &QPushButton::clicked, &dlg, [&dlg, i] { dlg.done(2 + i); });
        grid->addWidget(open, i, 2);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    grid->addWidget(box, 3, 0, 1, 3);
    // RunModal gives back the done() code: 0 for Cancel, 1 for OK, 2..4 for an Open button.
    const int result = RunModal(dlg);
    if (result == QDialog::Rejected)
        return 0;
    // OK and every Open button save all three fields, so an opened link is kept as well.
    for (int i = 0; i < 3; ++i)
        ini.WriteString(section, "Link" + std::to_string(i + 1), edits[i]->text().toStdString());
    try {
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The links are a convenience: a read-only program folder keeps the old ones.
    }
    // result - 2 maps back to the row: 4 gives edits[2]. A blank link opens nothing, and
    // fromUserInput also accepts text typed without a scheme.
    if (result >= 2) {
        const QString link = edits[result - 2]->text().trimmed();
        if (!link.isEmpty())
            QDesktopServices::openUrl(QUrl::fromUserInput(link));
    }
    return result;
}

} // namespace vk
