/*
 * Tests the decoration elements TBeschriftung, TFlaeche, TRahmen, TLogo and TSkale: the bytes each
 * writes after the common element record, a save-load-save round trip through creation by class
 * name, which of them are published, reading older versions, limits and clamps, their property
 * dialogs and the drawing of the scale and the picture. Record serialises an element through
 * WriteData. Tail cuts off the common part by measuring a plain TFP_Element with the same common
 * fields. ReadBack reads bytes at a chosen version and reports unread bytes. The fixture saves and
 * restores PanelGlobals, and Answer puts a hook into DialogHooks().RunModal that fills in the
 * dialog and presses OK or Cancel.
 */
#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Flaeche.h"
#include "panel/base/FP_Label.h"
#include "panel/base/FP_Logo.h"
#include "panel/base/FP_Rahmen.h"
#include "panel/base/FP_Skale.h"
#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace vk;
using vk::test::ByteVector;

namespace {

std::vector<uint8_t> Record(const TFP_Element& e)
{
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    return s.bytes();
}

// The bytes after the element record.
std::vector<uint8_t> Tail(const TFP_Element& e)
{
    // The plain element gets every common field that goes into the record, so its record is
    // exactly as long as the common part of e's; for TSkale the difference is the 13 bytes checked
    // below.
    TFP_Element base;
    base.ElementId = e.ElementId;
    base.resize(e.size());
    base.SetHint(e.Hint);
    base.BackgroundFollowsPanel = e.BackgroundFollowsPanel;
    base.ShowWebTitle = e.ShowWebTitle;
    // The published flag comes from GetPublished(), so the base writes what the subclass would
    // answer.
    base.WebPublished = e.GetPublished();
    const auto all = Record(e);
    const size_t head = Record(base).size();
    // The cast to long turns the size_t length into a signed offset for iterator arithmetic.
    return {all.begin() + long(head), all.end()};
}

template <class T>
std::unique_ptr<T> ReadBack(const std::vector<uint8_t>& bytes, int version, size_t* left = nullptr)
{
    auto e = std::make_unique<T>();
    TStream s(bytes, true);
    TReader r(s);
    // The version decides which fields ReadData expects; tests pass older ones to build old files.
    e->ReadData(r, version);
    if (left)
        *left = s.remaining();
    return e;
}

class Decorations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests change PanelColor and other globals; TearDown puts this copy back.
        saved_ = PanelGlobals();
        PanelGlobals().NextElementPos = {32, 32};
        SetUiLanguage(0);
        // Registration lets CreateElementByName build the five classes.
        RegisterDecorationClasses();
    }
    void TearDown() override
    {
        PanelGlobals() = saved_;
        // The hook is cleared so a later test's dialog is not answered by this one's lambda.
        DialogHooks().RunModal = nullptr;
        SetUiLanguage(0);
    }
    // Answers the property dialog: fill(dlg) then OK or Cancel.
    void Answer(bool ok, std::function<void(TDefault_Dlg&)> fill)
    {
        // The lambda captures ok and fill by value, so it stays valid after Answer returns; it
        // returns 1 for OK and 2 for Cancel, the values the tests expect from EditProperties.
        DialogHooks().RunModal = [ok, fill](QDialog& d) {
            auto& dlg = dynamic_cast<TDefault_Dlg&>(d);
            dlg.show();
            if (fill)
                fill(dlg);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return ok ? 1 : 2;
        };
    }
    template <class E>
    static E* Editor(TDefault_Dlg& dlg, size_t row)
    {
        // at() throws for a row that does not exist; the caller must name the editor type that row
        // holds.
        return static_cast<E*>(dlg.PropScrollbox->Rows.at(row)->Editor);
    }
    TPanelGlobals saved_;
};

} // namespace

