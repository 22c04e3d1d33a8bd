#pragma once
// The jump target: puts out, as text, what the jump label of the same name
// on the same sheet receives, so a signal crosses the sheet without a wire.
// The pairing is made at every start; among labels of one name the last in
// sheet order wins.
#include "core/GrundBT.h"

namespace vk {

class TBTJump;

class TBTJumpTarget : public TGrundBT {
    VK_CLASS(TBTJumpTarget)
public:
    TBTJumpTarget();
    void AfterConstruction() override;

    void Paint(TCanvas& canvas) override;
    TRect GetBounds() const override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    // The labels of the jump labels of this target's sheet, in sheet order.
    std::vector<std::string> JumpNames() const;

    // The jump label that feeds this target in the current run; not owned.
    const TBTJump* Source = nullptr;
};

void RegisterJumpTargetClasses();

} // namespace vk
