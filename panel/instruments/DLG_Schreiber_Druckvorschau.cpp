/*
 * Provides the print preview shared by the instruments. PrintServices holds replaceable functions
 * for listing printers, making one and running its setup. LayoutPaper fits a sheet in the page's
 * proportions into the preview panel. TPreviewDlg never draws the printout itself: painting, text
 * changes and zoom changes go to owner callbacks, and dragging on the sheet changes OffsetX and
 * OffsetY. RunPrintPreview copies a TPrintLayout into the dialog, lets the caller connect its
 * callbacks, runs the dialog modally, and copies the settings back unless it was cancelled.
 */
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"

#include "core/ui/DialogHooks.h"
#include "core/Translation.h"
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "platform/Canvas.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace vk {

// ---- printers ----

TPrintServices& PrintServices()
{
    // Built once on first use. Because the object is returned by reference, its members can be
    // replaced.
    static TPrintServices s{
        [] {
            std::vector<std::string> names;
            for (const QString& n : QPrinterInfo::availablePrinterNames())
                names.push_back(n.toStdString());
            return names;
        },
        [](int index) {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            const QStringList names = QPrinterInfo::availablePrinterNames();
            // An index outside the installed printers leaves the name unset, so the new printer
            // keeps Qt's default.
            if (index >= 0 && index < names.size())
                p->setPrinterName(names[index]);
            return p;
        },
        [](QPrinter& printer, QWidget* parent) {
            QPrintDialog dlg(&printer, parent);
            return dlg.exec() == QDialog::Accepted;
        },
    };
    return s;
}

int EffectivePrinterIndex(int stored)
{
    // A missing PrinterNames function counts as no printers, so every stored index then maps to
    // -1.
    const int count = PrintServices().PrinterNames ? int(PrintServices().PrinterNames().size()) : 0;
    return stored >= 0 && stored < count ? stored : -1;
}

std::unique_ptr<QPrinter> SelectPrinter(int storedIndex, int orientation)
{
    auto p = PrintServices().MakePrinter(EffectivePrinterIndex(storedIndex));
    if (p)
        p->setPageOrientation((orientation & 0x7F) == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return p;
}

TPaperRect LayoutPaper(int panelWidth, int panelHeight, double pw, double ph)
{
    // A non-positive page size is treated as a square page.
    if (pw <= 0 || ph <= 0)
        pw = ph = 1;
    auto heightFirst = [&] {
        TPaperRect r;
        r.height = panelHeight - 10;
        r.top = 5;
        r.width = int(RoundHalfEven(pw / ph * r.height));
        r.left = (panelWidth - r.width) / 2;
        return r;
    };
    auto widthFirst = [&] {
        TPaperRect r;
        r.left = 5;
        r.width = panelWidth - 10;
        r.height = int(RoundHalfEven(ph / pw * r.width));
        r.top = (panelHeight - r.height) / 2;
        return r;
    };
    // A portrait page is fitted to the panel height first, then to the width if it would be too
    // wide. For example, a 384 by 379 panel with 210 by 297 gives height 369, width round(0.707 *
    // 369) = 261 and left (384 - 261) / 2 = 61.
    if (pw < ph) {
        TPaperRect r = heightFirst();
        return r.width > panelWidth ? widthFirst() : r;
    }
    TPaperRect r = widthFirst();
    return r.height > panelHeight ? heightFirst() : r;
}

// ---- paint box ----

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The QPainter is wrapped in a TCanvas, so owners draw the preview with the same canvas API.
    // Nothing is drawn without OnPaint.
    TCanvas canvas(&p);
    if (OnPaint)
        OnPaint(canvas);
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    // Positions are in paint-box coordinates and feed the dialog's drag handlers.
    if (OnMouseDown)
        OnMouseDown(e->position().toPoint());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(e->position().toPoint());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(e->position().toPoint());
}

// ---- dialog ----

