#pragma once
// The program-start components: a falling edge starts a program or opens a
// document. TBTEXE takes file, parameters, window and action from its
// dialog, TBTEXEPARAM from its inputs at the moment of the edge. What was
// started is neither waited for nor watched.
#include "components/ProgramStart.h"
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <string>

namespace vk {

extern const TComponentRow kExeRow, kExeParamRow;

class TBTEXE : public TStamped<TTimedBT, kExeRow> {
    VK_CLASS(TBTEXE)
public:
    static constexpr int32_t kObjectVersion = 6;
    enum : uint8_t { wsNormal = 0, wsMinimised = 1, wsMaximised = 2 };

    void AfterConstruction() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void SimStart() override { LastLevel = false; }
    void Calculate() override;

    // The request a falling edge makes now; false for a window state that
    // starts nothing.
    bool Request(TStartRequest& out) const;

    bool LastLevel = false;
    std::string File, Parameters, Verb;
    uint8_t WindowState = wsNormal;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

class TBTEXEPARAM : public TStamped<TTimedBT, kExeParamRow> {
    VK_CLASS(TBTEXEPARAM)
public:
    enum { inProgram, inParameters, inFolder, inVerb, inShow, inEdge };

    void SimStart() override { LastLevel = false; }
    void Calculate() override;
    TStartRequest Request() const;

    bool LastLevel = false;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

void RegisterProgramStartClasses();

} // namespace vk
