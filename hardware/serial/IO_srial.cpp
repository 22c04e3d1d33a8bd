/*
 * Keeps the registry of serial-port tables and implements the serial interface base. Each
 * interface counts itself as a user of its COM number in the current table, gets or creates the
 * shared TCate of that number through GetComm, and points its ports' Comm at it in
 * CopyAddressToPorts. SimStart opens the object on the interface's number, SimStop purges and
 * closes it, and Reset closes and reopens it. The settings page copies the object's line settings
 * into the shared TSerialLineChoice and writes them back on OK; the stream helpers store the
 * number and the four settings as list indices.
 */
#include "hardware/serial/IO_srial.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialSettings.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

// Category of the open, close and cannot-open messages of SimStart and SimStop.
Q_LOGGING_CATEGORY(lcSerial, "velmarok.driver.serial")

// ---------------------------------------------------------------------------
// The table of serial-port objects

namespace {

// Tables that live, newest last; the last one is the one in use. All of this
// runs on the user-interface thread.
std::vector<TSerialPortTable*>& LiveTables()
{
    // A function-local static exists before any table registers itself, including the process
    // table that Current creates.
    static std::vector<TSerialPortTable*> tables;
    return tables;
}

// Ids start at 1, so an interface whose tableId_ is still 0 matches no live table in Alive and
// binds to the current one on first use.
uint64_t g_nextTableId = 1;

} // namespace

TSerialPortTable::TSerialPortTable() : id_(g_nextTableId++)
{
    // Registering last makes the newest table the one that Current returns.
    LiveTables().push_back(this);
}

