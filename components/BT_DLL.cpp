/*
 * Loads a user's shared library, looks up a fixed set of exported entry points and runs a
 * component through them. Loading the library and agreeing to it are separate steps: before a
 * project load runs any library code, UserLibraryAgreed compares the file's SHA-256 with the value
 * remembered in an INI file and otherwise asks the user. TBTDLL keeps matching extended and double
 * arrays for inputs, outputs and user values, and copies between them around each call, so the
 * plain exports see TExt80 values and the C exports see doubles. Library output i drives the pins
 * in reverse order, and the text exports get one fixed-size buffer per channel through
 * TextPointers.
 */
#include "components/BT_DLL.h"
#include "components/DLG_DLL.h"
#include "core/ClassRegistry.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace vk {

const TComponentRow kUserLibraryRow{
    .ClassName = "TBTDLL", .Prefix = {"DLL", "DLL", "DLL"},
    .DefaultName = {"DLL-Import", "DLL import", "Import DLL"},
    .HelpContext = 18515, .Inputs = 0, .Outputs = 0, .HasDialog = true};

namespace {

// Kept in Reserved; LoadFromStream reads the user values only from records written with this
// version or a later one.
constexpr int kClassDataVersion = 5;
// Older libraries returned counts of up to 255; more than the arrays hold
// are not used.
constexpr int32_t kMaxStoredPins = 255;

// The order must match the ul export indices, because Load stores the lookup of kExportNames[e] in
// entries_[e], and the component fetches its entries by those indices.
const char* const kExportNames[ulExportCount] = {
    "SimStart", "SimStop", "CSimStart", "CSimStop", "NumInputs", "NumOutputs", "NumInputsEx",
    "NumOutputsEx", "CNumInputsEx", "CNumOutputsEx", "Calculate", "CCalculate", "CalculateEx",
    "CCalculateEx", "InputName", "GetInputName", "OutputName", "GetOutputName", "Configure",
    "CConfigure", "InitValues", "CInitValues"};

using CountFn = uint8_t (*)();
using CountExFn = uint8_t (*)(TExt80*);
using CCountExFn = uint8_t (*)(double*);
using NameFn = void (*)(int32_t, uint8_t*);
using GetNameFn = void (*)(int32_t, char*);
using InitFn = void (*)(TExt80*, TExt80*);
using CInitFn = void (*)(double*, double*);
using RunFn = void (*)(TExt80*, TExt80*, TExt80*);
using CRunFn = void (*)(double*, double*, double*);
using RunExFn = void (*)(TExt80*, TExt80*, TExt80*, char**);
using CRunExFn = void (*)(double*, double*, double*, char**);

// Only the subject is lowered, so the tail must be given in lower case; "LIB.DLL" matches ".dll".
bool endsWithNoCase(const std::string& s, std::string_view tail)
{
    if (s.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

std::string fileTitle(const std::string& path)
{
    // The file name without its folder and with its extension removed, used as the caption in
    // Paint.
    const std::string name = ExtractFileName(path);
    const std::string ext = ExtractFileExt(name);
    return name.substr(0, name.size() - ext.size());
}

std::string fileSha256(const std::string& file)
{
    // An unreadable file gives an empty string, which never matches a stored sum and is never
    // stored.
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex().toStdString();
}

const char* const kAgreedSection = "Agreed";

std::string agreementFile()
{
    return SettingsFile("Settings/UserLibraries.ini");
}

} // namespace

Extended Ext80Get(const TExt80& v)
{
    // Copies the stored bytes over an Extended that starts at zero; Ext80Set copies the same
    // number of bytes back.
    Extended x = 0;
    std::memcpy(&x, v.Bytes, sizeof v.Bytes);
    return x;
}

void Ext80Set(TExt80& v, Extended x)
{
    std::memcpy(v.Bytes, &x, sizeof v.Bytes);
}

const char* UserLibExportName(int e)
{
    // An index out of range gives an empty name instead of reading past the table.
    return e >= 0 && e < ulExportCount ? kExportNames[e] : "";
}

// ---------------------------------------------------------------- library

std::string UserLibraryFile(const std::string& storedPath)
{
    // A project may store a Windows library name; a ".dll" suffix in any case becomes ".so", so
    // "Filter.DLL" loads "Filter.so".
    std::string local = ToLocalPath(storedPath);
    if (endsWithNoCase(local, ".dll"))
        local = ChangeFileExt(local, ".so");
    return local;
}

bool TUserLibrary::Load(const std::string& path)
{
    // The previous library is always freed first, so a failed load leaves no entries set.
    Free();
    const std::string file = UserLibraryFile(path);
    if (file.empty())
        return false;
    // A name without a folder would make dlopen search the system's
    // libraries; the user's library is always a file.
    const std::string local = file.find('/') == std::string::npos ? "./" + file : file;
    handle_ = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return false;
    // Each export is looked up by its plain name and then with a leading underscore; an export
    // that is absent stays null, and the component tests every entry before calling it.
    for (int e = 0; e < ulExportCount; ++e) {
        void* p = dlsym(handle_, kExportNames[e]);
        if (!p)
            p = dlsym(handle_, ("_" + std::string(kExportNames[e])).c_str());
        entries_[size_t(e)] = p;
    }
    return true;
}

void TUserLibrary::Free()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    entries_.fill(nullptr);
}

bool UserLibraryAgreed(const std::string& file)
{
    // An empty or missing file needs no agreement because there is nothing to load; a true result
    // here does not mean the library exists.
    if (file.empty() || !FileExists(file))
        return true;
    const std::string sum = fileSha256(file);
    TIniFile ini(agreementFile());
    // Agreement is keyed by both path and content, so a changed file at the same path is asked
    // about again.
    if (!sum.empty() && ini.ReadString(kAgreedSection, file, "") == sum)
        return true;
    std::string text = ByLanguage(
        "Das Projekt verwendet die Bibliothek\r\"%1\".\rBeim Laden wird ihr Programmcode ausgeführt. "
        "Laden Sie sie nur, wenn Sie ihrer Herkunft vertrauen.\r\rBibliothek laden?",
        "The project uses the library\r\"%1\".\rLoading it runs its code. Load it only if you trust "
        "where it comes from.\r\rLoad the library?",
        "Le projet utilise la bibliothèque\r\"%1\".\rSon chargement exécute son code. Ne la chargez que "
        "si vous faites confiance à sa provenance.\r\rCharger la bibliothèque ?");
    // The path takes the place of the %1 marker in the text for the chosen language.
    text.replace(text.find("%1"), 2, file);
    const int answer = MessageBox(text, ByLanguage("DLL-Import", "DLL import", "Import DLL"),
                                  MB_YESNO | MB_DEFBUTTON2, MB_ICONWARNING);
    if (answer != IDYES)
        return false;
    AgreeToUserLibrary(file);
    return true;
}

void AgreeToUserLibrary(const std::string& file)
{
    const std::string sum = fileSha256(file);
    if (sum.empty())
        return;
    try {
        TIniFile ini(agreementFile());
        ini.WriteString(kAgreedSection, file, sum);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // Not remembered: the user is asked again next time.
    }
}

// ---------------------------------------------------------------- component

TBTDLL::TBTDLL() : Buffers(new char[size_t(kUserLibChannels) * kUserLibTextSize]())
{
    // Reserved carries the class-data version; LoadFromStream reads the stored version from it
    // after the base load and then restores this value.
    Reserved = kClassDataVersion;
    // Each text pointer starts at its own slice of the shared buffer, which begins zero-filled.
    for (int i = 0; i < kUserLibChannels; ++i)
        TextPointers[size_t(i)] = Buffers.get() + size_t(i) * kUserLibTextSize;
}

void TBTDLL::AfterConstruction()
{
    TGrundBT::AfterConstruction();
    // GetDefaultName reads kUserLibraryRow directly, because Row is cleared here.
    ApplyRow(kUserLibraryRow);
    Row = nullptr;
}

std::string TBTDLL::GetDefaultName() const
{
    return kUserLibraryRow.DefaultName.Pick();
}

int TBTDLL::InputChannels() const
{
    // Pins beyond kUserLibChannels exist only as counts; the arrays are indexed only below this
    // limit.
    return std::min(InputCount, kUserLibChannels);
}

int TBTDLL::OutputChannels() const
{
    return std::min(OutputCount, kUserLibChannels);
}

bool TBTDLL::AcceptsPinCounts(int32_t inputs, int32_t outputs) const
{
    // A stored record may have up to 255 pins on each side, even though only kUserLibChannels of
    // them exchange values.
    return inputs >= 0 && inputs <= kMaxStoredPins && outputs >= 0 && outputs <= kMaxStoredPins;
}

void TBTDLL::LoadUserDLL(const std::string& path)
{
    Library.Free();
    LibraryPath = path;
    Library.Load(path);
    UpdatePinCounts();
    // InitValues lets the library fill the first outputs and the user values. The C variant works
    // on doubles, so the user values are copied to double before the call and back after it.
    if (auto f = Library.As<InitFn>(ulInitValues))
        f(ExtOut.data(), ExtUser.data());
    if (auto f = Library.As<CInitFn>(ulCInitValues)) {
        CopyUserToDouble();
        f(DblOut.data(), DblUser.data());
        CopyUserToExt();
    }
}

void TBTDLL::UpdatePinCounts()
{
    // Dropping both counts to 0 first means every pin is created, and named, afresh.
    SetInputCount(0);
    SetOutputCount(0);
    // Later exports override earlier ones: a C count export wins over the extended one, which wins
    // over the plain one. Counts come back as uint8_t, so 0 to 255, and with no count export the
    // component has no pins.
    int in = 0, out = 0;
    if (auto f = Library.As<CountFn>(ulNumInputs))
        in = f();
    if (auto f = Library.As<CountFn>(ulNumOutputs))
        out = f();
    if (auto f = Library.As<CountExFn>(ulNumInputsEx))
        in = f(ExtUser.data());
    if (auto f = Library.As<CountExFn>(ulNumOutputsEx))
        out = f(ExtUser.data());
    if (auto f = Library.As<CCountExFn>(ulCNumInputsEx))
        in = f(DblUser.data());
    if (auto f = Library.As<CCountExFn>(ulCNumOutputsEx))
        out = f(DblUser.data());
    // SetInputCount names the new pins itself.
    SetInputCount(std::min(in, kUserLibChannels));
    SetOutputCount(std::min(out, kUserLibChannels));
}

void TBTDLL::NameInputs()
{
    const auto name = Library.As<NameFn>(ulInputName);
    const auto getName = Library.As<GetNameFn>(ulGetInputName);
    for (int i = 0; i < InputChannels(); ++i) {
        if (name) {
            // The plain name export fills a length-prefixed string: byte 0 holds the length and
            // the text follows, so at most 255 bytes are read.
            uint8_t s[256] = {};
            name(i, s);
            In(i).SetName(Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(s + 1), s[0])));
        }
        // When both exports exist, the null-terminated one is called second and its name wins.
        if (getName) {
            char s[257] = {};
            getName(i, s);
            // Ending the text at byte 255 caps the name even if the library wrote no terminator
            // inside the buffer.
            s[255] = 0;
            In(i).SetName(Cp1252ToUtf8(s));
        }
    }
}

