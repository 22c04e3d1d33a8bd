/*
 * Builds the KALO12 configuration dialog in one of two forms: the serial form with a COM number,
 * or the network form with address, port, live values and an on/off button. Widgets exist only for
 * the form that uses them, and later code tests the optional ones for null. User edits pass
 * through guarded slots into TKalo12FormModel. Prepare, ApplyLanguage, ShowChannel, UpdateGroups
 * and UpdateLabels write the model back into the widgets while updating_ is set, so those writes
 * do not loop back into the model. Uploads advance on a 10 ms timer, and the network form asks for
 * live values every 3 s, polling each answer every 20 ms without blocking.
 */
#include "comm/Dlg_Kalo12Config.h"


#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "comm/io_SORVEK_Multi.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_srial.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace vk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Refills a combo and keeps the selected index if it still exists: with index 2 selected and three
// or more new entries, entry 2 stays selected. Otherwise Qt selects the first entry added. The
// clear and refill emit index changes, so callers set updating_ around this.
void SetItems(QComboBox* c, const std::vector<std::string>& items)
{
    const int keep = c->currentIndex();
    c->clear();
    for (const auto& i : items)
        c->addItem(Q(i));
    if (keep >= 0 && keep < c->count())
        c->setCurrentIndex(keep);
}

// A label for derived, read-only figures such as limits and ranges, drawn grey to set it apart
// from the editable fields.
QLabel* Grey(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setStyleSheet("color: grey");
    return l;
}

} // namespace

