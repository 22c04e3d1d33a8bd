/*
 * Drives the SERAI 8/12 USB board, whose 8051 gets its program from an Intel HEX file at every run
 * start. ParseSeraiFirmware checks that file record by record, patches the bytes that depend on
 * Port C's direction and builds the memory image. SimStart then opens the channel and starts a
 * worker thread that downloads the image; from then on only that thread talks to the board. The
 * step and the worker share three things: portCWanted_ carries Port C's output byte to the worker,
 * latest_ carries the newest reading back, and lost_ reports a failed request, which MachEsJetzt
 * says once.
 */
#include "hardware/usb/IO_USB_Serai812.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/DeviceChannel.h"
#include "platform/Paths.h"

#include <QLoggingCategory>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace vk {

Q_LOGGING_CATEGORY(lcSerai, "velmarok.driver.serai")

namespace {

// Digit value in either case, -1 for anything else, which ends the decoding loop in
// ParseSeraiFirmware.
int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One data record: its line, load address and data bytes, without count, address, type or
// checksum.
struct TRecord {
    int Line = 0;
    uint16_t Address = 0;
    std::vector<uint8_t> Data;
};

std::string LineText(int line) { return ByLanguage("Zeile ", "line ", "ligne ") + std::to_string(line) + ": "; }

// The board's firmware: ten data records of 24 bytes from 0x0000 on, one of
// 10 bytes at 0x00F0, then the end record.
constexpr size_t kRecords = 11;
// Record k loads at k*24 for k below 10 (0, 24, ..., 216) and record 10 at 0xF0, so the image ends
// at 0xF0 + 10 = 250.
uint16_t RecordAddress(size_t k) { return uint16_t(k < 10 ? k * 24 : 0xF0); }
uint8_t RecordLength(size_t k) { return k < 10 ? 24 : 10; }

std::string NotTheBoardsLayout()
{
    return ByLanguage("nicht die S\u00E4tze der Karte (zehn zu 24 Bytes ab 0000, einer zu 10 Bytes ab 00F0, "
                      "dann der Endesatz)",
                      "not the board's records (ten of 24 bytes from 0000, one of 10 bytes at 00F0, then the "
                      "end record)",
                      "pas les enregistrements de la carte (dix de 24 octets depuis 0000, un de 10 octets \u00E0 "
                      "00F0, puis l'enregistrement de fin)");
}

} // namespace

