/*
 * Turns a tool picture name into a QIcon. ToolPicture looks the name up in a short table that maps
 * it to a standard icon-theme name and asks the desktop theme for that icon. When the name has no
 * theme entry, or the theme lacks the icon, it falls back to DrawnToolPicture. That function
 * accepts only the names listed in kDrawn and paints them with QPainter onto a transparent 24 by
 * 24 pixmap, with one branch of Draw for each name or pair of names. Every name in the theme table
 * is also in kDrawn, so a themed name always has a drawn fallback.
 */
#include "app/Pictures.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cstring>

namespace vk {

namespace {

// Pairs one of the program's picture names with the icon-theme name that ToolPicture passes to
// QIcon::fromTheme.
struct TThemeName {
    const char* Name;
    const char* Theme;
};

// Pictures with a meaning every icon theme names.
const TThemeName kTheme[] = {
    {"NEU", "document-new"},        {"OPEN", "document-open"},         {"SAVE", "document-save"},
    {"PRINT", "document-print"},    {"CUT", "edit-cut"},               {"COPY", "edit-copy"},
    {"PASTE", "edit-paste"},        {"DELETE", "edit-delete"},         {"ZOOMPLUS", "zoom-in"},
    {"ZOOMMINUS", "zoom-out"},      {"ZOOMALL", "zoom-fit-best"},      {"START", "media-playback-start"},
    {"STOP", "media-playback-stop"}, {"CONFIGURE", "preferences-system"},
};

// The names DrawnToolPicture accepts. Each has a branch in Draw, so a name added here without a
// branch there yields a blank transparent icon rather than a null one.
const char* const kDrawn[] = {"NEU",       "OPEN",        "SAVE",        "PRINT",     "CUT",      "COPY",
                              "PASTE",     "DUPLIZ",      "DELETE",      "TEXT",      "RASTER",   "SLIST",
                              "ZOOMPLUS",  "ZOOMMINUS",   "ZOOMALL",     "ZOOMOBJECTS", "ZOOMMARKED", "COMPILE",
                              "CONFIGURE", "CONFIGUREHW", "FPL",         "LED",       "GATTER",   "ANALOG",
                              "DIVERSES",  "HARDWARE",    "MAKRO",       "BIBO",      "START",    "STOP",
                              "HILO",      "STANDARD",    "LINE",        "ZOOM",      "FRONT",    "STATUS",
                              "HINT",      "SEARCH",      "TEXTONLY",    "PREV",      "NEXT"};

// A linear search with strcmp over kDrawn, so the match is exact and case-sensitive: "neu" is not
// known.
bool Known(const char* name)
{
    for (const char* n : kDrawn)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

// A page outline with its top right corner cut off, spanning x 5 to 19 and y 2 to 21 of the
// 24-pixel square. The brush stays set to fill after the call, so a caller that fills shapes
// afterwards sets its own brush first, as PRINT does.
void Sheet(QPainter& p, const QColor& fill = Qt::white)
{
    QPainterPath path;
    path.moveTo(5, 2);
    path.lineTo(15, 2);
    path.lineTo(19, 6);
    path.lineTo(19, 21);
    path.lineTo(5, 21);
    path.closeSubpath();
    p.setBrush(fill);
    p.drawPath(path);
}

// A lens with a handle, whose inner mark depends on the characters in inside: '-' or '+' gives a
// horizontal bar, '+' adds a vertical bar, 'o' an empty square, 'm' an orange filled square and
// 'a' a diagonal cross. For "+" both of the first two tests match, so the bars cross at (9.5,
// 9.5); an empty string leaves a bare lens.
void Magnifier(QPainter& p, const char* inside)
{
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QRectF(3, 3, 13, 13));
    // A thick, round-capped handle runs from the lens edge toward the lower right corner; the pen
    // is then narrowed for the inner mark.
    p.setPen(QPen(QColor(80, 60, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(20, 20));
    p.setPen(QPen(Qt::black, 1.5));
    if (std::strchr(inside, '-') || std::strchr(inside, '+'))
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    if (std::strchr(inside, '+'))
        p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    if (std::strchr(inside, 'o'))
        p.drawRect(QRectF(6.5, 6.5, 6, 6));
    // This leaves the brush orange, but Magnifier is the last drawing call in every branch that
    // uses it, so no later shape picks it up.
    if (std::strchr(inside, 'm')) {
        p.setBrush(QColor(255, 120, 0));
        p.drawRect(QRectF(6.5, 6.5, 6, 6));
    }
    if (std::strchr(inside, 'a')) {
        p.drawLine(QPointF(6, 6), QPointF(13, 13));
        p.drawLine(QPointF(13, 6), QPointF(6, 13));
    }
}

// A pale filled rectangle with bold text centred at pixelSize pixels; the font and brush stay set
// on the painter after the call.
void Box(QPainter& p, const QRectF& r, const char* text, int pixelSize = 9)
{
    p.setBrush(QColor(255, 255, 230));
    p.drawRect(r);
    QFont f("Liberation Sans");
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text);
}

// Paints picture n in 24 by 24 coordinates. Pen, brush and font carry over from one drawing call
// to the next within a branch, so each branch sets what it needs before it draws. A name with no
// branch draws nothing. Half-pixel coordinates place one-pixel antialiased outlines on whole
// pixels instead of spreading them over two.
void Draw(QPainter& p, const char* n)
{
    // An exact string match, used both to choose the branch and to pick colours inside the
    // branches that serve two names.
    auto is = [n](const char* s) { return std::strcmp(n, s) == 0; };
    p.setRenderHint(QPainter::Antialiasing);
    // The default outline for every branch; branches that need another pen set it after this.
    p.setPen(QPen(Qt::black, 1));
    if (is("NEU")) {
        Sheet(p);
        p.setPen(QPen(QColor(230, 180, 0), 2));
        p.drawLine(15, 10, 21, 16);
        p.drawLine(21, 10, 15, 16);
    } else if (is("OPEN")) {
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(2.5, 6.5, 18, 13));
        p.setBrush(QColor(250, 225, 140));
        p.drawPolygon(QPolygonF({{2.5, 19.5}, {6.5, 11.5}, {22.5, 11.5}, {18.5, 19.5}}));
    } else if (is("SAVE")) {
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(3.5, 3.5, 17, 17));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 11, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7.5, 14.5, 9, 6));
    } else if (is("PRINT")) {
        Sheet(p);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(2.5, 11.5, 19, 7));
    } else if (is("CUT")) {
        p.drawEllipse(QRectF(4, 15, 5, 5));
        p.drawEllipse(QRectF(14, 15, 5, 5));
        p.setPen(QPen(Qt::darkGray, 1.5));
        p.drawLine(QPointF(8, 15), QPointF(16, 3));
        p.drawLine(QPointF(15, 15), QPointF(7, 3));
    } else if (is("COPY") || is("DUPLIZ")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 11, 13));
        // COPY and DUPLIZ share the two overlapping sheets; only the fill of the front sheet
        // differs.
        p.setBrush(is("DUPLIZ") ? QColor(255, 240, 200) : QColor(Qt::white));
        p.drawRect(QRectF(9.5, 7.5, 11, 13));
    } else if (is("PASTE")) {
        p.setBrush(QColor(180, 130, 70));
        p.drawRect(QRectF(3.5, 4.5, 14, 17));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 9.5, 11, 12));
    } else if (is("DELETE")) {
        p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(6, 6, 18, 18);
        p.drawLine(18, 6, 6, 18);
    } else if (is("TEXT")) {
        QFont f("Liberation Serif");
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, "A");
    } else if (is("RASTER")) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        // Dots at 4, 8, 12, 16 and 20 on each axis give a grid of 25 points inside the frame.
        for (int i = 4; i <= 20; i += 4)
            for (int j = 4; j <= 20; j += 4)
                p.drawPoint(i, j);
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
    } else if (is("SLIST")) {
        Sheet(p);
        // Lines at y 7, 10, 13 and 16; 19 is past the bound, so there are four lines.
        for (int y = 7; y <= 17; y += 3)
            p.drawLine(8, y, 16, y);
    } else if (is("ZOOMPLUS")) {
        Magnifier(p, "+");
    } else if (is("ZOOMMINUS")) {
        Magnifier(p, "-");
    } else if (is("ZOOMALL")) {
        Magnifier(p, "a");
    } else if (is("ZOOMOBJECTS")) {
        Magnifier(p, "o");
    } else if (is("ZOOMMARKED")) {
        Magnifier(p, "m");
    } else if (is("COMPILE")) {
        p.setBrush(QColor(120, 170, 90));
        p.drawRect(QRectF(3.5, 6.5, 17, 12));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(7, 12, 11, 16);
        p.drawLine(11, 16, 17, 9);
    } else if (is("CONFIGURE") || is("CONFIGUREHW")) {
        // CONFIGURE and CONFIGUREHW share the gear; only the body colour tells them apart.
        p.setBrush(is("CONFIGURE") ? QColor(150, 150, 170) : QColor(90, 150, 90));
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        p.setPen(QPen(Qt::black, 3));
        // Four turns of 45 degrees, each drawing one tooth above and one below the centre, give
        // eight teeth: k 0 draws top and bottom, k 2 left and right. save and restore stop the
        // translation and rotation from adding up across turns.
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.translate(12, 12);
            p.rotate(45.0 * k);
            p.drawLine(0, -11, 0, -8);
            p.drawLine(0, 8, 0, 11);
            p.restore();
        }
    } else if (is("FPL") || is("FRONT")) {
        // FPL and FRONT draw the same panel, with a lamp, a display and a slider line.
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        p.setBrush(QColor(0, 200, 0));
        p.drawEllipse(QRectF(5, 8, 4, 4));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(11.5, 7.5, 8, 5));
        p.drawLine(5, 16, 19, 16);
    } else if (is("LED")) {
        p.setBrush(QColor(255, 40, 40));
        p.drawEllipse(QRectF(6, 3, 12, 12));
        p.drawLine(9, 15, 9, 21);
        p.drawLine(15, 15, 15, 21);
    } else if (is("GATTER")) {
        // The gate body carries "&", with two input stubs on the left and one output on the right.
        Box(p, QRectF(6.5, 3.5, 11, 17), "&");
        p.drawLine(2, 8, 6, 8);
        p.drawLine(2, 16, 6, 16);
        p.drawLine(18, 12, 22, 12);
    } else if (is("ANALOG")) {
        // Two cubic arcs, from (2,12) up and back to the centre (12,12), then down and back to
        // (22,12), make one period of a wave.
        QPainterPath wave;
        wave.moveTo(2, 12);
        wave.cubicTo(6, 0, 10, 0, 12, 12);
        wave.cubicTo(14, 24, 18, 24, 22, 12);
        p.setPen(QPen(QColor(0, 90, 180), 2));
        p.drawPath(wave);
    } else if (is("DIVERSES")) {
        p.setBrush(QColor(240, 200, 60));
        p.drawEllipse(QRectF(3, 3, 8, 8));
        p.setBrush(QColor(90, 160, 230));
        p.drawRect(QRectF(13.5, 3.5, 8, 8));
        p.setBrush(QColor(120, 200, 120));
        p.drawPolygon(QPolygonF({{12, 13}, {20, 21}, {4, 21}}));
    } else if (is("HARDWARE")) {
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(QRectF(5.5, 5.5, 13, 13));
        p.setPen(QPen(QColor(180, 180, 180), 1));
        // Pins at 7, 10, 13 and 16 on each of the four sides around a body spanning 5.5 to 18.5.
        for (int i = 7; i <= 17; i += 3) {
            p.drawLine(i, 2, i, 5);
            p.drawLine(i, 19, i, 22);
            p.drawLine(2, i, 5, i);
            p.drawLine(19, i, 22, i);
        }
    } else if (is("MAKRO")) {
        Box(p, QRectF(4.5, 3.5, 15, 17), "M", 11);
    } else if (is("BIBO") || is("TEXTONLY")) {
        // BIBO and TEXTONLY share the page, with text lines at y 6, 10, 14 and 18.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 2.5, 15, 19));
        for (int y = 6; y <= 18; y += 4)
            p.drawLine(7, y, 17, y);
    } else if (is("START")) {
        p.setBrush(QColor(0, 160, 0));
        p.drawPolygon(QPolygonF({{7, 4}, {19, 12}, {7, 20}}));
    } else if (is("STOP")) {
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(QRectF(6.5, 6.5, 11, 11));
    } else if (is("HILO")) {
        // A red high level on the left and a blue low level on the right, stepping at x 12.
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(2, 8, 12, 8);
        p.setPen(QPen(QColor(0, 0, 200), 2));
        p.drawLine(12, 16, 22, 16);
    } else if (is("STANDARD")) {
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{6, 3}, {6, 19}, {10, 15}, {13, 21}, {15, 20}, {12, 14}, {17, 14}}));
    } else if (is("LINE")) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.drawLine(3, 6, 12, 6);
        p.drawLine(12, 6, 12, 18);
        p.drawLine(12, 18, 21, 18);
        p.setBrush(QColor(0, 0, 160));
        p.drawEllipse(QRectF(10, 16, 4, 4));
    } else if (is("ZOOM") || is("SEARCH")) {
        // ZOOM and SEARCH share the bare lens, because an empty mark string matches none of
        // Magnifier's tests.
        Magnifier(p, "");
    } else if (is("STATUS")) {
        // The same box as GATTER but without text, plus one red input stub and one blue output
        // stub.
        Box(p, QRectF(6.5, 3.5, 11, 17), "");
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(2, 8, 6, 8);
        p.setPen(QPen(QColor(0, 0, 200), 2));
        p.drawLine(18, 12, 22, 12);
    } else if (is("HINT")) {
        p.setBrush(QColor(255, 255, 200));
        p.drawRect(QRectF(2.5, 4.5, 19, 12));
        p.drawPolygon(QPolygonF({{6, 16.5}, {6, 21}, {11, 16.5}}));
        // The "?" uses whatever font the painter already has, since this branch sets none.
        p.drawText(QRect(2, 4, 20, 12), Qt::AlignCenter, "?");
    } else if (is("PREV") || is("NEXT")) {
        // PREV and NEXT are mirror images of one triangle about x 12.
        p.setBrush(QColor(60, 60, 60));
        if (is("PREV"))
            p.drawPolygon(QPolygonF({{16, 5}, {7, 12}, {16, 19}}));
        else
            p.drawPolygon(QPolygonF({{8, 5}, {17, 12}, {8, 19}}));
    }
}

} // namespace

