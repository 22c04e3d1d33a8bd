/*
 * Implements the switch element. The built-in pictures are drawn on demand and cached by resource
 * number, then turned by the rotation; some types are masked by their top-left colour. Every input
 * path (mouse, keys, wheel, hotkeys, web clicks, the default state) ends in SetEingeschaltet,
 * which updates the child button or lamp of looks 1 and 3 and repaints only on a real change.
 * ReadData must read exactly the fields WriteData writes, in the same order; look 2 embeds the
 * user's two pictures as BMP files after the common fields.
 */
#include "panel/controls/FP_Schalter.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "panel/controls/SchalterDlg.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstring>
#include <map>
#include <mutex>

namespace vk {

namespace {

struct TypeSize {
    int w, h;
};

// Picture sizes per type; Wippe4's on picture is one pixel wider.
constexpr TypeSize kTypeSizes[kSwitchTypeCount] = {
    {20, 20}, {20, 20}, {25, 34}, {40, 40}, {27, 40}, {100, 144},
    {102, 143}, {102, 143}, {65, 104}, {50, 50}, {33, 33},
};

// The fill colour behind the transparent types; Masked later takes it back from the top-left pixel
// rather than from this constant.
constexpr QRgb kTransparentKey = 0xFFFF00FF;

// Cap colour per colour index; schwarz and any unknown index fall to the default dark grey.
QColor CapColour(int farbe)
{
    switch (farbe) {
    case gruen: return QColor(0, 150, 40);
    case gelb: return QColor(235, 200, 0);
    case rot: return QColor(200, 20, 20);
    case blau: return QColor(20, 60, 200);
    default: return QColor(40, 40, 40);
    }
}

// Our own artwork: each type shows its kind of switch in the off and on
// position, in the cap colour of the colour index.
QImage DrawSwitch(int farbe, int typ, bool on)
{
    TypeSize s = kTypeSizes[typ];
    if (typ == Wippe4 && on)
        s.w = 66;
    // Transparent types are filled with the key colour so that Masked can cut the background away;
    // the others get a grey background.
    QImage img(s.w, s.h, QImage::Format_RGB32);
    const bool transparent = SwitchTypeIsTransparent(typ);
    img.fill(transparent ? QColor::fromRgb(kTransparentKey) : QColor(200, 200, 200));
    QPainter p(&img);
    // With antialiasing off, no edge pixel blends into the key colour, so the mask leaves no
    // fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor cap = CapColour(farbe);
    const QColor dark = cap.darker(160);
    const int w = s.w, h = s.h;
    p.setPen(Qt::black);
    switch (typ) {
    case Kippschalter:
    case Kippschalter2: {
        // Round base with a lever up (on) or down (off).
        const int r = std::min(w, h) / 3;
        p.setBrush(QColor(170, 170, 170));
        p.drawEllipse(QPoint(w / 2, h / 2), r, r);
        p.setPen(QPen(cap, std::max(3, w / 6), Qt::SolidLine, Qt::RoundCap));
        // The lever runs from the centre to y = 2 when on, or to h - 3 when off.
        p.drawLine(w / 2, h / 2, w / 2, on ? 2 : h - 3);
        break;
    }
    case Druckschalter:
    case Drucktaster: {
        p.setBrush(on ? dark : cap);
        if (typ == Drucktaster)
            p.drawEllipse(2, 2, w - 5, h - 5);
        else
            p.drawRect(1, 1, w - 3, h - 3);
        // Light edge lines while off make the button look raised; dark ones while on make it look
        // pressed.
        p.setPen(on ? QColor(60, 60, 60) : QColor(255, 255, 255));
        p.drawLine(3, 3, w - 5, 3);
        p.drawLine(3, 3, 3, h - 5);
        break;
    }
    case Drehschalter:
    case Drehschalter2: {
        p.setBrush(cap);
        p.drawEllipse(1, 1, w - 3, h - 3);
        p.setPen(QPen(Qt::white, std::max(2, w / 12)));
        const int c = w / 2, l = w / 2 - 4;
        // The pointer leans about 45 degrees to the upper right when on and to the upper left when
        // off. For w = 40: c = 20, l = 16, and l * 7 / 10 = 11, so the on pointer ends at (31, 9).
        p.drawLine(c, h / 2, on ? c + l * 7 / 10 : c - l * 7 / 10, h / 2 - l * 7 / 10);
        break;
    }
    // Wippschalter and Wippe1 to Wippe4 land here.
    default: {
        // Rockers: the pressed half is darker and shows its mark.
        p.setBrush(QColor(90, 90, 90));
        p.drawRect(0, 0, w - 1, h - 1);
        const QRect top(3, 3, w - 7, h / 2 - 3), bottom(3, h / 2, w - 7, h / 2 - 4);
        p.fillRect(top, on ? dark : cap);
        p.fillRect(bottom, on ? cap : dark);
        if (typ == Wippe3 || typ == Wippe4) {
            // Lit rockers glow while on.
            p.fillRect(QRect(w / 3, h / 8, w / 3, h / 12), on ? QColor(255, 230, 120) : QColor(80, 70, 40));
        }
        p.setPen(Qt::white);
        p.drawLine(w / 2, top.center().y() - h / 10, w / 2, top.center().y() + h / 10);
        p.drawEllipse(bottom.center(), w / 8, w / 8);
        break;
    }
    }
    p.end();
    return img;
}

// The picture with its transparent colour (the top-left pixel) see-through.
QImage Masked(const QImage& img)
{
    // The key ignores alpha, so an RGB32 source pixel and its ARGB32 form still match. Matching
    // pixels become 0, fully transparent.
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const QRgb key = out.pixel(0, 0) | 0xFF000000;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] | 0xFF000000) == key)
                row[x] = 0;
    }
    return out;
}

