/*
 * Shows one picture from an ordered tray of file paths, chosen by a 1-based position.
 * SetPictureIndex finds and loads the file, then sets the element's width from the picture's
 * aspect ratio at the current height. Paint draws the frame and then stretches the picture over
 * the whole element. The stream keeps the size and the path list but not the position, so after
 * ReadData no picture shows until a position is set again. EditProperties copies the dialog's
 * results back and reloads the current position.
 */
#include "panel/controls/FP_Projektor.h"

#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "panel/base/PanelGlobals.h"
#include "panel/controls/DLG_Projektor.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace vk {

TProjektor::TProjektor()
{
    resize(128, 96);
    setMinimumSize(16, 16);
    BackgroundFollowsPanel = true;
    HintergrundFarbe = PanelGlobals().PanelColor;
    SetHint(ByLanguage("Projektor", "Projector", "Projecteur"));
}

TProjektor::~TProjektor() = default;

void TProjektor::SetPictureIndex(int32_t n, bool force)
{
    if (n == PictureIndex && !force)
        return;
    // A position past the end is cut to the last picture, e.g. n = 7 with 3 paths becomes 3; if 3
    // is already shown and the call is not forced, nothing happens. An empty tray cuts any n to 0,
    // which takes the hide branch below.
    if (n > int32_t(Pictures.size())) {
        n = int32_t(Pictures.size());
        if (n == PictureIndex && !force)
            return;
    }
    PictureIndex = n;
    if (n <= 0) {
        Picture = QImage();
        update();
        return;
    }
    // Here n lies between 1 and the tray size, so n - 1 is a valid index.
    const QString path = QString::fromStdString(FindDataFile(Pictures[size_t(n - 1)]));
    QImage img;
    if (QFileInfo(path).isFile()) {
        QImageReader reader(path);
        // The file's orientation data is applied before the size is read, so a rotated photo gets
        // the width of its upright shape.
        reader.setAutoTransform(true);
        img = reader.read();
    }
    // A missing or unreadable file hides the picture without a message.
    Picture = img;
    if (!img.isNull() && img.height() > 0) {
        // Width is the aspect ratio times the current height, e.g. an 800×600 picture at height 96
        // gives 128; the result is kept within 16..32767.
        const int w = int(std::lround(double(img.width()) / img.height() * height()));
        resize(std::clamp(w, 16, 32767), height());
    }
    update();
}

void TProjektor::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const bool transparent = GetBisteTransparent();
    // The frame is drawn when the element is opaque or being edited; editing uses a black dotted
    // outline, so a transparent projector can still be found.
    if (!transparent || userEdit) {
        const int F = FrameWidth();
        canvas.Pen.Width = 0;
        canvas.Pen.Style = psDot;
        canvas.Pen.Color = userEdit ? clBlack : PanelGlobals().PanelColor;
        canvas.Brush.Style = transparent ? bsClear : bsSolid;
        canvas.Brush.Color = HintergrundFarbe;
        canvas.Rectangle(F, F, width() - F, height() - F);
        canvas.Pen.Style = psSolid;
        canvas.Brush.Style = bsSolid;
    }
    if (!Picture.isNull())
        canvas.StretchDraw(TRect{0, 0, width(), height()}, Picture);
}

void TProjektor::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    // The last index is stored, not the count, so an empty tray writes -1 and the loop in ReadData
    // runs from 0 to that index.
    w.WriteInteger(int32_t(Pictures.size()) - 1);
    for (const std::string& p : Pictures)
        w.WriteString(p);
}

void TProjektor::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    const int32_t last = r.ReadInteger();
    // Each path takes bytes: a count beyond what is left is damage.
    if (last < -1 || (last >= 0 && size_t(last) >= r.stream().remaining()))
        throw StreamError("bad picture count " + std::to_string(last), r.stream().position(), "TProjektor");
    // The paths go into a local list, so a read that throws part way leaves Pictures unchanged.
    TStringList pictures;
    for (int32_t i = 0; i <= last; ++i)
        pictures.push_back(FindDataFile(r.ReadString()));
    Pictures = std::move(pictures);
    resize(std::clamp(w, 16, 32767), std::clamp(h, 16, 32767));
    // The position is reset and the picture dropped; the loaded tray shows nothing until
    // SetPictureIndex is called.
    PictureIndex = 0;
    Picture = QImage();
    update();
}

void TProjektor::StandAloneFiles(std::vector<std::string>& files) const
{
    files.insert(files.end(), Pictures.begin(), Pictures.end());
}

int TProjektor::EditProperties()
{
    // A result of 1 accepts the dialog; any other result leaves the tray, hint and flag as they
    // were.
    TProjektor_Dlg dlg(Pictures, Hint, RuntimeAdjustable, userEdit, this);
    const int result = DlgRunModal(dlg);
    if (result == 1) {
        Pictures = dlg.Pictures;
        SetHint(dlg.HintEdit->text().toStdString());
        RuntimeAdjustable = dlg.cb_Editierbar->isChecked();
    }
    // Shown again even at the same position, so an edited tray shows at once.
    SetPictureIndex(PictureIndex, true);
    return result;
}

} // namespace vk
