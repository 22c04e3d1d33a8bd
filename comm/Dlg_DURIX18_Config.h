#pragma once
// The DURIX18 configuration form: connects to the module over its serial
// line or the network, shows its 18 channels in a grid and writes every
// change to the module at once; OK has the module keep the configuration
// ("Y"), Cancel drop the changes ("X"). The module, not the form, holds the
// configuration.
//
// TDurix18FormModel is the form without Qt; its frames go through a
// TDurix18Link that the dialog's timer steps, so the form never waits.
#include "comm/Durix18.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace vk {

class TUdpClient;

class TDurix18FormModel {
public:
    TDurix18FormModel();
    ~TDurix18FormModel();

    TDURIX18 Table;
    TDurix18Link Link;
    bool Serial = false;
    int ComNumber = 0;
    std::string Address = "192.168.2.222";
    std::string PortText = "37155";
    int Language = 1; // the form's own: 0 German, else English
    int Channel = 0;  // 1..18, 0 none

    // Opens the chosen connection and asks for the names and the reference.
    void Connect();
    // Drops what is queued and gives the serial line back.
    void Disconnect();
    bool PortNumber(int& port) const;

    std::vector<std::string> ModeEntries() const;
    std::vector<std::string> ValueEntries(int mode) const;
    std::vector<std::string> TriggerEntries(int mode) const;
    std::vector<std::string> Suggestions(int mode) const;
    std::string GridCell(int row, int column) const;

    void SelectChannel(int channel);
    void ChooseMode(int mode);
    void ChooseValue(int value);
    void ChooseTrigger(int source);
    void ChooseVref(int code);
    // A name other than the stored one is stored (cut to 17) and sent; true then.
    bool EnterName(const std::string& text);
    // Every 2 s: the values, or a new connection after a missing answer.
    void Tick();
    void Ok() { Link.Queue(TDURIX18::Request('Y', 0), 2000); }
    // Reads still queued are dropped: the module is to forget, not to report.
    void Cancel()
    {
        Link.Clear();
        Link.Queue(TDURIX18::Request('X', 0), 500);
    }
    // "DE" / "UK": the language the button switches to.
    std::string LanguageButtonText() const { return Language == 0 ? "UK" : "DE"; }
    void ToggleLanguage() { Language = Language == 0 ? 1 : 0; }
    // The configuration tool's "Recent_Config.DURIX18": language, COM
    // number, address, port and the connection. Loading ignores a file that
    // cannot be read; saving replaces the file as a whole or not at all.
    bool LoadRecent(const std::string& path);
    bool SaveRecent(const std::string& path) const;

private:
    std::unique_ptr<TUdpClient> udp_;
    int openCom_ = 0;
};

class TDurix18ConfigDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDurix18ConfigDlg(QWidget* parent = nullptr, bool configTool = false);
    ~TDurix18ConfigDlg() override;

    TDurix18FormModel Model;
    bool ConfigTool;

    void Connect();
    void Disconnect();
    void Refresh();
    void ApplyLanguage();
    void SaveExit();
    void Exit();
    static std::string RecentFile();

    QRadioButton* UsbRadio;
    QRadioButton* NetRadio;
    QComboBox* ComCombo;
    QLineEdit* IpEdit;
    QLineEdit* PortEdit;
    QPushButton* LanguageBtn;
    QPushButton* SelectBtn;
    QLabel* NoResponseLabel;
    QProgressBar* Progress;
    QLabel* TitleLabel;
    QComboBox* ChannelCombo;
    QComboBox* ModeCombo;
    QComboBox* ParamCombo;
    QComboBox* SourceCombo;
    QComboBox* VrefCombo;
    QComboBox* NameCombo;
    QPushButton* SaveExitBtn;
    QPushButton* ExitBtn;
    QTableWidget* Grid;
    QTimer* StepTimer;
    QTimer* PollTimer;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void Step();
    bool updating_ = false;
    // The form closes with closeResult_ once the module answered.
    bool closing_ = false;
    int closeResult_ = 0;
};

} // namespace vk
