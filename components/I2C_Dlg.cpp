/*
 * Builds the I2C master's sequence editor: the command list beside one button per command, plus
 * delete, up and down, a loop count and a clock check. Every button runs through act, which takes
 * the list's current row into the model, applies the edit and redraws the list from the model, so
 * commands change only in TI2cSequence. EditI2cSequence copies the master's settings in, runs the
 * dialog and writes them back only on result 1.
 */
#include "components/I2C_Dlg.h"

#include "core/ui/DialogHooks.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace vk {

namespace {

struct TButtonDef {
    const char* text;
    // Negative codes are editing actions, kept apart from the command codes, which start at 0.
    int32_t code;   // -1 delete, -2 up, -3 down
};

const TButtonDef kButtons[] = {
    {"START", TI2cSequence::kStart}, {"STOP", TI2cSequence::kStop},
    {"SEND WRITE ADRESS", TI2cSequence::kWriteAddress}, {"SEND READ ADRESS", TI2cSequence::kReadAddress},
    {"SEND DATA BYTE", TI2cSequence::kSendByte}, {"WAIT ACKNOWLEDGE", TI2cSequence::kWaitAck},
    {"RECEIVE DATA BYTE", TI2cSequence::kReceiveByte}, {"ACKNOWLEDGE", TI2cSequence::kAck},
    {"NO ACKNOWLEDGE", TI2cSequence::kNoAck}, {"LOOP START", TI2cSequence::kLoopStart},
    {"LOOP END", TI2cSequence::kLoopEnd}, {"DELETE", -1}, {"UP", -2}, {"DOWN", -3},
};

} // namespace

TI2C_Dlg::TI2C_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("I2C MASTER");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("I2C COMMAND SEQUENCE", this);
    auto* gl = new QHBoxLayout(group);
    lbProgramm = new QListWidget(group);
    lbProgramm->setObjectName("lbProgramm");
    lbProgramm->setFont(QFont("Courier New"));
    gl->addWidget(lbProgramm, 1);
    auto* buttons = new QVBoxLayout;
    gl->addLayout(buttons);
    for (const TButtonDef& b : kButtons) {
        auto* button = new QPushButton(b.text, group);
        // The object name is the button text, which is how Button finds it.
        button->setObjectName(b.text);
        buttons->addWidget(button);
        // Copied so each lambda keeps its own code.
        const int32_t code = b.code;
        connect(button, &QPushButton::clicked, this, [this, code] {
            act([this, code] {
                if (code >= 0)
                    Model.Insert(code);
                else if (code == -1)
                    Model.Delete();
                else if (code == -2)
                    Model.Up();
                else
                    Model.Down();
            });
        });
    }
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Loops:", this));
    LoopSpin = new QSpinBox(this);
    // The same range LoadFromStream clamps a stored count to.
    LoopSpin->setRange(1, TBT_I2C_Master::kMaxLoops);
    row->addWidget(LoopSpin);
    cb_CLK = new QCheckBox("Internal CLK", this);
    row->addWidget(cb_CLK);
    layout->addLayout(row);
    auto* ok = new QHBoxLayout;
    OKBtn = new QPushButton("&OK", this);
    CancelBtn = new QPushButton(QString::fromUtf8(DlgText("&Abbrechen", "&Cancel", "&Annuler")), this);
    ok->addWidget(OKBtn);
    ok->addWidget(CancelBtn);
    layout->addLayout(ok);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Keeps the model's selection following the user's clicks.
    connect(lbProgramm, &QListWidget::currentRowChanged, this, [this](int r) { Model.Selected = r; });
}

void TI2C_Dlg::act(const std::function<void()>& f)
{
    Model.Selected = lbProgramm->currentRow();
    f();
    ShowList();
}

void TI2C_Dlg::ShowList()
{
    const int selected = Model.Selected;
    // Without blocking, clear() would report row -1 and overwrite Model.Selected before it is
    // restored.
    lbProgramm->blockSignals(true);
    lbProgramm->clear();
    for (int32_t c : Model.Commands)
        lbProgramm->addItem(TI2cSequence::ListText(c));
    // A Selected of -1 leaves no row selected.
    lbProgramm->setCurrentRow(selected);
    lbProgramm->blockSignals(false);
}

QPushButton* TI2C_Dlg::Button(const QString& text) const
{
    return findChild<QPushButton*>(text);
}

int EditI2cSequence(TBT_I2C_Master& master)
{
    TI2C_Dlg dlg;
    dlg.Model.Commands = master.Sequence;
    // Selected before ShowList, so the first line shows selected.
    dlg.Model.SelectFirst();
    dlg.LoopSpin->setValue(master.LoopCount);
    dlg.cb_CLK->setChecked(master.InternalClock);
    dlg.ShowList();
    const int result = DlgRunModal(dlg);
    // Only a result of 1 copies the settings back; any other result leaves the master unchanged.
    if (result == 1) {
        master.Sequence = dlg.Model.Commands;
        master.LoopCount = dlg.LoopSpin->value();
        master.InternalClock = dlg.cb_CLK->isChecked();
    }
    return result;
}

} // namespace vk
