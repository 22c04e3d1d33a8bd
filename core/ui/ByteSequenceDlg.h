#pragma once
// The dialogs in which sync sequences (TSync_Dlg) and frame prefix/suffix
// sequences (TFrame_Dlg) are typed, with a live hexadecimal preview of the
// bytes they give. Created anew for each edit.
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vk {

class TSync_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TSync_Dlg(QWidget* parent = nullptr);

    // A stored definition longer than the edit limit is kept whole.
    void SetSequence(const std::string& text);
    std::string Sequence() const;
    QString Preview() const;

    QLineEdit* SynchronEdit;
    QPlainTextEdit* HelpMemo;
    QLabel* Monitor;
    QPlainTextEdit* MonitorMemo;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void UpdatePreview();
};

class TFrame_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TFrame_Dlg(QWidget* parent = nullptr);

    void SetFrame(const std::string& prefix, const std::string& suffix);
    std::string Prefix() const;
    std::string Suffix() const;
    QString Preview() const;

    QLineEdit* PrefixEdit;
    QLineEdit* SuffixEdit;
    QPlainTextEdit* HelpMemo;
    QLabel* Monitor;
    QPlainTextEdit* MonitorMemo;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void UpdatePreview();
};

// Edit in place; true when OK was pressed (the texts unchanged otherwise).
bool EditSync(QWidget* parent, std::string& sequence, const QString& caption = QString());
bool EditFrame(QWidget* parent, std::string& prefix, std::string& suffix,
               const QString& caption = QString());

} // namespace vk