TSerialPortTable::~TSerialPortTable()
{
    // Every object still in the table is freed before the table leaves the list.
    Clear();
    auto& live = LiveTables();
    // Once removed, Alive no longer finds this id: interfaces bound to it skip RemoveUser in their
    // destructor, and Table() binds them to the next current table.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

TSerialPortTable& TSerialPortTable::Current()
{
    auto& live = LiveTables();
    // The newest live table wins; the process table below is used only when no other table lives.
    if (!live.empty())
        return *live.back();
    // Without an owner (tools, tests) the process keeps one; it registers
    // itself when constructed.
    static TSerialPortTable processTable;
    return processTable;
}

TSerialPortTable* TSerialPortTable::Alive(uint64_t id)
{
    // Ids only grow, so the id of a destroyed table never matches a later table.
    for (TSerialPortTable* t : LiveTables())
        if (t->id_ == id)
            return t;
    return nullptr;
}

TCate* TSerialPortTable::Find(int n) const
{
    return n >= 0 && n < Size ? ports_[size_t(n)].get() : nullptr;
}

TCate* TSerialPortTable::Create(int n)
{
    if (n < 0 || n >= Size)
        return nullptr;
    auto& p = ports_[size_t(n)];
    // An existing object is kept, so a second Create for the same n returns the same pointer.
    if (!p)
        p = std::make_unique<TCate>();
    return p.get();
}

void TSerialPortTable::Clear()
{
    for (auto& p : ports_)
        p.reset();
}

int TSerialPortTable::Users(int n) const
{
    return n >= 0 && n < Size ? users_[size_t(n)] : 0;
}

void TSerialPortTable::AddUser(int n)
{
    if (n >= 0 && n < Size)
        ++users_[size_t(n)];
}

void TSerialPortTable::RemoveUser(int n)
{
    // Numbers out of range and counts already at zero are ignored, so the count never goes below
    // zero.
    if (n < 0 || n >= Size || users_[size_t(n)] == 0)
        return;
    // Only the last user's removal frees the object; earlier removals just lower the count.
    if (--users_[size_t(n)] == 0)
        ports_[size_t(n)].reset();
}

// ---------------------------------------------------------------------------
// Shared line-setting rows

const std::vector<std::string>& SerialBaudRateList()
{
    // The position in each list equals the value of its enumeration, so an index from the page or
    // a stream casts directly.
    static const std::vector<std::string> list = {"110", "300", "600", "1200", "2400", "4800",
                                                  "9600", "14400", "19200", "38400", "56000", "57600",
                                                  "115200", "128000", "256000", "230400", "460800", "921600"};
    return list;
}

const std::vector<std::string>& SerialParityList()
{
    static const std::vector<std::string> list = {"None", "Odd", "Even", "Mark", "Space"};
    return list;
}

const std::vector<std::string>& SerialDataBitsList()
{
    static const std::vector<std::string> list = {"4", "5", "6", "7", "8"};
    return list;
}

const std::vector<std::string>& SerialStopBitsList()
{
    static const std::vector<std::string> list = {"1", "1,5", "2"};
    return list;
}

TSerialLineChoice& SerialLineChoice()
{
    static TSerialLineChoice choice;
    return choice;
}

// ---------------------------------------------------------------------------
// Ports

TSerialDOutPort::TSerialDOutPort()
{
    static const TPortRow row{TPortKind::DigitalOut, 8,
                              {"8-Bit Digital Ausgang", "8 bit digital output", "Sortie digitale 8 bits"},
                              "Bit ", "DO", 0, 5, false, 0};
    BuildPort(*this, row);
}

TSerialDInPort::TSerialDInPort()
{
    static const TPortRow row{TPortKind::DigitalIn, 8,
                              {"8-Bit Digitaleingang", "8 bit digital input", "Entrée digitale 8 bits"},
                              "Bit ", "DI", 0, 5, false, 0};
    BuildPort(*this, row);
}

// ---------------------------------------------------------------------------
// TSerialInterface

TSerialInterface::TSerialInterface()
{
    // Table() makes the new interface a user of number 0 in the current table.
    Name = ByLanguage("Serielle Schnittstelle", "Serial interface", "Interface série");
    comNumber_ = 0;
    BaseAddress = 0;
    Table();
}

TSerialInterface::~TSerialInterface()
{
    // The ports drop their pointer first, because RemoveUser below frees the object when this was
    // the last user of the number.
    for (auto& p : Ports)
        if (auto* sp = dynamic_cast<TSerialPort*>(p.get()))
            sp->Comm = nullptr;
    // Skipped when the table is already gone; its objects went with it.
    if (TSerialPortTable* t = TSerialPortTable::Alive(tableId_))
        t->RemoveUser(comNumber_);
}

TSerialPortTable& TSerialInterface::Table()
{
    // When the bound table is gone, the interface binds to the current one and adds a user there,
    // since its count vanished with the old table.
    if (TSerialPortTable* t = TSerialPortTable::Alive(tableId_))
        return *t;
    TSerialPortTable& t = TSerialPortTable::Current();
    tableId_ = t.Id();
    t.AddUser(comNumber_);
    return t;
}

TCate* TSerialInterface::GetComm()
{
    TSerialPortTable& t = Table();
    if (TCate* c = t.Find(comNumber_))
        return c;
    TCate* c = t.Create(comNumber_);
    // SetComDefaults calls GetComm itself, which now finds the object, so the driver's defaults
    // land on the fresh object without creating a second one.
    SetComDefaults();
    return c;
}

void TSerialInterface::SetComDefaults()
{
    TCate* c = GetComm();
    // Setting port 0 closes the object; derived drivers call this first and then apply their own
    // line settings.
    if (c->Port() != 0)
        c->SetPort(0);
}

void TSerialInterface::SetComNumber(int n)
{
    // Nothing happens for a number outside 0..100 or for the current number.
    if (n < 0 || n >= TSerialPortTable::Size || n == comNumber_)
        return;
    TSerialPortTable& t = Table();
    const int16_t old = comNumber_;
    if (!t.Find(n)) {
        TCate* c = t.Create(n);
        // A new object gets a read buffer of 16000.
        c->SetReadBufferSize(16000);
        // The driver's defaults go to the new object: SetComDefaults works on
        // the object of the current number.
        comNumber_ = int16_t(n);
        SetComDefaults();
        // The old number comes back until the new number has its user count, so the interface
        // never names a number it is not counted on.
        comNumber_ = old;
    }
    TCate* next = t.Find(n);
    // The line settings of the previous object override the defaults just applied; this happens
    // only when both objects exist.
    if (TCate* prev = t.Find(old); prev && next) {
        try {
            next->SetBaudRate(prev->BaudRate());
            next->SetParity(prev->Parity());
            next->SetDatabits(prev->Databits());
            next->SetStopbits(prev->Stopbits());
        } catch (const ECommError& e) {
            ReportSerialProblem(Name, e.what());
        }
    }
    t.AddUser(n);
    comNumber_ = int16_t(n);
    BaseAddress = n;
    // The previous object goes when no other interface uses that number;
    // our ports are pointed at the new one first.
    CopyAddressToPorts();
    t.RemoveUser(old);
}

void TSerialInterface::CopyAddressToPorts()
{
    TIOInterface::CopyAddressToPorts();
    // GetComm may create the object here, so every port gets a non-null Comm after this call.
    TCate* c = GetComm();
    for (auto& p : Ports)
        if (auto* sp = dynamic_cast<TSerialPort*>(p.get()))
            sp->Comm = c;
}

void TSerialInterface::SimStart()
{
    // A closed object gets the driver's defaults again, which also leave it on port 0.
    if (!GetComm()->IsOpen())
        SetComDefaults();
    CopyAddressToPorts();
    TCate* c = GetComm();
    // An object already open on this number by another interface is used as found.
    if (c->Port() != comNumber_) {
        // The run goes on without the device; the drivers see a closed port.
        std::string problem;
        try {
            c->SetPort(uint8_t(comNumber_));
            // SetPort can fail without throwing and leave the object closed; LastError then gives
            // the reason.
            if (!c->IsOpen())
                problem = c->LastError();
        } catch (const std::exception& e) {
            // The object's own error text wins over the exception text; after a failed attempt the
            // object goes back to port 0.
            problem = c->LastError().empty() ? std::string(e.what()) : c->LastError();
            if (c->Port() != 0)
                c->SetPort(0);
        }
        // Number 0 means no port, so a problem there is neither logged nor reported.
        if (!problem.empty() && comNumber_ != 0) {
            qCWarning(lcSerial) << Name.c_str() << "cannot open COM" << comNumber_ << problem.c_str();
            ReportSerialProblem(Name, problem);
        } else if (c->IsOpen()) {
            qCInfo(lcSerial) << Name.c_str() << "opened COM" << comNumber_;
        }
    }
    TIOInterface::SimStart();
}

void TSerialInterface::SimStop()
{
    TIOInterface::SimStop();
    // The base stops first, then both queues of the shared object are emptied before it is closed.
    TCate* c = GetComm();
    c->PurgeIn();
    c->PurgeOut();
    if (c->Port() != 0) {
        qCInfo(lcSerial) << Name.c_str() << "closed COM" << c->Port();
        c->SetPort(0);
    }
}

void TSerialInterface::Reset()
{
    CopyAddressToPorts();
    TCate* c = GetComm();
    // The open port is remembered, the object closed, and reopened on that same number below.
    const uint8_t remembered = c->Port();
    if (remembered != 0)
        c->SetPort(0);
    CopyAddressToPorts();
    // With a remembered 0 the object is already on 0, so nothing is reopened.
    if (remembered != c->Port()) {
        try {
            c->SetPort(remembered);
        } catch (const std::exception& e) {
            // A failed reopen leaves the object closed on port 0 and reports the problem.
            if (c->Port() != 0)
                c->SetPort(0);
            ReportSerialProblem(Name, e.what());
        }
    }
    CopyAddressToPorts();
    // Dropped, not read: a line that keeps sending would never run dry.
    c->PurgeIn();
    TIOInterface::Reset();
}

std::vector<std::string> SerialComList()
{
    // Up to 100, the highest number there is.
    std::vector<std::string> list{HwTranslate("Kein")};
    // Size is 101, so the list holds "Kein" and COM 1..100, and each item's index equals its COM
    // number.
    for (int n = 1; n < TSerialPortTable::Size; ++n)
        list.push_back("COM " + std::to_string(n));
    return list;
}

TSettingRow SerialComRow()
{
    // A number out of range in the settings file or a stream leaves the
    // interface on its number.
    return {.Kind = TSettingKind::Choice,
            .Id = "COM",
            .Label = "COM",
            .Access = Number<TSerialInterface>([](TSerialInterface& s) { return int64_t(s.ComNumber()); },
                                               [](TSerialInterface& s, int64_t n) { s.SetComNumber(int(n)); }),
            .IniKey = "COM",
            .Bad = TBadValue::Keep,
            .Width = 90,
            .ChoiceList = [](TIOInterface&) { return SerialComList(); }};
}

const TSettingsTable& TSerialInterface::Settings() const
{
    // Built once on first use and shared by all serial interfaces.
    static const TSettingsTable table{{SerialComRow()}};
    return table;
}

void TSerialInterface::getKonfigData()
{
    TCate* c = GetComm();
    TSerialLineChoice& ch = SerialLineChoice();
    // The enumeration values become list indices for the page rows.
    ch.BaudRate = int(c->BaudRate());
    ch.Parity = int(c->Parity());
    ch.DataBits = int(c->Databits());
    ch.StopBits = int(c->Stopbits());
    TIOInterface::getKonfigData();
    if (ConfigDialog)
        ConfigDialog->setWindowTitle(QString::fromStdString(TitleText(BiboName())));
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    // ComEditor holds the COM combo only while the page is open; ApplyConfig sets it back to null.
    ComEditor = SettingsEditor("COM");
}

void TSerialInterface::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    TCate* c = GetComm();
    const TSerialLineChoice& ch = SerialLineChoice();
    // An index out of range is clamped into its list: BaudRate 25 with 18 items becomes 17, and -1
    // becomes 0.
    auto pick = [](int i, size_t count) { return std::clamp(i, 0, int(count) - 1); };
    try {
        c->SetBaudRate(TBaudRate(pick(ch.BaudRate, SerialBaudRateList().size())));
        c->SetDatabits(TDataBits(pick(ch.DataBits, SerialDataBitsList().size())));
        c->SetParity(TParity(pick(ch.Parity, SerialParityList().size())));
        c->SetStopbits(TStopBits(pick(ch.StopBits, SerialStopBitsList().size())));
    } catch (const ECommError& e) {
        // Only an open port applies at once; it keeps running on its old settings.
        ReportSerialProblem(Name, e.what());
    }
    ComEditor = nullptr;
    BuildPinList();
}