// Reads a little-endian 32-bit value, the byte order of BMP headers.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes little-endian at a fixed offset; the vector must already be large enough.
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

const char* DamagedPictureText()
{
    // The %1 placeholder is replaced with the element name by ReplaceAll in ReadData.
    return ByLanguage("Das Bild des Schalters %1 ist beschädigt; der Schalter erhält die Standarddarstellung.", "The picture of switch %1 is damaged; the switch gets the default look.", "L'image de l'interrupteur %1 est endommagée ; l'interrupteur reprend l'apparence standard.");
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    // The next search starts behind the inserted text, so a replacement that contains the pattern
    // is not expanded again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

} // namespace

bool SwitchTypeIsTransparent(int typ)
{
    return typ == Kippschalter || typ == Kippschalter2 || typ == Drucktaster;
}

// Decodes the number as colour = resource / 100 - 121 and type = rest / 2, with an odd rest
// meaning the on picture. Example: 12307 gives base 123, so colour 2 (gelb), and rest 7, so type 3
// (Drehschalter), on. A colour above blau makes ReloadBitmaps ask for a number below 12100, which
// answers a null image.
QImage SwitchResourceBitmap(int resource)
{
    const int base = resource / 100;
    const int rest = resource % 100;
    if (base < 121 || base > 125 || rest >= 2 * kSwitchTypeCount)
        return {};
    // The cache is shared by all switches. The mutex guards it, and each picture is drawn only
    // once per resource number.
    static std::mutex lock;
    static std::map<int, QImage> cache;
    std::lock_guard guard(lock);
    auto it = cache.find(resource);
    if (it == cache.end())
        it = cache.emplace(resource, DrawSwitch(base - 121, rest / 2, rest % 2 == 1)).first;
    return it->second;
}