void TBTDLL::NameOutputs()
{
    const auto name = Library.As<NameFn>(ulOutputName);
    const auto getName = Library.As<GetNameFn>(ulGetOutputName);
    const int n = OutputChannels();
    for (int i = 0; i < n; ++i) {
        // Library output i drives pin OutputCount - 1 - i, so with 3 outputs library output 0 is
        // pin 2.
        TBauteilPin& pin = Out(OutputCount - 1 - i);
        if (name) {
            uint8_t s[256] = {};
            name(i, s);
            pin.SetName(Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(s + 1), s[0])));
        }
        if (getName) {
            char s[257] = {};
            getName(i, s);
            s[255] = 0;
            pin.SetName(Cp1252ToUtf8(s));
        }
    }
}

void TBTDLL::CopyUserToDouble()
{
    // Every user slot is converted, not only those up to the pin counts, because the library sees
    // the whole array, including slot 100, which holds Number.
    for (int i = 0; i < kUserLibChannels; ++i)
        DblUser[size_t(i)] = double(Ext80Get(ExtUser[size_t(i)]));
}

void TBTDLL::CopyUserToExt()
{
    for (int i = 0; i < kUserLibChannels; ++i)
        Ext80Set(ExtUser[size_t(i)], DblUser[size_t(i)]);
}

