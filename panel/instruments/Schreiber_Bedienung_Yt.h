#pragma once
// The control bar of the Y(t) recorder: two rows of buttons, the time-base
// list, the status and the read-out. Every button carries the tag its owner
// acts on.
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QToolButton;

namespace vk {

class TYT_Control : public QWidget {
public:
    explicit TYT_Control(QWidget* parent = nullptr);

    // Every button's click, with the button's tag.
    std::function<void(int tag)> OnButton;
    // The button that carries a tag; nullptr for none.
    QToolButton* ButtonOfTag(int tag) const;
    void SetHints(int language);

    QWidget* P_Speedbar;
    QToolButton *SB_Start, *SB_Stop, *SB_ZoomAll, *SB_Print, *SB_Save, *SB_Load, *SB_YRange,
        *SB_Clipboard, *SB_ZoomPlus, *SB_ZoomMinus, *SB_Play, *sb_ZoomReset, *sb_PageMinus,
        *sb_PagePlus, *sb_ZoomXPlus, *sb_ZoomXMinus;
    QComboBox* TB_Combo;
    QLabel* Label1;
    QWidget* Panel1;
    QLabel *StatusLabel, *xPosLabel, *yPosLabel;
    std::vector<QToolButton*> Buttons;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace vk
