/*
 * Shows the program's information dialog: a title picture, centred text, a clickable home-page
 * label and OK. The picture is drawn in code until LoadTitle finds and loads a picture file in the
 * program folder. ArrangeControls stacks and centres the widgets and fixes the dialog size after
 * each layout change. SetSplashMode turns the same dialog into a frameless splash showing only the
 * picture, with the window shape cut by a mask built from the key colour. paintEvent then draws a
 * frame around the picture.
 */
#include "app/InfoDlg.h"

#include "core/Translation.h"
#include "platform/Paths.h"

#include <QBitmap>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace vk {

namespace {

constexpr int kClientWidth = 286;
constexpr int kClientHeight = 454;

// Windows colour values hold red in the low byte, then green, then blue, so 0x0000FF gives (255,
// 0, 0).
QColor FromWindowsColour(unsigned c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The program's own title picture, for a program folder without one.
QPixmap DrawnTitle()
{
    // The picture is a fixed 258 by 120 pixels; LoadTitle replaces it when a picture file is
    // found.
    QPixmap pm(258, 120);
    pm.fill(QColor(30, 70, 120));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f("Liberation Sans");
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 12, 258, 50), Qt::AlignCenter, "Velmarok");
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 60, 258, 30), Qt::AlignCenter, "Tessar 4.0");
    p.setPen(QPen(QColor(120, 200, 255), 2));
    p.drawLine(30, 100, 90, 100);
    p.drawLine(90, 100, 90, 90);
    p.drawLine(90, 90, 168, 90);
    p.drawLine(168, 90, 168, 100);
    p.drawLine(168, 100, 228, 100);
    return pm;
}

} // namespace

TInfoDlg::TInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("InfoDlg");
    setWindowTitle("Info");
    resize(kClientWidth, kClientHeight);
    Titel = new QLabel(this);
    Titel->setObjectName("Titel");
    Titel->move(14, 10);
    Titel->setPixmap(DrawnTitle());
    Titel->adjustSize();

    L_Adresse = new QLabel(this);
    L_Adresse->setObjectName("L_Adresse");
    L_Adresse->setAlignment(Qt::AlignHCenter);
    L_Adresse->setText("Velmarok Tessar 4.0\n\n"
                       "Measurement and control circuits,\ndrawn and run.\n\n"
                       "The Velmarok developers");
    L_Adresse->adjustSize();
    // The text starts 16 pixels below the picture; ArrangeControls then centres it.
    L_Adresse->move(0, Titel->y() + Titel->height() + 16);

    WebLabel = new QLabel(this);
    WebLabel->setObjectName("WebLabel");
    WebLabel->setText(HomePage(UiLanguage()));
    QFont f("Tahoma");
    f.setPixelSize(13);
    WebLabel->setFont(f);
    QPalette pal = WebLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    WebLabel->setPalette(pal);
    WebLabel->setCursor(Qt::PointingHandCursor);
    WebLabel->adjustSize();
    WebLabel->installEventFilter(this);

    OKBtn = new QPushButton("&OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    ArrangeControls();
}

// Language 0 gets the first page; every other language gets the second.
const char* TInfoDlg::HomePage(int language)
{
    return language == 0 ? "https://velmarok.example/de/" : "https://velmarok.example/en/";
}

// Each widget is centred in the current width. The height is fixed at OK's top plus 65, so OK at
// 400 makes the dialog 465 high.
void TInfoDlg::ArrangeControls()
{
    L_Adresse->move((width() - L_Adresse->width()) / 2, L_Adresse->y());
    WebLabel->move((width() - WebLabel->width()) / 2, L_Adresse->y() + L_Adresse->height() + 10);
    OKBtn->move((width() - OKBtn->width()) / 2, WebLabel->y() + 34);
    setFixedSize(width(), OKBtn->y() + 65);
}

void TInfoDlg::LoadTitle(const std::string& fileName)
{
    // The lookup ignores letter case. When nothing is found or loading fails, the drawn title
    // stays.
    const std::string found = FindFileNoCase(ProgramFolder(), fileName);
    QPixmap pm;
    if (!found.empty() && pm.load(QString::fromStdString(found))) {
        Titel->setPixmap(pm);
        Titel->adjustSize();
    }
    // A new picture size needs the splash size and mask worked out again. Otherwise the text moves
    // below the new picture and the rest is stacked again.
    if (splash_)
        SetSplashMode();
    else {
        L_Adresse->move(L_Adresse->x(), Titel->y() + Titel->height() + 16);
        ArrangeControls();
    }
}

void TInfoDlg::SetSplashMode()
{
    splash_ = true;
    // Changing window flags hides the window until it is shown again.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    L_Adresse->hide();
    WebLabel->hide();
    OKBtn->hide();
    // The height ends one pixel below the picture, leaving room for the frame's lower line.
    setFixedSize(width(), Titel->y() + Titel->height() + 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, FromWindowsColour(kSplashKey));
    setPalette(pal);
    setAutoFillBackground(true);
    // Every pixel of the key colour is see-through, also inside the picture.
    QImage shot(size(), QImage::Format_RGB32);
    shot.fill(FromWindowsColour(kSplashKey));
    {
        QPainter p(&shot);
        p.drawPixmap(Titel->pos(), Titel->pixmap());
        p.setPen(Qt::white);
        // The white frame drawn into the image is not the key colour, so the mask treats it like
        // the picture.
        p.drawRect(Titel->geometry().adjusted(-1, -1, 0, 0));
    }
    setMask(QBitmap::fromPixmap(
        QPixmap::fromImage(shot.createMaskFromColor(FromWindowsColour(kSplashKey).rgb(), Qt::MaskInColor))));
}

// In splash mode the frame is also painted on screen, at the rectangle used for the mask.
void TInfoDlg::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    if (!splash_)
        return;
    QPainter p(this);
    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    p.drawRect(Titel->geometry().adjusted(-1, -1, 0, 0));
}

bool TInfoDlg::eventFilter(QObject* o, QEvent* e)
{
    // Hovering underlines the link. A release opens the home page for the current language, and
    // the event is consumed.
    if (o == WebLabel) {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
            QFont f = WebLabel->font();
            f.setUnderline(e->type() == QEvent::Enter);
            WebLabel->setFont(f);
            WebLabel->update();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            QDesktopServices::openUrl(QUrl(HomePage(UiLanguage())));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace vk