void RotateBitmapLeft(QImage& image)
{
    if (image.isNull())
        return;
    // Working in ARGB32 lets pixel and setPixel handle any source format. The result is converted
    // back to the caller's format. A 20 x 34 picture becomes 34 x 20.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();
    QImage dst(h, w, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst.setPixel(y, w - 1 - x, src.pixel(x, y));
    image = dst.convertToFormat(image.format());
}

void RotateBitmap180(QImage& image)
{
    if (image.isNull())
        return;
    // Mirroring both ways is the same as a half turn.
    image = image.mirrored(true, true);
}

void RotateBitmapRight(QImage& image)
{
    // A quarter turn anticlockwise followed by a half turn equals a quarter turn clockwise.
    RotateBitmapLeft(image);
    RotateBitmap180(image);
}

std::vector<uint8_t> EncodeBmp(const QImage& image)
{
    // A 24-bit bottom-up BMP file; an empty picture is a valid 0 x 0 file so
    // that the stream stays readable.
    const QImage src = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const int w = src.isNull() ? 0 : src.width();
    const int h = src.isNull() ? 0 : src.height();
    // Each BMP row is padded to a multiple of four bytes. For w = 5, 15 bytes round up to 16.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    const size_t pixels = stride * size_t(h);
    std::vector<uint8_t> v(54 + pixels, 0);
    v[0] = 'B';
    v[1] = 'M';
    // Header fields: file size, pixel offset 54 (14 + 40), info header size 40, width, height, one
    // plane, 24 bits per pixel, and image size. A positive height means the rows are stored
    // bottom-up.
    Put32(v, 2, uint32_t(v.size()));
    Put32(v, 10, 54);
    Put32(v, 14, 40);
    Put32(v, 18, uint32_t(w));
    Put32(v, 22, uint32_t(h));
    Put16(v, 26, 1);
    Put16(v, 28, 24);
    Put32(v, 34, uint32_t(pixels));
    for (int y = 0; y < h; ++y) {
        // File row y takes source row h - 1 - y, so the bottom row comes first.
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(h - 1 - y));
        uint8_t* out = v.data() + 54 + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            // BMP stores blue, green and red in that order; alpha is dropped.
            out[3 * x] = uint8_t(qBlue(row[x]));
            out[3 * x + 1] = uint8_t(qGreen(row[x]));
            out[3 * x + 2] = uint8_t(qRed(row[x]));
        }
    }
    return v;
}

int32_t TSwitchLampLook::NormaliseAngle(int32_t a)
{
    // Folds any angle into -1799..1800 in steps of 3600. For example, 2000 becomes -1600 and -1800
    // becomes 1800.
    while (a > 1800)
        a -= 3600;
    while (a < -1799)
        a += 3600;
    return a;
}

// ---- construction ----

TSchalter::TSchalter()
{
    Farbe = schwarz;
    // Setting the type loads the pictures whose size the next resize uses. ButtonCtl and LampCtl
    // are still null here, which SyncChildren and resizeEvent check for.
    SetTyp(Kippschalter2);
    Rotation = 0;
    BackgroundFollowsPanel = true;
    BorderWidth = 3;
    resize(OnBitmap.width() + 2 * BorderWidth, OnBitmap.height() + 2 * BorderWidth);
    DisplayMode = 0;
    setCursor(Qt::PointingHandCursor);
    SetHint(ByLanguage("Schalter", "Switch", "Interrupteur"));
    setFocusPolicy(Qt::StrongFocus);
    // Ten hotkeys; each one's Action indexes the HotkeyActions list that SetTaster fills.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyDownHandler(k); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyUpHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>();
    SetTaster(false);

    LampCtl = new TIAgaloLED(this);
    LampCtl->setObjectName("Lamp");
    LampCtl->setEnabled(false);   // mouse input goes to the element
    LampCtl->setCursor(Qt::PointingHandCursor);
    LampCtl->hide();
    ButtonCtl = new TGradBtn(this);
    ButtonCtl->setObjectName("Button");
    ButtonCtl->SetBeginColor(0xC0C0C0);
    ButtonCtl->SetEndColor(0x808080);
    ButtonCtl->SetGradientStyle(gsHorizontal);
    ButtonCtl->SetSwapColors(false);
    ButtonCtl->SetShowFocus(false);
    ButtonCtl->SetBisteKnopf(true);
    ButtonCtl->SetCaption("Click");
    ButtonCtl->setCursor(Qt::PointingHandCursor);
    ButtonCtl->hide();
    // The button leaves its mouse events unhandled: they reach the element's
    // own handlers, which act on the left button only.
    ButtonCtl->installEventFilter(this);
    Button.TextStyle = uint8_t(ButtonCtl->TextStyle());
}