TPreviewDlg::TPreviewDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("PreviewDlg");
    setWindowTitle("Druckvorschau");
    resize(481, 379);
    setMinimumSize(300, 300);
    pvPanel = new QFrame(this);
    pvPanel->setObjectName("pvPanel");
    pvPanel->setFrameShape(QFrame::Panel);
    pvPanel->setFrameShadow(QFrame::Sunken);
    Paper = new QFrame(pvPanel);
    Paper->setObjectName("Paper");
    Paper->setAutoFillBackground(true);
    QPalette pal = Paper->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Paper->setPalette(pal);
    pvPaintBox = new TPaintBox(Paper);
    pvPaintBox->setObjectName("pvPaintBox");
    pvPaintBox->setCursor(Qt::SizeAllCursor);
    // The box forwards to OnPaintPreview at paint time, so an owner can set or clear it after
    // construction.
    pvPaintBox->OnPaint = [this](TCanvas& c) {
        if (OnPaintPreview)
            OnPaintPreview(c);
    };
    pvPaintBox->OnMouseDown = [this](QPoint p) { PaintBoxMouseDown(p); };
    pvPaintBox->OnMouseMove = [this](QPoint p) { PaintBoxMouseMove(p); };
    pvPaintBox->OnMouseUp = [this](QPoint p) { PaintBoxMouseUp(p); };

    RightPanel = new QWidget(this);
    RightPanel->setObjectName("RightPanel");
    BitBtn1 = new QPushButton("&Setup...", RightPanel);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(4, 4, 89, 25);
    GroupBox1 = new QGroupBox(QString::fromUtf8("Größe"), RightPanel);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(4, 34, 89, 120);
    Label2 = new QLabel("Max", GroupBox1);
    Label2->setGeometry(8, 18, 40, 14);
    Label1 = new QLabel("Min", GroupBox1);
    Label1->setGeometry(8, 100, 40, 14);
    ZoomScroller = new QScrollBar(Qt::Vertical, GroupBox1);
    ZoomScroller->setObjectName("ZoomScroller");
    // The zoom position runs from 0 to 200 and starts at 100. What a position means is left to the
    // owner's OnZoomChange.
    ZoomScroller->setRange(0, 200);
    ZoomScroller->setPageStep(0);
    ZoomScroller->setValue(100);
    ZoomScroller->setGeometry(56, 16, 17, 98);
    TextBtn = new QPushButton("&Beschriftung...", RightPanel);
    TextBtn->setObjectName("TextBtn");
    TextBtn->setGeometry(4, 160, 89, 25);
    CB_SW = new QCheckBox("s/w-&Druck", RightPanel);
    CB_SW->setObjectName("CB_SW");
    CB_SW->setGeometry(4, 190, 89, 20);
    CB_Mitte = new QCheckBox("Seitenmitte", RightPanel);
    CB_Mitte->setObjectName("CB_Mitte");
    CB_Mitte->setChecked(true);
    CB_Mitte->setGeometry(4, 212, 89, 20);
    cb_Hintergrund = new QCheckBox("Hintergrund", RightPanel);
    cb_Hintergrund->setObjectName("cb_Hintergrund");
    cb_Hintergrund->setChecked(true);
    cb_Hintergrund->setGeometry(4, 234, 89, 20);
    CancelBtn = new QPushButton("&Abbrechen", RightPanel);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(4, 262, 89, 25);
    BitBtn2 = new QPushButton("&OK", RightPanel);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(4, 292, 89, 25);
    OK = new QPushButton("Drucken", RightPanel);
    OK->setObjectName("OK");
    OK->setDefault(true);
    QPalette red = OK->palette();
    red.setColor(QPalette::ButtonText, QColor(0x80, 0, 0));
    OK->setPalette(red);
    OK->setGeometry(4, 322, 89, 25);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(TextBtn, &QPushButton::clicked, this, [this] { TextBtnClick(); });
    connect(ZoomScroller, &QScrollBar::valueChanged, this, [this] { ZoomScrollerChange(); });
    // Each of the three checkboxes only triggers a repaint.
    for (QCheckBox* b : {CB_SW, CB_Mitte, cb_Hintergrund})
        connect(b, &QCheckBox::clicked, this, [this] { CB_SWClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(1); });
    connect(OK, &QPushButton::clicked, this, [this] { done(mrPrint); });

    TranslateCaptions();
    // The inscription dialog is a child, so it is destroyed with the preview. FormResize lays out
    // the panels before the first show.
    TextDlg = new TprTextDlg(this);
    FormResize();
}

TPreviewDlg::~TPreviewDlg() = default;

void TPreviewDlg::TranslateCaptions()
{
    switch (DlgLanguage()) {
    case 1:
        setWindowTitle("Preview");
        GroupBox1->setTitle("Size");
        TextBtn->setText("&Inscription...");
        CB_SW->setText("&Black&&White");
        OK->setText("&Print");
        CancelBtn->setText("&Cancel");
        CB_Mitte->setText("&Center");
        break;
    case 2:
        setWindowTitle(QString::fromUtf8("Vue préliminaire"));
        GroupBox1->setTitle("Dimensions");
        TextBtn->setText("&Inscription...");
        CB_SW->setText("&Noir&&Blanc");
        OK->setText("&Imprimer");
        CancelBtn->setText("&Annuler");
        CB_Mitte->setText("&Centrer");
        break;
    default:
        break;
    }
    // The background caption comes from the translation table for every language, German included.
    cb_Hintergrund->setText(QString::fromStdString("&" + DlgTranslate("Hintergrund")));
}

void TPreviewDlg::FormShow()
{
    // The title becomes the printer's name when it has one.
    if (printer_)
        setWindowTitle(printer_->printerName().isEmpty() ? windowTitle() : printer_->printerName());
    FormResize();
    Repaint();
}

