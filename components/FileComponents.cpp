/*
 * Implements three file components on a shared base that paints a two-letter glyph, adds the file
 * name to the hint, stores the name in the project and edits it in a property dialog. The byte
 * reader and writer act on clock edges and reach the file anew for each byte through the DataFiles
 * resolvers. The line reader loads the whole file at a run's start or on a reset, then puts out
 * the line whose number its input gives.
 */
#include "components/FileComponents.h"

#include "components/DataFiles.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/Paths.h"

#include <climits>
#include <cstdio>

namespace vk {

const TComponentRow kFileReadRow{
    .ClassName = "TBTFileRead", .Prefix = {"FileRead"},
    .DefaultName = {"Datei\rBytes lesen", "File\rRead bytes", "Fichier\rLecture octets"},
    .HelpContext = 18585, .Inputs = 2, .Outputs = 9, .InputNames = "|CLK /RST", .OutputNames = "/EOF D7..0",
    .HasDialog = true};
const TComponentRow kFileWriteRow{
    .ClassName = "TBTFileWrite", .Prefix = {"FileWrite"},
    .DefaultName = {"Datei\rBytes schreiben", "File\rWrite bytes", "Ecriture octets\rdans fichier"},
    .HelpContext = 18590, .Inputs = 10, .Outputs = 0, .InputNames = "D0..7 |CLK /RST", .OutputNames = "",
    .HasDialog = true};
const TComponentRow kFileReadLineRow{
    .ClassName = "TBTFileReadLine", .Prefix = {"RDLN"},
    .DefaultName = {"Datei\rReadLine", "File\rReadLine", "Fichier\rReadLine"},
    .HelpContext = 18591, .Inputs = 2, .Outputs = 2, .InputNames = "i |RST", .OutputNames = "/EOF $LN",
    .HasDialog = true};

namespace {

constexpr char kReadFailed[] = "Failed to read file!";

} // namespace

// ---------------------------------------------------------------- common ground

void TFileBT::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TColor c = Selected ? kSelectedColor : TColor(0);
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    const auto [cx, cy] = BodyCentre();
    canvas.TextOut(cx - 20, cy - 34, Glyph());
}

std::string TFileBT::GetHintText() const
{
    std::string hint = TGrundBT::GetHintText();
    // Only the name without its folder goes into the hint, on a line of its own; an empty name
    // adds nothing.
    const std::string name = ExtractFileName(FileName);
    if (!name.empty())
        hint += "\r" + name;
    return hint;
}

void TFileBT::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteString(FileName);
}

void TFileBT::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    FileName = r.ReadString();
}

int TFileBT::EditFile(bool save)
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    const std::string file = Translate("Datei");
    // The dialog edits a copy, so FileName changes only through the assignment after the dialog
    // closes.
    std::string name = FileName;
    if (save)
        box.AddSaveFile(file + " [*.*]", name, 0, 250, file + " (*.*)|*.*", "");
    else
        box.AddFile(file + " [*.*]", name, 0, 250, file + " (*.*)|*.*", "");
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // The rows write back on OK only.
    FileName = name;
    optionRows.Apply(*this);
    return result;
}

// ---------------------------------------------------------------- read bytes

void TBTFileRead::AfterConstruction()
{
    TFileBT::AfterConstruction();
    FileName = ProgramFolder() + "Data\\Bytes.txt";
}

void TBTFileRead::SetData(uint8_t byte)
{
    // D7 is output 1, D0 output 8.
    for (int bit = 0; bit < 8; ++bit)
        SetOutputHigh(8 - bit, (byte >> bit) & 1u);
}

bool TBTFileRead::ReadByte(uint8_t& byte)
{
    byte = 0;
    const std::string path = ResolveForRead(FileName);
    if (path.empty())
        return false;
    // The resolved name is kept, so a project saved after a run names the file read.
    FileName = path;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool got = false;
    // Seeking to Position on every call is what keeps the read position without holding the file
    // open. A read past the end yields no byte and leaves Position unchanged.
    if (std::fseek(f, long(Position), SEEK_SET) == 0) {
        const int c = std::fgetc(f);
        if (c != EOF) {
            byte = uint8_t(c);
            ++Position;
            got = true;
        }
    }
    std::fclose(f);
    return got;
}

void TBTFileRead::Calculate()
{
    const bool clock = InputHigh(0);
    const bool reset = InputHigh(1);
    // Only a change of the clock does anything. On the falling edge, a high /RST reads the next
    // byte onto D7..0 and raises /EOF while bytes remain. On the rising edge /RST is sampled, and
    // a fall to low clears the data and rewinds to byte 0. Example: after a start, the clock going
    // up and then down with /RST high reads byte 0 and moves Position to 1.
    if (clock == LastClock)
        return;
    if (!clock) {
        if (reset) {
            uint8_t byte = 0;
            const bool got = ReadByte(byte);
            SetOutputHigh(0, got);
            SetData(got ? byte : 0);
        }
    } else if (reset != LastReset) {
        if (!reset) {
            SetData(0);
            Position = 0;
        }
        LastReset = reset;
    }
    LastClock = clock;
}

