/*
 * Builds a form dialog in which each row pairs an editor widget with a write-back closure holding
 * a reference to the caller's variable. Each variable is read once when its row is added and
 * written only in OkClick, in row order, before done(1). Cancel ends with done(2) and writes
 * nothing. Every bound variable must therefore outlive the dialog's OK. The pins button, hidden by
 * default, opens the pin dialog under this dialog's title.
 */
#include "hardware/core/HwPropDialog.h"

#include "hardware/core/Io_ports.h"
#include "hardware/core/PinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vk {

THwPropDialog::THwPropDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("Default_Dlg");
    auto* outer = new QVBoxLayout(this);
    form_ = new QFormLayout();
    outer->addLayout(form_);
    auto* buttons = new QHBoxLayout();
    // The button stays hidden until SetPinButtonVisible(true) is called.
    pinBtn_ = new QPushButton(QString::fromUtf8("Anschlüsse..."), this);
    pinBtn_->setObjectName("PinBtn");
    pinBtn_->setToolTip(QString::fromUtf8("Anschlüsse..."));
    pinBtn_->setVisible(false);
    buttons->addWidget(pinBtn_);
    buttons->addStretch();
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("OKBtn");
    // As the default button, OK is the one Enter triggers.
    ok->setDefault(true);
    auto* cancel = new QPushButton(ByLanguage("&Abbrechen", "&Cancel", "&Annuler"), this);
    cancel->setObjectName("CancelBtn");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &THwPropDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &THwPropDialog::CancelClick);
    connect(pinBtn_, &QPushButton::clicked, this, [this] {
        TPinPortDlg* d = PinPortDialog();
        d->setWindowTitle(windowTitle());
        HwExecDialog(d);
    });
}

THwPropDialog::~THwPropDialog()
{
    // Driver routines hooked into the pin editor belong to this edit.
    if (TPinPortDlg* d = PinPortDialogIfCreated()) {
        // The hooks are only cleared if the pin dialog was already created; the dialog is not
        // created here.
        d->PinEdit->OnConfigurePin = nullptr;
        d->PinEdit->OnPinShown = nullptr;
    }
}

void THwPropDialog::AddCaption(const std::string& text)
{
    auto* l = new QLabel(QString::fromStdString(text), this);
    l->setStyleSheet("QLabel { background: #404040; color: white; font-weight: bold; padding: 2px; }");
    form_->addRow(l);
    // A caption has no write-back, but it still counts as a row for RowEditor's index.
    rows_.push_back({l, nullptr});
}

QWidget* THwPropDialog::AddEdit(const std::string& label, std::string& var, int width, int maxLength)
{
    auto* e = new QLineEdit(QString::fromStdString(var), this);
    if (width > 0)
        e->setMinimumWidth(width);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    form_->addRow(QString::fromStdString(label), e);
    // The closure captures var by reference; the text goes back only on OK.
    rows_.push_back({e, [e, &var] { var = e->text().toStdString(); }});
    return e;
}

QWidget* THwPropDialog::AddCombo(const std::string& label, int& index, int width,
                                 const std::vector<std::string>& items)
{
    auto* c = new QComboBox(this);
    for (auto& it : items)
        c->addItem(QString::fromStdString(it));
    c->setCurrentIndex(index);
    if (width > 0)
        c->setMinimumWidth(width);
    form_->addRow(QString::fromStdString(label), c);
    rows_.push_back({c, [c, &index] { index = c->currentIndex(); }});
    return c;
}

QWidget* THwPropDialog::AddCheck(const std::string& label, bool& var)
{
    auto* c = new QCheckBox(this);
    c->setChecked(var);
    form_->addRow(QString::fromStdString(label), c);
    rows_.push_back({c, [c, &var] { var = c->isChecked(); }});
    return c;
}

QWidget* THwPropDialog::AddSpin(const std::string& label, int& var, int min, int max, int width)
{
    auto* sp = new QSpinBox(this);
    // The range is set before the value, so QSpinBox clamps var: 300 with a range of 0 to 255
    // shows 255, and OK writes back 255.
    sp->setRange(min, max);
    sp->setValue(var);
    if (width > 0)
        sp->setMinimumWidth(width);
    form_->addRow(QString::fromStdString(label), sp);
    rows_.push_back({sp, [sp, &var] { var = sp->value(); }});
    return sp;
}

QWidget* THwPropDialog::AddRange(const std::string& label, std::string& low, std::string& high)
{
    auto* box = new QWidget(this);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* lo = new QLineEdit(QString::fromStdString(low), box);
    lo->setObjectName("RangeLow");
    auto* hi = new QLineEdit(QString::fromStdString(high), box);
    hi->setObjectName("RangeHigh");
    lay->addWidget(lo);
    lay->addWidget(hi);
    form_->addRow(QString::fromStdString(label), box);
    // Both fields are written back on OK; RowEditor returns the container box, not either field.
    rows_.push_back({box, [lo, hi, &low, &high] {
                         low = lo->text().toStdString();
                         high = hi->text().toStdString();
                     }});
    return box;
}

void THwPropDialog::SetPinButtonVisible(bool visible) { pinBtn_->setVisible(visible); }

QWidget* THwPropDialog::RowEditor(int i) const
{
    // An index out of range gives null instead of failing.
    return i >= 0 && i < int(rows_.size()) ? rows_[size_t(i)].editor : nullptr;
}

void THwPropDialog::OkClick()
{
    // Rows without a write-back, such as captions, are skipped.
    for (auto& r : rows_)
        if (r.writeBack)
            r.writeBack();
    done(1);
}

void THwPropDialog::CancelClick() { done(2); }

} // namespace vk
