#pragma once
// The "Optionen" rows at the end of a component's property dialog: the
// component's name and whether it may be set during a run. They are offered
// only outside a run and outside the stand-alone program. And the dialog of
// the components whose only setting is their input count.
#include <string>

namespace vk {

class TIOBauteil;
class TPropScrollbox;

// Whether the option rows, and the rows that change a component's pins,
// are offered now.
bool OptionRowsAllowed();

class TOptionRows {
public:
    // Adds the rows to the box when they are offered. The rows edit this
    // object's fields, so it stays where it is while the dialog is open.
    TOptionRows(TPropScrollbox& box, const TIOBauteil& component);
    TOptionRows(const TOptionRows&) = delete;
    TOptionRows& operator=(const TOptionRows&) = delete;

    // Gives the component the rows' name and run-time flag. The rows write
    // back on OK only: after Cancel these are the old values.
    void Apply(TIOBauteil& component) const;
    bool Shown() const { return shown_; }

private:
    bool shown_ = false;
    std::string label_;
    bool adjustable_ = false;
};

// Offers the input counts the component's row allows ("Eingänge") and sets
// the chosen one; returns the dialog's result.
int EditInputCount(TIOBauteil& component);

} // namespace vk
