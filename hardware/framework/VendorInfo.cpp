/*
 * Edits and opens per-interface vendor links kept in an ini file under the program folder.
 * ShowVendorLinks reads Link1 to Link3 from the section named after the interface's class and
 * shows them in a modal dialog whose link buttons end it with codes 2 to 4. It then writes all
 * three fields back and opens the chosen link if IsWebLink accepts it.
 */
#include "hardware/framework/VendorInfo.h"

#include "core/Translation.h"
#include "core/ui/ModalRun.h"
#include "hardware/framework/BT_Hardware.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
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

bool IsWebLink(const std::string& link)
{
    // fromUserInput turns a bare host name into an http address and a local path into a file URL,
    // so only the former passes.
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(link).trimmed());
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https");
}

int ShowVendorLinks(TIOBauteil& c, QWidget* parent)
{
    auto* hw = dynamic_cast<TBTHardware*>(&c);
    // Returns 0 without touching the file for a part that is not hardware, a part without an
    // interface, or a legacy interface.
    if (!hw || !hw->Interface || hw->Interface->Legacy)
        return 0;
    const std::string section = hw->Interface->ClassName();
    TIniFile ini(VendorLinksFile());
    QDialog dlg(parent);
    dlg.setObjectName("HerstellerDlg");
    // Device names may carry a line break for the palette.
    dlg.setWindowTitle(QString::fromStdString(TitleText(hw->Interface->Name)));
    auto* grid = new QGridLayout(&dlg);
    grid->addWidget(new QLabel(QString::fromStdString(ByLanguage("Internet aufrufen...", "Retrieve information from...",
                                                                 "Recherchez l\u00B4information de...")),
                               &dlg),
                    0, 0, 1, 3);
    QLineEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        const std::string key = "Link" + std::to_string(i + 1);
        grid->addWidget(new QLabel(QString::fromStdString(key), &dlg), i + 1, 0);
        edits[i] = new QLineEdit(QString::fromStdString(ini.ReadString(section, key, "")), &dlg);
        edits[i]->setObjectName(QString::fromStdString(key));
        edits[i]->setMinimumWidth(320);
        grid->addWidget(edits[i], i + 1, 1);
        auto* open = new QPushButton(QString::fromStdString("Link " + std::to_string(i + 1)), &dlg);
        open->setObjectName(QString::fromStdString("Open" + key));
        // Button i closes the dialog with 2 + i, which later selects edits[i].
        QObject::connect(open, &QPushButton::clicked, &dlg, [&dlg, i] { dlg.done(2 + i); });
        grid->addWidget(open, i + 1, 2);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    // The Close button accepts, giving 1; Escape or the title bar's close rejects with 0, which is
    // mapped to 1 below.
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::accept);
    grid->addWidget(box, 4, 0, 1, 3);
    // However the window is closed, the edited links are kept.
    int result = RunModal(dlg);
    if (result < 2)
        result = 1;
    for (int i = 0; i < 3; ++i)
        ini.WriteString(section, "Link" + std::to_string(i + 1), edits[i]->text().toStdString());
    try {
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The links are a convenience: a read-only program folder keeps the old ones.
    }
    if (result >= 2) {
        // Only web pages: a stored link must not start a local program or script.
        const std::string link = edits[result - 2]->text().trimmed().toStdString();
        if (IsWebLink(link))
            QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(link).trimmed()));
    }
    return result;
}

} // namespace vk
