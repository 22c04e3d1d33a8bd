#include "core/ui/PropertyRequestDlg.h"

#include "core/PropertyRequest.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"

#include <QFont>

#include <list>

namespace vk {

namespace {

// A text edit without a width of its own gets the width of the name edits.
constexpr int kDefaultEditWidth = 120;

constexpr uint8_t kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8;

} // namespace

int ShowPropertyRequestDialog(TPropRequest& request)
{
    TDefault_Dlg& dlg = PropertyDialog(request.caption, request.helpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;

    // Font rows edit a QFont; their values go back to the request on OK only.
    struct FontRow {
        TPropRequestRow* row;
        QFont font;
    };
    std::list<FontRow> fonts;   // stable addresses: the rows keep pointers
    for (TPropRequestRow& row : request.rows) {
        switch (row.kind) {
        case TPropRequestRow::Text:
            if (row.text)
                box.AddEdit(row.caption, *row.text, row.maxLength,
                            row.editWidth > 0 ? row.editWidth : kDefaultEditWidth);
            break;
        case TPropRequestRow::Section:
            box.AddCaption(row.caption);
            break;
        case TPropRequestRow::FontName: {
            if (!row.text)
                break;
            QFont f(QString::fromStdString(TCanvas::MapFontName(*row.text)));
            if (row.size && *row.size > 0)
                f.setPointSize(*row.size);
            fonts.push_back({&row, f});
            box.AddFontName(row.caption, fonts.back().font);
            break;
        }
        case TPropRequestRow::FontStyle: {
            if (!row.style)
                break;
            QFont f;
            f.setBold(*row.style & kBold);
            f.setItalic(*row.style & kItalic);
            f.setUnderline(*row.style & kUnderline);
            f.setStrikeOut(*row.style & kStrikeOut);
            fonts.push_back({&row, f});
            box.AddFontStyle(row.caption, fonts.back().font);
            break;
        }
        case TPropRequestRow::Colour:
            if (row.colour)
                box.AddColor(row.caption, *row.colour);
            break;
        }
    }

    const int result = dlg.ShowModal();
    if (result != 1)
        return result;
    for (FontRow& f : fonts) {
        TPropRequestRow& row = *f.row;
        if (row.kind == TPropRequestRow::FontName) {
            // A substitute shown for a font that is not installed keeps the stored name.
            const std::string family = f.font.family().toStdString();
            if (family != TCanvas::MapFontName(*row.text))
                *row.text = family;
            if (row.size && f.font.pointSize() > 0)
                *row.size = f.font.pointSize();
        } else {
            *row.style = uint8_t((f.font.bold() ? kBold : 0) | (f.font.italic() ? kItalic : 0) |
                                 (f.font.underline() ? kUnderline : 0) | (f.font.strikeOut() ? kStrikeOut : 0));
        }
    }
    return result;
}

} // namespace vk
