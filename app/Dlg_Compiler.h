#pragma once
// The compiler dialog: the folder a project is compiled into, the name of the
// stand-alone program, and the list of what the build did, line by line.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vk {

class TCompiler : public QDialog {
public:
    explicit TCompiler(QWidget* parent = nullptr);
    void TranslateCaptions();

    // "Compilation_" + the project's base name; the browse button appends it
    // to the chosen folder.
    std::string FolderSuffix;
    void BrowseClick();

    // A new status line, or text appended to the last one.
    void AddStatus(const std::string& line);
    void AppendStatus(const std::string& text);
    std::vector<std::string> Status() const;

    // The build (start: also run the built program).
    std::function<void(bool start)> OnCompile;
    // The folder chooser, starting at a folder; empty when cancelled.
    std::function<std::string(const std::string& start)> ChooseFolder;

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *CompilePath, *FileEdit;
    QPushButton *BrowseBtn, *CompileBtn, *StartBtn, *CancelBtn;
    QListWidget* StatusLines;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
};

} // namespace vk
