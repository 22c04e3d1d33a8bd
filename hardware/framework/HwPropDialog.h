#pragma once
// The settings dialog of a hardware interface: the shared property dialog
// class, with row helpers that hand back the editor control of the new row
// (a driver hooks its change event or sets its items). Rows may as well be
// added to PropScrollbox directly.
#include "core/ui/Default_Dlg.h"

#include <string>
#include <vector>

namespace vk {

class THwPropDialog : public TDefault_Dlg {
    Q_OBJECT
public:
    explicit THwPropDialog(QWidget* parent = nullptr) : TDefault_Dlg(parent) {}

    void AddCaption(const std::string& text);
    // maxLength 0: no limit. Returns the line edit.
    QWidget* AddEdit(const std::string& label, std::string& var, int width, int maxLength);
    // Returns the combo box.
    QWidget* AddCombo(const std::string& label, int& index, int width, const std::vector<std::string>& items);
    // Returns the check box.
    QWidget* AddCheck(const std::string& label, bool& var);
    // Returns the spin box.
    QWidget* AddSpin(const std::string& label, int& var, int min, int max, int width);
    // Returns the row's editor (two line edits).
    QWidget* AddRange(const std::string& label, std::string& low, std::string& high);

    void SetPinButtonVisible(bool visible) { ShowPinBtn(visible); }
    // The editor control of row i, as the helpers above return it.
    QWidget* RowEditor(int i) const;
    int RowCount() const { return int(PropScrollbox->Rows.size()); }

public slots:
    void OkClick();
    void CancelClick();
};

} // namespace vk
