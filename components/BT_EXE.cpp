/*
 * Starts a program or opens a document on a falling edge of the trigger input, by handing a
 * TStartRequest to the installed ProgramStarter. TBTEXE builds the request from its saved file,
 * parameters, action and window state. Its dialog edits these, and its stream methods keep them
 * together with a layout version in Reserved. TBTEXEPARAM reads all five parts from its inputs at
 * the moment of the edge. Both keep the last input level in LastLevel, which SimStart clears, so a
 * run that begins with the input high starts nothing until the input falls.
 */
#include "components/BT_EXE.h"

#include "core/ClassRegistry.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/Paths.h"

#include <cmath>

namespace vk {

const TComponentRow kExeRow{
    .ClassName = "TBTEXE", .Prefix = {"EXE"}, .DefaultName = {"Programm starten", "Execute", "Exécuter"},
    .HelpContext = 18555, .Inputs = 1, .Outputs = 0, .InputNames = "|E", .HasDialog = true};
const TComponentRow kExeParamRow{
    .ClassName = "TBTEXEPARAM", .Prefix = {"EXEC"}, .DefaultName = {"ShellExecute"},
    .HelpContext = 18555, .Inputs = 6, .Outputs = 0, .InputNames = "$PRG $PAR $DIR $ACT WS |E"};

namespace {

// The show commands of the desktop's window states.
constexpr int kShowNormal = 5, kShowMinimised = 6, kShowMaximised = 3;

void paintX(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(cx - 10, cy - 34, "X");
}

} // namespace

// ---- TBTEXE

void TBTEXE::AfterConstruction()
{
    TTimedBT::AfterConstruction();
    Reserved = kObjectVersion;
}

void TBTEXE::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    w.WriteString(File);
    w.WriteString(Parameters);
    w.WriteInteger(WindowState);
    w.WriteString(Verb);
}

void TBTEXE::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    // Reserved, as the base load leaves it, tells which layout follows: records of version 5 and
    // up hold the parameters and window state apart, and version 6 and up also hold the action.
    const int32_t stored = Reserved;
    File = r.ReadString();
    if (stored >= 5) {
        Parameters = r.ReadString();
        WindowState = uint8_t(r.ReadInteger());
        Verb = stored >= 6 ? r.ReadString() : std::string();
    } else {
        // Older records hold "file" and the parameters in one text. It is
        // split before the file is looked up, so that the lookup sees the
        // file's own name.
        const size_t p = File.rfind('"');
        if (p != std::string::npos) {
            // For "C:\a.exe" -x (with the path in quotes), the last quote is at index 9.
            // Parameters becomes "-x", because the character right after the quote is skipped, and
            // File becomes C:\a.exe from between the quotes.
            const size_t pos1 = p + 1;   // 1-based position of the last quote
            Parameters = pos1 + 1 <= File.size() ? File.substr(pos1 + 1, 255) : std::string();
            File = pos1 >= 2 ? File.substr(1, pos1 - 2) : std::string();
        }
        WindowState = wsMaximised;
        Verb.clear();
    }
    if (!File.empty())
        File = FindDataFile(File);
    // Whatever version the record had, the fields now hold the current layout, so Reserved is set
    // to kObjectVersion again.
    Reserved = kObjectVersion;
}

int TBTEXE::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string file = File, params = Parameters, verb = Verb;
    const std::string filter = Translate("Datei") + " (*.*)|*.*";
    box.AddFile(Translate("Datei") + " [*.*]", file, 255, 300, filter, "");
    box.AddFile(Translate("Parameter"), params, 255, 300, filter, "");
    // Listed maximised, normal, minimised.
    static constexpr int kItemOfState[] = {1, 2, 0};
    static constexpr uint8_t kStateOfItem[] = {wsMaximised, wsNormal, wsMinimised};
    // The combo lists maximised first, so kItemOfState maps a state to an item (normal 0 gives
    // item 1, maximised 2 gives item 0) and kStateOfItem maps it back. A stored state above
    // wsMaximised shows no item and stays as it is unless one is picked.
    int item = WindowState <= wsMaximised ? kItemOfState[WindowState] : -1;
    box.AddCombo(Translate("Fenster"), item,
                 {Translate("Maximiert"), Translate("Normal"), Translate("Minimiert")}, 80);
    box.AddEditCombo(Translate("Aktion"), verb, {"OPEN", "PRINT", "EXPLORE"}, 80);
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // The edited texts are taken over whatever ShowModal returns.
    File = file;
    Parameters = params;
    Verb = verb;
    if (item >= 0 && item <= 2)
        WindowState = kStateOfItem[item];
    optionRows.Apply(*this);
    return result;
}

std::string TBTEXE::GetHintText() const
{
    std::string text = TTimedBT::GetHintText();
    if (!File.empty())
        text += "\r" + ExtractFileName(File);
    return text;
}

bool TBTEXE::Request(TStartRequest& out) const
{
    static constexpr int kShow[] = {kShowNormal, kShowMinimised, kShowMaximised};
    // A state past wsMaximised has no show command, so no request is made.
    if (WindowState > wsMaximised)
        return false;
    out = {File, Parameters, {}, Verb, kShow[WindowState]};
    return true;
}

void TBTEXE::Calculate()
{
    const bool level = InputHigh(0);
    // Only a high-to-low change starts anything, and only while a program starter is installed.
    if (LastLevel && !level) {
        TStartRequest r;
        if (Request(r) && ProgramStarter())
            ProgramStarter()(r);
    }
    LastLevel = level;
}

void TBTEXE::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) { paintX(canvas, cx, cy); }

// ---- TBTEXEPARAM

TStartRequest TBTEXEPARAM::Request() const
{
    // The show value is rounded to the nearest integer and passed as the show command itself, not
    // as an index the way TBTEXE's WindowState is; 2.6 gives 3.
    return {InputText(inProgram), InputText(inParameters), InputText(inFolder), InputText(inVerb),
            int(std::nearbyint(InputValue(inShow)))};
}

void TBTEXEPARAM::Calculate()
{
    const bool level = InputHigh(inEdge);
    if (LastLevel && !level && ProgramStarter())
        ProgramStarter()(Request());
    LastLevel = level;
}

void TBTEXEPARAM::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) { paintX(canvas, cx, cy); }

void RegisterProgramStartClasses()
{
    RegisterClass<TBTEXE>();
    RegisterClass<TBTEXEPARAM>();
}

} // namespace vk
