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

class TDesign;

// Links a component and its element both ways.
void LinkFrontElement(TIOBauteil& component, TFP_Element& element);
// What the reader of a component does with its new element: the element is
// named by the component's prefix and number, belongs to the designer and
// is linked both ways.
void AttachFrontElement(TIOBauteil& component, TFP_Element& element, TDesign* designer);

} // namespace vk
