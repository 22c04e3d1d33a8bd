#pragma once
// The settings dialog of a hardware interface: rows bound to variables, one
// below the other; OK (result 1) writes every row back into its variable,
// Cancel (result 2) writes nothing. Its pins button shows the pin dialog.
//
// It stands where the shared property dialog of the component model will be
// used once that dialog exists; the row operations have the same shape.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QFormLayout;
class QPushButton;
class QWidget;

namespace vk {

class THwPropDialog : public QDialog {
    Q_OBJECT
public:
    explicit THwPropDialog(QWidget* parent = nullptr);
    ~THwPropDialog() override;

    int HelpContext = 0;

    void AddCaption(const std::string& text);
    // maxLength 0: no limit.
    QWidget* AddEdit(const std::string& label, std::string& var, int width, int maxLength);
    QWidget* AddCombo(const std::string& label, int& index, int width,
                      const std::vector<std::string>& items);
    QWidget* AddCheck(const std::string& label, bool& var);
    // An integer limited to min .. max.
    QWidget* AddSpin(const std::string& label, int& var, int min, int max, int width);
    // Two value fields side by side (low, high).
    QWidget* AddRange(const std::string& label, std::string& low, std::string& high);

    void SetPinButtonVisible(bool visible);
    QPushButton* PinBtn() const { return pinBtn_; }
    // The editor widget of row i (for a range row, the low field's parent).
    QWidget* RowEditor(int i) const;
    int RowCount() const { return int(rows_.size()); }

public slots:
    void OkClick();
    void CancelClick();

private:
    struct Row {
        QWidget* editor;
        std::function<void()> writeBack;
    };
    QFormLayout* form_;
    QPushButton* pinBtn_;
    std::vector<Row> rows_;
};

} // namespace vk