void TSchalter::SyncChildren()
{
    if (!ButtonCtl || !LampCtl)
        return;
    // Look 1 is the gradient button and look 3 the lamp; any other look hides both children.
    const bool button = DisplayMode == 1, lamp = DisplayMode == 3;
    if (button) {
        // The model keeps the released colours; the control exchanges them while down.
        ButtonCtl->SetDown(false);
        ButtonCtl->SetCaption(Button.Caption);
        ButtonCtl->SetBeginColor(Button.BeginColor);
        ButtonCtl->SetEndColor(Button.EndColor);
        ButtonCtl->SetTxtHiliteClr(Button.BeginColor);
        ButtonCtl->SetTxtShadowClr(Button.EndColor);
        // The style bytes come from the stream, so any value past the last style is clamped to
        // that style.
        ButtonCtl->SetGradientStyle(TGradientStyle(std::min<int>(Button.GradientStyle, gsHorizCenter)));
        ButtonCtl->SetTextStyle(TTextStyle(std::min<int>(Button.TextStyle, tsInset)));
        TFont f;
        f.Name = Button.FontName;
        f.Height = Button.FontHeight;
        f.Style = Button.FontStyle;
        f.Color = Button.FontColor;
        ButtonCtl->SetFont(f);
        ButtonCtl->SetDown(Eingeschaltet);
        ButtonCtl->setGeometry(rect());
    }
    ButtonCtl->setVisible(button);
    if (lamp) {
        LampCtl->SetLedPlasticColor(Lamp.PlasticColor);
        LampCtl->SetLedClass(TIALedClass(std::min<int>(Lamp.LedClass, ialcTrapezium)));
        LampCtl->SetAngle(Lamp.Angle);
        LampCtl->SetOuterBorderDepth(Lamp.OuterBorderDepth);
        LampCtl->SetLedOn(Eingeschaltet);
        LampCtl->SetOuterBorderStyle(Eingeschaltet ? iablsDown : iablsUp);
        LampCtl->move(0, 0);
        LampCtl->RequestSize(width(), height());
    }
    LampCtl->setVisible(lamp);
}

void TSchalter::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    if (ButtonCtl && DisplayMode == 1)
        ButtonCtl->setGeometry(rect());
    if (LampCtl && DisplayMode == 3) {
        LampCtl->move(0, 0);
        LampCtl->RequestSize(width(), height());
    }
}

bool TSchalter::eventFilter(QObject* o, QEvent* e)
{
    // A double click on the button opens the element's dialog.
    if (o == ButtonCtl && e->type() == QEvent::MouseButtonDblClick) {
        DoDblClick();
        return true;
    }
    return TFP_Element::eventFilter(o, e);
}

TSchalter::~TSchalter() = default;

void TSchalter::SetTaster(bool taster)
{
    Taster = taster;
    if (taster) {
        SetHint(ByLanguage("Taster", "Push button", "Bouton-poussoir"));
        SetTyp(Druckschalter);
    }
    if (!HotkeyActions)
        HotkeyActions = std::make_unique<TStringList>();
    if (taster)
        *HotkeyActions = {" --- ", "= PSH"};
    else
        *HotkeyActions = {" ---", "= TOG", "= ON", "= OFF", "= RST"};
}

// ---- state ----

void TSchalter::repaintElement()
{
    ++RepaintCount;
    update();
}

void TSchalter::SetEingeschaltet(bool on)
{
    // Returning early on no change leaves the children and RepaintCount untouched.
    if (on == Eingeschaltet)
        return;
    Eingeschaltet = on;
    if (DisplayMode == 1 && ButtonCtl)
        ButtonCtl->SetDown(on);
    if (DisplayMode == 3 && LampCtl) {
        LampCtl->SetLedOn(on);
        LampCtl->SetOuterBorderStyle(on ? iablsDown : iablsUp);
    }
    repaintElement();
}

