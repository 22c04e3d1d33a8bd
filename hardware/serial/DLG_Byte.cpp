/*
 * Builds the dialog for editing byte sequences. It holds a 257-row, two-column table: row 0 is a
 * fixed header, and rows 1..256 hold the sequence texts for input values $00..$FF. Below the table
 * sit a help text, a read-only hex preview and OK/Cancel buttons. SetSequences and Sequences use
 * the same index, so vector entry i is row i; entry 0 is never read in and is always written back
 * as " Definition". Every change of the current cell or of a cell's text recomputes the preview
 * from the current row.
 */
#include "hardware/serial/DLG_Byte.h"

#include "core/ByteSequence.h"
#include "core/Translation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace vk {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const char* HelpText()
{
    return ByLanguage(
        "Sie können 256 Bytefolgen definieren. Verwenden Sie\n"
        "- Textkonstanten in Anführungszeichen: \"Hallo\"\n"
        "- Bytewerte dezimal: 127\n"
        "- Bytewerte hexadezimal: $0D $10\n"
        "\n"
        "Trennen Sie die Werte durch Leerzeichen.\n"
        "Der Eingangswert wählt die Bytefolge.",
        "You may define 256 byte sequences. Format:\n"
        "\n"
        "- Text constants in quotation marks: \"Hello\"\n"
        "- Byte value in decimal format: 127\n"
        "- Byte value in hexadecimal format: $0D $10\n"
        "\n"
        "Separate values with SPACE.",
        "Vous pouvez définir une séquence de 256 octets. Format:\n"
        "\n"
        "- Texte entre parenthèses: \"Hello\"\n"
        "- Valeur décimale: 127\n"
        "- valeur héxadecimale: $0D $10\n"
        "\n"
        "Séparez les valeurs avec des espaces.");
}

} // namespace

TByte_Dlg::TByte_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("Byte_Dlg");
    setWindowTitle(Q(ByLanguage("Bytefolgen definieren", "Byte sequences", "Séquence d´octets")));
    Grid = new QTableWidget(257, 2, this);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setColumnWidth(0, 50);
    Grid->setColumnWidth(1, 222);
    // Items flagged only as enabled cannot be edited or selected, which keeps the header row and
    // the number column fixed.
    auto fixed = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    Grid->setItem(0, 0, fixed(" Nr."));
    Grid->setItem(0, 1, fixed(" Definition"));
    for (int i = 0; i < 256; ++i) {
        char hex[8];
        // Row i+1 is labelled with input value i, so row 11 reads " $0A". The 8-byte buffer fits "
        // $FF" and its terminator.
        std::snprintf(hex, sizeof hex, " $%02X", i);
        Grid->setItem(i + 1, 0, fixed(hex));
        Grid->setItem(i + 1, 1, new QTableWidgetItem());
    }
    // Starting on the first definition cell gives the preview a row from the outset.
    Grid->setCurrentCell(1, 1);
    HelpLabel = new QLabel(Q(HelpText()), this);
    PreviewLabel = new QLabel(Q(ByLanguage("Übertragungsvorschau (HEX)", "Preview [HEX]", "Pré-visualisation [HEX]")),
                              this);
    PreviewEdit = new QLineEdit(this);
    PreviewEdit->setReadOnly(true);
    OKBtn = new QPushButton("&OK", this);
    CancelBtn = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { UpdatePreview(); });
    // Each setText made by SetSequences also fires cellChanged, so the preview is recomputed row
    // by row as it loads.
    connect(Grid, &QTableWidget::cellChanged, this, [this] { UpdatePreview(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addWidget(HelpLabel);
    layout->addWidget(PreviewLabel);
    layout->addWidget(PreviewEdit);
    layout->addLayout(buttons);
    resize(320, 560);
}

void TByte_Dlg::SetSequences(const std::vector<std::string>& texts)
{
    // A shorter vector clears the rows it does not reach: 10 texts fill rows 1..9 and empty rows
    // 10..256.
    for (int i = 1; i <= 256; ++i)
        Grid->item(i, 1)->setText(size_t(i) < texts.size() ? Q(texts[size_t(i)]) : QString());
    UpdatePreview();
}

std::vector<std::string> TByte_Dlg::Sequences() const
{
    std::vector<std::string> texts(257);
    texts[0] = " Definition";
    for (int i = 1; i <= 256; ++i)
        texts[size_t(i)] = Grid->item(i, 1)->text().toStdString();
    return texts;
}

QString TByte_Dlg::Preview() const
{
    const int row = Grid->currentRow();
    // The header row, or no current row (-1), gives an empty preview.
    if (row < 1 || row > 256)
        return {};
    const std::string text = Grid->item(row, 1)->text().toStdString();
    // The hex text is cut to 255 characters. At three characters per byte (" 31") that shows 85
    // bytes.
    return QString::fromStdString(HexPreview(ParseByteSequence(text)).substr(0, 255));
}

void TByte_Dlg::UpdatePreview() { PreviewEdit->setText(Preview()); }

} // namespace vk