// Reads until the end record; lines after it are ignored. The first fault returns false with a
// message naming its line, and out is left as it was.
bool ParseSeraiFirmware(const std::string& text, bool portCOutput, TSeraiFirmware& out, std::string& error)
{
    std::vector<TRecord> records;
    std::istringstream lines(text);
    std::string line;
    bool ended = false;
    for (int number = 1; !ended && std::getline(lines, line); ++number) {
        // Trailing CR, spaces and tabs are dropped, so CRLF files pass; blank lines are skipped
        // but still counted.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<uint8_t> b;
        // A record is ':' and whole bytes, at least five of them (count, two address bytes, type,
        // checksum), hence an odd length of at least 11 characters.
        bool hex = line[0] == ':' && line.size() % 2 == 1 && line.size() >= 11;
        for (size_t i = 1; hex && i + 1 < line.size(); i += 2) {
            const int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
            // A bad digit clears hex and ends the loop; the line is then rejected, so the byte
            // pushed with it is never used.
            hex = hi >= 0 && lo >= 0;
            b.push_back(uint8_t(hi << 4 | lo));
        }
        if (!hex) {
            error = LineText(number) + ByLanguage("kein Intel-HEX-Satz", "not an Intel HEX record",
                                                  "pas un enregistrement Intel HEX");
            return false;
        }
        // Five bytes besides the data: a count of 0x18 needs 29 bytes, 59 characters with the
        // colon.
        if (b.size() != size_t(b[0]) + 5) {
            error = LineText(number) + ByLanguage("die L\u00E4nge passt nicht zum Satz",
                                                  "the byte count does not match the record",
                                                  "la longueur ne correspond pas \u00E0 l'enregistrement");
            return false;
        }
        // All bytes, checksum included, must add up to 0 modulo 256.
        unsigned sum = 0;
        for (uint8_t x : b)
            sum += x;
        if ((sum & 0xFF) != 0) {
            error = LineText(number) + ByLanguage("falsche Pr\u00FCfsumme", "wrong checksum", "somme de contr\u00F4le erron\u00E9e");
            return false;
        }
        const uint8_t type = b[3];
        const uint16_t address = uint16_t(b[1] << 8 | b[2]);
        // The end record must follow exactly eleven data records; fewer fail here, and a twelfth
        // data record fails below.
        if (type == 1) {
            ended = true;
            if (records.size() != kRecords) {
                error = LineText(number) + NotTheBoardsLayout();
                return false;
            }
        } else if (type == 0) {
            // The record's end, address plus count, must lie within kImageSize.
            if (size_t(address) + b[0] > TSeraiFirmware::kImageSize) {
                error = LineText(number) + ByLanguage("Daten au\u00DFerhalb des Speichers 0..400",
                                                      "data outside the controller's memory 0..400",
                                                      "donn\u00E9es hors de la m\u00E9moire 0..400");
                return false;
            }
            // Records 0 and 10 are patched by position: any other cut would
            // put Port C's bytes somewhere else in the program.
            const size_t k = records.size();
            // The eleventh data record, for one, must carry count 0x0A at address 0x00F0; the same
            // record placed first fails.
            if (k == kRecords || address != RecordAddress(k) || b[0] != RecordLength(k)) {
                error = LineText(number) + NotTheBoardsLayout();
                return false;
            }
            // The data is b without the four header bytes and the closing checksum.
            records.push_back({number, address, std::vector<uint8_t>(b.begin() + 4, b.end() - 1)});
        } else {
            error = LineText(number) + ByLanguage("unbekannter Satztyp ", "unknown record type ",
                                                  "type d'enregistrement inconnu ") + std::to_string(type);
            return false;
        }
    }
    if (!ended) {
        error = ByLanguage("kein Endesatz (:00000001FF)", "no end record (:00000001FF)",
                           "pas d'enregistrement de fin (:00000001FF)");
        return false;
    }
    // The two records that depend on Port C's direction.
    records[0].Data[15] = portCOutput ? 0xFF : 0x00;
    // These land at image addresses 0xF1 and 0xF2, and record 0's byte 15 at 0x0F; the checksums
    // were checked before, so the image differs from the file here.
    records[10].Data[1] = portCOutput ? 0x7F : 0x02;
    records[10].Data[2] = portCOutput ? 0x98 : 0x10;
    out = TSeraiFirmware{};
    for (const TRecord& r : records) {
        std::memcpy(out.Image.data() + r.Address, r.Data.data(), r.Data.size());
        // Length ends at the highest record end, 250 for the board's layout, and is the byte count
        // Work downloads.
        if (!r.Data.empty())
            out.Length = std::max(out.Length, size_t(r.Address) + r.Data.size());
    }
    return true;
}

// ---- ports ---------------------------------------------------------------------------------

TSerai812USBAnalogInPort::TSerai812USBAnalogInPort()
{
    // Eight 12-bit channels: the raw range 0..4095 matches the values MachEsJetzt hands to SetRaw.
    for (int n = 0; n < 8; ++n) {
        TPin* p = AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::to_string(n) + " (S1-" +
                             std::to_string(n + 1) + ")",
                         "An" + std::to_string(n), 0, 4.095L, false);
        p->RawMin = 0;
        p->RawMax = 4095;
    }
}

