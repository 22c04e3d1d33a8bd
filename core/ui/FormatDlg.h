#pragma once
// The number-format dialog: kind, digit counts, leading zeros, plus sign,
// prefix and suffix of a TFormat, with live examples of the smallest and
// largest text. Created anew for each edit.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vk {

class TFormat;

class TFormatDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 18030;

    explicit TFormatDlg(QWidget* parent = nullptr);

    // Fills the controls from f and checks the button of its kind.
    void LoadFormat(const TFormat& f);
    // What OK writes: kind flags, digits (and decimals for fixed point),
    // prefix, suffix and plus sign.
    void StoreFormat(TFormat& f) const;

    uint8_t Flags() const { return flags_; }
    void SetAllChannelsVisible(bool on);
    bool AllChannels() const;

    QRadioButton* FixedBtn;
    QRadioButton* FloatBtn;
    QRadioButton* HexBtn;
    QRadioButton* BinBtn;
    QRadioButton* ExpBtn;
    QRadioButton* UnformBtn;
    QSpinBox* VK;
    QSpinBox* NK;
    QSpinBox* fStellen;
    QCheckBox* Zero;
    QCheckBox* cbPlus;
    QLineEdit* PrefixEdit;
    QLineEdit* SuffixEdit;
    QLabel* von; // smallest example
    QLabel* bis; // largest example
    QCheckBox* cb_AllChannels;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void SetKind(uint8_t kindBit);
    void ZeroClick();
    void UpdateExamples();

    uint8_t flags_ = 0;
};

// Edits f in place; true when OK was pressed (f unchanged otherwise). With
// allChannels given, the "assign to all channels" box is shown and its state
// returned there.
bool EditFormat(QWidget* parent, TFormat& f, const QString& caption = QString(),
                bool* allChannels = nullptr);

} // namespace vk
