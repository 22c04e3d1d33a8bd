#pragma once
// The small pop-up in which the main window and the front-panel window show
// hint texts of several lines. The owner positions and shows it; the box
// hides itself when the mouse leaves the window or a modal dialog opens.
#include <QWidget>

#include <string>
#include <vector>

namespace vk {

class THintBox : public QWidget {
public:
    explicit THintBox(QWidget* parent = nullptr);

    // Lines are separated by carriage returns; a trailing one starts no line.
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    static std::vector<std::string> SplitLines(const std::string& text);
    int TextHeight() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    // Hides the box when the mouse leaves its window and when a modal
    // dialog opens: a hint must not stay over what it no longer points at.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::string text_;
};

} // namespace vk