bool TSchalter::GetEingeschaltet()
{
    const bool state = Eingeschaltet;
    // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps past
    // 2^32.
    if (WebPressTime != 0 && uint32_t(GetClock().TickCountMs() - WebPressTime) > 250) {
        SetEingeschaltet(false);
        WebPressTime = 0;
    }
    return state;
}

void TSchalter::ApplyDefaultState()
{
    SetEingeschaltet(DefaultOn);
}

void TSchalter::SetFarbe(uint8_t f)
{
    Farbe = f;
    ReloadBitmaps();
}

void TSchalter::SetTyp(uint8_t t)
{
    Typ = t;
    // Going through SetFarbe reloads the pictures for the new type.
    SetFarbe(Farbe);
}

void TSchalter::SetDisplayMode(int16_t mode)
{
    DisplayMode = mode;
    SyncChildren();
    repaintElement();
}

void TSchalter::ReloadBitmaps()
{
    // Resource number 12100 + 100 x colour + 2 x type, with the on picture one above the off
    // picture.
    const int base = Farbe <= blau ? 12100 + 100 * Farbe : 0;
    OffBitmap = SwitchResourceBitmap(base + 2 * Typ);
    OnBitmap = SwitchResourceBitmap(base + 2 * Typ + 1);
    // Both pictures are turned the same way, so on and off stay the same size.
    for (QImage* img : {&OffBitmap, &OnBitmap}) {
        switch (Rotation) {
        case 1: RotateBitmapRight(*img); break;
        case 2: RotateBitmap180(*img); break;
        case 3: RotateBitmapLeft(*img); break;
        default: break;
        }
    }
    bitmapsTransparent_ = SwitchTypeIsTransparent(Typ);
    // Only fixed-size elements are refitted. Because any look other than 0 counts as scalable,
    // only non-rocker built-in pictures trigger a resize.
    if (!(GetBisteHSkalierbar() && GetBisteVSkalierbar()) && !OnBitmap.isNull())
        resize(OnBitmap.width() + 2 * FrameWidth(), OnBitmap.height() + 2 * FrameWidth());
    repaintElement();
}

bool TSchalter::GetBisteHSkalierbar() const
{
    if (DisplayMode != 0)
        return true;
    // Only the rockers (Wippe1 to Wippe4) stretch in look 0; Wippschalter keeps its picture size.
    return Typ >= Wippe1 && Typ <= Wippe4;
}

bool TSchalter::GetBisteVSkalierbar() const
{
    return GetBisteHSkalierbar();
}

// ---- input ----

void TSchalter::MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // A push button is on only while the button is held; a switch toggles on each press.
    if (Taster)
        SetEingeschaltet(true);
    else
        SetEingeschaltet(!Eingeschaltet);
}

void TSchalter::MouseUp(Qt::MouseButton button)
{
    if (Taster && button == Qt::LeftButton)
        SetEingeschaltet(false);
}

namespace {
bool IsPushKey(int k)
{
    return k == Qt::Key_Space || k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_End ||
           k == Qt::Key_Home;
}
} // namespace

void TSchalter::KeyDownHandler(int k)
{
    if (Taster) {
        if (IsPushKey(k))
            SetEingeschaltet(true);
        return;
    }
    switch (k) {
    // Space toggles; PageUp and End turn on; PageDown and Home turn off. Other keys do nothing.
    case Qt::Key_Space: SetEingeschaltet(!Eingeschaltet); break;
    case Qt::Key_PageUp:
    case Qt::Key_End: SetEingeschaltet(true); break;
    case Qt::Key_PageDown:
    case Qt::Key_Home: SetEingeschaltet(false); break;
    default: break;
    }
}

void TSchalter::KeyUpHandler(int k)
{
    if (Taster && IsPushKey(k))
        SetEingeschaltet(false);
}

void TSchalter::WheelUpHandler()
{
    if (!Taster)
        SetEingeschaltet(true);
}

