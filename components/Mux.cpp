#include "components/Mux.h"

#include "core/ClassRegistry.h"

namespace vk {

constexpr int32_t kMuxHelp = 27000;

// ---- multiplexers ----

void TMuxBase::SetupMux(const char* prefix, int selects)
{
    Selects = selects;
    Setup(prefix, 1 + selects + (1 << selects), 2, kMuxHelp, false);
    NameInputs();
}

void TMuxBase::NameInputs()
{
    if (InputCount > 0)
        In(0).SetName("EN");
    NameRun(true, 1, "S", Selects);
    NameRun(true, 1 + Selects, "D", 1 << Selects);
}

void TMuxBase::NameOutputs()
{
    if (OutputCount >= 2) {
        Out(0).SetName("/Q");
        Out(1).SetName("Q");
    }
}

void TMuxBase::Calculate()
{
    bool q = false;
    if (InputHigh(0))
        q = InputHigh(1 + Selects + int(InputBits(1, Selects)));
    SetOutputHigh(0, !q);
    SetOutputHigh(1, q);
}

void TMuxBase::SimStart()
{
    SetOutputHigh(0, true);
    SetOutputHigh(1, false);
}

// ---- demultiplexers ----

void TDemuxBase::SetupDemux(const char* prefix, int selects)
{
    Selects = selects;
    Setup(prefix, 1 + selects, 1 << selects, kMuxHelp, false);
    NameInputs();
    NameOutputs();
}

void TDemuxBase::NameInputs()
{
    if (InputCount > 0)
        In(0).SetName("EN");
    NameRun(true, 1, "S", Selects);
}

void TDemuxBase::NameOutputs()
{
    NameRun(false, 0, "Q", OutputCount, true);
}

void TDemuxBase::WriteCode(int32_t code)
{
    // Output pin i is "Q<n-1-i>": the selected one counts from the bottom.
    const int n = OutputCount;
    for (int i = 0; i < n; ++i)
        SetOutputHigh(i, n - 1 - i == code);
    Code = code;
}

void TDemuxBase::Calculate()
{
    const int32_t code = InputHigh(0) ? int32_t(InputBits(1, Selects)) : -1;
    if (code != Code)
        WriteCode(code);
}

void TDemuxBase::SimStart()
{
    WriteCode(-1);
}

// ---- the eight classes ----

void TBTMUX2::AfterConstruction() { TMuxBase::AfterConstruction(); SetupMux("2MUX", 1); }
void TBTMUX4::AfterConstruction() { TMuxBase::AfterConstruction(); SetupMux("4MUX", 2); }
void TBTMUX8::AfterConstruction() { TMuxBase::AfterConstruction(); SetupMux("8MUX", 3); }
void TBTMUX16::AfterConstruction() { TMuxBase::AfterConstruction(); SetupMux("16MUX", 4); }
void TBTDMUX2::AfterConstruction() { TDemuxBase::AfterConstruction(); SetupDemux("2DMX", 1); }
void TBTDMUX4::AfterConstruction() { TDemuxBase::AfterConstruction(); SetupDemux("4DMX", 2); }
void TBTDMUX8::AfterConstruction() { TDemuxBase::AfterConstruction(); SetupDemux("8DMX", 3); }
void TBTDMUX16::AfterConstruction() { TDemuxBase::AfterConstruction(); SetupDemux("16DMX", 4); }

std::string TBTMUX2::GetDefaultName() const
{
    return ByLanguage("2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux", TOtherLanguage::Empty);
}

std::string TBTMUX4::GetDefaultName() const
{
    return ByLanguage("4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux", TOtherLanguage::Empty);
}

std::string TBTMUX8::GetDefaultName() const
{
    return ByLanguage("8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux", TOtherLanguage::Empty);
}

std::string TBTMUX16::GetDefaultName() const
{
    return ByLanguage("16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux", TOtherLanguage::Empty);
}

std::string TBTDMUX2::GetDefaultName() const
{
    return ByLanguage("2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer", "Démultiplexeur\r2 canaux", TOtherLanguage::Empty);
}

std::string TBTDMUX4::GetDefaultName() const
{
    return ByLanguage("4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer", "Démultiplexeur\r4 canaux", TOtherLanguage::Empty);
}

std::string TBTDMUX8::GetDefaultName() const
{
    return ByLanguage("8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer", "Démultiplexeur\r8 canaux", TOtherLanguage::Empty);
}

std::string TBTDMUX16::GetDefaultName() const
{
    return ByLanguage("16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer", "Démultiplexeur\r16 canaux", TOtherLanguage::Empty);
}

void RegisterMuxClasses()
{
    RegisterClass<TBTMUX2>();
    RegisterClass<TBTMUX4>();
    RegisterClass<TBTMUX8>();
    RegisterClass<TBTMUX16>();
    RegisterClass<TBTDMUX2>();
    RegisterClass<TBTDMUX4>();
    RegisterClass<TBTDMUX8>();
    RegisterClass<TBTDMUX16>();
}

} // namespace vk