// The network flag fixes for the dialog's whole life which widgets, timers and UDP client exist.
TKalo12ConfigDlg::TKalo12ConfigDlg(bool network, QWidget* parent, bool configTool)
    : QDialog(parent), Model(network), ConfigTool(configTool)
{
    setObjectName(network ? "Kalo12NetConfigForm" : "Kalo12ConfigForm");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);

    GroupChannel = new QGroupBox(this);
    auto* gc = new QGridLayout(GroupChannel);
    ChannelCombo = new QComboBox(GroupChannel);
    ModeCombo = new QComboBox(GroupChannel);
    NameEdit = new QLineEdit(GroupChannel);
    // Channel names are limited to 6 characters here, and the unit further down to 2.
    NameEdit->setMaxLength(6);
    SelectLabel = new QLabel(GroupChannel);
    ModeLabel = new QLabel(GroupChannel);
    NameLabel = new QLabel(GroupChannel);
    gc->addWidget(SelectLabel, 0, 0);
    gc->addWidget(ChannelCombo, 0, 1);
    gc->addWidget(ModeLabel, 1, 0);
    gc->addWidget(ModeCombo, 1, 1);
    gc->addWidget(NameLabel, 2, 0);
    gc->addWidget(NameEdit, 2, 1);
    left->addWidget(GroupChannel);

    GroupAlarm = new QGroupBox(this);
    auto* ga = new QGridLayout(GroupAlarm);
    AlarmCombo = new QComboBox(GroupAlarm);
    AlarmModeCombo = new QComboBox(GroupAlarm);
    AlarmModeCombo->addItems({"Normal", "Blink"});
    AlarmLabel = new QLabel(GroupAlarm);
    AlarmModeLabel = new QLabel("Alarm mode:", GroupAlarm);
    ga->addWidget(AlarmLabel, 0, 0);
    ga->addWidget(AlarmCombo, 0, 1);
    ga->addWidget(AlarmModeLabel, 1, 0);
    ga->addWidget(AlarmModeCombo, 1, 1);
    if (network) {
        AlarmValueLabel = new QLabel(GroupAlarm);
        HLimitLabel = Grey(GroupAlarm);
        LLimitLabel = Grey(GroupAlarm);
        ga->addWidget(AlarmValueLabel, 2, 0, 1, 2);
        ga->addWidget(HLimitLabel, 3, 0, 1, 2);
        ga->addWidget(LLimitLabel, 4, 0, 1, 2);
    }
    left->addWidget(GroupAlarm);

    GroupLimits = new QGroupBox(this);
    auto* gl = new QGridLayout(GroupLimits);
    HighEdit = new QLineEdit(GroupLimits);
    LowEdit = new QLineEdit(GroupLimits);
    HighUnitLabel = new QLabel(GroupLimits);
    LowUnitLabel = new QLabel(GroupLimits);
    HighLimitLabel = Grey(GroupLimits);
    LowLimitLabel = Grey(GroupLimits);
    HiLimLabel = new QLabel(GroupLimits);
    LowLimLabel = new QLabel(GroupLimits);
    gl->addWidget(HiLimLabel, 0, 0);
    gl->addWidget(HighEdit, 0, 1);
    gl->addWidget(HighUnitLabel, 0, 2);
    gl->addWidget(HighLimitLabel, 0, 3);
    gl->addWidget(LowLimLabel, 1, 0);
    gl->addWidget(LowEdit, 1, 1);
    gl->addWidget(LowUnitLabel, 1, 2);
    gl->addWidget(LowLimitLabel, 1, 3);
    left->addWidget(GroupLimits);

    GroupSensor = new QGroupBox(this);
    auto* gs = new QGridLayout(GroupSensor);
    UnitEdit = new QLineEdit(GroupSensor);
    UnitEdit->setMaxLength(2);
    FactorEdit = new QLineEdit(GroupSensor);
    OffsetEdit = new QLineEdit(GroupSensor);
    LowRangeLabel = Grey(GroupSensor);
    HighRangeLabel = Grey(GroupSensor);
    UnitLabel = new QLabel(GroupSensor);
    FactorLabel = new QLabel(GroupSensor);
    gs->addWidget(UnitLabel, 0, 0);
    gs->addWidget(UnitEdit, 0, 1);
    gs->addWidget(FactorLabel, 1, 0);
    gs->addWidget(FactorEdit, 1, 1);
    OffsetLabel = new QLabel(GroupSensor);
    RangeLabel = new QLabel(GroupSensor);
    gs->addWidget(OffsetLabel, 2, 0);
    gs->addWidget(OffsetEdit, 2, 1);
    gs->addWidget(RangeLabel, 3, 0);
    gs->addWidget(LowRangeLabel, 4, 0);
    gs->addWidget(HighRangeLabel, 4, 1);
    left->addWidget(GroupSensor);

    GroupVref = new QGroupBox("VREF", this);
    auto* gv = new QHBoxLayout(GroupVref);
    VrefCombo = new QComboBox(GroupVref);
    VrefCombo->addItems({"VREF = External ", "VREF = Internal 1.1V", "VREF = VCC"});
    VrefSpin = new QSpinBox(GroupVref);
    // VREF is edited in millivolts, from 1 to 5500.
    VrefSpin->setRange(1, 5500);
    VrefSpin->setSuffix(" mV");
    gv->addWidget(VrefCombo);
    gv->addWidget(VrefSpin);
    left->addWidget(GroupVref);
    left->addStretch(1);

    auto* middle = new QVBoxLayout;
    top->addLayout(middle, 1);
    auto* lists = new QHBoxLayout;
    ChannelList = new QListWidget(this);
    ChannelList->setMinimumWidth(network ? 160 : 220);
    lists->addWidget(ChannelList);
    if (network) {
        ValueList = new QListWidget(this);
        ValueList->setStyleSheet("background: navy; color: aqua; font-family: 'Courier New'");
        ValueList->setMaximumWidth(90);
        lists->addWidget(ValueList);
    }
    middle->addLayout(lists, 1);
    if (network) {
        DisplayLabel = new QLabel(this);
        DisplayLabel->setStyleSheet("background: navy; color: aqua; font-size: 20pt");
        ToggleBtn = new QPushButton("ON / OFF", this);
        middle->addWidget(DisplayLabel);
        middle->addWidget(ToggleBtn);
    }
    Progress = new QProgressBar(this);
    // OnProgress sets the bar to 5 * n, so step count n = 26 fills the 0..130 range.
    Progress->setRange(0, 130);
    Progress->hide();
    middle->addWidget(Progress);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    auto* gu = new QGroupBox("Upload", this);
    auto* gul = new QVBoxLayout(gu);
    UploadBtn = new QPushButton(gu);
    gul->addWidget(UploadBtn);
    if (network) {
        IpEdit = new QLineEdit(gu);
        PortEdit = new QLineEdit(gu);
        SearchBtn = new QPushButton("...", gu);
        auto* row = new QHBoxLayout;
        row->addWidget(IpEdit, 3);
        row->addWidget(PortEdit, 1);
        row->addWidget(SearchBtn);
        gul->addLayout(row);
        ConnectLabel = new QLabel(" TIMEOUT! ", gu);
        ConnectLabel->setStyleSheet("background: red; color: white");
    } else {
        ComSpin = new QSpinBox(gu);
        // 0 is "none", as the program's other COM choices have it: a
        // configuration from the network form names no COM.
        ComSpin->setRange(0, 100);
        ComSpin->setPrefix("COM ");
        gul->addWidget(ComSpin);
        ConnectLabel = new QLabel("Connect?", gu);
        ConnectLabel->setStyleSheet("color: red");
    }
    gul->addWidget(ConnectLabel);
    MemSelCombo = new QComboBox(gu);
    gul->addWidget(MemSelCombo);
    right->addWidget(gu);
    LanguageLabel = new QLabel(this);
    LanguageCombo = new QComboBox(this);
    LanguageCombo->addItems({"Deutsch", "English"});
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(LanguageLabel);
    languageRow->addWidget(LanguageCombo, 1);
    right->addLayout(languageRow);
    LoadBtn = new QPushButton(this);
    SaveBtn = new QPushButton(this);
    right->addWidget(LoadBtn);
    right->addWidget(SaveBtn);
    right->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    right->addWidget(OKBtn);
    right->addWidget(CancelBtn);

    StepTimer = new QTimer(this);
    StepTimer->setInterval(10);
    // Each tick runs one upload step, so the form stays responsive while the module is written.
    connect(StepTimer, &QTimer::timeout, this, [this] { UploadStep(); });
    if (network) {
        udp_ = std::make_unique<TUdpClient>();
        udp_->ReceiveTimeout = 3000; // the module answers well within it; none would block for ever
        LiveTimer = new QTimer(this);
        // Live values are asked for every 3 s, the same span as the UDP receive timeout.
        LiveTimer->setInterval(3000);
        connect(LiveTimer, &QTimer::timeout, this, [this] { LiveTick(); });
    }

    // Wraps a slot so that it does nothing while updating_ is set. Without this, setCurrentIndex
    // or setValue calls made during a refresh would write back into the model and start
    // ShowChannel again.
    auto guard = [this](auto f) {
        return [this, f](auto... args) {
            if (!updating_)
                f(args...);
        };
    };
    // currentIndexChanged fires on changes made by code as well, so the guard is what keeps the
    // refreshes from reselecting channels.
    connect(ChannelCombo, &QComboBox::currentIndexChanged, this, guard([this](int i) {
                Model.SelectChannel(i);
                ShowChannel();
            }));
    // The list shows channels top-down from 11 to 0: row 0 is channel 11 and row 11 is channel 0.
    // Row -1 comes when the list is cleared and selects nothing.
    connect(ChannelList, &QListWidget::currentRowChanged, this, guard([this](int row) {
                if (row < 0)
                    return;
                Model.SelectChannel(11 - row);
                ShowChannel();
            }));
    // activated fires only on a user's choice, so choosing the mode again still goes to the model.
    connect(ModeCombo, &QComboBox::activated, this, guard([this](int m) {
                Model.ChooseMode(m);
                ShowChannel();
            }));
    connect(NameEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) { Model.SetName(S(t)); }));
    connect(HighEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) {
                Model.SetHighText(S(t));
                UpdateLabels();
            }));
    connect(LowEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) {
                Model.SetLowText(S(t));
                UpdateLabels();
            }));
    connect(FactorEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) {
                Model.SetFactorText(S(t));
                UpdateLabels();
            }));
    connect(OffsetEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) {
                Model.SetOffsetText(S(t));
                UpdateLabels();
            }));
    connect(UnitEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) {
                Model.SetUnit(S(t));
                // Both limit rows show the unit, so they follow the typed text at once.
                HighUnitLabel->setText(t);
                LowUnitLabel->setText(t);
                UpdateLabels();
            }));
    connect(AlarmCombo, &QComboBox::activated, this, guard([this](int i) {
                Model.SetAlarm(i);
                UpdateAlarmInfo();
            }));
    connect(AlarmModeCombo, &QComboBox::activated, this, guard([this](int i) { Model.SetAlarmMode(i); }));
    connect(VrefCombo, &QComboBox::activated, this, guard([this](int i) {
                Model.SetVrefSource(i);
                ShowChannel();
            }));
    connect(VrefSpin, &QSpinBox::valueChanged, this, guard([this](int v) {
                Model.SetVref(v);
                UpdateLabels();
            }));
    connect(LanguageCombo, &QComboBox::activated, this, guard([this](int i) {
                Model.Language = i;
                ApplyLanguage();
            }));
    connect(MemSelCombo, &QComboBox::activated, this, guard([this](int i) { Model.MemorySel = i; }));
    // Only the serial form has ComSpin. Picking a COM number hides the "Connect?" hint until the
    // next upload attempt.
    if (ComSpin)
        connect(ComSpin, &QSpinBox::valueChanged, this, guard([this](int v) {
                    Model.ComNumber = v;
                    ConnectLabel->hide();
                }));
    if (IpEdit) {
        connect(IpEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) {
                    Model.Address = S(t);
                    IpEdit->setToolTip(t);
                }));
        connect(PortEdit, &QLineEdit::textEdited, this, guard([this](const QString& t) { Model.PortText = S(t); }));
        // p starts at kDorvanPort before PortNumber reads the port text. When SelectModule returns
        // true, the chosen address and port replace the form's values and the form is redrawn.
        connect(SearchBtn, &QPushButton::clicked, this, [this] {
            std::string a = Model.Address;
            int p = kDorvanPort;
            Model.PortNumber(p);
            if (SelectModule(1, a, p)) {
                Model.Address = a;
                Model.PortText = std::to_string(p);
                Prepare();
            }
        });
        connect(ToggleBtn, &QPushButton::clicked, this, [this] { SendToggle(); });
    }
    // An upload started here leaves the dialog open, unlike one started from OK.
    connect(UploadBtn, &QPushButton::clicked, this, [this] {
        closeAfterUpload_ = false;
        UploadToModule();
    });
    connect(LoadBtn, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), Q(DataFolder()), "KALO12CONFIG (*.KALO12)");
        if (f.isEmpty())
            return;
        // A load error is reported, but Prepare still runs, so the form shows whatever the model
        // holds after Load.
        const std::string err = Model.Load(S(f));
        if (!err.empty())
            MessageBox(err, "KALO12", MB_OK, MB_ICONWARNING);
        Prepare();
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        const std::string proposal = Model.Network ? Model.ProposedSaveName() : std::string("KALO12.KALO12");
        QString f = QFileDialog::getSaveFileName(this, QString(), Q(DataFolder() + proposal), "KALO12CONFIG (*.KALO12)");
        if (f.isEmpty())
            return;
        // The extension is appended only when it is missing, compared without case, so "a.kalo12"
        // is kept as it is.
        if (!f.endsWith(".KALO12", Qt::CaseInsensitive))
            f += ".KALO12";
        const std::string err = Model.Save(S(f));
        if (!err.empty())
            MessageBox(err, "KALO12", MB_OK, MB_ICONWARNING);
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OkClick(); });
    // Cancel saves nothing. Any running upload is stopped by hideEvent.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The last configuration the form was left with.
    Model.Load(DataFolder() + "Recent_Config.Kalo12");
    // Prepare runs whether or not the file could be read, so a first start shows the model's
    // defaults.
    Prepare();
}