TSerai812USBPortA::TSerai812USBPortA()
{
    Name = "Port A";
    // Only bits 4 and 5 of port A are brought out; MachEsJetzt takes them from bits 0x10 and 0x20
    // of the first pin byte.
    AddPin("Port A-Bit 4 (S2-11)", "PA4", 0, 5, false);
    AddPin("Port A-Bit 5 (S2-12)", "PA5", 0, 5, false);
    SetInputPort(true);
}

TSerai812USBPortB::TSerai812USBPortB()
{
    Name = "Port B";
    // Bits 5 to 7 of port B, taken from the second pin byte.
    AddPin("Port B-Bit 5 (S2-6)", "PB5", 0, 5, false);
    AddPin("Port B-Bit 6 (S2-7)", "PB6", 0, 5, false);
    AddPin("Port B-Bit 7 (S2-8)", "PB7", 0, 5, false);
    SetInputPort(true);
}

TSerai812USBPortC::TSerai812USBPortC()
{
    Name = "Port C";
    for (int n = 0; n < 8; ++n)
        AddPin("Port C-Bit " + std::to_string(n) + " (S3-" + std::to_string(n + 1) + ")", "PC" + std::to_string(n),
               0, 5, false);
    // Port C starts as an input; SetPortCOutput changes its direction.
    SetInputPort(true);
}

// ---- the board -----------------------------------------------------------------------------

namespace {

TSettingAccess PortCAccess()
{
    // Both reads and writes go through the port C direction, so choosing one also sets Port C's
    // direction, the output pin count and the pin list.
    return Number<TSerai812_USB>([](TSerai812_USB& s) { return int64_t(s.PortCOutput()); },
                                 [](TSerai812_USB& s, int64_t v) { s.SetPortCOutput(v != 0); });
}

} // namespace

TSerai812_USB::TSerai812_USB()
{
    Name = "SERAI 8/12 USB";
    // The order is fixed, analog, A, B, C; MachEsJetzt and SetPortCOutput index Ports by it.
    Ports.push_back(std::make_unique<TSerai812USBAnalogInPort>());
    Ports.push_back(std::make_unique<TSerai812USBPortA>());
    Ports.push_back(std::make_unique<TSerai812USBPortB>());
    Ports.push_back(std::make_unique<TSerai812USBPortC>());
    BaseAddress = 0;
    CopyAddressToPorts();
    // Comes after the ports exist, since it touches Ports[3].
    SetPortCOutput(false);
}

// The worker reads members of this object: it ends before any of them goes.
TSerai812_USB::~TSerai812_USB() { worker_.Stop(); }

const TSettingsTable& TSerai812_USB::Settings() const
{
    static const TSettingsTable table{
        {BoardNumberIniRow(),
         {.Kind = TSettingKind::Text,
          .Id = "UsbIds",
          .Access = Field(&TSerai812_USB::UsbIds),
          .IniKey = "USB-ID",
          .DefaultText = "0547:2131",
          .OnPage = false},
         BoardNumberPageRow("SERAI USB"),
         {.Kind = TSettingKind::Choice,
          .Id = "PortC",
          .Label = "Port C",
          .Access = PortCAccess(),
          .Max = 1,
          .Width = 130,
          .Choices = {TDriverText::Word(HwTranslate, "Eingang"), TDriverText::Word(HwTranslate, "Ausgang")}},
         {.Kind = TSettingKind::Flag, .Id = "PortCOutput", .Access = PortCAccess(), .Max = 1, .OnPage = false}},
        {{"PortCOutput"}}};
    return table;
}

void TSerai812_USB::SetPortCOutput(bool output)
{
    // The port follows at once, but the firmware is patched for the direction only in SimStart, so
    // a change during a run reaches the board at the next start.
    portCOutput_ = output;
    Ports[3]->SetInputPort(!output);
    OutputPinCount = output ? 8 : 0;
    BuildPinList();
}

void TSerai812_USB::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TSerai812_USB::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TSerai812_USB::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

// Board number 1 gives ezusb-0.
std::string TSerai812_USB::DeviceName() const { return "\\\\.\\ezusb-" + std::to_string(Device() - 1); }

