#include "components/Adder.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"

namespace vk {

// ---- adders ----

void TAdderBase::SetupAdder(const char* prefix, int bits)
{
    Bits = bits;
    Setup(prefix, 2 * bits + 1, bits + 1, 18375, false);
    NameInputs();
    NameOutputs();
}

void TAdderBase::NameInputs()
{
    NameRun(true, 0, "A", Bits);
    NameRun(true, Bits, "B", Bits);
    if (InputCount > 2 * Bits)
        In(2 * Bits).SetName("C0");
}

void TAdderBase::NameOutputs()
{
    if (OutputCount > 0)
        Out(0).SetName("C" + std::to_string(Bits));
    NameRun(false, 1, "S", Bits, true);
}

void TAdderBase::Calculate()
{
    const uint32_t sum = InputBits(0, Bits) + InputBits(Bits, Bits) + (InputHigh(2 * Bits) ? 1u : 0u);
    // Output 0 is the carry (bit n), output j the sum bit n - j.
    for (int j = 0; j <= Bits; ++j)
        SetOutputHigh(j, ((sum >> (Bits - j)) & 1u) != 0);
}

void TAdderBase::SimStart()
{
    for (int j = 0; j < OutputCount; ++j)
        SetOutputHigh(j, false);
}

// ---- comparators ----

void TComparatorBase::SetupComparator(int bits)
{
    Bits = bits;
    // The prefix follows the language in effect when the object is made.
    Setup(ByLanguage("VGL", "CMP", "CMP", TOtherLanguage::Empty), 2 * bits + 3, 3, 18380, false);
    NameInputs();
}

void TComparatorBase::NameInputs()
{
    NameRun(true, 0, "A", Bits);
    NameRun(true, Bits, "B", Bits);
    const char* cascade[] = {"A<B", "A>B", "A=B"};
    for (int i = 0; i < 3 && 2 * Bits + i < InputCount; ++i)
        In(2 * Bits + i).SetName(cascade[i]);
}

void TComparatorBase::NameOutputs()
{
    const char* names[] = {"A=B", "A>B", "A<B"};
    for (int i = 0; i < 3 && i < OutputCount; ++i)
        Out(i).SetName(names[i]);
}

void TComparatorBase::Calculate()
{
    const uint32_t a = InputBits(0, Bits), b = InputBits(Bits, Bits);
    bool eq = false, gt = false, lt = false;
    if (a < b) {
        lt = true;
    } else if (a > b) {
        gt = true;
    } else {
        const bool cLt = InputHigh(2 * Bits), cGt = InputHigh(2 * Bits + 1), cEq = InputHigh(2 * Bits + 2);
        eq = cEq || (!cLt && !cGt);
        lt = cLt && !cEq && !cGt;
        gt = cGt && !cEq;
    }
    SetOutputHigh(0, eq);
    SetOutputHigh(1, gt);
    SetOutputHigh(2, lt);
}

void TComparatorBase::SimStart()
{
    for (int j = 0; j < OutputCount; ++j)
        SetOutputHigh(j, false);
}

// ---- the five classes ----

void TBTADD2::AfterConstruction() { TAdderBase::AfterConstruction(); SetupAdder("2ADD", 2); }
void TBTADD4::AfterConstruction() { TAdderBase::AfterConstruction(); SetupAdder("4ADD", 4); }
void TBTADD8::AfterConstruction() { TAdderBase::AfterConstruction(); SetupAdder("8ADD", 8); }
void TBTVGL4::AfterConstruction() { TComparatorBase::AfterConstruction(); SetupComparator(4); }
void TBTVGL8::AfterConstruction() { TComparatorBase::AfterConstruction(); SetupComparator(8); }

std::string TBTADD2::GetDefaultName() const
{
    return ByLanguage("2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits", TOtherLanguage::Empty);
}

std::string TBTADD4::GetDefaultName() const
{
    return ByLanguage("4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits", TOtherLanguage::Empty);
}

std::string TBTADD8::GetDefaultName() const
{
    return ByLanguage("8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits", TOtherLanguage::Empty);
}

std::string TBTVGL4::GetDefaultName() const
{
    return ByLanguage("4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits", TOtherLanguage::Empty);
}

std::string TBTVGL8::GetDefaultName() const
{
    return ByLanguage("8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits", TOtherLanguage::Empty);
}

std::string TBTADD2::Caption() const { return ByLanguage("Addierer (2)", "Full Adder", "Additionneur", TOtherLanguage::Empty); }
std::string TBTADD4::Caption() const { return ByLanguage("Addierer (4)", "Full adder (4)", "Additionneur (4)", TOtherLanguage::Empty); }
std::string TBTADD8::Caption() const { return ByLanguage("Addierer (8)", "Full Adder (8)", "Additionneur (8)", TOtherLanguage::Empty); }
std::string TBTVGL4::Caption() const { return ByLanguage("Vergleicher (4)", "Comparator (4)", "Comparateur (4)", TOtherLanguage::Empty); }
std::string TBTVGL8::Caption() const { return ByLanguage("Vergleicher (8)", "Comparator (8)", "Comparateur (8)", TOtherLanguage::Empty); }

void RegisterAdderClasses()
{
    RegisterClass<TBTADD2>();
    RegisterClass<TBTADD4>();
    RegisterClass<TBTADD8>();
    RegisterClass<TBTVGL4>();
    RegisterClass<TBTVGL8>();
}

} // namespace vk
