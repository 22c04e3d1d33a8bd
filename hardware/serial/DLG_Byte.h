#pragma once
// The dialog in which the 256 byte sequences of the sequence-send component
// are typed: one row per input value 00..FF, with a hexadecimal preview of
// the current row's bytes.
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vk {

class TByte_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TByte_Dlg(QWidget* parent = nullptr);

    // 257 texts: entry 0 is the column header, 1..256 the sequences.
    void SetSequences(const std::vector<std::string>& texts);
    std::vector<std::string> Sequences() const;
    // " 31 32 09": the bytes of the current row.
    QString Preview() const;

    QTableWidget* Grid;
    QLabel* HelpLabel;
    QLabel* PreviewLabel;
    QLineEdit* PreviewEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void UpdatePreview();
};

} // namespace vk