void TSchalter::WheelDownHandler()
{
    if (!Taster)
        SetEingeschaltet(false);
}

void TSchalter::HotkeyDownHandler(THotkey& h)
{
    switch (h.Action) {
    // A push button's press ignores the current state; HotkeyUpHandler releases it again.
    case 1: SetEingeschaltet(Taster ? true : !Eingeschaltet); break;
    case 2: SetEingeschaltet(true); break;
    case 3: SetEingeschaltet(false); break;
    case 4: ApplyDefaultState(); break;
    default: break;
    }
}

void TSchalter::HotkeyUpHandler(THotkey& h)
{
    if (h.Action == 1 && Taster)
        SetEingeschaltet(false);
}

void TSchalter::mousePressEvent(QMouseEvent* e)
{
    TFP_Element::mousePressEvent(e);
    MouseDown(e->button());
    e->accept();
}

void TSchalter::mouseReleaseEvent(QMouseEvent* e)
{
    MouseUp(e->button());
    e->accept();
}

void TSchalter::keyPressEvent(QKeyEvent* e)
{
    // A held key repeats: a push button stays on, a switch would flutter.
    if (e->isAutoRepeat() && !Taster)
        return;
    KeyDownHandler(e->key());
    if (IsPushKey(e->key()))
        e->accept();
    else
        TFP_Element::keyPressEvent(e);
}

void TSchalter::keyReleaseEvent(QKeyEvent* e)
{
    // Auto-repeat produces release events too; ignoring them keeps a held push key on between
    // repeats.
    if (e->isAutoRepeat())
        return;
    KeyUpHandler(e->key());
    if (!IsPushKey(e->key()))
        TFP_Element::keyReleaseEvent(e);
}

void TSchalter::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    // A purely horizontal scroll has dy = 0 and changes nothing, yet the event is still accepted.
    if (dy > 0)
        WheelUpHandler();
    else if (dy < 0)
        WheelDownHandler();
    e->accept();
}

// ---- web ----

void TSchalter::WebAction(int code)
{
    // Code 2 is the click; all other codes are left to the base element.
    if (code != 2) {
        TFP_Element::WebAction(code);
        return;
    }
    if (Taster) {
        SetEingeschaltet(true);
        // 0 means "no press": a press at tick 0 counts from tick 1.
        const uint32_t now = GetClock().TickCountMs();
        // The press stays on until the first poll of GetEingeschaltet at least 250 ms later.
        WebPressTime = now == 0 ? 1 : now;
    } else {
        SetEingeschaltet(!Eingeschaltet);
    }
}

void TSchalter::WebBody(TStringList& lines)
{
    // The snapshot is written first so that the linked picture exists when the page asks for it.
    SaveSnapshot();
    lines.push_back(WebImageLink("/TempFiles/" + SnapshotName() + ".jpg", Hint, 2));
}

// ---- retained state ----

void TSchalter::SaveState(TIniFile& ini, const std::string& prefix)
{
    // Push buttons keep no retained state.
    if (Taster)
        return;
    ini.WriteBool(prefix + "." + ElementName, "Status", Eingeschaltet);
}

bool TSchalter::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    // Returning true here means a push button never reports a missing value when only checking.
    if (Taster)
        return true;
    const std::string section = prefix + "." + ElementName;
    if (checkOnly)
        return ini.ValueExists(section, "Status");
    // A missing value falls back to DefaultOn.
    SetEingeschaltet(ini.ReadBool(section, "Status", DefaultOn));
    return true;
}

// ---- frame and transparency ----

void TSchalter::EditFrame()
{
    TFP_Element::EditFrame();
    // In look 2, OnBitmap and OffBitmap hold the user's pictures, and reloading would replace them
    // with built-in ones.
    if (DisplayMode != 2)
        ReloadBitmaps();
}