TKalo12ConfigDlg::~TKalo12ConfigDlg() = default;

// Creates the folder on each call, so callers can write into it directly. The result of mkpath is
// not checked.
std::string TKalo12ConfigDlg::DataFolder()
{
    // Beside the program's other files of its own (settings, run backup),
    // not in the user's documents.
    const QString folder = QString::fromStdString(vk::DataFolder()) + "KALO12_CONFIG/";
    QDir().mkpath(folder);
    return S(folder);
}

// Writes the connection fields under the guard, then lets ApplyLanguage redraw the rest of the
// form.
void TKalo12ConfigDlg::Prepare()
{
    updating_ = true;
    LanguageCombo->setCurrentIndex(Model.Language);
    if (ComSpin)
        ComSpin->setValue(Model.ComNumber);
    if (IpEdit) {
        IpEdit->setText(Q(Model.Address));
        IpEdit->setToolTip(IpEdit->text());
        PortEdit->setText(Q(Model.PortText));
    }
    updating_ = false;
    ApplyLanguage();
    // Hidden here because a freshly prepared form has not tried a connection yet.
    ConnectLabel->hide();
}

void TKalo12ConfigDlg::ApplyLanguage()
{
    const int l = Model.Language;
    // Language 0 selects German and any other value selects English. fromUtf8 keeps the umlauts
    // and "µ" intact.
    auto T = [l](const char* de, const char* en) { return QString::fromUtf8(l == 0 ? de : en); };
    updating_ = true;
    setWindowTitle(Model.Network ? T("Dorvan /KALO12 - Konfiguration", "Dorvan /KALO12 - Configuration")
                                 : T("µKelt /KALO12 - Konfiguration", "µKelt /KALO12 - Configuration"));
    GroupChannel->setTitle(T("Kanal", "Channel"));
    GroupAlarm->setTitle(T("Alarmausgang", "Alarm output"));
    GroupLimits->setTitle(T("Grenzwerte", "Limits"));
    GroupSensor->setTitle(T("Sensoranpassung", "Sensor"));
    SelectLabel->setText(T("Auswahl:", "Select:"));
    ModeLabel->setText(T("Modus:", "Mode:"));
    NameLabel->setText(T("Name:", "Name:"));
    AlarmLabel->setText(T("Bedingung:", "Condition:"));
    HiLimLabel->setText(Q(Model.HighWord()));
    LowLimLabel->setText(Q(Model.LowWord()));
    UnitLabel->setText(T("Einheit:", "Unit:"));
    FactorLabel->setText(T("Faktor:", "Factor:"));
    OffsetLabel->setText(T("Offset:", "Offset:"));
    RangeLabel->setText(T("Bereich:", "Range:"));
    LanguageLabel->setText(T("Sprache:", "Language:"));
    UploadBtn->setText(T("Konfiguration zum Gerät übertragen", "Upload configuration to device"));
    CancelBtn->setText(T("Abbrechen", "Cancel"));
    if (ComSpin)
        ComSpin->setSpecialValueText(T("Kein", "None"));
    LoadBtn->setText(T("Konfiguration aus Datei laden...", "Load configuration from file..."));
    SaveBtn->setText(T("Konfiguration in Datei speichern...", "Save configuration to file..."));
    // These entries depend on the language, so they are rebuilt on each switch.
    SetItems(MemSelCombo, {l == 0 ? "Temporär in RAM übertragen" : "Upload temporary to RAM",
                           l == 0 ? "Dauerhaft in EEPROM übertragen" : "Upload permanent to EEPROM"});
    // SetItems kept the combo's old index, so the model's memory choice is set explicitly
    // afterwards.
    MemSelCombo->setCurrentIndex(Model.MemorySel);
    SetItems(ChannelCombo, Model.ChannelEntries());
    SetItems(AlarmCombo, Model.AlarmEntries());
    updating_ = false;
    // Called after the guard is released because both methods set and clear updating_ themselves.
    UpdateAlarmInfo();
    ShowChannel();
}