void TBTFileRead::SimStart()
{
    SetData(0);
    LastClock = false;
    // LastReset starts high, so a /RST held low at the first rising clock edge counts as a change
    // and rewinds.
    LastReset = true;
    Position = 0;
}

void TBTFileRead::SimStop()
{
    // The file is never kept open; a stop only forgets the position.
}

int TBTFileRead::EditProperties()
{
    return EditFile(false);
}

// ---------------------------------------------------------------- write bytes

void TBTFileWrite::AfterConstruction()
{
    TFileBT::AfterConstruction();
    FileName = "DATA\\BYTES.TXT";
}

void TBTFileWrite::Calculate()
{
    // The clock is input 8 and /RST is input 9. The rising edge appends a byte only when the /RST
    // sampled at the previous falling edge was high. The falling edge samples /RST and empties the
    // file when it has just gone low. An empty or climbing name resolves to nothing, and then
    // nothing is written.
    const bool clock = InputHigh(8);
    if (clock == LastClock)
        return;
    if (clock) {
        if (SampledReset) {
            char byte = 0;
            // Bit n comes from input n: inputs 0 and 2 high give byte 5.
            for (int bit = 0; bit < 8; ++bit)
                if (InputHigh(bit))
                    byte = char(byte | (1 << bit));
            // Opened, written and closed for every byte: the byte is on disk
            // before the next step, and other programs may read along.
            AppendToFile(ResolveForWrite(FileName), std::string_view(&byte, 1));
        }
    } else {
        SampledReset = InputHigh(9);
        if (SampledReset != LastSampledReset && !SampledReset)
            ReplaceFile(ResolveForWrite(FileName), {});
        LastSampledReset = SampledReset;
    }
    LastClock = clock;
}

void TBTFileWrite::SimStart()
{
    LastClock = false;
    // Both start high, so a /RST that is low at the first falling edge counts as a change and
    // empties the file.
    SampledReset = LastSampledReset = true;
}

void TBTFileWrite::SimStop()
{
    // Every byte closes the file; nothing is left open at a stop.
}

int TBTFileWrite::EditProperties()
{
    return EditFile(true);
}

// ---------------------------------------------------------------- read lines

std::vector<std::string> SplitTextLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string_view text(bytes);
    const bool utf8 = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (utf8)
        text.remove_prefix(3);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        lines.push_back(utf8 ? std::string(line) : Cp1252ToUtf8(line));
        // CR LF counts as one line end, but a lone CR or a lone LF also ends a line, so
        // "a\r\n\nb\n" gives "a", "" and "b". A final line end adds no empty line, because the
        // loop stops at the text's size.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    return lines;
}

void TBTFileReadLine::AfterConstruction()
{
    TFileBT::AfterConstruction();
    FileName = ProgramFolder() + "Data\\Lines.txt";
}

void TBTFileReadLine::SimStart()
{
    Lines.clear();
    const std::string path = ResolveForRead(FileName);
    // Something of that name that cannot be read as a file (a folder, a file
    // without read permission) reports itself as the one line.
    if (!path.empty() && (FileExists(path) || DirectoryExists(path))) {
        std::string bytes;
        if (ReadWholeFile(path, bytes))
            Lines = SplitTextLines(bytes);
        else
            Lines.assign(1, kReadFailed);
    }
    // Forgetting the last index makes the next step write the outputs for any index other than -1.
    // A name that resolves to nothing, or to nothing that exists, leaves Lines empty, so every
    // index is out of range.
    LastIndex = -1;
}

void TBTFileReadLine::Calculate()
{
    const Extended value = InputValue(0);
    const bool reset = InputHigh(1);
    // The reset acts on a change of level: each fall to low reloads the file through SimStart,
    // while a rise only records the level.
    if (reset != LastReset) {
        LastReset = reset;
        if (!reset)
            SimStart();
    }
    // Far outside the line numbers counts as out of range, whatever its size.
    const Extended limit = 1e9L;
    // The limits keep the value within the int32_t range before the conversion: 5e9 becomes
    // INT32_MAX, and -5e9 or a NaN becomes -1, both beyond every line.
    const int32_t index = value != value ? -1
        : value > limit ? INT32_MAX
        : value < -limit ? -1
        : int32_t(RoundHalfEven(value));
    if (index == LastIndex)
        return;
    // Index 0 is the first line. An index out of range lowers /EOF and empties the text.
    const bool outOfRange = index < 0 || size_t(index) >= Lines.size();
    SetOutputHigh(0, !outOfRange);
    SetOutputText(1, outOfRange ? std::string() : Lines[size_t(index)]);
    LastIndex = index;
}

int TBTFileReadLine::EditProperties()
{
    return EditFile(false);
}

void RegisterFileClasses()
{
    RegisterClass<TBTFileRead>();
    RegisterClass<TBTFileWrite>();
    RegisterClass<TBTFileReadLine>();
}

} // namespace vk
