#pragma once
// The hardware connections dialog: one row per setting of every hardware
// component (section, key, value) from a file in the layout of the hardware
// settings file; only the values can be edited, and only the keys a section
// already has are written back.
#include <QDialog>

#include <string>

class QTableWidget;

namespace vk {

class THardware_Dlg : public QDialog {
public:
    explicit THardware_Dlg(QWidget* parent = nullptr);
    void TranslateCaptions();

    // Fills the grid from the file's sections and keys.
    void LoadConnections(const std::string& file);
    // Writes the edited values back under the keys each section already
    // has; false when the file cannot be written.
    bool SaveConnections(const std::string& file);

    QTableWidget* Grid;
};

} // namespace vk
