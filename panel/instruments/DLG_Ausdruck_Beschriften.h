#pragma once
// The inscription of a printout: a headline and comment lines.
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vk {

class TprTextDlg : public QDialog {
public:
    explicit TprTextDlg(QWidget* parent = nullptr);
    void TranslateCaptions();

    void SetHeadline(const std::string& s);
    std::string Headline() const;
    void SetComments(const std::vector<std::string>& lines);
    std::vector<std::string> Comments() const;

    QLabel* Label1;
    QLineEdit* HeadlineEdit;
    QLabel* Label2;
    QPlainTextEdit* Memo1;
    QPushButton* OKBtn;
};

} // namespace vk