TEST_F(Decorations, DefaultRecordsAfterTheElementRecord)
{
    TSkale scale;
    EXPECT_EQ(Tail(scale), ByteVector({0x14, 0x00, 0x01, 0x00, 0x05, 0x00, 0x02, 0xC8, 0x00, 0x1E, 0x00, 0x02, 0x00}));
    TRahmen frame;
    EXPECT_EQ(Tail(frame), ByteVector({0xB9, 0x00, 0x29, 0x00, 0x00, 0x00}));
    TFlaeche shape;
    EXPECT_EQ(Tail(shape), ByteVector({0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0xB9, 0x00, 0x29, 0x00}));

    TBeschriftung label;
    const auto t = Tail(label);
    // 32 + 2 + 1 + 4 + 4 + 61 + 2 + 2 = 108 bytes; the text block begins at offset 32 + 2 + 1 + 4
    // + 4 = 43.
    ASSERT_EQ(t.size(), 32u + 2 + 1 + 4 + 4 + 61 + 2 + 2);
    EXPECT_EQ(t[0], 5);
    EXPECT_EQ(std::string(t.begin() + 1, t.begin() + 6), "Arial");
    EXPECT_EQ(t[6], 0);   // unused bytes of a block are zero
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 32, t.begin() + 43),
              ByteVector({0xF4, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));   // height -12, style, colour, left
    EXPECT_EQ(t[43], 4);
    EXPECT_EQ(std::string(t.begin() + 44, t.begin() + 48), "Text");
    EXPECT_EQ(std::vector<uint8_t>(t.end() - 4, t.end()), ByteVector({60, 0, 20, 0}));

    TLogo logo;
    const auto l = Tail(logo);
    // The TLogo tail is a 256-byte block followed by four more bytes, 260 in all.
    ASSERT_EQ(l.size(), 256u + 4);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(std::vector<uint8_t>(l.end() - 4, l.end()), ByteVector({40, 0, 40, 0}));
}

TEST_F(Decorations, EveryDecorationSurvivesSaveLoadSave)
{
    test::TempDir dir;
    QImage pic(7, 5, QImage::Format_RGB32);
    pic.fill(Qt::red);
    const std::string picPath = dir.file("logo.bmp");
    ASSERT_TRUE(pic.save(QString::fromStdString(picPath), "BMP"));

    for (const char* name : {"TBeschriftung", "TFlaeche", "TRahmen", "TLogo", "TSkale"}) {
        SCOPED_TRACE(name);
        // Each class is created by its exact name; the copy below uses the lower-case name, so the
        // lookup does not depend on case.
        auto a = CreateElementByName(name);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ClassName(), name);
        a->ElementId = 4;
        a->SetFrontplattenNR(1);
        // The hint has non-ASCII letters so that the round trip covers encoded text.
        a->SetHint("Hinweis äöü");
        a->BorderWidth = 1;
        a->BevelOuter = bvLowered;
        a->resize(120, 64);
        if (auto* l = dynamic_cast<TBeschriftung*>(a.get())) {
            l->SetText("Grüße");
            l->Alignment = TBeschriftung::AlignCenter;
            l->FontStyle = fsBold | fsItalic;
            l->FontColor = 0x123456;
        } else if (auto* f = dynamic_cast<TFlaeche*>(a.get())) {
            f->ShapeKind = TFlaeche::stRoundSquare;
            f->PenWidth = 3;
            f->FillColor = 0x00FF00;
        } else if (auto* r = dynamic_cast<TRahmen*>(a.get())) {
            r->ShapeKind = TRahmen::bsLeftLine;
            r->StyleKind = TRahmen::bsRaised;
        } else if (auto* g = dynamic_cast<TLogo*>(a.get())) {
            ASSERT_TRUE(g->LoadPicture(picPath));
        } else if (auto* s = dynamic_cast<TSkale*>(a.get())) {
            s->SetSKTeile(7);
            s->SetSKGrossStart(2);
            s->SetSKGrossSchritt(3);
            s->SetSKOrientierung(orLinks);
            s->LineColor = 0xFF;
        }
        // The copy must read exactly these bytes at the current version and write them back
        // unchanged.
        const auto first = Record(*a);
        auto b = CreateElementByName(QString(name).toLower().toStdString());
        ASSERT_TRUE(b);
        TStream s(first, true);
        TReader r(s);
        b->ReadData(r, kCurrentVersion);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(b->size(), QSize(120, 64));
        EXPECT_EQ(Record(*b), first);
    }
    // An unknown name gives an empty pointer rather than an element.
    EXPECT_FALSE(CreateElementByName("TUnbekannt"));
}

