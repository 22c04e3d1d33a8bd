#include "hardware/usb/io_CH341A.h"

#include "hardware/core/DriverSettings.h"
#include "hardware/core/DriverSupport.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/PinEdit.h"
#include "hardware/core/VendorLibrary.h"
#include "hardware/usb/DLL_CH341A.h"
#include "platform/Codepage.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcCH341A, "velmarok.driver.ch341a")

// ---- port ------------------------------------------------------------------------------------------

TCH341APort::TCH341APort()
{
    Name = HwTranslate("Parameter");
    struct TRow {
        const char* Long;
        const char* Short;
        bool ToChip;
    };
    static const TRow rows[] = {{"wa", "wa", true},      {"wb", "wb", true},   {"wc", "wc", true},
                                {"wd", "wd", true},      {"$w1", "$w", true},  {"Clock", "|CLK", true},
                                {"ra", "ra", false},     {"rb", "rb", false},  {"rc", "rc", false},
                                {"rd", "rd", false},     {"$r1", "$r", false}, {"Error", "ERR", false}};
    for (const TRow& r : rows)
        AddPin(r.Long, r.Short, 0, 5, false)->IsOutput = r.ToChip ? 1 : 0;
}

// ---- interface ---------------------------------------------------------------------------------------

TCH341A::TCH341A()
{
    Name = "CH341A";
    Ports.push_back(std::make_unique<TCH341APort>());
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
    text_.reserve(kBufferSize);
    // The library is there as soon as a chip component is.
    LoadCH341DLL();
}

const std::vector<std::string>& TCH341A::FunctionNames()
{
    static const std::vector<std::string> names = {
        "MemWriteAddr0", "MemWriteAddr1", "MemReadAddr0", "MemReadAddr1", "EPPWriteData", "EPPWriteAddr",
        "EPPReadData",   "EPPReadAddr",   "EPPSetAddr",   "GetStatus",    "GetInput",     "SetOutput",
        "Set_D5_D0",     "StreamI2C",     "ReadI2C",      "WriteI2C",     "ReadEEPROM",   "WriteEEPROM",
        "SetStream",     "BitStreamSPI",  "StreamSPI4",   "StreamSPI3"};
    return names;
}

const TSettingsTable& TCH341A::Settings() const
{
    static const TSettingsTable table{
        {BaseAddressIniRow(),
         {.Kind = TSettingKind::Integer,
          .Id = "Device",
          .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
          .Access = Field(&TIOPort::BaseAddress),
          .Min = 0,
          .Max = 255,
          .Editor = TSettingEditor::Spin,
          .Width = 60},
         {.Kind = TSettingKind::Choice,
          .Id = "Function",
          .Label = TDriverText::Word(HwTranslate, "Funktion"),
          .Access = Field(&TCH341A::Function),
          .Max = 21,
          .Width = 250,
          .ChoiceList = [](TIOInterface&) { return FunctionNames(); }}},
        {{"Function"}}};
    return table;
}

bool TCH341A::CheckLibrary()
{
    if (LoadCH341DLL())
        return true;
    qCWarning(lcCH341A) << "library missing:" << CH341Library().ErrorText().c_str();
    ShowDriverMissing("CH341A");
    return false;
}

void TCH341A::getKonfigData()
{
    TIOInterface::getKonfigData();
    CheckLibrary();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TCH341A::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    Function = std::clamp<int32_t>(Function, 0, 21);
    BuildPinList();
    CopyAddressToPorts();
}

