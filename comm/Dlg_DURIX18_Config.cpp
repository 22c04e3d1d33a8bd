/*
 * Configuration form for a DURIX18 module reached through a serial port or over UDP.
 * TDurix18FormModel holds the connection settings, the chosen channel and the table read from the
 * module. It turns each choice into frames queued on Link. The dialog's handlers only call the
 * model and then Refresh, which redraws every widget and grid cell from the model. A 10 ms timer
 * steps the link's queue and a 2 s timer calls Tick to poll or reconnect. Closing is deferred: a
 * flag is set and the dialog ends only when Step finds the link idle.
 */
#include "comm/Dlg_DURIX18_Config.h"


#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "comm/io_SORVEK_Multi.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_srial.h"
#include "platform/Filer.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"

#include <QDir>

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vk {

// ---- the model ----------------------------------------------------------------------------

TDurix18FormModel::TDurix18FormModel() : udp_(std::make_unique<TUdpClient>())
{
    // Each network read is given up after this time-out; Tick's reconnect relies on that to stay
    // bounded.
    udp_->ReceiveTimeout = 2000;
    // Replies processed by the link fill this model's own Table.
    Link.Table = &Table;
}

TDurix18FormModel::~TDurix18FormModel() { Disconnect(); }

bool TDurix18FormModel::PortNumber(int& port) const
{
    double v;
    // Only whole numbers from 0 to 65535 pass: "80.5" and "70000" give false and leave `port`
    // unchanged.
    if (!ParseNumber(PortText, v) || v < 0 || v > 65535 || v != double(int(v)))
        return false;
    port = int(v);
    return true;
}

void TDurix18FormModel::Connect()
{
    // Disconnecting first releases an earlier COM port's user count and closes it.
    Disconnect();
    if (Serial) {
        TSerialPortTable& t = TSerialPortTable::Current();
        t.AddUser(ComNumber);
        // openCom_ remembers the number that was added, so Disconnect removes the right user even
        // if ComNumber changes.
        openCom_ = ComNumber;
        TCate* c = t.Create(ComNumber);
        SetModuleLine(*c);
        try {
            // Number 0 is the "---" entry and opens nothing. Any error opening the port is
            // swallowed here, so the reads are still queued.
            if (ComNumber != 0 && c->Port() != ComNumber)
                c->SetPort(uint8_t(ComNumber));
        } catch (const std::exception&) {
        }
        Link.Port = c;
    } else {
        int port = kDorvanPort;
        // An invalid port text leaves kDorvanPort in place.
        PortNumber(port);
        udp_->Host = Address;
        udp_->Port = uint16_t(port);
        Link.Client = udp_.get();
    }
    QueueReadAllNames(Link);
    QueueRead(Link, 'W');
}

void TDurix18FormModel::Disconnect()
{
    Link.Clear();
    Link.Client = nullptr;
    if (Link.Port) {
        TSerialPortTable& t = TSerialPortTable::Current();
        // The port is closed before its user is removed.
        if (TCate* c = t.Find(openCom_); c && c->Port() != 0)
            c->SetPort(0);
        t.RemoveUser(openCom_);
        Link.Port = nullptr;
    }
}

std::vector<std::string> TDurix18FormModel::ModeEntries() const
{
    std::vector<std::string> out;
    // Entries are collected until ModeText returns empty, so an entry's index equals its mode
    // number.
    for (int m = 0;; ++m) {
        std::string t = TDURIX18::ModeText(Channel, m, true, Language);
        if (t.empty())
            break;
        out.push_back(t);
    }
    return out;
}

std::vector<std::string> TDurix18FormModel::ValueEntries(int mode) const
{
    std::vector<std::string> out;
    // Modes 1 and 5 to 255 offer 256 values and mode 4 offers two; any other mode gets an empty
    // list, and Refresh then hides ParamCombo.
    if (mode == 1 || (mode >= 5 && mode <= 255)) {
        for (int v = 0; v < 256; ++v)
            out.push_back(TDURIX18::ValueText(mode, v));
    } else if (mode == 4) {
        out = {"LOW", "HIGH"};
    }
    return out;
}

std::vector<std::string> TDurix18FormModel::TriggerEntries(int mode) const
{
    std::vector<std::string> out;
    // An empty text for setting 0 means the mode has no trigger; otherwise settings 0 to 6 are
    // offered.
    if (TDURIX18::TriggerText(mode, 0, Language).empty())
        return out;
    for (int s = 0; s <= 6; ++s)
        out.push_back(TDURIX18::TriggerText(mode, s, Language));
    return out;
}

std::vector<std::string> TDurix18FormModel::Suggestions(int mode) const
{
    const std::string ch = TDURIX18::ChannelName(Channel);
    const std::string m = TDURIX18::ModeText(Channel, mode, false, Language);
    // For channel name "X" and mode text "Y", the suggestions are "X", "Y" and "X: Y".
    return {ch, m, ch + ": " + m};
}

std::string TDurix18FormModel::GridCell(int r, int c) const
{
    // Row 0 is the header; language 0 selects German.
    if (r == 0) {
        static const char* de[6] = {"ID", "I/O", "MODUS", "WERT", "TRIGGER", "NAME"};
        static const char* en[6] = {"ID", "I/O", "MODE", "VALUE", "TRIGGER", "NAME"};
        return Language == 0 ? de[c] : en[c];
    }
    // Column 0 keeps the channel names even when the module does not answer, while the other cells
    // go empty.
    if (c == 0)
        return TDURIX18::ChannelName(r);
    if (Table.NoResponse)
        return {};
    // Row r shows channel r, whose table entries sit at index r - 1.
    const int mode = Table.Modes[r - 1];
    switch (c) {
    // Modes 2 and 3 are shown as inputs; every other mode is shown as an output.
    case 1: return mode == 2 || mode == 3 ? "IN" : "OUT";
    case 2: return TDURIX18::ModeText(r, mode, false, Language);
    case 3: return TDURIX18::ValueText(mode, Table.Values[r - 1]);
    case 4: return TDURIX18::TriggerText(mode, Table.Triggers[r - 1], Language);
    default: return Table.Name(r);
    }
}

void TDurix18FormModel::SelectChannel(int channel)
{
    if (channel < 1 || channel > kDurix18Channels)
        return;
    Channel = channel;
    QueueRead(Link, 'E');
    QueueRead(Link, 'T');
    QueueRead(Link, 'G');
}

void TDurix18FormModel::ChooseMode(int m)
{
    // Channel 0 means no channel is chosen yet.
    if (Channel == 0 || m < 0)
        return;
    // A mode entry shown as "-" is written as mode 0.
    if (TDURIX18::ModeText(Channel, m, false, Language) == "-")
        m = 0;
    // The table is set before the frame is built, so the frame carries the new mode; value and
    // trigger are then reset to 0 in the table only.
    Table.Modes[Channel - 1] = uint8_t(m);
    Link.Queue(Table.WriteTableFrame('D', Channel));
    Table.Values[Channel - 1] = 0;
    Table.Triggers[Channel - 1] = 0;
}

void TDurix18FormModel::ChooseValue(int v)
{
    // Table cells are bytes, so anything outside 0 to 255 is ignored.
    if (Channel == 0 || v < 0 || v > 255)
        return;
    Table.Values[Channel - 1] = uint8_t(v);
    Link.Queue(Table.WriteTableFrame('S', Channel));
}

void TDurix18FormModel::ChooseTrigger(int s)
{
    if (Channel == 0 || s < 0 || s > 255)
        return;
    Table.Triggers[Channel - 1] = uint8_t(s);
    Link.Queue(Table.WriteTableFrame('F', Channel));
}

void TDurix18FormModel::ChooseVref(int code)
{
    // One code for all ADC channels, so no channel needs to be chosen.
    Table.VrefCode = uint8_t(code);
    Link.Queue(Table.WriteVrefFrame());
}

bool TDurix18FormModel::EnterName(const std::string& text)
{
    // The fitted text is compared, so an unchanged name queues no frame and returns false.
    if (Channel == 0 || TDURIX18::FitName(text) == Table.Name(Channel))
        return false;
    Table.SetName(Channel, text);
    Link.Queue(Table.WriteNameFrame(Channel));
    return true;
}

bool TDurix18FormModel::LoadRecent(const std::string& path)
{
    // Reads in SaveRecent's order and assigns only after every read succeeded, so a short or
    // broken file leaves the model unchanged. Any nonzero language becomes 1, and a COM number
    // outside 0 to 99 becomes 0.
    try {
        TStream s = TStream::fromFile(path);
        TReader r(s);
        r.ReadInteger();
        const int language = r.ReadInteger();
        const int com = r.ReadInteger();
        std::string address = r.ReadString();
        std::string port = r.ReadString();
        const bool serial = r.ReadBoolean();
        Language = language == 0 ? 0 : 1;
        ComNumber = com >= 0 && com <= 99 ? com : 0;
        Address = address;
        PortText = port;
        Serial = serial;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDurix18FormModel::SaveRecent(const std::string& path) const
{
    try {
        TStream s(true);
        TWriter w(s);
        // Same field order as LoadRecent, starting with a leading 0.
        w.WriteInteger(0);
        w.WriteInteger(Language);
        w.WriteInteger(ComNumber);
        w.WriteString(Address);
        w.WriteString(PortText);
        w.WriteBoolean(Serial);
        s.saveToFile(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDurix18FormModel::Tick()
{
    // Nothing is queued while frames are pending, so polls do not pile up.
    if (Link.Busy())
        return;
    if (Table.NoResponse) {
        // The line or the module may be back: names and reference anew. The
        // form talks to the address it is given without a discovery of its
        // own (the module is chosen with "..."), so there is no module
        // record to drop every tenth tick; over the network a reconnect is
        // only these reads, each given up after the client's time-out, so
        // trying at every idle tick costs no more than waiting ten.
        Connect();
        return;
    }
    QueueRead(Link, 'T');
}

// ---- the dialog ---------------------------------------------------------------------------

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetItems(QComboBox* c, const std::vector<std::string>& items, int index)
{
    c->clear();
    for (const auto& i : items)
        c->addItem(Q(i));
    if (index >= 0 && index < c->count())
        c->setCurrentIndex(index);
}
} // namespace

TDurix18ConfigDlg::TDurix18ConfigDlg(QWidget* parent, bool configTool) : QDialog(parent), ConfigTool(configTool)
{
    setObjectName("DURIX18ConfigForm");
    setWindowTitle("DURIX18");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    auto* conn = new QGridLayout;
    UsbRadio = new QRadioButton("µKelt:", this);
    NetRadio = new QRadioButton("Dorvan:", this);
    NetRadio->setChecked(true);
    ComCombo = new QComboBox(this);
    ComCombo->addItem("---");
    for (int i = 1; i <= 99; ++i)
        ComCombo->addItem(QString("COM%1").arg(i));
    IpEdit = new QLineEdit(this);
    PortEdit = new QLineEdit(this);
    LanguageBtn = new QPushButton(this);
    SelectBtn = new QPushButton("...", this);
    conn->addWidget(UsbRadio, 0, 0);
    conn->addWidget(ComCombo, 0, 1, 1, 2);
    conn->addWidget(LanguageBtn, 0, 3);
    conn->addWidget(NetRadio, 1, 0);
    conn->addWidget(IpEdit, 1, 1);
    conn->addWidget(PortEdit, 1, 2);
    conn->addWidget(SelectBtn, 1, 3);
    left->addLayout(conn);
    NoResponseLabel = new QLabel(" NO RESPONSE! ", this);
    NoResponseLabel->setStyleSheet("background: red; color: white");
    NoResponseLabel->hide();
    left->addWidget(NoResponseLabel);
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    left->addWidget(Progress);
    TitleLabel = new QLabel(this);
    left->addWidget(TitleLabel);
    ChannelCombo = new QComboBox(this);
    for (int n = 1; n <= kDurix18Channels; ++n)
        ChannelCombo->addItem(Q(TDURIX18::ChannelName(n)));
    ChannelCombo->setCurrentIndex(-1);
    ModeCombo = new QComboBox(this);
    ParamCombo = new QComboBox(this);
    SourceCombo = new QComboBox(this);
    VrefCombo = new QComboBox(this);
    VrefCombo->addItems({"Vref ext.", "Vref 5V", "Vref 1.1V"});
    VrefCombo->hide();
    NameCombo = new QComboBox(this);
    NameCombo->setEditable(true);
    NameCombo->setInsertPolicy(QComboBox::NoInsert);
    for (QWidget* w : {static_cast<QWidget*>(ChannelCombo), static_cast<QWidget*>(ModeCombo),
                       static_cast<QWidget*>(ParamCombo), static_cast<QWidget*>(SourceCombo),
                       static_cast<QWidget*>(VrefCombo), static_cast<QWidget*>(NameCombo)})
        left->addWidget(w);
    left->addStretch(1);
    SaveExitBtn = new QPushButton("&OK", this);
    ExitBtn = new QPushButton(this);
    left->addWidget(SaveExitBtn);
    left->addWidget(ExitBtn);

    Grid = new QTableWidget(19, 6, this);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[6] = {25, 35, 160, 70, 65, 200};
    for (int c = 0; c < 6; ++c)
        Grid->setColumnWidth(c, widths[c]);
    Grid->setMinimumWidth(600);
    top->addWidget(Grid, 1);

    StepTimer = new QTimer(this);
    StepTimer->setInterval(10);
    connect(StepTimer, &QTimer::timeout, this, [this] { Step(); });
    PollTimer = new QTimer(this);
    PollTimer->setInterval(2000);
    connect(PollTimer, &QTimer::timeout, this, [this] { Model.Tick(); });

    // Only 'O' replies move the bar, with q[1] as the channel reached. For example, n = 9 gives
    // 100·9/17 + 0.5 = 53.4, shown as 53.
    Model.Link.OnDone = [this](const TDurix18Frame& q, const TDurix18Frame&, bool) {
        if (char(q[0]) != 'O')
            return;
        // The bar runs while the names are read and is back at 0 after the last.
        const int n = q[1];
        Progress->setValue(n >= kDurix18Channels ? 0 : std::min(100, int(100.0 * n / 17 + 0.5)));
    };

    // Only UsbRadio is connected, and choosing the network button fires it with on = false;
    // updating_ stops the widget updates made by Connect from reconnecting again.
    connect(UsbRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (updating_)
            return;
        Model.Serial = on;
        Connect();
    });
    // The combo's index equals the COM number because entry 0 is "---".
    connect(ComCombo, &QComboBox::activated, this, [this](int i) {
        Model.ComNumber = i;
        if (Model.Serial)
            Connect();
    });
    connect(IpEdit, &QLineEdit::editingFinished, this, [this] {
        Model.Address = IpEdit->text().toStdString();
        if (!Model.Serial)
            Connect();
    });
    connect(PortEdit, &QLineEdit::editingFinished, this, [this] {
        Model.PortText = PortEdit->text().toStdString();
        if (!Model.Serial)
            Connect();
    });
    connect(SelectBtn, &QPushButton::clicked, this, [this] {
        std::string a = Model.Address;
        int p = kDorvanPort;
        Model.PortNumber(p);
        // Address and port are taken only when the chooser returns true.
        if (SelectModule(5, a, p)) {
            Model.Address = a;
            Model.PortText = std::to_string(p);
            Connect();
        }
    });
    connect(LanguageBtn, &QPushButton::clicked, this, [this] {
        Model.ToggleLanguage();
        ApplyLanguage();
    });
    connect(ChannelCombo, &QComboBox::activated, this, [this](int i) {
        // Combo index 0 is channel 1.
        Model.SelectChannel(i + 1);
        Refresh();
    });
    connect(Grid, &QTableWidget::cellClicked, this, [this](int r, int) {
        // Clicks on the header row are ignored.
        if (r >= 1) {
            Model.SelectChannel(r);
            Refresh();
        }
    });
    connect(ModeCombo, &QComboBox::activated, this, [this](int m) {
        Model.ChooseMode(m);
        Refresh();
    });
    connect(ParamCombo, &QComboBox::activated, this, [this](int v) {
        Model.ChooseValue(v);
        Refresh();
    });
    connect(SourceCombo, &QComboBox::activated, this, [this](int s) {
        Model.ChooseTrigger(s);
        Refresh();
    });
    connect(VrefCombo, &QComboBox::activated, this, [this](int i) { Model.ChooseVref(i); });
    connect(NameCombo, &QComboBox::activated, this, [this](int) {
        Model.EnterName(NameCombo->currentText().toStdString());
        Refresh();
    });
    // Return in the edit field also commits; EnterName ignores an unchanged name, so committing
    // twice queues one frame.
    connect(NameCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        Model.EnterName(NameCombo->currentText().toStdString());
        Refresh();
    });
    connect(SaveExitBtn, &QPushButton::clicked, this, [this] { SaveExit(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { Exit(); });
    ApplyLanguage();
}

TDurix18ConfigDlg::~TDurix18ConfigDlg() = default;

void TDurix18ConfigDlg::Connect()
{
    // updating_ stays true while the widgets are set, so their signals do not call Connect again.
    updating_ = true;
    UsbRadio->setChecked(Model.Serial);
    NetRadio->setChecked(!Model.Serial);
    ComCombo->setCurrentIndex(Model.ComNumber);
    IpEdit->setText(Q(Model.Address));
    PortEdit->setText(Q(Model.PortText));
    ComCombo->setEnabled(Model.Serial);
    IpEdit->setEnabled(!Model.Serial);
    PortEdit->setEnabled(!Model.Serial);
    SelectBtn->setEnabled(!Model.Serial);
    updating_ = false;
    // Reconnecting cancels a pending close.
    closing_ = false;
    Model.Connect();
    StepTimer->start();
    PollTimer->start();
    Refresh();
}

void TDurix18ConfigDlg::Disconnect()
{
    StepTimer->stop();
    PollTimer->stop();
    Model.Disconnect();
}

void TDurix18ConfigDlg::Step()
{
    // The form is redrawn only when the queue empties or the no-response state changes, not after
    // every frame.
    if (Model.Link.Busy()) {
        const uint8_t before = Model.Table.NoResponse;
        Model.Link.Step();
        if (!Model.Link.Busy() || Model.Table.NoResponse != before)
            Refresh();
    }
    // The dialog ends only after the queued frames are done; the result is copied and the flag
    // cleared before done().
    if (closing_ && !Model.Link.Busy()) {
        const int result = closeResult_;
        closing_ = false;
        Disconnect();
        done(result);
    }
}

void TDurix18ConfigDlg::ApplyLanguage()
{
    const bool de = Model.Language == 0;
    TitleLabel->setText(de ? "KANAL-KONFIGURATION" : "CHANNEL CONFIGURATION");
    NoResponseLabel->setText(de ? " KEINE VERBINDUNG " : " NO RESPONSE! ");
    ExitBtn->setText(de ? "&Abbrechen" : "&Cancel");
    LanguageBtn->setText(Q(Model.LanguageButtonText()));
    ChannelCombo->setToolTip(de ? "Kanalauswahl" : "channel select");
    ModeCombo->setToolTip(de ? "Modusauswahl" : "mode select");
    Grid->setToolTip(ChannelCombo->toolTip());
    SourceCombo->setToolTip(de ? "Trigger wählen" : "trigger select");
    ParamCombo->setToolTip(de ? "Wert wählen" : "value");
    NameCombo->setToolTip(de ? "Benutzdefinierte Kanalname" : "user-defined channel name");
    VrefCombo->setToolTip(de ? "Vref (für alle ADC-Kanäle)" : "Vref (for all adc channels)");
    Refresh();
}

void TDurix18ConfigDlg::Refresh()
{
    updating_ = true;
    const bool ok = !Model.Table.NoResponse;
    NoResponseLabel->setVisible(!ok);
    for (QWidget* w : {static_cast<QWidget*>(ChannelCombo), static_cast<QWidget*>(ModeCombo),
                       static_cast<QWidget*>(ParamCombo), static_cast<QWidget*>(SourceCombo),
                       static_cast<QWidget*>(NameCombo), static_cast<QWidget*>(Grid),
                       static_cast<QWidget*>(SaveExitBtn)})
        w->setEnabled(ok);
    for (int r = 0; r < 19; ++r)
        for (int c = 0; c < 6; ++c) {
            auto* item = Grid->item(r, c);
            if (!item)
                Grid->setItem(r, c, item = new QTableWidgetItem);
            item->setText(Q(Model.GridCell(r, c)));
        }
    const int n = Model.Channel;
    if (n >= 1) {
        const int mode = Model.Table.Modes[n - 1];
        ChannelCombo->setCurrentIndex(n - 1);
        Grid->selectRow(n);
        SetItems(ModeCombo, Model.ModeEntries(), mode);
        const auto values = Model.ValueEntries(mode);
        SetItems(ParamCombo, values, Model.Table.Values[n - 1]);
        ParamCombo->setVisible(mode >= 4 && !values.empty());
        VrefCombo->setVisible(mode == 1);
        // A code above 2 is shown as the last entry.
        VrefCombo->setCurrentIndex(Model.Table.VrefCode > 2 ? 2 : Model.Table.VrefCode);
        const auto triggers = Model.TriggerEntries(mode);
        SetItems(SourceCombo, triggers, Model.Table.Triggers[n - 1]);
        SourceCombo->setVisible(!triggers.empty());
        // In modes 5 and 6, a trigger other than the first hides the value.
        if ((mode == 5 || mode == 6) && SourceCombo->currentIndex() >= 1)
            ParamCombo->hide(); // the output follows an analog input
        // No suggestion is preselected; the edit field then shows the stored name.
        SetItems(NameCombo, Model.Suggestions(mode), -1);
        NameCombo->setEditText(Q(Model.Table.Name(n)));
    }
    updating_ = false;
}

std::string TDurix18ConfigDlg::RecentFile()
{
    // Beside the program's other files of its own (settings, run backup),
    // not in the user's documents.
    const QString folder = QString::fromStdString(vk::DataFolder()) + "DURIX18_CONFIG/";
    // The folder is created if it is missing.
    QDir().mkpath(folder);
    return (folder + "Recent_Config.DURIX18").toStdString();
}

void TDurix18ConfigDlg::SaveExit()
{
    // The recent settings are saved only in the configuration tool.
    if (ConfigTool)
        Model.SaveRecent(RecentFile());
    Model.Ok();
    closing_ = true;
    closeResult_ = QDialog::Accepted;
    // The step timer is restarted so Step can finish the close even if the queue is already empty.
    StepTimer->start();
}

void TDurix18ConfigDlg::Exit()
{
    // Stopping the poll keeps new reads from being queued while the close waits.
    PollTimer->stop();
    Model.Cancel();
    closing_ = true;
    closeResult_ = QDialog::Rejected; // 0: kept apart from the flag
    StepTimer->start();
}

void TDurix18ConfigDlg::hideEvent(QHideEvent* e)
{
    // Every way of hiding, done() included, stops the timers and releases the link and its port.
    Disconnect();
    QDialog::hideEvent(e);
}

} // namespace vk
