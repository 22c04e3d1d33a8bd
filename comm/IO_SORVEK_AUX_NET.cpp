/*
 * Drives the auxiliary lines of a network module. The constructor puts the read port at Ports[0]
 * and the write port at Ports[1], and MachEsJetzt alternates between sending and taking an answer.
 * A due step sends one command per changed write pin unless writing is prohibited, then empties
 * the socket and asks with "GETAUX". A later step decodes the four-digit answer with
 * AuxMaskOfAnswer into the read port's bits, or pauses the interface when the answer is missing or
 * damaged.
 */
#include "comm/IO_SORVEK_AUX_NET.h"

#include "comm/CommTexts.h"
#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "hardware/framework/DriverSettings.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcAuxNet, "velmarok.driver.auxnet")

void TSORVEK_AUX_NET_DIO::InitPort(char code)
{
    FreePins();
    // Any code other than 'W' builds the read port with 13 pins; the write port has only the 7
    // pins of D2..D7 and the LED.
    const bool read = code != 'W';
    Name = read ? "READ" : "WRITE";
    if (read)
        for (int i = 0; i <= 5; ++i)
            AddPin("C" + std::to_string(i), "C" + std::to_string(i), 0, 5, false);
    for (int i = 2; i <= 7; ++i)
        AddPin("D" + std::to_string(i), "D" + std::to_string(i), 0, 5, false);
    AddPin("LED", "LED", 0, 5, false);
    SetInputPort(read);
}

bool AuxMaskOfAnswer(const char* answer, size_t n, uint16_t& mask)
{
    if (n != 4)
        return false;
    unsigned a = 0;
    for (size_t i = 0; i < 4; ++i) {
        const char c = answer[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false; // a damaged answer is no answer, not lines at 0
        a = a * 16 + unsigned(d);
    }
    // Moves the answer's fields into pin order: bits 8..13 go to 0..5, bits 2..7 to 6..11 and bit
    // 0 to 12. For "0105", a = 0x105, C0 = 1, D2 = (0x105 >> 2) & 0x3F = 1 and LED = 1, so mask =
    // 0x1041.
    mask = uint16_t(((a >> 8) & 0x3F) | ((a >> 2) & 0x3F) << 6 | (a & 1) << 12);
    return true;
}

TSORVEK_AUX_NET::TSORVEK_AUX_NET() : TDorvanNetInterface("Dorvan / AUX", lcAuxNet)
{
    auto read = std::make_unique<TSORVEK_AUX_NET_DIO>();
    auto write = std::make_unique<TSORVEK_AUX_NET_DIO>();
    write->InitPort('W');
    Ports.push_back(std::move(read));
    Ports.push_back(std::move(write));
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_AUX_NET::MachEsJetzt()
{
    if (!StepReady())
        return;
    if (awaiting_) {
        char a[8];
        int n = 0;
        uint16_t mask = 0;
        // n gives the count received, and AuxMaskOfAnswer rejects any count but 4.
        const TAnswer got = TakeAnswer(reinterpret_cast<uint8_t*>(a), 4, &n);
        if (got == TAnswer::Waiting)
            return;
        if (got == TAnswer::Received && AuxMaskOfAnswer(a, size_t(n), mask)) {
            Ports[0]->SetBits16(mask);
            extraPause_ = 0;
        } else {
            FailurePause("no answer from");
        }
        awaiting_ = false;
        return;
    }
    if (!RequestDue())
        return;
    bool ok = true;
    if (!ProhibitWrite) {
        TIOPort& w = *Ports[1];
        // Stops at the first failed send; write pin i < 6 is line D(i+2), and pin 6 is the LED.
        for (int i = 0; i < w.PinCount() && ok; ++i) {
            TPin& p = *w.Pins[size_t(i)];
            if (!p.TakeChanged())
                continue;
            const std::string line = i < 6 ? "AUXD" + std::to_string(i + 2) : std::string("LED");
            const std::string command = line + (p.IsHigh() ? "ON" : "OFF");
            ok = client_->Send(command.data(), command.size());
        }
    }
    if (ok) {
        // Stale datagrams are dropped first, so an old answer is not taken for this request's.
        DrainUDP(*client_);
        ok = client_->Send("GETAUX", 6);
    }
    if (ok) {
        RequestSent();
    } else {
        FailurePause("cannot send to");
    }
}

const TSettingsTable& TSORVEK_AUX_NET::Settings() const
{
    static const TSettingsTable table =
        TSettingsTable{{BaseAddressIniRow()}}
            .With(DorvanUdpRows(Field(&TSORVEK_AUX_NET::Address), Field(&TSORVEK_AUX_NET::UdpPort), 6))
            .With({{.Kind = TSettingKind::Caption,
                    .Id = "Options",
                    .Label = TDriverText::Word(CommTranslate, "Optionen")},
                   ModuleRequestDelayRow(Field(&TSORVEK_AUX_NET::RequestDelay), 200),
                   DorvanProhibitWriteRow(Field(&TSORVEK_AUX_NET::ProhibitWrite))},
                  {{"Address"}, {"Port"}, {"RequestDelay"}, {"ProhibitWrite"}});
    return table;
}

} // namespace vk