TEST_F(Decorations, OnlyThePictureIsPublished)
{
    EXPECT_FALSE(TBeschriftung().GetPublished());
    EXPECT_FALSE(TFlaeche().GetPublished());
    EXPECT_FALSE(TRahmen().GetPublished());
    EXPECT_FALSE(TSkale().GetPublished());
    EXPECT_TRUE(TLogo().GetPublished());
    // The record stores the answer.
    TSkale s;
    // Only the common element record is read, and its stored flag is the one GetPublished() gave
    // when writing.
    auto b = ReadBack<TFP_Element>(Record(s), kCurrentVersion);
    EXPECT_FALSE(b->WebPublished);
}

TEST_F(Decorations, LabelVersionsAndLimits)
{
    TBeschriftung a;
    a.Alignment = TBeschriftung::AlignRight;
    a.resize(90, 25);
    const auto current = Record(a);
    size_t left = 1;
    EXPECT_EQ(ReadBack<TBeschriftung>(current, kCurrentVersion, &left)->Alignment, TBeschriftung::AlignRight);
    EXPECT_EQ(left, 0u);

    // A version-2 file: the element record ends after the transparency flag.
    TStream s;
    TWriter w(s);
    w.WriteInteger(1);
    w.WriteBoolean(false);
    const auto tail = Tail(a);
    w.Write(tail.data(), tail.size());
    // Read at version 2, the same tail gives the left default and the stored size, with nothing
    // unread.
    auto old = ReadBack<TBeschriftung>(s.bytes(), 2, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(old->Alignment, TBeschriftung::AlignLeft);
    EXPECT_EQ(old->size(), QSize(90, 25));

    // An unknown alignment value keeps the default.
    auto bytes = current;
    // 4 + 61 + 4 = 69 bytes from the end, which is offset 39 in the 108-byte tail: the first of
    // the four bytes after the colour, named "left" in the layout comment above.
    bytes[bytes.size() - 4 - 61 - 4] = 7;
    EXPECT_EQ(ReadBack<TBeschriftung>(bytes, kCurrentVersion)->Alignment, TBeschriftung::AlignLeft);

    TBeschriftung l;
    l.SetText(std::string(70, 'x'));
    // 70 characters are cut to 60.
    EXPECT_EQ(l.Text(), std::string(60, 'x'));
    l.SetText(std::string(59, 'x') + "äö");
    // The limit counts characters, not UTF-8 bytes: 59 x plus "ä" is 60 characters but 61 bytes
    // and is kept, while "ö" is cut.
    EXPECT_EQ(l.Text(), std::string(59, 'x') + "ä");
}

TEST_F(Decorations, LabelDefaults)
{
    // A new TBeschriftung takes its Color from the panel colour, because its background follows
    // the panel.
    PanelGlobals().PanelColor = 0x010203;
    TBeschriftung l;
    EXPECT_EQ(l.Text(), "Text");
    EXPECT_EQ(l.size(), QSize(60, 20));
    EXPECT_TRUE(l.BackgroundFollowsPanel);
    EXPECT_FALSE(l.ShowWebTitle);
    EXPECT_EQ(l.Color, 0x010203u);
    EXPECT_EQ(l.LabelFont().pointSize(), 9);
}

TEST_F(Decorations, LabelDialogMapsTheAlignmentList)
{
    TBeschriftung l;
    l.userEdit = true;
    size_t rows = 0;
    Answer(true, [&](TDefault_Dlg& dlg) {
        rows = dlg.PropScrollbox->Rows.size();
        EXPECT_EQ(dlg.Caption(), Translate("Text"));
        // Row 0 holds the text and row 4 the alignment list, where index 1 is AlignCenter.
        Editor<TEditPropEditor>(dlg, 0)->Edit->setText("Neu");
        Editor<TComboPropEditor>(dlg, 4)->Combo->setCurrentIndex(1);   // "Mitte"
    });
    EXPECT_EQ(l.EditProperties(), 1);
    EXPECT_EQ(rows, 6u);   // no background row while it follows the panel; the run-time row
    EXPECT_EQ(l.Text(), "Neu");
    EXPECT_EQ(l.Alignment, TBeschriftung::AlignCenter);

    l.userEdit = false;
    l.BackgroundFollowsPanel = false;
    Answer(false, [&](TDefault_Dlg& dlg) {
        rows = dlg.PropScrollbox->Rows.size();
        Editor<TEditPropEditor>(dlg, 0)->Edit->setText("Weg");
    });
    // Cancel returns 2 and leaves the text and alignment from the first dialog.
    EXPECT_EQ(l.EditProperties(), 2);
    EXPECT_EQ(rows, 6u);   // background row, no run-time row
    EXPECT_EQ(l.Text(), "Neu");
    EXPECT_EQ(l.Alignment, TBeschriftung::AlignCenter);
}

TEST_F(Decorations, ShapeDialogAppliesOnOkAndCancelChangesNothing)
{
    TFlaeche f;
    Answer(false, [&](TDefault_Dlg& dlg) {
        Editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(0);
        Editor<TSpinPropEditor>(dlg, 1)->Spin->setValue(9);
    });
    // The dialog was cancelled, so every field keeps its default.
    f.EditProperties();
    EXPECT_EQ(f.ShapeKind, TFlaeche::stRectangle);
    EXPECT_EQ(f.PenWidth, 1);
    EXPECT_EQ(f.FillColor, 0xFFFFFFu);
    EXPECT_EQ(f.PenColor, 0u);

    int shownIndex = -1;
    Answer(true, [&](TDefault_Dlg& dlg) {
        shownIndex = Editor<TComboPropEditor>(dlg, 0)->Combo->currentIndex();
        Editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(0);   // "Kreis"
        Editor<TSpinPropEditor>(dlg, 1)->Spin->setValue(9);
    });
    f.EditProperties();
    // The list order is not the stored order: the default stRectangle is shown at index 2, and
    // index 0 is stCircle.
    EXPECT_EQ(shownIndex, 2);   // "Rechteck"
    EXPECT_EQ(f.ShapeKind, TFlaeche::stCircle);
    EXPECT_EQ(f.PenWidth, 9);

    const uint8_t stored[6] = {TFlaeche::stCircle, TFlaeche::stEllipse, TFlaeche::stRectangle,
                               TFlaeche::stRoundRect, TFlaeche::stSquare, TFlaeche::stRoundSquare};
    // Both mappings are each other's inverse for all six shapes, in the list order given by
    // stored.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TFlaeche::ListIndexToShape(i), stored[i]);
        EXPECT_EQ(TFlaeche::ShapeToListIndex(stored[i]), i);
    }
}