void TSerialInterface::WriteComLine(TWriter& w)
{
    // Number, baud rate, parity, data bits, stop bits: ReadComLine reads them in this order.
    w.WriteInteger(ComNumber());
    TCate* c = GetComm();
    w.WriteInteger(int32_t(c->BaudRate()));
    w.WriteInteger(int32_t(c->Parity()));
    w.WriteInteger(int32_t(c->Databits()));
    w.WriteInteger(int32_t(c->Stopbits()));
}

void TSerialInterface::ReadComLine(TReader& r)
{
    // The number goes first so the settings below land on the object of the stored number; an
    // out-of-range number leaves the current one.
    SetComNumber(r.ReadInteger());
    const int32_t baud = r.ReadInteger();
    const int32_t parity = r.ReadInteger();
    const int32_t data = r.ReadInteger();
    const int32_t stop = r.ReadInteger();
    TCate* c = GetComm();
    try {
        // Each setting is checked on its own, so one bad value keeps only that setting unchanged.
        if (baud >= 0 && baud < int(SerialBaudRateList().size()))
            c->SetBaudRate(TBaudRate(baud));
        if (parity >= 0 && parity < int(SerialParityList().size()))
            c->SetParity(TParity(parity));
        if (data >= 0 && data < int(SerialDataBitsList().size()))
            c->SetDatabits(TDataBits(data));
        if (stop >= 0 && stop < int(SerialStopBitsList().size()))
            c->SetStopbits(TStopBits(stop));
    } catch (const ECommError& e) {
        ReportSerialProblem(Name, e.what());
    }
}

void TSerialInterface::BuildInfoLines()
{
    InfoLines.clear();
    // Zero or a negative number shows as none.
    if (comNumber_ <= 0)
        InfoLines.push_back(Name + ": keine");
    else
        InfoLines.push_back(Name + ": Com " + std::to_string(comNumber_));
}


} // namespace vk