void TKalo12ConfigDlg::UpdateGroups()
{
    // The model decides from the selected channel which groups are shown or enabled. The mode list
    // is refilled on every call.
    const TKalo12Groups g = Model.Groups();
    ModeCombo->setEnabled(g.ModeEnabled);
    NameEdit->setEnabled(g.NameEnabled);
    GroupAlarm->setVisible(g.Alarm);
    GroupLimits->setVisible(g.Limits);
    GroupSensor->setVisible(g.Sensor);
    GroupSensor->setEnabled(g.SensorEnabled);
    GroupVref->setVisible(g.Vref);
    HighLimitLabel->setVisible(g.LimitInfo);
    LowLimitLabel->setVisible(g.LimitInfo);
    if (ToggleBtn)
        ToggleBtn->setVisible(g.Toggle);
    SetItems(ModeCombo, Model.ModeEntries());
}

// Loads every field of the selected channel into the widgets. UpdateGroups runs first so that the
// mode combo holds the right entries before its index is set.
void TKalo12ConfigDlg::ShowChannel()
{
    updating_ = true;
    UpdateGroups();
    const TChannelData& c = Model.Selected();
    ChannelCombo->setCurrentIndex(Model.Channel);
    ModeCombo->setCurrentIndex(c.Mode);
    NameEdit->setText(Q(c.Name));
    HighEdit->setText(Q(TKalo12FormModel::NumberText(c.HighLimit)));
    LowEdit->setText(Q(TKalo12FormModel::NumberText(c.LowLimit)));
    AlarmCombo->setCurrentIndex(c.AlarmCondition);
    AlarmModeCombo->setCurrentIndex(c.AlarmMode);
    FactorEdit->setText(Q(TKalo12FormModel::NumberText(c.Factor)));
    OffsetEdit->setText(Q(TKalo12FormModel::NumberText(c.Offset)));
    UnitEdit->setText(Q(c.Unit));
    HighUnitLabel->setText(Q(c.Unit));
    LowUnitLabel->setText(Q(c.Unit));
    VrefCombo->setCurrentIndex(c.VrefSource);
    // Index 1 is "VREF = Internal 1.1V", a fixed value, so the millivolt field is locked only for
    // that source.
    VrefSpin->setEnabled(c.VrefSource != 1);
    VrefSpin->setValue(c.Vref);
    if (DisplayLabel)
        DisplayLabel->setText(Q(c.Name + "  " + (Model.Channel < 12 ? Model.LiveValues[Model.Channel] : "")));
    updating_ = false;
    UpdateLabels();
}

