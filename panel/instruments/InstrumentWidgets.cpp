/*
 * Builds the controls the instrument control bars share: named tool buttons and combo boxes with
 * UTF-8 hints, plus a helper that paints a widget's background through its palette.
 */
#include "panel/instruments/InstrumentWidgets.h"

#include "platform/Canvas.h"

#include <QComboBox>
#include <QPalette>
#include <QToolButton>

namespace vk {

QToolButton* MakeInstrumentButton(QWidget* parent, const char* name, const char* text, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    if (hint)
        b->setToolTip(QString::fromUtf8(hint));
    b->resize(25, 25);
    return b;
}

QComboBox* MakeInstrumentCombo(QWidget* parent, const char* name, const char* hint)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setToolTip(QString::fromUtf8(hint));
    return c;
}

void SetFrameColour(QWidget* f, TColor c)
{
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, TColorToQColor(c));
    f->setPalette(pal);
    // Without auto-fill Qt does not paint the Window colour, so the palette change alone would not
    // show.
    f->setAutoFillBackground(true);
    f->update();
}

} // namespace vk