void TBTDLL::ReadInputLevels()
{
    for (int i = 0; i < InputChannels(); ++i) {
        const Extended v = InputLevel(i);
        Ext80Set(ExtIn[size_t(i)], v);
        DblIn[size_t(i)] = double(v);
    }
}

void TBTDLL::OutputsFromExt()
{
    for (int i = 0; i < OutputChannels(); ++i)
        SetOutputValue(OutputCount - 1 - i, Ext80Get(ExtOut[size_t(i)]));
}

void TBTDLL::OutputsFromDouble()
{
    for (int i = 0; i < OutputChannels(); ++i)
        SetOutputValue(OutputCount - 1 - i, DblOut[size_t(i)]);
}

void TBTDLL::OutputsFromTexts(bool fromDouble)
{
    for (int i = 0; i < OutputChannels(); ++i) {
        char* text = TextPointers[size_t(i)];
        // A library may have written to its last byte.
        text[kUserLibTextSize - 1] = 0;
        SetOutputText(OutputCount - 1 - i, Cp1252ToUtf8(text));
        // The value is set after the text, from whichever array the calling export filled.
        SetOutputValue(OutputCount - 1 - i, fromDouble ? Extended(DblOut[size_t(i)]) : Ext80Get(ExtOut[size_t(i)]));
    }
}