void TKalo12ConfigDlg::UpdateLabels()
{
    updating_ = true;
    HighLimitLabel->setText(Q(Model.HighLimitLabel()));
    LowLimitLabel->setText(Q(Model.LowLimitLabel()));
    HighRangeLabel->setText(Q(Model.HighRangeLabel()));
    LowRangeLabel->setText(Q(Model.LowRangeLabel()));
    const auto lines = Model.ChannelListLines();
    // The list is rebuilt only when the number of lines changes. Otherwise the texts are replaced
    // in place, which keeps scrolling and items intact.
    if (ChannelList->count() != int(lines.size())) {
        ChannelList->clear();
        for (const auto& l : lines)
            ChannelList->addItem(Q(l));
    } else {
        for (int i = 0; i < int(lines.size()); ++i)
            ChannelList->item(i)->setText(Q(lines[size_t(i)]));
    }
    // Set under the guard so that the list's row-change slot does not select the channel again.
    ChannelList->setCurrentRow(Model.ListIndex());
    updating_ = false;
}

void TKalo12ConfigDlg::UploadToModule()
{
    // A second click during an upload does nothing.
    if (Model.Upload.Running())
        return;
    // "Connect?" / " TIMEOUT! " stays visible until the first progress report hides it.
    ConnectLabel->show();
    Progress->setValue(0);
    Progress->show();
    UploadBtn->setEnabled(false);
    // The callback captures this, so UploadFinished clears it again.
    Model.Upload.OnProgress = [this](int n) {
        ConnectLabel->hide();
        Progress->setValue(5 * n);
    };
    if (Model.Network) {
        if (LiveTimer)
            LiveTimer->stop();
        // Forgetting a pending live answer makes PollLive return at once and keeps the live
        // traffic apart from the upload. LiveTimer is started again in UploadFinished.
        liveAwaiting_ = false;
        int port = kDorvanPort;
        Model.PortNumber(port);
        udp_->Host = Model.Address;
        udp_->Port = uint16_t(port);
        Model.StartUpload(*udp_);
    } else {
        TSerialPortTable& t = TSerialPortTable::Current();
        // Registering as a user comes before Create. UploadFinished undoes both by closing the
        // port and calling RemoveUser.
        t.AddUser(Model.ComNumber);
        TCate* c = t.Create(Model.ComNumber);
        SetModuleLine(*c);
        try {
            // A failure to open the port is swallowed here; it then shows up as a failed upload.
            if (c->Port() != Model.ComNumber)
                c->SetPort(uint8_t(Model.ComNumber));
        } catch (const std::exception&) {
        }
        Model.StartUpload(c);
    }
    // If StartUpload could not get going, the upload is finished at once, so the button and labels
    // are restored.
    if (Model.Upload.Running())
        StepTimer->start();
    else
        UploadFinished();
}

