#pragma once
// The user library component: a shared library of the user's own (the
// interface is sdk/velmarok_userlib.h) counts and names the pins and
// computes the outputs in every step. Its user values are saved with the
// project. Loading a library runs its code, so a library that a project
// names is loaded only once the user has agreed to it (UserLibraryAgreed).
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vk {

constexpr int kUserLibChannels = 101;
constexpr int kUserLibTextSize = 1001;

// One x87 extended value as the library sees it: 10 bytes, packed.
struct TExt80 {
    uint8_t Bytes[10] = {};
};
static_assert(sizeof(TExt80) == 10);
using TExtArray = std::array<TExt80, kUserLibChannels>;
using TDoubleArray = std::array<double, kUserLibChannels>;

Extended Ext80Get(const TExt80& v);
void Ext80Set(TExt80& v, Extended x);

// The 22 entry points, in the order the component keeps them.
enum TUserLibExport : int {
    ulSimStart, ulSimStop, ulCSimStart, ulCSimStop, ulNumInputs, ulNumOutputs, ulNumInputsEx,
    ulNumOutputsEx, ulCNumInputsEx, ulCNumOutputsEx, ulCalculate, ulCCalculate, ulCalculateEx,
    ulCCalculateEx, ulInputName, ulGetInputName, ulOutputName, ulGetOutputName, ulConfigure,
    ulCConfigure, ulInitValues, ulCInitValues, ulExportCount
};
const char* UserLibExportName(int e);

// A loaded library with its entry points; none of them when it failed.
class TUserLibrary {
public:
    TUserLibrary() = default;
    ~TUserLibrary() { Free(); }
    TUserLibrary(const TUserLibrary&) = delete;
    TUserLibrary& operator=(const TUserLibrary&) = delete;

    // Frees what is loaded, then loads the library the stored path names
    // ("NAME.dll" is looked for as "NAME.so") and looks up every export,
    // each under its name and then with a leading "_".
    bool Load(const std::string& path);
    void Free();
    bool Loaded() const { return handle_ != nullptr; }
    void* Entry(int e) const { return entries_[size_t(e)]; }
    template <class F> F As(int e) const { return reinterpret_cast<F>(entries_[size_t(e)]); }

private:
    void* handle_ = nullptr;
    std::array<void*, ulExportCount> entries_ = {};
};

// The file that a stored library path stands for on this system.
std::string UserLibraryFile(const std::string& storedPath);

// Whether the library file may be loaded: agreed before for this path and
// this content (SHA-256), or the user agrees now; the answer "yes" is
// remembered in the user's settings. A missing file needs no agreement
// (nothing would run).
bool UserLibraryAgreed(const std::string& file);
// Remembers the agreement without asking (the user picked the file).
void AgreeToUserLibrary(const std::string& file);

extern const TComponentRow kUserLibraryRow;

// Not a stamped class: its pin counts come from the library, not from a row.
class TBTDLL : public TGrundBT {
    VK_CLASS(TBTDLL)
public:
    TBTDLL();

    void AfterConstruction() override;
    std::string GetDefaultName() const override;

    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void Calculate() override;
    void SimStart() override;
    void SimStop() override;
    void NameInputs() override;
    void NameOutputs() override;
    bool AcceptsPinCounts(int32_t inputs, int32_t outputs) const override;
    void StandAloneFiles(std::vector<std::string>& files) const override;

    void LoadUserDLL(const std::string& path);
    void UpdatePinCounts();
    bool LibraryLoaded() const { return Library.Loaded(); }

    std::string LibraryPath;
    TUserLibrary Library;
    TExtArray ExtIn{}, ExtOut{}, ExtUser{};
    TDoubleArray DblIn{}, DblOut{}, DblUser{};

private:
    void RunStartOrStop(int plainExport, int cExport);
    void ReadInputLevels();
    void CopyUserToDouble();
    void CopyUserToExt();
    void OutputsFromExt();
    void OutputsFromDouble();
    void OutputsFromTexts(bool fromDouble);
    int InputChannels() const;
    int OutputChannels() const;

    // The text buffers and the pointers the library gets.
    std::unique_ptr<char[]> Buffers;
    std::array<char*, kUserLibChannels> TextPointers{};
};

void RegisterUserLibraryClasses();

} // namespace vk
