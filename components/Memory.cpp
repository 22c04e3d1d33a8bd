/*
 * Implements the RAM and the ROM on a shared base: the first AddressBits() inputs form an index
 * into Contents, and Show drives the eight data outputs from one byte. The RAM adds eight data
 * inputs and a read/write pin after the address, so its address width is the input count minus 9,
 * while the ROM has only address inputs. At SimStart both forget the byte shown and reload
 * Contents from the file when LoadAtStart is set; each class saves and loads its fields in its own
 * order.
 */
#include "components/Memory.h"

#include "components/HexEditor.h"
#include "components/HexEditorModel.h"
#include "core/ClassRegistry.h"
#include "core/Publics.h"
#include "platform/Filer.h"

#include <algorithm>

namespace vk {

// 17 inputs give 8 address inputs, 8 data inputs and the read/write pin.
const TComponentRow kRamRow{
    .ClassName = "TBTRAM", .Prefix = {"RAM"}, .DefaultName = {"RAM"}, .Caption = {"RAM"},
    .HelpContext = 18385, .Inputs = 17, .Outputs = 8,
    .MinInputs = TMemoryBase::kMinBits + 9, .MaxInputs = TMemoryBase::kMaxBits + 9, .HasDialog = true};
const TComponentRow kRomRow{
    .ClassName = "TBTROM", .Prefix = {"ROM"}, .DefaultName = {"ROM"}, .Caption = {"ROM"},
    .HelpContext = 18390, .Inputs = 10, .Outputs = 8,
    .MinInputs = TMemoryBase::kMinBits, .MaxInputs = TMemoryBase::kMaxBits, .HasDialog = true};

void TMemoryBase::NameInputs()
{
    const int k = AddressBits();
    NameRun(true, 0, "A", k);
    if (InputCount > k) {
        NameRun(true, k, "Di", 8);
        NamePins(true, k + 8, {"|R/W"});
    }
}

void TMemoryBase::NameOutputs()
{
    NameRun(false, 0, "D", 8, true);
}

std::string TMemoryBase::GetHintText() const
{
    std::string hint = TBoxedBlock::GetHintText() + "\r" + std::to_string(Size()) + " Bytes";
    const size_t slash = FileName.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    if (LoadAtStart && !name.empty())
        hint += "\r" + name;
    return hint;
}

void TMemoryBase::Show(int byte)
{
    if (byte == LastByte)
        return;
    // Output 0 gets bit 7, so the byte 1 raises only output 7.
    for (int i = 0; i < 8; ++i)
        SetOutputHigh(i, ((byte >> (7 - i)) & 1) != 0);
    LastByte = byte;
}

void TMemoryBase::LoadFileAtStart()
{
    if (LoadAtStart)
        LoadMemoryFile(FindDataFile(FileName), Contents.data(), Size());
}

void TMemoryBase::WriteContents(TWriter& w) const
{
    w.Write(Contents.data(), size_t(Size()));
}

void TMemoryBase::ReadContents(TReader& r)
{
    r.Read(Contents.data(), size_t(Size()));
}

int TMemoryBase::EditProperties()
{
    return EditMemory(*this);
}

// ---- RAM ----

int TBTRAM::AddressBits() const
{
    // The input count minus the 8 data inputs and the read/write pin, clamped to 8..16: 17 inputs
    // give 8 bits, 256 bytes.
    return std::clamp(InputCount - 9, kMinBits, kMaxBits);
}

void TBTRAM::Calculate()
{
    const int k = AddressBits();
    const uint32_t address = Address();
    const bool rw = InputHigh(k + 8);
    // A high R/W shows the addressed byte; the step where it is low after having been high stores
    // the data inputs, without updating the outputs.
    if (rw)
        Show(Contents[address]);
    else if (PreviousRW)
        Contents[address] = uint8_t(InputBits(k, 8));
    PreviousRW = rw;
}

void TBTRAM::SimStart()
{
    // -1 matches no byte, so the first Calculate always writes the outputs.
    LastByte = -1;
    PreviousRW = false;
    LoadFileAtStart();
}

void TBTRAM::SaveToStream(TWriter& w) const
{
    TMemoryBase::SaveToStream(w);
    w.WriteBoolean(LoadAtStart);
    w.WriteString(FileName);
    WriteContents(w);
}

void TBTRAM::LoadFromStream(TReader& r, int version)
{
    TMemoryBase::LoadFromStream(r, version);
    // Version 1 records hold no RAM contents or file settings; the fields are read in the order
    // SaveToStream writes them.
    if (version > 1) {
        LoadAtStart = r.ReadBoolean();
        FileName = r.ReadString();
        ReadContents(r);
    }
}

// ---- ROM ----

int TBTROM::AddressBits() const
{
    return std::clamp(InputCount, kMinBits, kMaxBits);
}

void TBTROM::Calculate()
{
    Show(Contents[Address()]);
}

void TBTROM::SimStart()
{
    LastByte = -1;
    LoadFileAtStart();
}

void TBTROM::SaveToStream(TWriter& w) const
{
    TMemoryBase::SaveToStream(w);
    WriteContents(w);
    w.WriteBoolean(LoadAtStart);
    w.WriteString(FileName);
}

void TBTROM::LoadFromStream(TReader& r, int version)
{
    TMemoryBase::LoadFromStream(r, version);
    // The ROM stores its contents before the file settings, the reverse of the RAM, and reads them
    // for every version.
    ReadContents(r);
    if (version > 1) {
        LoadAtStart = r.ReadBoolean();
        FileName = r.ReadString();
    }
}

void RegisterMemoryClasses()
{
    RegisterClass<TBTRAM>();
    RegisterClass<TBTROM>();
}

} // namespace vk
