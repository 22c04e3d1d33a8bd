#pragma once
// The connection editor: one row for every connection setting (port address,
// COM or LPT number, device id, serial number, joystick, MIDI device, network
// address) of every hardware component in a file in the layout of the
// hardware settings file. Rows of one kind can be changed together; only the
// changed keys are written back, and no key or section is added.
#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace vk {

struct TConnectionRow {
    std::string Designation; // the section
    std::string Name;        // the section's "Name"
    std::string Kind;        // "PORT", "COM", "ID", "MIDI IN", ...
    std::string Value;
    std::string Key;         // the key the row was read from and is written to
};

class THardware_Dlg : public QDialog {
public:
    explicit THardware_Dlg(QWidget* parent = nullptr);
    void TranslateCaptions();

    void LoadConnections(const std::string& file);
    // False when the file cannot be written.
    bool SaveConnections(const std::string& file);

    // Fills the visible list from the rows; MIDI numbers are shown as the
    // names of the devices installed now.
    void FillList();
    // The change button is enabled when all selected rows share one kind.
    void UpdateChangeButton();
    // Edits the selected rows' value in the property dialog; 1 when changed.
    int Change();

    std::vector<TConnectionRow> Grid;
    int CurrentRow = -1;
    QTreeWidget* NewGrid;
    QPushButton* ChangeBtn;
    QPushButton* OK_Btn;
    QPushButton* CancelBtn;

protected:
    bool event(QEvent* e) override;

private:
    std::vector<int> SelectedRows() const;
};

} // namespace vk
