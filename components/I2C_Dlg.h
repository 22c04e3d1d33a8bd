#pragma once
// The sequence editor of the I2C master: the command list with its buttons
// over TI2cSequence, the loop count and the internal-clock check.
#include "components/I2C_Master.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vk {

class TI2C_Dlg : public QDialog {
public:
    explicit TI2C_Dlg(QWidget* parent = nullptr);

    TI2cSequence Model;
    // Shows the model's list and selection.
    void ShowList();
    // The button of a command code, "DELETE", "UP" or "DOWN".
    QPushButton* Button(const QString& text) const;

    QListWidget* lbProgramm;
    QSpinBox* LoopSpin;
    QCheckBox* cb_CLK;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void act(const std::function<void()>& f);
};

// Copies the master's settings into the editor, shows it and on OK copies
// them back; returns the modal result.
int EditI2cSequence(TBT_I2C_Master& master);

} // namespace vk