TEST_F(Decorations, FrameDialogMapsShapeAndStyle)
{
    TRahmen r;
    std::vector<std::string> items;
    Answer(true, [&](TDefault_Dlg& dlg) {
        auto* combo = Editor<TComboPropEditor>(dlg, 0)->Combo;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        EXPECT_EQ(combo->currentIndex(), 1);                                 // box
        EXPECT_EQ(Editor<TComboPropEditor>(dlg, 1)->Combo->currentIndex(), 1);   // lowered
        combo->setCurrentIndex(2);
        Editor<TComboPropEditor>(dlg, 1)->Combo->setCurrentIndex(0);
    });
    r.EditProperties();
    EXPECT_EQ(items, (std::vector<std::string>{"Rahmen", "Panel", "Linie Links", "Linie Rechts",
                                               "Linie Oben", "Linie Unten"}));
    EXPECT_EQ(r.ShapeKind, TRahmen::bsLeftLine);
    EXPECT_EQ(r.StyleKind, TRahmen::bsRaised);
    // The shape is at offset 4 of the TRahmen tail, so the dialog's choice is the value that gets
    // saved.
    EXPECT_EQ(Tail(r)[4], TRahmen::bsLeftLine);

    Answer(false, [&](TDefault_Dlg& dlg) { Editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(0); });
    r.EditProperties();
    EXPECT_EQ(r.ShapeKind, TRahmen::bsLeftLine);
}

