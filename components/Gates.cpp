#include "components/Gates.h"

#include "core/Globals.h"

namespace vk {

void TGateBase::Setup(const char* prefix, int inputs, int32_t helpContext)
{
    SetInputCount(inputs);
    SetOutputCount(1);
    FrontElementClass.clear();
    Prefix = prefix;
    HasDialog = true;
    WantsTicks = false;
    HelpContext = helpContext;
}

void TGateBase::NameInputs()
{
    for (auto& p : Inputs)
        p->Name.clear();
}

void TGateBase::NameOutputs()
{
    for (auto& p : Outputs)
        p->Name.clear();
}

int TGateBase::HighInputs() const
{
    int n = 0;
    for (int i = 0; i < InputCount; ++i)
        n += InputHigh(i) ? 1 : 0;
    return n;
}

int TGateBase::EditProperties()
{
    return 0;
}

void TBTInverter::AfterConstruction()
{
    TGateBase::AfterConstruction();
    Setup("INV", 1, 18230);
    HasDialog = false;
}

std::string TBTInverter::GetDefaultName() const
{
    return Program().Language == 2 ? "Inverseur" : "Inverter";
}

void TBTAnd::AfterConstruction()
{
    TGateBase::AfterConstruction();
    Setup("AND", 2, 18235);
}

void TBTNand::AfterConstruction()
{
    TGateBase::AfterConstruction();
    Setup("NAND", 2, 18240);
}

void TBTOr::AfterConstruction()
{
    TGateBase::AfterConstruction();
    Setup("OR", 2, 18245);
}

void TBTNor::AfterConstruction()
{
    TGateBase::AfterConstruction();
    Setup("NOR", 2, 18250);
}

void TBTExor::AfterConstruction()
{
    TGateBase::AfterConstruction();
    Setup("EXOR", 2, 18255);
}

} // namespace vk
