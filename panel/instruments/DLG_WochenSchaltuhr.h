#pragma once
// The property dialog of the week and day timers: a sorted list of switch
// times edited through hour, minute and second fields, a weekday list (hidden
// for the day timer) and on/off buttons; colours with a preview, the hint
// text and the run-time flag. The list logic lives in a widget-free model.
#include "panel/instruments/SchaltZeit.h"
#include "platform/Types.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vk {

// What the editors hold.
struct TSwitchTimeEditors {
    int Hour = 0, Minute = 0, Second = 0;
    int DayIndex = 0;   // 0 Sunday .. 6 Saturday
    bool On = true;
};

class TSwitchTimeEditModel {
public:
    explicit TSwitchTimeEditModel(bool dayVisible) : DayVisible(dayVisible) {}

    // Appends the editors' entry, selected at its sorted place.
    void Add();
    // Deletes the selected line.
    void DeleteSelected();
    void DeleteAll() { List.clear(); }
    // A click on line i: marks it and loads the editors from it.
    void Click(int line);
    // An editor changed: rewrites the selected entry unless the editors are
    // being loaded.
    void ApplyEdit();
    // The line that is selected (the last marked entry); -1 for none.
    int SelectedLine() const;
    std::vector<std::string> Lines() const;
    TSchaltZeit ReadEditors() const;

    const bool DayVisible;
    TSwitchTimes List;
    TSwitchTimeEditors Editors;
    bool Loading = false;
};

class TWochenUhr_Dlg : public QDialog {
public:
    TWochenUhr_Dlg(bool dayVisible, QWidget* parent = nullptr);

    // Fills the controls from the model and the fields below.
    void Prepare();
    void SetTextColor(TColor c);
    void SetBackColor(TColor c);

    TSwitchTimeEditModel Model;
    TColor TextColor = 0;
    TColor BackColor = 0xC0C0C0;
    std::string Hint;
    bool Editable = false;
    bool EditableVisible = false;
    int32_t HelpContext = 0;

    QSpinBox *STD, *MIN, *SEK;
    QComboBox* TagCombo;
    QRadioButton *RB_Ein, *RB_Aus;
    QPushButton *NeuBtn, *DeleteBtn, *DeleteAllBtn, *Button1, *Button2;
    QListWidget* ZeitenListbox;
    QFrame *S_Vorschau, *S_Zeichen, *S_BK;
    QLabel *L_Vorschau, *L_Vorschau2;
    QLineEdit* HintEdit;
    QCheckBox* cb_Editierbar;

    void RefreshList();
    void AddClicked();
    void DeleteClicked();
    void DeleteAllClicked();
    void LineClicked(int row);
    void EditorChanged();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LoadEditors();
    void StoreEditors();
    bool filling_ = false;
};

} // namespace vk