// Returns a null icon for any name outside kDrawn, without creating a pixmap.
QIcon DrawnToolPicture(const char* name)
{
    if (!Known(name))
        return {};
    QPixmap pm(24, 24);
    // A new QPixmap's content is undefined, so it is cleared to transparent before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    Draw(p, name);
    // The painter is ended before the pixmap is wrapped, so the icon holds the finished drawing.
    p.end();
    return QIcon(pm);
}

// Prefers the desktop theme's icon for the names in kTheme and draws everything else; names
// outside kDrawn get a null icon from DrawnToolPicture.
QIcon ToolPicture(const char* name)
{
    // Where the desktop names no theme (a bare X server, the offscreen
    // platform), the icon theme the setup installs stands in.
    static const bool fallbackSet = [] {
        // Runs once, on the first call, as the static's initialiser. The fallback theme is
        // replaced only when none is set or it is "hicolor", and only when the replacement theme's
        // folder is installed.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
            if (QDir("/usr/share/icons/Adwaita").exists())
                QIcon::setFallbackThemeName("Adwaita");
        return true;
    }();
    (void)fallbackSet;
    // A themed name whose icon the theme lacks falls through to the drawn picture instead of
    // returning a null icon.
    for (const TThemeName& t : kTheme)
        if (std::strcmp(t.Name, name) == 0) {
            const QIcon themed = QIcon::fromTheme(t.Theme);
            if (!themed.isNull())
                return themed;
        }
    return DrawnToolPicture(name);
}

} // namespace vk