void TCH341A::SimStart()
{
    opened_ = false;
    clockHigh_ = false;
    if (!CheckLibrary())
        return;
    CH341.OpenDevice(uint32_t(BaseAddress & 0xFF));
    opened_ = true;
    Port().Pins[TCH341APort::R1]->Text.reserve(2 * kBufferSize);
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TCH341A::SimStop()
{
    TIOInterface::SimStop();
    if (opened_ && CH341Loaded)
        CH341.CloseDevice(uint32_t(BaseAddress & 0xFF));
    opened_ = false;
}

void TCH341A::MachEsJetzt()
{
    if (!CH341Loaded || !Running)
        return;
    const bool high = Port().Pins[TCH341APort::Clock]->IsHigh();
    if (high == clockHigh_)
        return;
    clockHigh_ = high;
    if (!high)
        Call();
}

int64_t TCH341A::Arg(int i) const
{
    const Extended v = Port().Pins[size_t(i)]->GetValue();
    if (std::isnan(double(v)))
        return 0;
    // Masks use all 32 bits; anything beyond is limited, never converted blindly.
    return RoundHalfEven(std::clamp<Extended>(v, -2147483648.0L, 4294967295.0L));
}

int64_t TCH341A::Length(int i) const
{
    const int64_t n = std::max<int64_t>(Arg(i), 0);
    return n <= int64_t(kBufferSize) ? n : -1;
}

void TCH341A::TakeText(size_t n)
{
    Utf8ToCp1252(Port().Pins[TCH341APort::W1]->Text, text_);
    std::copy_n(text_.begin(), std::min(n, text_.size()), buffer_.begin());
}

void TCH341A::GiveText(size_t n)
{
    std::string& out = Port().Pins[TCH341APort::R1]->Text;
    out.clear();
    for (size_t k = 0; k < n && k < buffer_.size(); ++k)
        AppendCp1252AsUtf8(out, buffer_[k]);
}

void TCH341A::GiveStatus(uint32_t word)
{
    TCH341APort& p = Port();
    for (int k = 0; k < 4; ++k)
        p.Pins[size_t(TCH341APort::RA + k)]->SetValue(Extended((word >> (8 * k)) & 0xFF));
    static const char kHex[] = "0123456789ABCDEF";
    std::string& out = p.Pins[TCH341APort::R1]->Text;
    out.clear();
    for (int k = 7; k >= 0; --k)
        out += kHex[(word >> (4 * k)) & 15];
}

void TCH341A::Call()
{
    TCH341APort& p = Port();
    const uint32_t index = uint32_t(BaseAddress & 0xFF);
    const auto byte = [this](int pin) { return uint8_t(Arg(pin) & 0xFF); };
    const auto word = [this](int pin) { return uint32_t(Arg(pin) & 0xFFFFFFFF); };
    buffer_.fill(0);
    bool ok = false;
    bool refused = false;
    // A parallel write or read of wa bytes.
    const auto transfer = [&](ch341::Transfer_t f, bool read) {
        const int64_t n = Length(TCH341APort::WA);
        if (n < 0) {
            refused = true;
            return;
        }
        if (!read)
            TakeText(size_t(n));
        uint32_t length = uint32_t(n);
        ok = f && f(index, buffer_.data(), &length) != 0;
        if (read)
            GiveText(std::min<size_t>(length, size_t(n)));
    };
    switch (Function) {
    case 0: transfer(CH341.MemWriteAddr0, false); break;
    case 1: transfer(CH341.MemWriteAddr1, false); break;
    case 2: transfer(CH341.MemReadAddr0, true); break;
    case 3: transfer(CH341.MemReadAddr1, true); break;
    case 4: transfer(CH341.EppWriteData, false); break;
    case 5: transfer(CH341.EppWriteAddr, false); break;
    case 6: transfer(CH341.EppReadData, true); break;
    case 7: transfer(CH341.EppReadAddr, true); break;
    case 8: ok = CH341.EppSetAddr && CH341.EppSetAddr(index, byte(TCH341APort::WA)) != 0; break;
    case 9:
    case 10: {
        const ch341::GetWord_t f = Function == 9 ? CH341.GetStatus : CH341.GetInput;
        uint32_t status = 0;
        ok = f && f(index, &status) != 0;
        GiveStatus(status);
        break;
    }
    case 11:
        ok = CH341.SetOutput &&
             CH341.SetOutput(index, word(TCH341APort::WA), word(TCH341APort::WB), word(TCH341APort::WC)) != 0;
        break;
    case 12:
        ok = CH341.Set_D5_D0 && CH341.Set_D5_D0(index, word(TCH341APort::WA), word(TCH341APort::WB)) != 0;
        break;
    case 13: {
        const int64_t w = Length(TCH341APort::WA), r = Length(TCH341APort::WB);
        if (w < 0 || r < 0) {
            refused = true;
            break;
        }
        TakeText(size_t(w));
        // The answer goes into the same buffer once the bytes to send are out.
        std::array<uint8_t, kBufferSize>& answer = answer_;
        answer.fill(0);
        ok = CH341.StreamI2C &&
             CH341.StreamI2C(index, uint32_t(w), buffer_.data(), uint32_t(r), answer.data()) != 0;
        buffer_ = answer;
        GiveText(size_t(r));
        break;
    }
    case 14: {
        uint8_t b = 0;
        ok = CH341.ReadI2C && CH341.ReadI2C(index, byte(TCH341APort::WA), byte(TCH341APort::WB), &b) != 0;
        p.Pins[TCH341APort::RA]->SetValue(b);
        buffer_[0] = b;
        GiveText(1);
        break;
    }
    case 15:
        ok = CH341.WriteI2C && CH341.WriteI2C(index, byte(TCH341APort::WA), byte(TCH341APort::WB),
                                              byte(TCH341APort::WC)) != 0;
        break;
    case 16:
    case 17: {
        const int64_t n = Length(TCH341APort::WC);
        if (n < 0) {
            refused = true;
            break;
        }
        const int32_t type = int32_t(Arg(TCH341APort::WA));
        const uint32_t address = word(TCH341APort::WB);
        if (Function == 16) {
            ok = CH341.ReadEEPROM && CH341.ReadEEPROM(index, type, address, uint32_t(n), buffer_.data()) != 0;
            GiveText(size_t(n));
        } else {
            TakeText(size_t(n));
            ok = CH341.WriteEEPROM && CH341.WriteEEPROM(index, type, address, uint32_t(n), buffer_.data()) != 0;
        }
        break;
    }
    case 18: ok = CH341.SetStream && CH341.SetStream(index, word(TCH341APort::WA)) != 0; break;
    case 19: {
        const int64_t n = Length(TCH341APort::WA);
        if (n < 0) {
            refused = true;
            break;
        }
        TakeText(size_t(n));
        ok = CH341.BitStreamSPI && CH341.BitStreamSPI(index, uint32_t(n), buffer_.data()) != 0;
        GiveText(size_t(n));
        break;
    }
    case 20:
    case 21: {
        const int64_t n = Length(TCH341APort::WB);
        if (n < 0) {
            refused = true;
            break;
        }
        const ch341::StreamSPI_t f = Function == 20 ? CH341.StreamSPI4 : CH341.StreamSPI3;
        ok = f && f(index, word(TCH341APort::WA), uint32_t(n), buffer_.data()) != 0;
        GiveText(size_t(n));
        break;
    }
    default: break;
    }
    if (refused)
        qCWarning(lcCH341A) << FunctionNames()[size_t(std::clamp(Function, 0, 21))].c_str()
                            << ": length beyond the" << int(kBufferSize) << "byte buffer, not called";
    p.Pins[TCH341APort::Error]->SetBool(!ok);
}

} // namespace vk
