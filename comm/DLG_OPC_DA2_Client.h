#pragma once
// The configuration form of both OPC clients: host, server, update rate and
// the ordered list of item IDs that become the interface's pins. The servers
// and their items come through the OPC backend (comm/OpcDaBackend.h); an
// error there is shown in the program's error box and the form stays open.
#include <QDialog>

#include <memory>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vk {

class IOpcServer;
class TOPCServerList;

class TOPCclientDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOPCclientDlg(QWidget* parent = nullptr);
    ~TOPCclientDlg() override;

    QGroupBox* GroupBox1;
    QLineEdit* HostEdit;
    QPushButton* BrowseBtn;
    QGroupBox* GroupBox2;
    QComboBox* cbServers;
    QGroupBox* GroupBox3;
    QSpinBox* seUpdateRate;
    QLabel* MsLabel;
    QGroupBox* GroupBox4;
    QListWidget* lbItems;
    QGroupBox* GroupBox5;
    QListWidget* lbUsedItems;
    QPushButton* AddBtn;
    QPushButton* DelBtn;
    QPushButton* ClearBtn;
    QPushButton* UpBtn;
    QPushButton* DownBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormCreate();
    void FormShow();
    void BrowseBtnClick();
    // `sender` is the combo box when the user picked a server.
    void cbServersChange(QObject* sender);
    void AddBtnClick();
    void DelBtnClick();
    void ClearBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    void lbItemsClick();
    void lbItemsDblClick();
    void lbUsedItemsClick();

    void ListServers();
    void ListItems();
    void UpdateButtons();
    void SetLanguageTexts();

    // The entry of cbServers its text names, or -1.
    int SelectedServer() const;
    const TOPCServerList* ServerList() const { return serverList_.get(); }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Asks for a computer name; false when the user cancels.
    bool RunComputerDialog(QString& name);
    void ShowError(const std::string& text);

    std::unique_ptr<IOpcServer> server_; // the server browsed last
    std::unique_ptr<TOPCServerList> serverList_;
    int shownServer_ = -1;
};

} // namespace vk
