#pragma once
// A macro: a sub-circuit used as one component. Its contents live on a sheet
// of its own; its pins are the macro pin components (TBTPin) on that sheet,
// numbered 1..k in drawing order: the first half are its inputs, the second
// half its outputs.
#include "core/Iobt.h"

#include <functional>
#include <memory>
#include <string>

namespace vk {

class TDesign;
class TPlatine;
class TStream;

// The macro's panel placement stored in front of its contents. Three forms
// exist, told apart by the first integer: -2 (current), -1 (no panel number)
// and any other value, which is the panel's Left itself (oldest form).
struct TMacroPanelRecord {
    int32_t Form = -2;
    int32_t ElementId = 0;
    bool BisteTransparent = false;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t FrontplattenNR = 0;

    void Write(TWriter& w) const;        // always the -2 form
    static TMacroPanelRecord Read(TReader& r);
};

class TMakro : public TIOBauteil {
    VK_CLASS(TMakro)
public:
    // One input and one output per pin pair, as many as its pins.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return in == out; }
    using MacroEvent = std::function<void(TMakro&)>;
    using ReadHookFn = std::function<void(TMakro&, TReader&, int version)>;
    using WriteHookFn = std::function<void(const TMakro&, TWriter&)>;

    TMakro();
    ~TMakro() override;
    void AfterConstruction() override;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetDefaultName() const override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void Paint(TCanvas& canvas) override;

    // n rounded up to even; half inputs, half outputs.
    void SetPinCount(int32_t n);
    // Names the macro pin numbered n (1-based), cut to 10 characters.
    void SetPinName(int32_t n, const std::string& text);
    // The pin that macro pin number n maps to, nullptr when out of range.
    TBauteilPin* MacroPin(int32_t n);
    void SetName(const std::string& name);   // cut to 10 characters

    // The macro's own sheet, created on demand with parent as its parent.
    TPlatine& EnsureSheet(TPlatine& parent);
    TPlatine* OwnSheet() const { return ownSheet_.get(); }
    // Replaces the macro's own sheet (its old contents are freed).
    void SetOwnSheet(std::unique_ptr<TPlatine> sheet);

    void DrawStubStates(TCanvas& canvas);
    void DrawLiveStates(TCanvas& canvas);

    MacroEvent OnOpenSheet;
    MacroEvent OnNameChanged;
    ReadHookFn ReadHook;
    WriteHookFn WriteHook;
    int32_t PinCount = 2;
    TDesign* Design = nullptr;
    TDesign* ParentDesign = nullptr;
    std::string MacroName;                   // at most 10 characters
    std::vector<TBauteilPin*> InputDrivers, OutputDrivers;
    // The panel placement last read; written back when no designer fills it.
    TMacroPanelRecord PanelRecord;

private:
    std::unique_ptr<TPlatine> ownSheet_;
};

// The section an empty designer writes: no decorations, the panel fields at
// zero, no web head or foot lines. Read back by the same version gates.
void WriteEmptyDesignerSection(TWriter& w);
void ReadEmptyDesignerSection(TReader& r, int version);

} // namespace vk
