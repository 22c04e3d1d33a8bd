/*
 * Builds the number-format dialog, fills it from a TFormat and writes the chosen values back.
 * flags_ holds the current kind bit and the no-leading-zeros bit. Each radio button reaches flags_
 * through SetKind, which swaps the kind bit, enables only the controls that kind uses and
 * refreshes the examples. Every other control change also rebuilds the Min/Max example labels
 * through UpdateExamples. Callers run LoadFormat before the dialog is shown and StoreFormat after
 * it is accepted; EditFormat wraps that order around RunModal.
 */
#include "core/ui/FormatDlg.h"

#include "core/ui/ModalRun.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vk {

namespace {

// Names the widget and hands the same pointer back, so a control is created, named and stored in
// one expression; the name lets findChild look the control up.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The range is set before the value, so the start value is kept within the new range.
QSpinBox* Spin(const char* name, int lo, int hi, int value)
{
    auto* s = Named(new QSpinBox, name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

} // namespace

TFormatDlg::TFormatDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormatDlg"));
    setWindowTitle(QStringLiteral("Format"));
    // Removes the title bar's "?" button from the dialog.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    FixedBtn = Named(new QRadioButton(QStringLiteral("Komma &fest:")), "FixedBtn");
    FloatBtn = Named(new QRadioButton(QStringLiteral("&Fliesskomma:")), "FloatBtn");
    HexBtn = Named(new QRadioButton(QStringLiteral("&Hex:")), "HexBtn");
    BinBtn = Named(new QRadioButton(QStringLiteral("&Bin:")), "BinBtn");
    ExpBtn = Named(new QRadioButton(QStringLiteral("&Exp:")), "ExpBtn");
    UnformBtn = Named(new QRadioButton(QStringLiteral("&Unformatiert/$String")), "UnformBtn");
    // VK allows 1 to 12 integer digits and NK 0 to 12 decimals; fStellen starts at 2, so
    // UpdateExamples always passes smallest() at least one zero.
    VK = Spin("VK", 1, 12, 4);
    NK = Spin("NK", 0, 12, 2);
    fStellen = Spin("fStellen", 2, 12, 4);
    Zero = Named(new QCheckBox(QStringLiteral("führende &Nullen unterdrücken")), "Zero");
    cbPlus = Named(new QCheckBox(QStringLiteral("&Pluszeichen anzeigen")), "cbPlus");
    PrefixEdit = Named(new QLineEdit, "PrefixEdit");
    SuffixEdit = Named(new QLineEdit, "SuffixEdit");
    von = Named(new QLabel, "von");
    bis = Named(new QLabel, "bis");
    cb_AllChannels = Named(new QCheckBox(QStringLiteral("Format für alle Kanäle &übernehmen")),
                           "cb_AllChannels");
    // Stays hidden unless SetAllChannelsVisible(true) is called.
    cb_AllChannels->setVisible(false);
    OKBtn = Named(new QPushButton(QStringLiteral("&OK")), "OKBtn");
    CancelBtn = Named(new QPushButton(QStringLiteral("&Abbrechen")), "CancelBtn");
    // Return presses OK.
    OKBtn->setDefault(true);

    auto* vkLabel = Named(new QLabel(QStringLiteral("Vorkomma")), "VKLabel");
    auto* nkLabel = Named(new QLabel(QStringLiteral("Nachkomma")), "NKLabel");
    auto* stellenLabel = Named(new QLabel(QStringLiteral("Stellen")), "StellenLabel");
    auto* prefixLabel = Named(new QLabel(QStringLiteral("Prefix:")), "PrefixLabel");
    auto* suffixLabel = Named(new QLabel(QStringLiteral("Suffix:")), "SuffixLabel");

    auto* formatGroup = Named(new QGroupBox(QStringLiteral("Format")), "FormatGroup");
    auto* g = new QGridLayout(formatGroup);
    g->addWidget(FixedBtn, 0, 0);
    g->addWidget(vkLabel, 0, 1);
    g->addWidget(VK, 0, 2);
    g->addWidget(nkLabel, 0, 3);
    g->addWidget(NK, 0, 4);
    g->addWidget(Zero, 1, 1, 1, 4);
    g->addWidget(FloatBtn, 2, 0);
    g->addWidget(HexBtn, 3, 0);
    g->addWidget(BinBtn, 4, 0);
    g->addWidget(ExpBtn, 5, 0);
    g->addWidget(stellenLabel, 2, 1);
    g->addWidget(fStellen, 2, 2);
    g->addWidget(UnformBtn, 6, 0, 1, 3);
    g->addWidget(cbPlus, 7, 0, 1, 5);

    auto* frameGroup = Named(new QGroupBox(QStringLiteral("Datenrahmen")), "DataFrameGroup");
    auto* fg = new QGridLayout(frameGroup);
    fg->addWidget(prefixLabel, 0, 0);
    fg->addWidget(PrefixEdit, 0, 1);
    fg->addWidget(suffixLabel, 1, 0);
    fg->addWidget(SuffixEdit, 1, 1);

    auto* exampleGroup = Named(new QGroupBox(QStringLiteral("Formatbeispiele")), "ExamplesGroup");
    auto* eg = new QGridLayout(exampleGroup);
    eg->addWidget(new QLabel(QStringLiteral("Min.")), 0, 0);
    eg->addWidget(von, 0, 1);
    eg->addWidget(new QLabel(QStringLiteral("Max.")), 1, 0);
    eg->addWidget(bis, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(formatGroup);
    layout->addWidget(frameGroup);
    layout->addWidget(exampleGroup);
    layout->addWidget(cb_AllChannels);
    layout->addLayout(buttons);

    // The German texts above are the default; only English and French replace them. Hex, Bin, Exp,
    // OK and, in English, the prefix and suffix labels keep their German-built text.
    const uint8_t lang = UiLanguage();
    if (lang == LangEnglish || lang == LangFrench) {
        const bool en = lang == LangEnglish;
        CancelBtn->setText(en ? QStringLiteral("&Cancel") : QStringLiteral("&Annuler"));
        FixedBtn->setText(en ? QStringLiteral("&Fixed:") : QStringLiteral("&Fixe:"));
        FloatBtn->setText(en ? QStringLiteral("F&loat:") : QStringLiteral("F&lottante:"));
        UnformBtn->setText(QStringLiteral("&Unformated/$String"));
        Zero->setText(en ? QStringLiteral("Suppress leading zero")
                         : QStringLiteral("Suppression zéro d´entête"));
        vkLabel->setText(QStringLiteral("Digits"));
        nkLabel->setText(QStringLiteral("Digits"));
        stellenLabel->setText(QStringLiteral("Digits"));
        cbPlus->setText(en ? QStringLiteral("Add ´+´ to positive values")
                           : QStringLiteral("Ajouter ´+´ aux valeurs positives"));
        frameGroup->setTitle(en ? QStringLiteral("Data frame") : QStringLiteral("Trame"));
        if (!en) {
            prefixLabel->setText(QStringLiteral("Préfixe"));
            suffixLabel->setText(QStringLiteral("Suffixe"));
        }
        exampleGroup->setTitle(en ? QStringLiteral("Format examples")
                                  : QStringLiteral("Exemples de format"));
        cb_AllChannels->setText(en ? QStringLiteral("Assign format to &all channels")
                                   : QStringLiteral("Assignez le format à &tous les canaux"));
    }

    // Each handler calls SetKind only for the button that turns on. The button that turns off in
    // the same exclusive group sends toggled(false), and that is ignored, so one click sets the
    // kind once.
    const std::pair<QRadioButton*, uint8_t> kinds[] = {
        {FixedBtn, fmtFixed}, {FloatBtn, fmtFloat},   {HexBtn, fmtHex},
        {BinBtn, fmtBinary},  {ExpBtn, fmtExponent}, {UnformBtn, fmtUnformatted},
    };
    for (auto [button, bit] : kinds)
        connect(button, &QRadioButton::toggled, this, [this, bit = bit](bool on) {
            if (on)
                SetKind(bit);
        });
    // Both boxes go to ZeroClick. It re-reads Zero and refreshes the examples, so a plus-sign
    // change redraws them too; the plus sign itself is read only in StoreFormat.
    connect(Zero, &QCheckBox::toggled, this, &TFormatDlg::ZeroClick);
    connect(cbPlus, &QCheckBox::toggled, this, &TFormatDlg::ZeroClick);
    for (QSpinBox* s : {VK, NK, fStellen})
        connect(s, &QSpinBox::valueChanged, this, &TFormatDlg::UpdateExamples);
    connect(PrefixEdit, &QLineEdit::textChanged, this, &TFormatDlg::UpdateExamples);
    connect(SuffixEdit, &QLineEdit::textChanged, this, &TFormatDlg::UpdateExamples);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // flags_ is still 0 here, so no kind branch applies and the labels show only the prefix and
    // suffix.
    UpdateExamples();
}

void TFormatDlg::SetKind(uint8_t kindBit)
{
    // Clears every kind bit in fmtKindMask and sets the new one; bits outside the mask are kept.
    flags_ = uint8_t((flags_ & ~fmtKindMask) | kindBit);
    const bool fixed = kindBit == fmtFixed;
    VK->setEnabled(fixed);
    NK->setEnabled(fixed);
    Zero->setEnabled(fixed);
    // The digit count is used by float, hex, binary and exponent; fixed has its own two spin
    // boxes, and unformatted has none.
    fStellen->setEnabled(!fixed && kindBit != fmtUnformatted);
    // Only kinds that have a sign offer the plus sign.
    cbPlus->setEnabled(kindBit == fmtFixed || kindBit == fmtFloat || kindBit == fmtExponent);
    UpdateExamples();
}

void TFormatDlg::ZeroClick()
{
    // Keeps fmtNoLeadingZeros in step with the box; UpdateExamples itself reads Zero's state
    // directly.
    if (Zero->isChecked())
        flags_ |= fmtNoLeadingZeros;
    else
        flags_ &= uint8_t(~fmtNoLeadingZeros);
    UpdateExamples();
}

void TFormatDlg::UpdateExamples()
{
    // The prefix is cut to 10 characters for the example text only; StoreFormat keeps the full
    // text.
    QString lo = PrefixEdit->text().left(10);
    QString hi = lo;
    // The sign comes right after the prefix: '-' in the smallest example, '+' in the largest. The
    // test uses flags_, so it needs a signed kind as well as the box.
    if (cbPlus->isChecked() && (flags_ & (fmtFixed | fmtFloat | fmtExponent))) {
        lo += QLatin1Char('-');
        hi += QLatin1Char('+');
    }
    const int n = fStellen->value();
    // "0," and n - 1 zeros with the last character made "1".
    auto smallest = [](int zeros) {
        QString s = QStringLiteral("0,") + QString(zeros, QLatin1Char('0'));
        s[s.size() - 1] = QLatin1Char('1');
        return s;
    };
    // Same order as FormatNumber picks its kind.
    if (flags_ & fmtUnformatted) {
        lo += QStringLiteral("\"String\"");
        hi += QStringLiteral("\"String\"");
    } else if (flags_ & fmtExponent) {
        // With n = 4, lo gets "0,001E-99" and hi gets "9,999E+99".
        lo += smallest(n - 1) + QStringLiteral("E-99");
        hi += QStringLiteral("9,") + QString(n - 1, QLatin1Char('9')) + QStringLiteral("E+99");
    } else if (flags_ & fmtFixed) {
        // With VK 4 and NK 2, lo is "0000,01" and hi is "9999,99"; with leading zeros suppressed,
        // lo becomes "0,01".
        lo += Zero->isChecked() ? QStringLiteral("0") : QString(VK->value(), QLatin1Char('0'));
        hi += QString(VK->value(), QLatin1Char('9'));
        // With NK 0, both examples are integers and no comma is added.
        if (NK->value() > 0) {
            QString d = QStringLiteral(",") + QString(NK->value(), QLatin1Char('0'));
            d[d.size() - 1] = QLatin1Char('1');
            lo += d;
            hi += QStringLiteral(",") + QString(NK->value(), QLatin1Char('9'));
        }
    } else if (flags_ & fmtFloat) {
        // With n = 4, lo is "0,001" and hi is "9999".
        lo += smallest(n - 1);
        hi += QString(n, QLatin1Char('9'));
    } else if (flags_ & fmtHex) {
        // n digits each: with n = 4, hex gives "0000" to "FFFF" and binary gives "0000" to "1111".
        lo += QString(n, QLatin1Char('0'));
        hi += QString(n, QLatin1Char('F'));
    } else if (flags_ & fmtBinary) {
        lo += QString(n, QLatin1Char('0'));
        hi += QString(n, QLatin1Char('1'));
    }
    // The suffix is added at full length, unlike the prefix.
    von->setText(lo + SuffixEdit->text());
    bis->setText(hi + SuffixEdit->text());
}

void TFormatDlg::LoadFormat(const TFormat& f)
{
    // flags_ is copied whole first, so bits no button stands for are kept until SetKind replaces
    // the kind bits.
    flags_ = f.Flags;
    const bool fixed = f.Flags & fmtFixed;
    // Only the spin boxes of f's kind are set; the others keep their values. Each setValue also
    // refreshes the examples through valueChanged.
    if (fixed) {
        VK->setValue(f.Digits);
        NK->setValue(f.Decimals);
    } else if (f.Flags & (fmtFloat | fmtExponent | fmtBinary | fmtHex)) {
        fStellen->setValue(f.Digits);
    }
    PrefixEdit->setText(QString::fromStdString(f.Prefix));
    SuffixEdit->setText(QString::fromStdString(f.Suffix));
    cbPlus->setChecked(f.PlusSign);

    // Same priority as UpdateExamples. When several kind bits are set, the first one in this order
    // is checked, and SetKind then keeps only that bit.
    const std::pair<QRadioButton*, uint8_t> kinds[] = {
        {UnformBtn, fmtUnformatted}, {ExpBtn, fmtExponent}, {FixedBtn, fmtFixed},
        {FloatBtn, fmtFloat},        {HexBtn, fmtHex},      {BinBtn, fmtBinary},
    };
    for (auto [button, bit] : kinds)
        if (f.Flags & bit) {
            // The blocker stops toggled from running SetKind a second time; SetKind is called
            // directly instead. When f has no kind bit, no button is checked and the enabled
            // states stay as they are.
            const QSignalBlocker block(button);
            button->setChecked(true);
            SetKind(bit);
            break;
        }
    Zero->setChecked(f.Flags & fmtNoLeadingZeros);
    // Setting cbPlus above may already have run ZeroClick with Zero's old state, and setChecked
    // emits nothing when the state is unchanged. So the bit is taken from f explicitly.
    flags_ = uint8_t((flags_ & ~fmtNoLeadingZeros) | (f.Flags & fmtNoLeadingZeros));
    UpdateExamples();
}

void TFormatDlg::StoreFormat(TFormat& f) const
{
    // Digits and Decimals are written only for the kind that uses them; for unformatted, f keeps
    // its old Digits, and it keeps its Decimals unless the kind is fixed.
    f.Flags = flags_;
    if (flags_ & fmtFixed) {
        f.Digits = VK->value();
        f.Decimals = NK->value();
    } else if (flags_ & (fmtFloat | fmtExponent | fmtBinary | fmtHex)) {
        f.Digits = fStellen->value();
    }
    f.Prefix = PrefixEdit->text().toStdString();
    f.Suffix = SuffixEdit->text().toStdString();
    f.PlusSign = cbPlus->isChecked();
}

void TFormatDlg::SetAllChannelsVisible(bool on)
{
    cb_AllChannels->setVisible(on);
}

bool TFormatDlg::AllChannels() const
{
    return cb_AllChannels->isChecked();
}

bool EditFormat(QWidget* parent, TFormat& f, const QString& caption, bool* allChannels)
{
    // The dialog lives only for this call.
    TFormatDlg dlg(parent);
    // An empty caption keeps the title "Format".
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.LoadFormat(f);
    dlg.SetAllChannelsVisible(allChannels != nullptr);
    // RunModal lets an installed runner answer in place of the user. On any result other than
    // Accepted, f and *allChannels are left untouched.
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    dlg.StoreFormat(f);
    if (allChannels)
        *allChannels = dlg.AllChannels();
    return true;
}

} // namespace vk
