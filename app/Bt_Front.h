#pragma once
// Base of every component that owns a front-panel element: its own body
// colours and help context, and a hint that quotes the element's hint. The
// subclass sets FrontElementClass in its constructor; whoever reads or
// creates the component makes the element by that name and links both ways
// (FrontElement here, OwnerComponent on the element).
#include "core/GrundBT.h"

namespace vk {

class TBTFront : public TGrundBT {
    VK_CLASS(TBTFront)
public:
    TBTFront();
    std::string GetHintText() const override;
};

// Links a component and its element both ways.
void LinkFrontElement(TIOBauteil& component, TFP_Element& element);

} // namespace vk
