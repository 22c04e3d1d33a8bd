#pragma once
// What the numeric and the text input elements share: a one-line field
// styled like a display with a small accept button at its right. Typing only
// marks the field (its background turns to the inverted text colour); Enter,
// the button or leaving the field confirms it through Accept. Web pages and
// submissions are built and applied on the user-interface thread.
#include "panel/base/FP_Element.h"

#include <functional>

class QLineEdit;
class QToolButton;

namespace vk {

// A number typed or submitted: the first "," counts as the decimal point;
// blanks around it are allowed, anything else makes it no number.
bool ParseEnteredNumber(const std::string& text, double& out);
// A text as a whole number: blanks around it, an optional sign, decimal
// digits or "$" and hexadecimal digits; false for anything else (also a
// number beyond 32 bits).
bool ParseWholeNumber(const std::string& text, int32_t& out);
// The 16 x 16 picture of the accept button.
QImage ReturnGlyph();

class TEntryElement : public TFP_Element {
public:
    TEntryElement();
    ~TEntryElement() override;

    // Takes the field's text over.
    virtual void Accept() = 0;

    void SetHintergrundFarbe(TColor c) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;

    // Fired with the element whenever a value is set; the component hooks
    // itself here at the start of a run.
    std::function<void(TFP_Element&)> OnSetWert;

    TColor TextColor = 0xFFFF00;
    QLineEdit* Edit = nullptr;
    QToolButton* AcceptButton = nullptr;

    std::string FieldText() const;
    void SetFieldText(const std::string& text);
    // The field's background now: the inverted text colour while typed text
    // waits to be confirmed.
    TColor FieldBackground() const { return fieldBackground_; }
    bool WaitsForConfirmation() const { return edited_; }

protected:
    // Field background and text colour back to the element's colours.
    void ShowNormalColours();
    void FireSetWert();
    // A key other than Enter reaches the field.
    virtual void EditKeyDown() {}
    void resizeEvent(QResizeEvent* e) override;
    // The form field's name: client, panel and web name.
    std::string FormFieldName() const;

private:
    void MarkEdited();
    void SetFieldColours(TColor background, TColor text);
    void LayoutChildren();
    TColor fieldBackground_ = 0;
    bool edited_ = false;
    friend class TEntryEdit;
};

} // namespace vk
