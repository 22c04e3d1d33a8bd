/*
 * Shows a picture loaded from a file, stretched into the element's inner area. LoadPicture
 * resolves and loads the file, or falls back to a drawn placeholder and fits the element to it;
 * FitToPicture sizes the element to the picture plus the frame on each side. Only the file name
 * and size are stored, so ReadData reloads the picture and then keeps the size the base record
 * set, and the file name is reported as a file a stand-alone program needs.
 */
#include "panel/base/FP_Logo.h"

#include "core/ui/Default_Dlg.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace vk {

TLogo::TLogo(QWidget* parent)
    : TFP_Element(parent)
{
    // The placeholder and fit give a new element 40 x 40 pixels plus the frame on each side.
    SetHint("Bitmap");
    MakePlaceholder();
    FitToPicture();
}

void TLogo::MakePlaceholder()
{
    // The placeholder is white with a black border and both diagonals.
    Picture = QImage(40, 40, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter p(&Picture);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 39, 39);
    p.drawLine(0, 0, 39, 39);
    p.drawLine(0, 39, 39, 0);
}

void TLogo::FitToPicture()
{
    // With a frame width of 2 the 40 x 40 placeholder gives a 44 x 44 element.
    const int32_t f = 2 * FrameWidth();
    resize(Picture.width() + f, Picture.height() + f);
}

bool TLogo::LoadPicture(const std::string& fileName)
{
    // An empty name stays empty; any other is resolved in the data folders, then cut to the 255
    // bytes the stored text block holds.
    FileName = fileName.empty() ? fileName : FindDataFile(fileName);
    if (FileName.size() > MaxFileName)
        FileName.resize(MaxFileName);
    QImage img;
    const QString path = QString::fromStdString(FileName);
    if (!FileName.empty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        // The format is taken from the file content, so an extension that does not match the
        // content still loads.
        reader.setDecideFormatFromContent(true);
        img = reader.read();
    }
    // A missing, unreadable or empty file leaves the placeholder and refits the element to it.
    if (img.isNull()) {
        MakePlaceholder();
        FitToPicture();
        update();
        return false;
    }
    // On success the element size is left alone: ReadData restores the stored size and the dialog
    // refits only when 1:1 is ticked.
    Picture = img;
    update();
    return true;
}

void TLogo::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteTextBlock(w, FileName, MaxFileName);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
}

void TLogo::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    FileName = ReadTextBlock(r, MaxFileName);
    const int16_t w = ReadRaw16(r);
    const int16_t h = ReadRaw16(r);
    // With a zero width or height nothing is loaded and the picture built in the constructor
    // stays.
    if (w != 0 && h != 0) {
        // The size is the element record's; a missing file shows the placeholder.
        const QSize keep = size();
        if (LoadPicture(FileName))
            resize(keep);
    }
}

int TLogo::EditProperties()
{
    std::string file = FileName;
    bool oneToOne = false;
    TDefault_Dlg& dlg = PropertyDialog(Hint, 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddFile("Bitmap", file, int(MaxFileName), 300, FileFilter, "bmp");
    box.AddCheck(Translate("Grösse") + " 1:1", oneToOne);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        LoadPicture(file);
        // Without 1:1 the element keeps its size and Paint stretches the picture to it.
        if (oneToOne)
            FitToPicture();
        update();
    }
    return result;
}

void TLogo::EditFrame()
{
    TFP_Element::EditFrame();
    // A changed frame width changes the inner area, so the element is refitted to the picture,
    // which drops any stretched size.
    FitToPicture();
    update();
}

void TLogo::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int32_t fw = FrameWidth();
    canvas.StretchDraw({fw, fw, width() - fw, height() - fw}, Picture);
}

} // namespace vk