void TSchalter::SetBisteTransparent(bool on)
{
    TFP_Element::SetBisteTransparent(on);
    // The button and lamp looks leave the flag as it is; in look 2 the user's pictures are masked
    // only while the element is transparent.
    if (DisplayMode == 0 || DisplayMode == 2)
        bitmapsTransparent_ = on || DisplayMode == 0;
}

void TSchalter::applyUserBitmapTransparency()
{
    // ReloadBitmaps set the flag from the type. This resets it from the element's transparency so
    // that it fits the user pictures just read.
    SetBisteTransparent(GetBisteTransparent());
}

// ---- painting ----

void TSchalter::Paint(TCanvas& canvas)
{
    const int fw = FrameWidth();
    const TRect inner{fw, fw, width() - fw, height() - fw};
    // The base element paints the frame and background first; the look is drawn over them.
    TFP_Element::Paint(canvas);
    switch (DisplayMode) {
    case 0: {
        const QImage& img = Eingeschaltet ? OnBitmap : OffBitmap;
        if (img.isNull())
            break;
        // The mask is rebuilt from the chosen picture on every paint.
        const QImage shown = bitmapsTransparent_ ? Masked(img) : img;
        if (GetBisteHSkalierbar() || GetBisteVSkalierbar())
            canvas.StretchDraw(inner, shown);
        else
            canvas.Draw(fw, fw, shown);
        break;
    }
    case 1: break;   // the child button draws itself
    case 2: {
        const QImage& img = Eingeschaltet ? OnBitmap : OffBitmap;
        // User pictures always fill the inner rectangle, whatever their own size.
        if (!img.isNull())
            canvas.StretchDraw(inner, bitmapsTransparent_ ? Masked(img) : img);
        break;
    }
    case 3:
        if (LampCtl)
            LampCtl->SetBackground(&BackgroundCapture);
        break;
    default: break;
    }
    // The focus mark comes last so that it stays on top of the look.
    if (hasFocus())
        DrawFocusMark(canvas);
}

// ---- stream ----

void TSchalter::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw8(w, Farbe);
    WriteRaw8(w, Typ);
    w.WriteBoolean(DefaultOn);
    // A reader of version 2 only knows whether the look is the button; the full look follows in
    // the version 3 fields.
    w.WriteBoolean(DisplayMode == 1);
    w.WriteString(Button.Caption);
    WriteRaw32(w, Button.BeginColor);
    WriteRaw32(w, Button.EndColor);
    WriteRaw8(w, Button.GradientStyle);
    WriteRaw8(w, Button.TextStyle);
    w.WriteInteger(width());
    w.WriteInteger(height());
    WriteTextBlock(w, Button.FontName, 31);
    WriteRaw16(w, Button.FontHeight);
    WriteRaw8(w, Button.FontStyle);
    WriteRaw32(w, Button.FontColor);
    WriteRaw16(w, DisplayMode);
    WriteRaw8(w, Rotation);
    if (DisplayMode == 2) {
        // The on picture is written first; ReadData reads them in the same order.
        for (const QImage* img : {&OnBitmap, &OffBitmap}) {
            const std::vector<uint8_t> bmp = EncodeBmp(*img);
            w.Write(bmp.data(), bmp.size());
        }
    } else if (DisplayMode == 3) {
        // The lamp fields exist only in look 3, and ReadData expects them only there.
        WriteRaw32(w, Lamp.PlasticColor);
        WriteRaw8(w, Lamp.LedClass);
        w.WriteInteger(Lamp.Angle);
        w.WriteInteger(Lamp.OuterBorderDepth);
    }
}