void TKalo12ConfigDlg::UploadStep()
{
    if (!Model.Upload.Step())
        UploadFinished();
}

// Stops the stepping and releases the connection, then reports the result. For the serial form
// this means closing the port and giving up the COM use. For the network form it means saving the
// recent configuration on success and restarting live polling, but only while the dialog is
// visible.
void TKalo12ConfigDlg::UploadFinished()
{
    StepTimer->stop();
    Progress->hide();
    Model.Upload.OnProgress = nullptr;
    const bool ok = Model.Upload.Succeeded();
    if (!Model.Network) {
        TSerialPortTable& t = TSerialPortTable::Current();
        if (TCate* c = t.Find(Model.ComNumber); c && c->Port() != 0)
            c->SetPort(0);
        t.RemoveUser(Model.ComNumber);
    } else {
        if (ok)
            Model.Save(DataFolder() + "Recent_Config.Kalo12");
        if (LiveTimer && isVisible())
            LiveTimer->start();
    }
    UploadBtn->setEnabled(true);
    ConnectLabel->setVisible(!ok);
    // Only an upload started by OK goes on to close the dialog. A failed one shows the model's
    // message and leaves the form open.
    if (!closeAfterUpload_)
        return;
    closeAfterUpload_ = false;
    if (!ok) {
        const auto [text, caption] = Model.UploadFailedMessage();
        MessageBox(text, caption, MB_OK, MB_ICONWARNING);
        return;
    }
    Model.Save(DataFolder() + "Recent_Config.Kalo12");
    accept();
}

