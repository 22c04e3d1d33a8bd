/*
 * Reads two serial instruments into analog ports. TAN80Port gathers characters each step until at
 * least 16 are there, decodes them with DecodeAn80 into a value and a unit, and places these on
 * its channels. The buffer is then cleared in every case. TP500InPort sends "A" on a timer and
 * builds newline-ended lines one character per step. TP500 sets up the line and RTS/DTR and
 * enables that timer in SimStart; SimStop disables it.
 */
#include "hardware/serial/IO_AN80.h"
#include "hardware/serial/SerialReads.h"

#include "core/Publics.h"
#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/DRV_Com.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcAn80, "velmarok.driver.an80")
Q_LOGGING_CATEGORY(lcP500, "velmarok.driver.p500")

// ---------------------------------------------------------------------------
// AN-80

bool DecodeAn80(std::string_view c, TAn80Reading& out)
{
    // Example record: digits 00012345 at c[7..14], '2' at c[6] and '1' at c[5] decode to -123.45.
    if (c.size() != 16)
        return false;
    // Characters are counted from 1 in the record's description: c[i - 1].
    int64_t n = 0;
    for (size_t i = 7; i <= 14; ++i) {
        if (c[i] < '0' || c[i] > '9')
            return false;
        n = n * 10 + (c[i] - '0');
    }
    Extended v = Extended(n);
    // c[6] counts decimal places; any other character leaves the integer.
    switch (c[6]) {
    case '1': v /= 10; break;
    case '2': v /= 100; break;
    case '3': v /= 1000; break;
    case '4': v /= 10000; break;
    default: break;
    }
    if (c[5] == '1')
        v = -v;
    // Reset only after the digits parsed, so a failed decode leaves out untouched.
    out = {};
    out.Value = v;
    const std::string_view code = c.substr(3, 2);
    struct Row {
        const char* Code;
        int Quantity;
        Extended Unit;
    };
    static const Row kCodes[] = {{"01", 1, 5.0L}, {"02", 1, 0},  {"08", 2, 0}, {"12", 2, 1},
                                 {"11", 2, 2},    {"09", 2, 3},  {"10", 2, 4}};
    // An unlisted code keeps the default reading's Quantity and Unit, and the port then sets no
    // channel.
    for (const Row& r : kCodes)
        if (code == r.Code) {
            out.Quantity = r.Quantity;
            out.Unit = r.Unit;
        }
    return true;
}

TAN80Port::TAN80Port()
{
    // Channel order matters: 0 and 2 take value and unit for quantity 2, and 1 and 3 take them for
    // quantity 1.
    static const TPortRow row{TPortKind::AnalogIn, 0, "Data", "", "", 0, 10000, false, 1, nullptr,
                              {{"Speed", "V", 0, 10000},
                               {"Temp.", "T", 0, 10000},
                               {"Unit", "U", 0, 10000},
                               {"\u00B0C/F", "\u00B0C/F", 0, 10000}}};
    BuildPort(*this, row);
}

void TAN80Port::SimStart()
{
    TIOPort::SimStart();
    text_.Clear();
    // Drops a partial record, which would otherwise join with the first full one.
    if (PortOpen(Comm))
        Comm->PurgeIn();
}

void TAN80Port::MachEsJetzt()
{
    if (!PortOpen(Comm) || Comm->InQueCount() <= 0)
        return;
    text_.ReadFrom(*Comm, kLineBytesPerStep);
    // Decoding happens once 16 characters are there; the buffer is cleared either way, so a record
    // read out of step is dropped whole.
    if (text_.Total() <= 15)
        return;
    TAn80Reading r;
    if (!text_.Overflowed() && DecodeAn80(text_.View(), r)) {
        if (r.Quantity == 1) {
            SetValue(1, r.Value);
            SetValue(3, r.Unit);
        } else if (r.Quantity == 2) {
            SetValue(0, r.Value);
            SetValue(2, r.Unit);
        }
    } else {
        // A record joined to part of the next, or a damaged one.
        qCDebug(lcAn80) << "record dropped," << text_.Total() << "characters";
    }
    text_.Clear();
}

TAN80::TAN80()
{
    Name = "Voltcraft AN-80";
    Legacy = true;
    Ports.push_back(std::make_unique<TAN80Port>());
    CopyAddressToPorts();
    BuildPinList();
}

void TAN80::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1);
}

const TSettingsTable& TAN80::Settings() const
{
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

// ---------------------------------------------------------------------------
// P500

TP500InPort::TP500InPort()
{
    static const TPortRow row{
        TPortKind::AnalogIn, 0, {"Temperaturfühler", "Temperature sensors", "Capteurs de température"},
        "", "", 0, 5, false, 1, nullptr,
        {{{"Temperatur 1", "Temperature 1", "Température 1"}, "T1", 0, 5}}};
    BuildPort(*this, row);
    RequestTimer.SetInterval(kP500RequestMs);
    // Each tick asks for one reading; the answer arrives through MachEsJetzt.
    RequestTimer.OnTimer = [this] { Ask(); };
}

void TP500InPort::Ask()
{
    if (PortOpen(Comm))
        Comm->Write("A", 1);
}

void TP500InPort::MachEsJetzt()
{
    // One character per step, as the thermometer sends them.
    if (!PortOpen(Comm) || Comm->InQueCount() <= 0)
        return;
    char b = 0;
    if (Comm->Read(&b, 1) != 1)
        return;
    // A full line without a newline is dropped, and this character starts the next one.
    if (length_ == kP500MaxLine) {
        qCDebug(lcP500) << "line without end dropped";
        length_ = 0;
    }
    line_[length_++] = b;
    if (b == '\n') {
        // The line passed on includes the newline.
        SetValue(0, TextToNumber(std::string_view(line_, length_)));
        length_ = 0;
    }
}

TP500::TP500()
{
    Name = ByLanguage("Dostmann Thermometer", "Dostmann thermometer", "Thermomètre Dostmann");
    Legacy = true;
    Ports.push_back(std::make_unique<TP500InPort>());
    CopyAddressToPorts();
    BuildPinList();
}

std::string TP500::BiboName()
{
    return ByLanguage("Dostmann\rThermometer", "Dostmann\rthermometer", "Thermomètre\rDostmann");
}

TP500InPort& TP500::InPort() const
{
    // Valid because the constructor puts only a TP500InPort at Ports[0].
    return static_cast<TP500InPort&>(*Ports[0]);
}

void TP500::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    c->SetBaudRate(TBaudRate::___2400);
    c->SetDatabits(TDataBits::_8);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::_2);
    c->SetMultimeter(false);
}

void TP500::SimStart()
{
    TSerialInterface::SimStart();
    TCate* c = GetComm();
    if (!c->IsOpen())
        return;
    // A failure to set the control lines is logged, and the run goes on.
    try {
        // The thermometer wants RTS on and DTR off.
        c->SetRTS(true);
        c->SetDTR(false);
    } catch (const ECommError& e) {
        qCWarning(lcP500) << Name.c_str() << e.what();
    }
    // The partial line is cleared before requests resume.
    InPort().ClearLine();
    InPort().RequestTimer.SetEnabled(true);
}

void TP500::SimStop()
{
    // Stopped first so no request goes out after the base stop.
    InPort().RequestTimer.SetEnabled(false);
    TSerialInterface::SimStop();
}

const TSettingsTable& TP500::Settings() const
{
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

} // namespace vk
