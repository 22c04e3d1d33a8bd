#pragma once
// The request-list editor: device presets, request presets and the request
// sequence of a Modbus request-list interface, edited in place in a tree with
// a device panel and a request panel; ".mbdef" files; a test window that runs
// the sequence.
#include "comm/ModbusDevice.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vk {

// " (Copy)" appended unless the name already holds "Copy".
std::string DuplicateModbusName(const std::string& name);
// A new function index: one value; the hexadecimal format for the coil
// functions; WORD for all but the register functions 3, 4, 6 and 16.
void SetModbusFunction(TModbusRequest& q, int index);

class TModbusRequestListDlg : public QDialog {
    Q_OBJECT
public:
    explicit TModbusRequestListDlg(QWidget* parent = nullptr);

    // The lists edited in place.
    void SetLists(TModbusLists* lists);
    // "<common data folder>/SORVEK/ModbusClient/", created when missing.
    static std::string PresetsFolder();

    void ListTree();
    void ShowObject();
    void SetzeSprache();

    enum TNodeKind { nkNone, nkDeviceRoot, nkPresetRoot, nkSequenceRoot, nkDevice, nkPreset, nkRequest };
    // The nodes of the three roots.
    QTreeWidgetItem* Root(TNodeKind kind) const;
    // Selects the node of obj (a device or request), only it.
    void Select(const void* obj);

    // Buttons; the file ones take the path (the buttons ask for it).
    void NewObject();
    void DuplicateObject();
    // ask: confirm each object first.
    void DeleteObject(bool ask = true);
    void MoveObject(int by);
    // False with the message shown when the file cannot be written or read.
    bool SaveLists(const std::string& path);
    bool LoadLists(const std::string& path, bool append);
    void TestSequence();
    void ShowHelp();
    // Drag and drop of one node onto another (or a root).
    bool CanDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const;
    void Drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    QTreeWidget* Tree;
    QWidget* DevicePanel;
    QWidget* TcpPanel;
    QWidget* SerialPanel;
    QWidget* RequestPanel;
    QComboBox* cbConnectType;
    QLineEdit* edDeviceName;
    QPushButton* btnConnectPreset;
    QLineEdit* edHost;
    QLineEdit* edPort;
    QLineEdit* edConnectTimeout;
    QComboBox* cbCOM;
    QComboBox* cbBaud;
    QComboBox* cbDataBits;
    QComboBox* cbParity;
    QComboBox* cbStopBits;
    QComboBox* cbFlowControl;
    QCheckBox* cbChecksum;
    QLabel* IDLabel;
    QLineEdit* edRequestName;
    QComboBox* cbRequestFunction;
    QComboBox* cbVarType;
    QLineEdit* edStartRegister;
    QCheckBox* cbAddrOffset;
    QSpinBox* spinNumVars;
    QLineEdit* edTimeout;
    QComboBox* cbFormat;
    QLineEdit* edUnitID;
    QLineEdit* edPause;
    QLineEdit* edWriteValue;
    QCheckBox* cbWordSwap;
    QCheckBox* cbByteSwap;
    QPushButton* btnPatchPreset;
    QLabel* LabelMultiEdit;
    // The captions of the edit rows, in the UI language.
    QLabel *lbDeviceName, *lbConnectTimeout, *lbRequestName, *lbFunction, *lbVarType, *lbStartRegister,
        *lbNumVars, *lbTimeout, *lbFormat, *lbPause, *lbWriteValue;
    QPushButton *btnNew, *btnDuplicate, *btnDelete, *btnUp, *btnDown;
    QPushButton *btnExport, *btnOpen, *btnImport, *btnTest, *btnHelp;
    QPushButton *OKBtn, *CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct TNode {
        TNodeKind Kind = nkNone;
        void* Obj = nullptr;
    };
    TNode NodeOf(QTreeWidgetItem* item) const;
    std::vector<TNode> Selection() const;
    // Devices edited by the device panel: those of the selected requests, or
    // the selected devices.
    std::vector<TModbusConnectData*> SelectedDevices() const;
    std::vector<TModbusRequest*> SelectedRequests() const;
    void ChangeDevice(const std::function<void(TModbusConnectData&)>& set);
    void ChangeRequest(const std::function<void(TModbusRequest&)>& set);
    void Connect();
    void Renamed(QTreeWidgetItem* item, int column);
    void PickDevice();
    void PickPreset();
    TModbusRequestList* ListOf(TNodeKind kind) const;

    TModbusLists* lists_ = nullptr;
    bool filling_ = false;
};

// The test window: runs the sequence in the user-interface thread and shows
// a line per request.
class TDlgModbusTest : public QDialog {
    Q_OBJECT
public:
    explicit TDlgModbusTest(TModbusRequestList& sequence, QWidget* parent = nullptr);
    void ModbusTestRun();
    QPlainTextEdit* Memo;
    QPushButton* CloseBtn;
    QPushButton* AgainBtn;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TModbusRequestList& sequence_;
};

// Shows the editor on the lists modally; true on OK. Edits are made in place
// either way.
bool EditModbusLists(TModbusLists& lists, QWidget* parent, const std::string& caption);

} // namespace vk
