#pragma once
// The print preview of the instruments: a sheet in the page's proportions
// onto which the owner draws its printout, with zoom, centring,
// black-and-white, background, printer choice and the printout's
// inscription. The dialog draws nothing itself; owners follow one
// protocol (see TPreviewSession).
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollBar;

namespace vk {

class TCanvas;
class TprTextDlg;

// Where printing goes. Tests point MakePrinter at a PDF file; nothing in the
// tests reaches a real printer.
struct TPrintServices {
    // Names of the installed printers.
    std::function<std::vector<std::string>()> PrinterNames;
    // A printer for an index into PrinterNames (-1: the default printer).
    std::function<std::unique_ptr<QPrinter>(int index)> MakePrinter;
    // The printer setup dialog; true when confirmed.
    std::function<bool(QPrinter&, QWidget* parent)> SetupPrinter;
};
TPrintServices& PrintServices();
// The index actually used: a stored index outside the installed printers
// (also a damaged negative one) means the default printer, -1.
int EffectivePrinterIndex(int stored);
// A printer for the stored index and orientation (0 portrait, 1 landscape).
std::unique_ptr<QPrinter> SelectPrinter(int storedIndex, int orientation);

// The paper of the preview in the panel, in the page's proportions.
struct TPaperRect {
    int left, top, width, height;
    bool operator==(const TPaperRect&) const = default;
};
TPaperRect LayoutPaper(int panelWidth, int panelHeight, double pageWidth, double pageHeight);

class TPaintBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(TCanvas&)> OnPaint;
    std::function<void(QPoint)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TPreviewDlg : public QDialog {
public:
    enum { mrPrint = 6 };
    explicit TPreviewDlg(QWidget* parent = nullptr);
    ~TPreviewDlg() override;
    void TranslateCaptions();

    // The printer the preview shows (its page gives the paper's proportions).
    void SetPrinter(QPrinter* printer) { printer_ = printer; }
    QPrinter* Printer() const { return printer_; }
    void FormShow();
    void FormResize();
    void BitBtn1Click();
    void TextBtnClick();
    void ZoomScrollerChange();
    void CB_SWClick();
    void PaintBoxMouseDown(QPoint p);
    void PaintBoxMouseMove(QPoint p);
    void PaintBoxMouseUp(QPoint p);
    void Repaint();

    std::function<void(TCanvas&)> OnPaintPreview;
    std::function<void()> OnTextChange;
    std::function<void()> OnZoomChange;
    bool Dragging = false;
    int OffsetX = 0, OffsetY = 0;
    QPoint LastMouse;
    TprTextDlg* TextDlg;

    QFrame* pvPanel;
    QFrame* Paper;
    TPaintBox* pvPaintBox;
    QWidget* RightPanel;
    QPushButton* BitBtn1;
    QGroupBox* GroupBox1;
    QScrollBar* ZoomScroller;
    QLabel *Label1, *Label2;
    QPushButton* TextBtn;
    QCheckBox *CB_SW, *CB_Mitte, *cb_Hintergrund;
    QPushButton *CancelBtn, *BitBtn2, *OK;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QPrinter* printer_ = nullptr;
};

// The settings an owner keeps for its printouts.
struct TPrintLayout {
    int Orientation = 0;
    int PrinterIndex = -1;
    bool Center = true;
    bool BlackWhite = false;
    bool Background = false;
    int ScrollerPos = 100;
    std::string Headline;
    std::vector<std::string> Comments;
    int OffsetX = 0, OffsetY = 0;
};

// The preview protocol every owner follows: select the stored printer,
// create the dialog with the stored settings, run it modally and, unless it
// was cancelled, store the settings back. Returns the modal result
// (2 cancel, 1 OK, 6 print: the caller prints).
int RunPrintPreview(TPrintLayout& layout, QWidget* owner,
                    const std::function<void(TPreviewDlg&)>& connect);

} // namespace vk
