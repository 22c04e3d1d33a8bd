/*
 * Shows a list of ports, a two-column grid of the selected port's pins and a box for the selected
 * pin, and writes every edit straight into the TPin objects. Clicking a port stores the grid's
 * descriptions into the port being left before ShowPort refills the grid. Clicking a grid row
 * stores them too, and then ShowPin fills the box and calls OnPinShown. shownPort_ and pinRow_
 * record which port the grid holds and whether a pin row is valid, so descriptions are only copied
 * back into the port they came from. TPinPortDlg wraps the editor in a single dialog created on
 * first use, and its done stores pending edits whichever way it closes.
 */
#include "hardware/framework/PinEdit.h"

#include "core/ui/Default_Dlg.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/Io_ports.h"
#include "platform/NumberText.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace vk {

namespace {

// A decimal number, "." or "," as the decimal point, nothing else around it.
bool ParseLimit(const std::string& text, long double& out)
{
    // Commas become points first, so "2,5" parses as 2.5. Text that ParseNumber rejects, and
    // infinities or NaN, leave out untouched and return false.
    std::string t = text;
    for (char& c : t)
        if (c == ',')
            c = '.';
    long double v = 0;
    if (!ParseNumber(t, v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// General notation with 15 as the precision, used to prefill the range fields with the stored
// limits instead of the three fixed decimals of FormatPinNumber.
std::string PlainNumber(long double v)
{
    return ToGeneral(v, 15);
}

} // namespace

std::string FormatPinNumber(long double v)
{
    // Magnitudes from 1e12 upward switch to scientific form: 1.5e12 gives mantissa 1.50000000000
    // and exponent 12, so the text is "1.50000000000E+12".
    if (std::fabs(v) >= 1e12L) {
        // printf's %.11LE: at least two exponent digits.
        const ScientificParts t = ToScientific(v, 11);
        return t.mantissa + "E" + (t.exponent < 0 ? "-" : "+") + PadDigits(unsigned(std::abs(t.exponent)), 2);
    }
    // Below that, three fixed decimals: 2.5 gives "2.500" and -0.1234 gives "-0.123".
    return ToFixed(v, 3);
}

// ---- TPinEdit ---------------------------------------------------------------------

TPinEdit::TPinEdit(QWidget* parent) : QWidget(parent)
{
    setObjectName("PinEdit");
    resize(210, 274);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    portList_ = new QListWidget(this);
    portList_->setObjectName("PortList");
    portList_->setFixedHeight(65);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("PinGrid");
    grid_->setColumnCount(2);
    grid_->setColumnWidth(0, 60);
    grid_->setColumnWidth(1, 150);
    grid_->verticalHeader()->setDefaultSectionSize(16);
    grid_->verticalHeader()->hide();
    grid_->setHorizontalHeaderLabels(
        {QString::fromUtf8(ByLanguage("Anschluss", "Connection", "Connexion")),
         QString::fromUtf8(ByLanguage("Beschreibung", "Comment", "Commentaire"))});
    box_ = new QGroupBox(this);
    box_->setObjectName("PinBox");
    box_->setFixedHeight(65);
    auto* boxLay = new QVBoxLayout(box_);
    configBtn_ = new QPushButton(ByLanguage("&Konfigurieren...", "&Configuration...", "&Configuration..."),
                                 box_);
    configBtn_->setObjectName("ConfigureBtn");
    configBtn_->setFixedSize(120, 25);
    label_ = new QLabel(box_);
    label_->setObjectName("RangeLabel");
    label_->setAlignment(Qt::AlignHCenter);
    label_->setStyleSheet("QLabel { color: #808080; }");
    boxLay->addWidget(configBtn_, 0, Qt::AlignHCenter);
    boxLay->addWidget(label_);
    lay->addWidget(portList_);
    lay->addWidget(grid_, 1);
    lay->addWidget(box_);

    connect(portList_, &QListWidget::itemClicked, this, [this] { PortListClick(); });
    connect(grid_, &QTableWidget::cellClicked, this, [this] { GridClick(); });
    connect(configBtn_, &QPushButton::clicked, this, &TPinEdit::ConfigureClick);
    // Starts with no pin, so the box is hidden and the configure button disabled until a port is
    // shown.
    ShowPin(nullptr);
}

void TPinEdit::SetPortliste(const std::vector<TIOPort*>& ports)
{
    ports_ = ports;
    // Reset before the list is refilled so that a later click cannot copy the old grid's text into
    // the new ports; StoreDescriptions returns at once for -1.
    shownPort_ = -1;
    pinRow_ = -1;
    portList_->clear();
    for (TIOPort* p : ports_)
        portList_->addItem(QString::fromStdString(p->Name));
    if (!ports_.empty()) {
        portList_->setCurrentRow(0);
        ShowPort(0);
    } else {
        // With no ports, the grid is emptied and disabled and no pin stays current.
        grid_->setRowCount(0);
        grid_->setEnabled(false);
        CurrentPin = nullptr;
        ShowPin(nullptr);
    }
}

void TPinEdit::ShowPort(int port)
{
    // A list with no selection gives -1 and lands here, which leaves the grid as it was.
    if (port < 0 || port >= int(ports_.size()))
        return;
    shownPort_ = port;
    TIOPort* p = ports_[size_t(port)];
    int n = p->PinCount();
    grid_->setEnabled(n > 0);
    grid_->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        TPin* pin = p->Pins[size_t(i)].get();
        auto* c0 = new QTableWidgetItem(QString::fromStdString(pin->ShortName));
        // Only the description column is editable; StoreDescriptions reads column 1 back into each
        // pin's Name.
        c0->setFlags(c0->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(i, 0, c0);
        grid_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(pin->Name)));
    }
    if (n == 0) {
        pinRow_ = -1;
        CurrentPin = nullptr;
        ShowPin(nullptr);
        return;
    }
    // The first pin is selected in its description column, and pinRow_ 0 lets the next grid click
    // store this port's edits.
    grid_->setCurrentCell(0, 1);
    pinRow_ = 0;
    ShowPin(p->Pins[0].get());
}

void TPinEdit::ShowPin(TPin* pin)
{
    CurrentPin = pin;
    if (pin) {
        box_->setVisible(true);
        box_->setTitle(QString::fromStdString(pin->Name + " [" + pin->ShortName + "]"));
        configBtn_->setEnabled(pin->Configurable);
        if (pin->Configurable) {
            // IsOutput 0 means input; any other value is shown as output.
            const char* dir = pin->IsOutput == 0 ? ByLanguage("(Eingang)", "(input)", "(Entrée)")
                                                 : ByLanguage("(Ausgang)", "(output)", "(Sortie)");
            label_->setText(QString::fromUtf8(
                (FormatPinNumber(pin->Min) + " ... " + FormatPinNumber(pin->Max) + " " + dir).c_str()));
        } else {
            label_->clear();
        }
    } else {
        box_->setVisible(false);
        box_->setTitle(QString());
        configBtn_->setEnabled(false);
        label_->clear();
    }
    if (OnPinShown)
        OnPinShown(this);
}

void TPinEdit::StoreDescriptions(int port)
{
    if (port < 0 || port >= int(ports_.size()))
        return;
    TIOPort* p = ports_[size_t(port)];
    // Copies column 1 of each row back into the matching pin's Name; rows without an item are
    // skipped, and the loop stops at whichever is shorter, the pins or the grid rows.
    for (int i = 0; i < p->PinCount() && i < grid_->rowCount(); ++i)
        if (QTableWidgetItem* it = grid_->item(i, 1))
            p->Pins[size_t(i)]->Name = it->text().toStdString();
}

void TPinEdit::GridClick()
{
    // An edit still open in the grid belongs to the pin being left.
    if (QWidget* ed = grid_->focusWidget(); ed && ed != grid_)
        grid_->setFocus();
    // Writes only while a valid pin row is shown; after SetPortliste or an empty port, pinRow_ is
    // -1 and nothing is written.
    if (pinRow_ >= 0)
        StoreDescriptions(shownPort_);
    int row = grid_->currentRow();
    // A row outside the shown port's pins, or -1 when there is no current cell, leaves no valid
    // pin row, but the box keeps its last pin.
    if (shownPort_ >= 0 && row >= 0 && row < ports_[size_t(shownPort_)]->PinCount()) {
        pinRow_ = row;
        ShowPin(ports_[size_t(shownPort_)]->Pins[size_t(row)].get());
    } else {
        pinRow_ = -1;
    }
}

void TPinEdit::PortListClick()
{
    // Store before switching, because ShowPort replaces the grid items and the edited text would
    // be lost.
    StoreDescriptions(shownPort_);
    ShowPort(portList_->currentRow());
}

void TPinEdit::ConfigureClick()
{
    TPin* pin = CurrentPin;
    // The button is disabled for pins that cannot be configured; this check also covers a direct
    // call.
    if (!pin || !pin->Configurable)
        return;
    if (OnConfigurePin) {
        OnConfigurePin(this);
        // OnPinShown runs again after the handler, since the handler may have changed the pin; the
        // box itself is not refreshed here.
        if (OnPinShown)
            OnPinShown(this);
        return;
    }
    // The shared property dialog: a hardware edit has a dialog of its own.
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.PropScrollbox->Clear(); // rows left by an edit that was not closed
    dlg.HelpContext = 0;
    dlg.SetCaption(pin->Name);
    if (pin->DirectionSelectable == 1) {
        // The combo's index maps 0 to input and 1 to output; dir is read back only when the dialog
        // closes with 1.
        int dir = pin->IsOutput != 0 ? 1 : 0;
        dlg.PropScrollbox->AddCombo(HwTranslate("Richtung"), dir,
                                    {HwTranslate("Eingang"), HwTranslate("Ausgang")}, 200);
        if (dlg.ShowModal() == 1)
            pin->IsOutput = dir == 1 ? 1 : 0;
    } else {
        // The limits are shown as text in lo and hi, and they are parsed back only when the dialog
        // returns 1.
        std::string lo = PlainNumber(pin->Min), hi = PlainNumber(pin->Max);
        dlg.PropScrollbox->AddRange(HwTranslate("Bereich") + " [min/max]", lo, hi);
        if (dlg.ShowModal() == 1) {
            long double a, b;
            if (ParseLimit(lo, a) && ParseLimit(hi, b)) {
                pin->Min = a;
                pin->Max = b;
            } else {
                // Either field being unreadable resets the whole range: "abc" as min with "10" as
                // max gives 0 ... 5, not 0 ... 10.
                pin->Min = 0;
                pin->Max = 5;
            }
        }
    }
    // Refreshes the box so that the label shows the new range or direction; after a cancel it
    // shows the unchanged values.
    ShowPin(pin);
}

// ---- TPinPortDlg --------------------------------------------------------------------

TPinPortDlg::TPinPortDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("PinPortDlg");
    setWindowTitle("Pins & Ports");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    PinEdit = new TPinEdit(this);
    lay->addWidget(PinEdit, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton(ByLanguage("&Abbrechen", "&Cancel", "&Annuler"), this);
    cancel->setObjectName("CancelBtn");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TPinPortDlg::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TPinPortDlg::CancelClick);
}

// Result 1 means OK and 2 means cancel.
void TPinPortDlg::OkClick() { done(1); }
void TPinPortDlg::CancelClick() { done(2); }

void TPinPortDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Each showing starts again at the first port, even when the port list was set earlier.
    if (!PinEdit->Portliste().empty()) {
        PinEdit->PortList()->setCurrentRow(0);
        PinEdit->ShowPort(0);
    }
}

void TPinPortDlg::done(int r)
{
    // The descriptions are kept whichever button closed the dialog.
    PinEdit->GridClick();
    QDialog::done(r);
}

namespace {
// Lives as long as the application; a QPointer notices when Qt frees it.
QPointer<TPinPortDlg>& PinDlgInstance()
{
    // The dialog has no parent; once this pointer turns null, PinPortDialog builds a fresh dialog.
    static QPointer<TPinPortDlg> dlg;
    return dlg;
}
} // namespace

TPinPortDlg* PinPortDialog()
{
    auto& d = PinDlgInstance();
    if (!d)
        d = new TPinPortDlg();
    return d.data();
}

TPinPortDlg* PinPortDialogIfCreated() { return PinDlgInstance().data(); }

} // namespace vk