// Reads one embedded BMP file. A picture whose file length cannot be trusted
// leaves no way to find the data behind it: that is a stream error. A
// picture that has a sound length but does not decode is skipped; the
// answer is then false.
bool TSchalter::readEmbeddedBitmap(TReader& r, QImage& into)
{
    TStream& s = r.stream();
    const size_t at = s.position();
    uint8_t head[14];
    // The 14-byte BMP file header holds the total file size at offset 2.
    r.Read(head, sizeof head);
    const uint32_t size = Le32(head + 2);
    // At least 26 bytes are needed for the width and height checks below, and the rest of the file
    // must still be in the stream.
    if (head[0] != 'B' || head[1] != 'M' || size < 26 || size - 14 > s.remaining())
        r.fail("Bild des Schalters beschädigt", at);
    std::vector<uint8_t> file(size);
    std::memcpy(file.data(), head, sizeof head);
    r.Read(file.data() + 14, size - 14);
    // A 0 x 0 picture stands for "no picture".
    if (size >= 26 && Le32(file.data() + 14) >= 40 && (Le32(file.data() + 18) == 0 || Le32(file.data() + 22) == 0)) {
        into = QImage();
        return true;
    }
    QImage img;
    if (!img.loadFromData(file.data(), int(file.size()), "BMP")) {
        into = QImage();
        return false;
    }
    into = img;
    return true;
}

void TSchalter::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    Farbe = ReadRaw8(r);
    Typ = ReadRaw8(r);
    // An unknown type byte falls back to Kippschalter2 so that kTypeSizes and the resource numbers
    // stay in range.
    if (Typ >= kSwitchTypeCount)
        Typ = Kippschalter2;
    DefaultOn = r.ReadBoolean();
    ReloadBitmaps();
    // A loaded switch starts in its default state.
    SetEingeschaltet(DefaultOn);
    if (version >= 2) {
        if (r.ReadBoolean())
            DisplayMode = 1;
        Button.Caption = r.ReadString();
        Button.BeginColor = ReadRaw32(r);
        Button.EndColor = ReadRaw32(r);
        Button.GradientStyle = ReadRaw8(r);
        Button.TextStyle = ReadRaw8(r);
        const int32_t w = r.ReadInteger();
        const int32_t h = r.ReadInteger();
        // Stream sizes are clamped to 0..32767.
        resize(std::clamp(w, 0, 32767), std::clamp(h, 0, 32767));
        Button.FontName = ReadTextBlock(r, 31);
        Button.FontHeight = ReadRaw16(r);
        Button.FontStyle = ReadRaw8(r);
        Button.FontColor = ReadRaw32(r);
    }
    if (version >= 3) {
        DisplayMode = ReadRaw16(r);
        // Masking to 0..3 keeps Rotation within the four cases that ReloadBitmaps knows.
        Rotation = uint8_t(ReadRaw8(r) & 3);
        // Reloading after the rotation is read turns the built-in pictures to match.
        ReloadBitmaps();
        if (DisplayMode == 2) {
            QImage on, off;
            // Both pictures are read before deciding, so the stream position stays right even when
            // the first one does not decode.
            const bool okOn = readEmbeddedBitmap(r, on);
            const bool okOff = readEmbeddedBitmap(r, off);
            if (okOn && okOff) {
                OnBitmap = on;
                OffBitmap = off;
                applyUserBitmapTransparency();
            } else {
                // If either picture fails, the switch falls back to look 0 with built-in pictures,
                // and the user is warned.
                DisplayMode = 0;
                ReloadBitmaps();
                MessageBox(ReplaceAll(DamagedPictureText(), "%1", ElementName), "Velmarok", MB_OK,
                           MB_ICONWARNING);
            }
        } else if (DisplayMode == 3) {
            Lamp.PlasticColor = ReadRaw32(r);
            Lamp.LedClass = ReadRaw8(r);
            Lamp.Angle = TSwitchLampLook::NormaliseAngle(r.ReadInteger());
            // A negative border depth from the stream becomes 0.
            Lamp.OuterBorderDepth = std::max(0, r.ReadInteger());
        }
    }
    // The children follow the look and state only now, after every field has been read.
    SyncChildren();
    repaintElement();
}

// ---- properties ----

int TSchalter::EditProperties()
{
    TSchalterDlg dlg(this);
    dlg.FillFrom(*this);
    const int result = dlg.ShowModal();
    // Only result 1 copies the dialog's values back; the element is repainted either way.
    if (result == 1)
        dlg.ApplyTo(*this);
    repaintElement();
    return result;
}

} // namespace vk
