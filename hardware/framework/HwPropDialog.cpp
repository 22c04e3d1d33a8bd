/*
 * Adds rows to the shared property scroll box and hands back each new row's control. Each helper
 * adds its row through PropScrollbox, then looks up the last row's editor and narrows it to the
 * single widget a driver hooks.
 */
#include "hardware/framework/HwPropDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace vk {

namespace {
// Tries each known editor kind in turn; any other editor, such as a range's, comes back whole.
QWidget* Control(TPropEditor* e)
{
    if (auto* x = dynamic_cast<TEditPropEditor*>(e))
        return x->Edit;
    if (auto* x = dynamic_cast<TComboPropEditor*>(e))
        return x->Combo;
    if (auto* x = dynamic_cast<TCheckPropEditor*>(e))
        return x->Check;
    if (auto* x = dynamic_cast<TSpinPropEditor*>(e))
        return x->Spin;
    return e;
}
} // namespace

void THwPropDialog::AddCaption(const std::string& text) { PropScrollbox->AddCaption(text); }

QWidget* THwPropDialog::AddEdit(const std::string& label, std::string& var, int width, int maxLength)
{
    // The scroll box takes maxLength before width, the reverse of this helper's order.
    PropScrollbox->AddEdit(label, var, maxLength, width);
    // The new row is the last one, so its index is RowCount() - 1.
    return RowEditor(RowCount() - 1);
}

QWidget* THwPropDialog::AddCombo(const std::string& label, int& index, int width,
                                 const std::vector<std::string>& items)
{
    return PropScrollbox->AddCombo(label, index, items, width)->Combo;
}

QWidget* THwPropDialog::AddCheck(const std::string& label, bool& var)
{
    PropScrollbox->AddCheck(label, var);
    return RowEditor(RowCount() - 1);
}

QWidget* THwPropDialog::AddSpin(const std::string& label, int& var, int min, int max, int width)
{
    PropScrollbox->AddSpin(label, var, min, max, width);
    return RowEditor(RowCount() - 1);
}

QWidget* THwPropDialog::AddRange(const std::string& label, std::string& low, std::string& high)
{
    PropScrollbox->AddRange(label, low, high);
    return RowEditor(RowCount() - 1);
}

QWidget* THwPropDialog::RowEditor(int i) const
{
    TProp* p = PropScrollbox->Row(size_t(i));
    // A negative index gives null, whatever Row returns for its wrapped size_t value.
    return p && i >= 0 ? Control(p->Editor) : nullptr;
}

void THwPropDialog::OkClick() { OKBtn->click(); }
void THwPropDialog::CancelClick() { CancelBtn->click(); }

} // namespace vk