void TBTDLL::RunStartOrStop(int plainExport, int cExport)
{
    ReadInputLevels();
    // Slot 100 of the user values carries Number to the library on every call.
    Ext80Set(ExtUser[100], Number);
    // When both a plain and a C export exist, both run, the C one last, so its outputs are the
    // ones left on the pins.
    if (auto f = Library.As<RunFn>(plainExport)) {
        f(ExtIn.data(), ExtOut.data(), ExtUser.data());
        OutputsFromExt();
    }
    if (auto f = Library.As<CRunFn>(cExport)) {
        CopyUserToDouble();
        f(DblIn.data(), DblOut.data(), DblUser.data());
        OutputsFromDouble();
        CopyUserToExt();
    }
}

void TBTDLL::SimStart()
{
    // TextPointers is handed to the library as a writable array, so the pointers are set back to
    // the buffers before each run.
    for (int i = 0; i < kUserLibChannels; ++i)
        TextPointers[size_t(i)] = Buffers.get() + size_t(i) * kUserLibTextSize;
    RunStartOrStop(ulSimStart, ulCSimStart);
}

void TBTDLL::SimStop()
{
    RunStartOrStop(ulSimStop, ulCSimStop);
}

void TBTDLL::Calculate()
{
    for (int i = 0; i < InputChannels(); ++i) {
        const Extended v = InputLevel(i);
        Ext80Set(ExtIn[size_t(i)], v);
        DblIn[size_t(i)] = double(v);
        // A buffer holds 1000 characters; a longer text is cut.
        const std::string text = Utf8ToCp1252(InputText(i));
        // The text is converted to code page 1252 before it is cut, so the limit counts bytes
        // after conversion.
        const size_t n = std::min(text.size(), size_t(kUserLibTextSize - 1));
        char* buffer = Buffers.get() + size_t(i) * kUserLibTextSize;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    Ext80Set(ExtUser[100], Number);
    // Up to four exports run in turn on the shared arrays, so each one sees the outputs and user
    // values the one before it left, and the last one to run sets the pins.
    if (auto f = Library.As<RunFn>(ulCalculate)) {
        f(ExtIn.data(), ExtOut.data(), ExtUser.data());
        OutputsFromExt();
    }
    if (auto f = Library.As<CRunFn>(ulCCalculate)) {
        CopyUserToDouble();
        f(DblIn.data(), DblOut.data(), DblUser.data());
        OutputsFromDouble();
        CopyUserToExt();
    }
    // The Ex exports also receive TextPointers, and their output texts are read back from the same
    // buffers that carried the input texts.
    if (auto f = Library.As<RunExFn>(ulCalculateEx)) {
        f(ExtIn.data(), ExtOut.data(), ExtUser.data(), TextPointers.data());
        OutputsFromTexts(false);
    }
    if (auto f = Library.As<CRunExFn>(ulCCalculateEx)) {
        CopyUserToDouble();
        f(DblIn.data(), DblOut.data(), DblUser.data(), TextPointers.data());
        OutputsFromTexts(true);
        CopyUserToExt();
    }
}

void TBTDLL::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    // The caption is the library's file name without folder or extension, drawn in the selection
    // colour while the component is selected.
    DrawVerticalCaption(canvas, fileTitle(LibraryPath), Selected ? kSelectedColor : clBlack);
}

