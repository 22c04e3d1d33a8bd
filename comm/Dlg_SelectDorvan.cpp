/*
 * Builds the module selection form with a fixed layout: a list over the top 136 pixels of the 367
 * by 185 form, and a 49-pixel panel below it that holds OK and Cancel. Each selection change
 * enables or disables OK. A double click accepts only while OK is enabled, and each show sets the
 * Cancel caption for the current language. SelectDorvanDlg hands out one shared instance and
 * creates it again if Qt has freed the earlier one.
 */
#include "comm/Dlg_SelectDorvan.h"

#include "core/ui/DialogHooks.h"

#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace vk {

TSelectDorvanDlg::TSelectDorvanDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("SelectDorvanDlg");
    setWindowTitle("Dorvan");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont f("Tahoma");
    f.setPointSize(8);
    setFont(f);
    setFixedSize(367, 185);

    SelectList = new QListWidget(this);
    SelectList->setObjectName("SelectList");
    SelectList->setGeometry(0, 0, 367, 185 - 49);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 185 - 49, 367, 49);
    OKBtn = new QPushButton("&OK", Panel1);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    // OK sits at x = 367 - 166 - 16 = 185 and ends at 260, and Cancel at 367 - 91 = 276, so there
    // are 16 pixels between the buttons and 16 to the right edge.
    OKBtn->setGeometry(367 - 2 * 83 - 16, 12, 75, 25);
    CancelBtn = new QPushButton("&Cancel", Panel1);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(367 - 83 - 8, 12, 75, 25);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectList, &QListWidget::itemSelectionChanged, this, [this] { SelectListClick(); });
    connect(SelectList, &QListWidget::itemDoubleClicked, this, [this] {
        if (OKBtn->isEnabled())
            accept();
    });
}

void TSelectDorvanDlg::SetzeSprache()
{
    // Language 0 gives the German caption and any other the English one; OK's caption never
    // changes.
    CancelBtn->setText(DlgLanguage() == 0 ? "&Abbrechen" : "&Cancel");
}

void TSelectDorvanDlg::SelectListClick()
{
    OKBtn->setEnabled(!SelectList->selectedItems().isEmpty());
}

void TSelectDorvanDlg::showEvent(QShowEvent* e)
{
    SetzeSprache();
    QDialog::showEvent(e);
}

TSelectDorvanDlg* SelectDorvanDlg()
{
    // Lives as long as the application; the pointer notices when Qt frees it.
    static QPointer<TSelectDorvanDlg> dlg;
    // On the first call, or after the form was deleted, the pointer is null and a new form without
    // a parent is made.
    if (!dlg)
        dlg = new TSelectDorvanDlg();
    return dlg.data();
}

} // namespace vk
