#pragma once
// The small pop-up in which the main window and the front-panel window show
// hint texts of several lines. The owner positions and shows it.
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

private:
    std::string text_;
};

} // namespace vk