std::string TBTDLL::GetHintText() const
{
    std::string hint = TGrundBT::GetHintText();
    const std::string name = ExtractFileName(LibraryPath);
    if (!name.empty())
        hint += "\r" + name;
    return hint;
}

void TBTDLL::StandAloneFiles(std::vector<std::string>& files) const
{
    // The file is listed as it will actually be loaded, with ".dll" already turned into ".so".
    if (!LibraryPath.empty())
        files.push_back(UserLibraryFile(LibraryPath));
}

void TBTDLL::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteString(LibraryPath);
    // Every user value is written, slot 100 included, and LoadFromStream reads them back in the
    // same order.
    for (const TExt80& v : ExtUser)
        w.WriteFloat(Ext80Get(v));
}

void TBTDLL::LoadFromStream(TReader& r, int version)
{
    // The base load overwrites Reserved with the stored version, which is kept for the check below
    // and then replaced with this class's own version.
    const int32_t ownVersion = Reserved;
    TGrundBT::LoadFromStream(r, version);
    const int32_t storedVersion = Reserved;
    const std::string path = LibraryPath = r.ReadString();
    // A stored path is resolved through FindDataFile, and it is the resolved location, not the
    // stored one, that becomes LibraryPath in both branches.
    const std::string resolved = path.empty() ? path : FindDataFile(path);
    // Opening a project must not run a library's code behind the user's
    // back. Refused, the component keeps its pins as stored and stays
    // inactive, so that saving the project again loses nothing.
    const bool agreed = UserLibraryAgreed(UserLibraryFile(resolved));
    if (agreed) {
        LoadUserDLL(resolved);
    } else {
        Library.Free();
        LibraryPath = resolved;
    }
    // Older records carry no user values, so the fields keep whatever the constructor or
    // InitValues left in them.
    if (storedVersion >= kClassDataVersion)
        for (TExt80& v : ExtUser)
            Ext80Set(v, r.ReadFloat());
    CopyUserToDouble();
    // The pin counts are worked out again once the stored user values are in place, because the Ex
    // count exports read them; a refused library keeps the counts read from the record.
    if (agreed)
        UpdatePinCounts();
    Reserved = ownVersion;
}

int TBTDLL::EditProperties()
{
    TDLLDlg dlg;
    // The dialog receives pointers to the live user arrays, so it can change them in place.
    Ext80Set(ExtUser[100], Number);
    dlg.Path = LibraryPath;
    CopyUserToDouble();
    dlg.ExtUser = ExtUser.data();
    dlg.DblUser = DblUser.data();
    dlg.FormShow();
    const int result = DlgRunModal(dlg);
    // Only a result of 1 reloads the library and rebuilds the pins.
    if (result == 1) {
        // Values CConfigure just set would otherwise be overwritten from the
        // extended ones when the reload calls CInitValues.
        if (dlg.ConfiguredC)
            CopyUserToExt();
        // As when a project is loaded, Allowed decides whether the library's code may run;
        // otherwise only its path is kept.
        if (dlg.Allowed) {
            LoadUserDLL(dlg.Path);
        } else {
            Library.Free();
            LibraryPath = dlg.Path;
        }
        // With a CConfigure export present, the double values are taken as the current ones after
        // the reload.
        if (Library.Entry(ulCConfigure))
            CopyUserToExt();
        UpdatePinCounts();
    }
    dlg.FormClose();
    return result;
}

void RegisterUserLibraryClasses()
{
    RegisterClass<TBTDLL>();
}

} // namespace vk
