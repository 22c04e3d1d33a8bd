/*
 * Sends the two DAC values as one SPI bit stream on the chip's worker. MachEsJetzt reads both raw
 * pin values, and only when either differs from the pair sent last does it build the stream with
 * BuildStream and post a TDacStream job. SimStart clears LastRaw so the first step of a run always
 * sends.
 */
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

namespace {

// One stream of line states, sent on the chip's worker.
struct TDacStream final : TLibraryJob {
    uint32_t Index = 0;
    std::array<uint8_t, TSORVEK_DAC::kStreamSize> Stream{};
    int Exchange(TLibraryWorker&) override
    {
        if (CH341.BitStreamSPI)
            CH341.BitStreamSPI(Index, uint32_t(Stream.size()), Stream.data());
        return 0;
    }
};

} // namespace

TSORVEK_DAC::TSORVEK_DAC()
{
    Name = "USB DAC";
    Job = std::make_unique<TDacStream>();
    Ports.push_back(std::make_unique<TSORVEK_DAC_Port>());
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_DAC::BuildStream(int32_t rawA, int32_t rawB, std::array<uint8_t, kStreamSize>& out)
{
    // Each 12-bit value sits in bits 4..15 of a 24-bit word, and B's word also carries 0x21 in its
    // top byte. Example: rawA 4095 gives 0x00FFF0. Values over 4095 are cut to their low 12 bits.
    const uint32_t words[2] = {uint32_t(rawA & 0xFFF) * 16, (0x21u << 16) + uint32_t(rawB & 0xFFF) * 16};
    size_t k = 0;
    // 1 + 24 x 2 + 1 = 50 bytes a word and 100 for both, which is kStreamSize.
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
    // D5..D0 outputs, the converter not selected.
    if (!OpenBoard([](uint32_t index) {
            if (CH341.Set_D5_D0)
                CH341.Set_D5_D0(index, 0x3F, 0x01);
        }))
        return;
    TIOInterface::SimStart();
    Outputs().LastRaw[0] = Outputs().LastRaw[1] = -1;
}

void TSORVEK_DAC::MachEsJetzt()
{
    auto& job = static_cast<TDacStream&>(*Job);
    if (!Active() || job.Busy())
        return;
    TSORVEK_DAC_Port& p = Outputs();
    const int32_t raw[2] = {p.Pins[0]->GetRaw(), p.Pins[1]->GetRaw()};
    if (raw[0] == p.LastRaw[0] && raw[1] == p.LastRaw[1])
        return;
    // Recorded when the stream is handed over, not when it has been sent.
    p.LastRaw[0] = raw[0];
    p.LastRaw[1] = raw[1];
    job.Index = Index();
    BuildStream(raw[0], raw[1], job.Stream);
    PostJob();
}

} // namespace vk