std::string TSerai812_USB::FirmwarePath() { return ProgramFolder() + "serai812.hex"; }

bool TSerai812_USB::WriteByte(uint16_t address, uint8_t value)
{
    // A one-byte write into the controller's memory, the byte carried in the request itself.
    ezusb::TVendorRequest r{.Request = ezusb::kMemoryRequest, .Value = address, .Length = 1, .Direction = 0,
                            .Data = value};
    uint8_t in[ezusb::kPackedSize];
    ezusb::Pack(r, in);
    return channel_->Control(ezusb::kVendorRequest, in, sizeof in, nullptr, 0);
}

bool TSerai812_USB::Read(uint16_t address, uint8_t* data, uint16_t length)
{
    // Reads length bytes from address; length must not exceed the 41-byte reply buffer.
    ezusb::TVendorRequest r{.Request = ezusb::kMemoryRequest, .Value = address, .Length = length, .Direction = 1};
    uint8_t in[ezusb::kPackedSize];
    ezusb::Pack(r, in);
    uint8_t reply[41] = {};
    if (!channel_->Control(ezusb::kVendorRequest, in, sizeof in, reply, sizeof reply))
        return false;
    std::memcpy(data, reply, length);
    return true;
}

// Runs on the worker thread. It reads firmware_, which SimStart fills before starting the thread,
// and channel_, which SimStop drops only after the thread has stopped.
void TSerai812_USB::Work(TDeviceThread& self)
{
    // The 8051 in reset, its program loaded, and let go.
    const uint8_t start[2] = {0, 0};
    // The download starts at address 0 (the start bytes) and sends firmware_.Length bytes; any
    // failed request skips the loop.
    bool ok = WriteByte(kCpuControl, 1) &&
              channel_->Control(ezusb::kAnchorDownload, start, sizeof start, firmware_.Image.data(), firmware_.Length) &&
              WriteByte(kCpuControl, 0);
    // -1 matches no byte, so the first wanted value is always written.
    int written = -1;
    // At most one exchange a millisecond; Port C only when its byte changed.
    while (ok && !self.StopRequested()) {
        // -1 means no byte yet: Port C is an input, or no step has stored one.
        const int wanted = portCWanted_.load(std::memory_order_acquire);
        if (wanted >= 0 && wanted != written) {
            ok = WriteByte(kPortCByte, uint8_t(wanted));
            written = wanted;
        }
        TSeraiReading r;
        // A failed Port C write also skips the reads, since ok is already false.
        ok = ok && Read(kChannels, r.Channels, sizeof r.Channels) && Read(kPinStates, r.Pins, sizeof r.Pins);
        if (ok)
            latest_.Put(r);
        self.Wait(1);
    }
    if (!ok) {
        // The thread ends without putting the controller in reset; MachEsJetzt reports the loss.
        lost_.store(true, std::memory_order_release);
        return;
    }
    WriteByte(kCpuControl, 1); // held in reset between runs
}