// In the network form a port that does not parse stops OK before anything else. A configuration
// tool first uploads and closes in UploadFinished. Otherwise OK only stores the recent file and
// closes without writing to the module.
void TKalo12ConfigDlg::OkClick()
{
    if (Model.Network) {
        int port;
        if (!Model.PortNumber(port)) {
            MessageBox(Model.Language == 0 ? "Der Port ist keine Zahl." : "The port is no number.", "KALO12", MB_OK,
                       MB_ICONWARNING);
            return;
        }
    }
    if (ConfigTool) {
        closeAfterUpload_ = true;
        UploadToModule();
        return;
    }
    Model.Save(DataFolder() + "Recent_Config.Kalo12");
    accept();
}

void TKalo12ConfigDlg::LiveTick()
{
    // No live request is sent during an upload, which has the socket to itself.
    if (!udp_ || Model.Upload.Running())
        return;
    // If the previous answer is still due, it is polled once. While it remains due no new request
    // is sent, so at most one answer is awaited.
    if (liveAwaiting_) {
        PollLive();
        if (liveAwaiting_)
            return;
    }
    int port = kDorvanPort;
    Model.PortNumber(port);
    udp_->Host = Model.Address;
    udp_->Port = uint16_t(port);
    const std::string r = TKalo12FormModel::kIdleRequest;
    // Only a request that was actually sent starts the 20 ms polling. A failed send leaves the
    // form as it was until the next tick.
    if (SendTXDATA(*udp_, reinterpret_cast<const uint8_t*>(r.data()), int(r.size()), kKalo12AnswerSize)) {
        liveAwaiting_ = true;
        liveSentAt_ = GetClock().TickCountMs();
        QTimer::singleShot(20, this, [this] { PollLive(); });
    }
}

