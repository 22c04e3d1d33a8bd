#pragma once
// The pin editor: a device's ports and pins, with editable pin descriptions
// and, per pin, the value range, the direction or a driver's own settings.
// Edits go straight into the pins; the interface's snapshot undoes them when
// the interface's dialog is cancelled.
#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vk {

class TIOPort;
class TPin;

class TPinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TPinEdit(QWidget* parent = nullptr);

    // The ports shown (the interface's port list); the editor does not own them.
    void SetPortliste(const std::vector<TIOPort*>& ports);
    template <class PortList> void SetPortlisteOf(const PortList& owned)
    {
        std::vector<TIOPort*> v;
        for (auto& p : owned)
            v.push_back(p.get());
        SetPortliste(v);
    }
    const std::vector<TIOPort*>& Portliste() const { return ports_; }

    void ShowPort(int port);
    void ShowPin(TPin* pin);
    void StoreDescriptions(int port);

    TPin* CurrentPin = nullptr;
    // Replaces the built-in range or direction dialog.
    std::function<void(TPinEdit*)> OnConfigurePin;
    // Called after every ShowPin.
    std::function<void(TPinEdit*)> OnPinShown;

    int ShownPort() const { return shownPort_; }
    QListWidget* PortList() const { return portList_; }
    QTableWidget* Grid() const { return grid_; }
    QGroupBox* PinBox() const { return box_; }
    QPushButton* ConfigureButton() const { return configBtn_; }
    QLabel* RangeLabel() const { return label_; }

public slots:
    void GridClick();
    void PortListClick();
    void ConfigureClick();

private:
    std::vector<TIOPort*> ports_;
    int shownPort_ = -1;
    int pinRow_ = -1; // grid row of the shown pin, -1 while none is valid
    QListWidget* portList_;
    QTableWidget* grid_;
    QGroupBox* box_;
    QPushButton* configBtn_;
    QLabel* label_;
};

class TPinPortDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPinPortDlg(QWidget* parent = nullptr);
    TPinEdit* PinEdit;

public slots:
    void OkClick();
    void CancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
};

// The one pin dialog of the program, created on first use.
TPinPortDlg* PinPortDialog();
// The pin dialog when it exists, else null (never creates it).
TPinPortDlg* PinPortDialogIfCreated();

// "0.000": a number with 12 significant digits and 3 decimals, fixed notation.
std::string FormatPinNumber(long double v);

} // namespace vk