void TPreviewDlg::FormResize()
{
    // The right panel has a fixed width of 97 pixels. The page size is the printer's paint
    // rectangle in device pixels. Without a printer or with an empty rectangle, 210 by 297 is
    // used; only the proportions matter.
    const int rw = 97;
    RightPanel->setGeometry(width() - rw, 0, rw, height());
    pvPanel->setGeometry(0, 0, width() - rw, height());
    double pw = 210, ph = 297;
    if (printer_) {
        const QRect page = printer_->pageLayout().paintRectPixels(printer_->resolution());
        if (page.width() > 0 && page.height() > 0) {
            pw = page.width();
            ph = page.height();
        }
    }
    const TPaperRect r = LayoutPaper(pvPanel->width(), pvPanel->height(), pw, ph);
    // At least one pixel, so a tiny panel cannot give an empty or negative sheet.
    Paper->setGeometry(r.left, r.top, std::max(r.width, 1), std::max(r.height, 1));
    pvPaintBox->setGeometry(0, 0, Paper->width(), Paper->height());
}

void TPreviewDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    FormResize();
}

void TPreviewDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TPreviewDlg::Repaint()
{
    pvPaintBox->update();
}

void TPreviewDlg::BitBtn1Click()
{
    // After a confirmed setup, the printer or its orientation may have changed, so the sheet is
    // laid out again.
    if (printer_ && PrintServices().SetupPrinter && PrintServices().SetupPrinter(*printer_, this)) {
        if (!printer_->printerName().isEmpty())
            setWindowTitle(printer_->printerName());
        FormResize();
        Repaint();
    }
}

void TPreviewDlg::TextBtnClick()
{
    // The owner is notified and the preview redrawn only when the inscription was finished with
    // result 1.
    if (DlgRunModal(*TextDlg) == 1) {
        if (OnTextChange)
            OnTextChange();
        Repaint();
    }
}

void TPreviewDlg::ZoomScrollerChange()
{
    if (OnZoomChange)
        OnZoomChange();
    Repaint();
}

void TPreviewDlg::CB_SWClick()
{
    Repaint();
}

void TPreviewDlg::PaintBoxMouseDown(QPoint p)
{
    // Dragging places the printout by hand, so centring is switched off.
    CB_Mitte->setChecked(false);
    Dragging = true;
    LastMouse = p;
}

void TPreviewDlg::PaintBoxMouseMove(QPoint p)
{
    if (!Dragging)
        return;
    // Offsets accumulate the mouse movement. For example, moving from (10,10) to (15,8) adds 5 to
    // OffsetX and -2 to OffsetY.
    OffsetX += p.x() - LastMouse.x();
    OffsetY += p.y() - LastMouse.y();
    LastMouse = p;
    Repaint();
}

void TPreviewDlg::PaintBoxMouseUp(QPoint)
{
    Dragging = false;
}

int RunPrintPreview(TPrintLayout& layout, QWidget* owner,
                    const std::function<void(TPreviewDlg&)>& connect)
{
    std::unique_ptr<QPrinter> printer = SelectPrinter(layout.PrinterIndex, layout.Orientation);
    // The dialog is parented to the owner's top-level window.
    TPreviewDlg dlg(owner ? owner->window() : nullptr);
    dlg.SetPrinter(printer.get());
    dlg.TextDlg->SetHeadline(layout.Headline);
    dlg.TextDlg->SetComments(layout.Comments);
    dlg.CB_Mitte->setChecked(layout.Center);
    dlg.CB_SW->setChecked(layout.BlackWhite);
    dlg.cb_Hintergrund->setChecked(layout.Background);
    // Signals are blocked so the stored position does not call OnZoomChange before the caller has
    // connected. The zoom is applied once, explicitly, after connecting.
    dlg.ZoomScroller->blockSignals(true);
    dlg.ZoomScroller->setValue(layout.ScrollerPos);
    dlg.ZoomScroller->blockSignals(false);
    dlg.OffsetX = layout.OffsetX;
    dlg.OffsetY = layout.OffsetY;
    if (connect)
        connect(dlg);
    if (dlg.OnZoomChange)
        dlg.OnZoomChange();
    const int result = DlgRunModal(dlg);
    // Any result other than 2 (cancel) stores the settings back.
    if (result != 2) {
        if (printer)
            layout.Orientation = (printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0) & 0x7F;
        // The stored index is first validated. It is then replaced by the position of the printer
        // whose name matches the one now selected, since setup may have switched printers. Without
        // a match the validated index stays.
        layout.PrinterIndex = EffectivePrinterIndex(layout.PrinterIndex);
        if (printer && PrintServices().PrinterNames) {
            const auto names = PrintServices().PrinterNames();
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == printer->printerName().toStdString())
                    layout.PrinterIndex = int(i);
        }
        layout.Center = dlg.CB_Mitte->isChecked();
        layout.BlackWhite = dlg.CB_SW->isChecked();
        layout.Background = dlg.cb_Hintergrund->isChecked();
        layout.ScrollerPos = dlg.ZoomScroller->value();
        layout.Headline = dlg.TextDlg->Headline();
        layout.Comments = dlg.TextDlg->Comments();
        layout.OffsetX = dlg.OffsetX;
        layout.OffsetY = dlg.OffsetY;
    }
    dlg.OnPaintPreview = nullptr;
    dlg.OnTextChange = nullptr;
    return result;
}

} // namespace vk