TEST_F(Decorations, ScaleClampsAndOrientation)
{
    TSkale s;
    struct Case {
        int in, out;
    };
    // Values below 1 become 1 and values above 100 become 100, for all three setters.
    for (Case c : {Case{0, 1}, Case{250, 100}, Case{-5, 1}, Case{50, 50}}) {
        s.SetSKTeile(c.in);
        s.SetSKGrossStart(c.in);
        s.SetSKGrossSchritt(c.in);
        EXPECT_EQ(s.SKTeile, c.out);
        EXPECT_EQ(s.SKGrossStart, c.out);
        EXPECT_EQ(s.SKGrossSchritt, c.out);
    }
    TSkale t;
    // The default is 200 x 30; orRechts turns it to 30 x 200, orLinks keeps that size, and orAb
    // turns it back.
    t.ChangeOrientation(orRechts);
    EXPECT_EQ(t.size(), QSize(30, 200));
    t.ChangeOrientation(orLinks);
    EXPECT_EQ(t.size(), QSize(30, 200));
    t.ChangeOrientation(orAb);
    EXPECT_EQ(t.size(), QSize(200, 30));

    TSkale u;
    Answer(true, [&](TDefault_Dlg& dlg) {
        // List index 0 is orRechts, and choosing it resizes the scale like ChangeOrientation does.
        Editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(0);
        Editor<TSpinPropEditor>(dlg, 1)->Spin->setValue(10);
    });
    u.EditProperties();
    EXPECT_EQ(u.SKOrientierung, orRechts);
    EXPECT_EQ(u.SKTeile, 10);
    EXPECT_EQ(u.size(), QSize(30, 200));
}

