#include "hardware/usb/io_SORVEK_DAC.h"

#include "hardware/usb/DLL_CH341A.h"

namespace vk {

TSORVEK_DAC_Port::TSORVEK_DAC_Port()
{
    Name = "DAC";
    for (const char* n : {"A", "B"}) {
        TPin* p = AddPin(std::string("DAC ") + n, n, 0, 4.095L, true);
        p->RawMin = 0;
        p->RawMax = 4095;
    }
    SetInputPort(false);
}

TSORVEK_DAC::TSORVEK_DAC()
{
    Name = "USB DAC";
    Ports.push_back(std::make_unique<TSORVEK_DAC_Port>());
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_DAC::BuildStream(int32_t rawA, int32_t rawB, std::array<uint8_t, kStreamSize>& out)
{
    const uint32_t words[2] = {uint32_t(rawA & 0xFFF) * 16, (0x21u << 16) + uint32_t(rawB & 0xFFF) * 16};
    size_t k = 0;
    for (uint32_t w : words) {
        out[k++] = 0x00;
        for (int bit = 23; bit >= 0; --bit) {
            const uint8_t d = (w >> bit) & 1 ? 0x10 : 0x00;
            out[k++] = d;
            out[k++] = d | 0x04;
        }
        out[k++] = 0x01;
    }
}

void TSORVEK_DAC::SimStart()
{
    if (!OpenBoard())
        return;
    TIOInterface::SimStart();
    // D5..D0 outputs, the converter not selected.
    if (CH341.Set_D5_D0)
        CH341.Set_D5_D0(Index(), 0x3F, 0x01);
    Outputs().LastRaw[0] = Outputs().LastRaw[1] = -1;
}

void TSORVEK_DAC::MachEsJetzt()
{
    if (!Active())
        return;
    TSORVEK_DAC_Port& p = Outputs();
    const int32_t raw[2] = {p.Pins[0]->GetRaw(), p.Pins[1]->GetRaw()};
    if (raw[0] == p.LastRaw[0] && raw[1] == p.LastRaw[1])
        return;
    p.LastRaw[0] = raw[0];
    p.LastRaw[1] = raw[1];
    BuildStream(raw[0], raw[1], stream_);
    if (CH341.BitStreamSPI)
        CH341.BitStreamSPI(Index(), uint32_t(kStreamSize), stream_.data());
}

} // namespace vk
