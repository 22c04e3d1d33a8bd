#pragma once
// The KALO12 configuration form, serial ("µKelt /KALO12") or network
// ("Dorvan /KALO12"), over TKalo12FormModel. The network form shows the
// module's values every 3 s and switches its digital outputs. Uploads and
// answers are taken by a timer in small steps: the form never waits.
//
// Opened from an interface's settings page, OK hands the configuration back.
// As the stand-alone configuration tool, OK first uploads and closes only
// when the module took the configuration.
#include "comm/Kalo12Form.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QGroupBox;

namespace vk {

class TUdpClient;

class TKalo12ConfigDlg : public QDialog {
    Q_OBJECT
public:
    TKalo12ConfigDlg(bool network, QWidget* parent = nullptr, bool configTool = false);
    ~TKalo12ConfigDlg() override;

    TKalo12FormModel Model;
    bool ConfigTool;

    // Shows the model in the controls.
    void Prepare();
    void ApplyLanguage();
    void UploadToModule();
    // Where "Recent_Config.Kalo12" and the file dialogs live.
    static std::string DataFolder();
    // Network form: one exchange of the live values, spread over timer ticks.
    void LiveTick();
    void SendToggle();
    // The stand-alone tool's OK.
    void OkClick();

    QComboBox* ChannelCombo;
    QComboBox* ModeCombo;
    QLineEdit* NameEdit;
    QComboBox* AlarmCombo;
    QComboBox* AlarmModeCombo;
    QLineEdit* HighEdit;
    QLineEdit* LowEdit;
    QLabel* HighUnitLabel;
    QLabel* LowUnitLabel;
    QLabel* HighLimitLabel;
    QLabel* LowLimitLabel;
    QLineEdit* UnitEdit;
    QLineEdit* FactorEdit;
    QLineEdit* OffsetEdit;
    QLabel* HighRangeLabel;
    QLabel* HiLimLabel;
    QLabel* LowLimLabel;
    QLabel* UnitLabel;
    QLabel* FactorLabel;
    QLabel* LowRangeLabel;
    QLabel* SelectLabel;
    QLabel* ModeLabel;
    QLabel* NameLabel;
    QLabel* AlarmLabel;
    QLabel* AlarmModeLabel;
    QLabel* OffsetLabel;
    QLabel* RangeLabel;
    QLabel* LanguageLabel;
    // Network form: the watched channel's value and limits in the alarm group.
    QLabel* AlarmValueLabel = nullptr;
    QLabel* HLimitLabel = nullptr;
    QLabel* LLimitLabel = nullptr;
    QComboBox* VrefCombo;
    QSpinBox* VrefSpin;
    QListWidget* ChannelList;
    QListWidget* ValueList = nullptr;
    QLabel* DisplayLabel = nullptr;
    QPushButton* ToggleBtn = nullptr;
    QPushButton* UploadBtn;
    QSpinBox* ComSpin = nullptr;
    QLineEdit* IpEdit = nullptr;
    QLineEdit* PortEdit = nullptr;
    QPushButton* SearchBtn = nullptr;
    QLabel* ConnectLabel;
    QComboBox* LanguageCombo;
    QComboBox* MemSelCombo;
    QPushButton* LoadBtn;
    QPushButton* SaveBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QProgressBar* Progress;
    QGroupBox* GroupChannel;
    QGroupBox* GroupAlarm;
    QGroupBox* GroupLimits;
    QGroupBox* GroupSensor;
    QGroupBox* GroupVref;
    QTimer* StepTimer;
    QTimer* LiveTimer = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void ShowChannel();
    void UpdateGroups();
    void UpdateLabels();
    void UploadStep();
    void UploadFinished();
    void PollLive();
    void UpdateAlarmInfo();
    bool updating_ = false;
    bool closeAfterUpload_ = false;
    std::unique_ptr<TUdpClient> udp_;
    bool liveAwaiting_ = false;
    uint32_t liveSentAt_ = 0;
};

} // namespace vk