TEST_F(Decorations, ScaleOfVersion39HasNoColour)
{
    TSkale a;
    a.LineColor = 0xFF;
    auto bytes = Record(a);
    // Version 39: the element record stops after the run-time flag, and the
    // scale's colour is not stored.
    TStream s;
    TWriter w(s);
    w.WriteInteger(1);
    w.WriteBoolean(false);
    w.WriteInteger(-10000);
    WriteRaw16(w, 200);
    WriteRaw16(w, 30);
    w.WriteString("");
    w.WriteBoolean(false);
    const auto tail = Tail(a);
    // Leaving off the colour's three bytes makes these bytes a complete version-39 record.
    w.Write(tail.data(), tail.size() - 3);   // without the colour (tag and two bytes)
    size_t left = 1;
    auto old = ReadBack<TSkale>(s.bytes(), 39, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(old->LineColor, 0u);

    // The index skips the three colour bytes and four more and lands on the orientation byte;
    // reading a 9 there throws StreamError rather than keeping a default.
    bytes[bytes.size() - 3 - 4 - 1] = 9;   // orientation out of range
    EXPECT_THROW(ReadBack<TSkale>(bytes, kCurrentVersion), StreamError);
}

TEST_F(Decorations, ScaleTicks)
{
    // A white panel makes the black tick pixels easy to tell apart.
    PanelGlobals().PanelColor = 0xFFFFFF;
    TSkale s;   // 200 x 30, orientation up, 20 divisions, majors from 1 every 5
    QImage img(200, 30, QImage::Format_RGB32);
    s.render(&img);
    auto black = [&](int x, int y) { return img.pixelColor(x, y) == QColor(0, 0, 0); };
    for (int i = 1; i <= 21; ++i) {
        // Integer division spreads 21 ticks over x = 0 to 199: i = 2 gives 199 / 20 = 9, and i =
        // 21 gives 199.
        const int x = (199 * (i - 1)) / 20;
        const bool major = (i - 1) % 5 == 0;
        SCOPED_TRACE(i);
        EXPECT_TRUE(black(x, 20));
        EXPECT_TRUE(black(x, 29));
        // Only ticks with (i - 1) divisible by 5, that is i = 1, 6, 11, 16 and 21, reach up to row
        // 5.
        EXPECT_EQ(black(x, 5), major);
    }
    // x = 5 lies between the ticks at 0 and 9, so it must stay background.
    EXPECT_FALSE(black(5, 20));
}

TEST_F(Decorations, PicturePlaceholderAndLoading)
{
    test::TempDir dir;
    TLogo logo;
    EXPECT_EQ(logo.Picture.size(), QSize(40, 40));
    EXPECT_EQ(logo.size(), QSize(40, 40));
    EXPECT_EQ(logo.Hint, "Bitmap");
    EXPECT_EQ(logo.Picture.pixelColor(20, 20), QColor(0, 0, 0));   // the diagonals
    EXPECT_EQ(logo.Picture.pixelColor(20, 5), QColor(255, 255, 255));

    QImage pic(17, 9, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    const std::string path = dir.file("bild.bmp");
    ASSERT_TRUE(pic.save(QString::fromStdString(path), "BMP"));

    TLogo a;
    a.BorderWidth = 2;
    ASSERT_TRUE(a.LoadPicture(path));
    a.FitToPicture();
    // FitToPicture adds the border on each side: 17 + 2 * 2 = 21 and 9 + 2 * 2 = 13.
    EXPECT_EQ(a.size(), QSize(21, 13));
    auto bytes = Record(a);

    // Loaded from the record: the size is the record's.
    auto b = ReadBack<TLogo>(bytes, kCurrentVersion);
    // The picture is read from the record, while the element size is the one stored with it, not
    // the picture's.
    EXPECT_EQ(b->Picture.size(), QSize(17, 9));
    EXPECT_EQ(b->size(), QSize(21, 13));

    // A stored size of 0 keeps the placeholder.
    bytes[bytes.size() - 2] = 0;
    bytes[bytes.size() - 1] = 0;
    auto c = ReadBack<TLogo>(bytes, kCurrentVersion);
    EXPECT_EQ(c->Picture.size(), QSize(40, 40));

    // A missing file shows the placeholder, sized to it.
    TLogo d;
    d.resize(300, 300);
    // A failed load returns false and resizes the element to the placeholder, even after the 300 x
    // 300 set above.
    EXPECT_FALSE(d.LoadPicture(dir.file("fehlt.bmp")));
    EXPECT_EQ(d.Picture.size(), QSize(40, 40));
    EXPECT_EQ(d.size(), QSize(40, 40));
}

TEST_F(Decorations, PictureDialogLoadsOnOk)
{
    test::TempDir dir;
    QImage pic(11, 6, QImage::Format_RGB32);
    pic.fill(Qt::green);
    const std::string path = dir.file("p.bmp");
    ASSERT_TRUE(pic.save(QString::fromStdString(path), "BMP"));
    TLogo logo;
    Answer(true, [&](TDefault_Dlg& dlg) {
        EXPECT_EQ(dlg.Caption(), "Bitmap");
        // Row 0 takes the file name and row 1 is the check box; after OK the file is loaded and
        // the element takes the picture's 11 x 6 size.
        Editor<TFilePropEditor>(dlg, 0)->Edit->setText(QString::fromStdString(path));
        Editor<TCheckPropEditor>(dlg, 1)->Check->setChecked(true);
    });
    logo.EditProperties();
    EXPECT_EQ(logo.FileName, path);
    EXPECT_EQ(logo.size(), QSize(11, 6));
}