void TSerai812_USB::SimStart()
{
    // Cleared before the board number is checked, so a start without a board keeps no loss or Port
    // C byte from the last run.
    running_ = false;
    lost_ = false;
    lostSaid_ = false;
    portCWanted_ = -1;
    // Board 0 means none: no base start, running_ stays false and SimStop does nothing.
    if (Device() == 0)
        return;
    TIOInterface::SimStart();
    running_ = true;
    const std::string path = FirmwarePath();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    // A missing or unreadable file leaves the stream failed and gives this message.
    if (!file) {
        error = ByLanguage("die Datei l\u00E4sst sich nicht lesen", "the file cannot be read",
                           "le fichier ne peut pas \u00EAtre lu");
    } else if (!ParseSeraiFirmware(text.str(), portCOutput_, firmware_, error)) {
    } else {
        // Only a parsed image gets here; on its own failure ParseSeraiFirmware has already filled
        // error.
        channel_ = DeviceChannels().Open(DeviceName(), UsbIds, error);
        if (!channel_) {
            qCWarning(lcSerai) << Name.c_str() << DeviceName().c_str() << error.c_str();
            HwWarning(Name, "SERAI USB #" + std::to_string(Device()) + ": " + error);
            return;
        }
        // firmware_ is complete before the thread starts, since Work downloads it first thing.
        if (!worker_.Start([this](TDeviceThread& t) { Work(t); })) {
            // Without a worker nothing would use the channel, so it is dropped and MachEsJetzt
            // returns at once for the rest of the run.
            channel_.reset();
            HwWarning(Name, "SERAI USB #" + std::to_string(Device()) + ": " +
                            ByLanguage("kein Arbeits-Thread", "no worker thread", "pas de thread de travail"));
        }
        return;
    }
    // Nothing is downloaded from a firmware that is not whole.
    qCWarning(lcSerai) << Name.c_str() << path.c_str() << error.c_str();
    HwWarning(Name, ByLanguage("Firmware ", "Firmware ", "Firmware ") + path + ", " + error);
}

void TSerai812_USB::SimStop()
{
    if (!running_)
        return;
    TIOInterface::SimStop();
    // The worker stops before the channel goes, since it uses the channel up to its last write,
    // which puts the controller in reset.
    worker_.Stop();
    channel_.reset();
    running_ = false;
}

void TSerai812_USB::MachEsJetzt()
{
    if (!channel_)
        return;
    // lost_ stays set for the run and lostSaid_ keeps the message to one; the channel stays, so
    // later steps simply get no new readings.
    if (lost_.load(std::memory_order_acquire) && !lostSaid_) {
        lostSaid_ = true;
        qCWarning(lcSerai) << Name.c_str() << DeviceName().c_str() << "stopped answering";
        HwWarning(Name, ByLanguage("Die Karte antwortet nicht mehr; sie bleibt bis zum n\u00E4chsten Start "
                                   "unber\u00FChrt.",
                                   "The board stopped answering; it is left alone until the next start.",
                                   "La carte ne r\u00E9pond plus ; elle n'est plus utilis\u00E9e jusqu'au prochain "
                                   "d\u00E9marrage."));
    }
    if (portCOutput_) {
        // Only the low byte of Port C is sent. exchange stores the new byte and returns the old
        // one, so the worker is woken only when the byte changes.
        const int bits = int(Ports[3]->GetBits16() & 0xFF);
        if (portCWanted_.exchange(bits, std::memory_order_acq_rel) != bits)
            worker_.Wake();
    }
    // No new reading since the last step leaves every pin as it is.
    if (!latest_.Take(reading_))
        return;
    // Bytes 0xAB and 0x0C give 171*16 + 12 = 2748; 0xFF with nibble 0x0F gives the top, 4095.
    TIOPort& an = *Ports[0];
    // The second byte carries the lowest 4 bits; whatever stands above them
    // would read past the converter's 4095.
    for (int n = 0; n < 8; ++n)
        an.Pins[size_t(n)]->SetRaw(uint16_t(reading_.Channels[2 * n] * 16 + (reading_.Channels[2 * n + 1] & 0x0F)));
    // Bits 4 and 5 of the first pin byte drive PA4 and PA5.
    Ports[1]->Pins[0]->SetBool(reading_.Pins[0] & 0x10);
    Ports[1]->Pins[1]->SetBool(reading_.Pins[0] & 0x20);
    // Bits 5, 6 and 7 (0x20 << i) of the second pin byte drive PB5 to PB7.
    for (int i = 0; i < 3; ++i)
        Ports[2]->Pins[size_t(i)]->SetBool(reading_.Pins[1] & (0x20 << i));
    // As an output, Port C is set by the simulation and sent above, so the byte read back is not
    // used.
    if (!portCOutput_)
        Ports[3]->SetBits16(reading_.Pins[2]);
}

} // namespace vk