// Uses the host and port that LiveTick or UploadToModule last wrote to udp_. An empty request
// means the model has nothing to switch.
void TKalo12ConfigDlg::SendToggle()
{
    const std::string r = Model.ToggleRequest();
    if (r.empty() || !udp_)
        return;
    if (SendTXDATA(*udp_, reinterpret_cast<const uint8_t*>(r.data()), int(r.size()), kKalo12AnswerSize)) {
        liveAwaiting_ = true;
        liveSentAt_ = GetClock().TickCountMs();
        QTimer::singleShot(20, this, [this] { PollLive(); });
    }
}

// Polls without blocking every 20 ms until an answer arrives, the poll reports something other
// than None, or ReceiveTimeout has passed since sending.
void TKalo12ConfigDlg::PollLive()
{
    if (!liveAwaiting_)
        return;
    uint8_t a[kKalo12AnswerSize];
    const TAnswerPoll got = PollAnswer(*udp_, a, kKalo12AnswerSize);
    const uint32_t now = GetClock().TickCountMs();
    // The unsigned difference survives a wrap of the tick count: sent at 0xFFFFFF00 and polled at
    // 0x00000100 gives 0x200, which is 512 ms.
    if (got == TAnswerPoll::None && now - liveSentAt_ < uint32_t(udp_->ReceiveTimeout)) {
        QTimer::singleShot(20, this, [this] { PollLive(); });
        return;
    }
    liveAwaiting_ = false;
    // An answer the model rejects counts as a failure, just like a timeout. Both clear the live
    // values, show " TIMEOUT! " and disable the upload button.
    const bool ok = got == TAnswerPoll::Received &&
                    Model.TakeLiveAnswer(std::string(reinterpret_cast<const char*>(a), sizeof a));
    if (!ok)
        Model.DropLiveValues();
    ConnectLabel->setVisible(!ok);
    UploadBtn->setEnabled(ok);
    if (ValueList) {
        ValueList->clear();
        // Filled from 11 down to 0 so that each value lines up with its row in ChannelList.
        for (int i = 11; i >= 0; --i)
            ValueList->addItem(Q(Model.LiveValues[i]));
    }
    UpdateAlarmInfo();
    ShowChannel();
}

void TKalo12ConfigDlg::UpdateAlarmInfo()
{
    if (!AlarmValueLabel)
        return;
    AlarmValueLabel->setText(Q(Model.AlarmValueText()));
    const auto [high, low] = Model.LimitTexts();
    HLimitLabel->setText(Q(high));
    LLimitLabel->setText(Q(low));
}

// The first live request is sent at once instead of after the first 3 s interval.
void TKalo12ConfigDlg::showEvent(QShowEvent* e)
{
    ConnectLabel->hide();
    UploadBtn->setEnabled(true);
    if (LiveTimer) {
        LiveTick();
        LiveTimer->start();
    }
    QDialog::showEvent(e);
}

void TKalo12ConfigDlg::hideEvent(QHideEvent* e)
{
    if (LiveTimer)
        LiveTimer->stop();
    // A running upload is cancelled and finished here, so the serial port is released and the
    // progress callback is dropped before the dialog is gone.
    if (Model.Upload.Running()) {
        Model.Upload.Cancel();
        UploadFinished();
    }
    QDialog::hideEvent(e);
}

} // namespace vk
