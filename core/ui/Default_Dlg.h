#pragma once
// The generic property dialog. Callers set the caption, add rows bound to
// their variables, show it modally (1 = OK, 2 = Cancel) and apply the
// variables. Every close frees the rows, so it is filled anew each time.
#include "core/ui/Props.h"

#include <QDialog>

#include <memory>
#include <string>

class QPushButton;
class QToolButton;

namespace vk {

class TDefault_Dlg : public QDialog {
public:
    explicit TDefault_Dlg(QWidget* parent = nullptr);
    ~TDefault_Dlg() override;

    static constexpr int ButtonPanelHeight = 47;
    static constexpr int ScrollBarExtra = 18;

    TPropScrollbox* PropScrollbox;
    QWidget* Panel1;
    QToolButton* PinBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    int HelpContext = 0;
    // Pictures that panel elements offer in image-combo rows; their owners
    // fill them.
    QList<QPixmap> MeterBitmaps;
    QList<QPixmap> ImageList1;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void ShowPinBtn(bool on);

    // Modal show through the dialog hooks; 1 for OK, 2 for Cancel.
    int ShowModal();

    // What the show event does: puts the caption on one line, limits the height
    // to three quarters of the screen, lays the rows out, fills late lists
    // and focuses the first editor.
    void PrepareShow();
    void AutoSize();
    void FocusFirstEditor();
    void SetLanguageCaptions();
    void UpdateHelpButton();
    int MaxClientHeight() const { return maxHeight_; }

    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void OKClick();
    void Relayout();
    int maxHeight_ = 400;
};

// The one instance shared by components and panel elements; created on first
// use and freed with the application.
TDefault_Dlg& Default_Dlg();
// The shared dialog made ready for one object's properties: its caption and
// the help page of the object.
TDefault_Dlg& PropertyDialog(const std::string& caption, int32_t helpContext);

// A fresh dialog for one hardware-interface edit: help context 0, the
// interface's name as caption and the pin-connections button shown.
std::unique_ptr<TDefault_Dlg> NewConfigDialog(const std::string& caption, QWidget* parent = nullptr);

} // namespace vk
