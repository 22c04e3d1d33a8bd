// The slide projector: which picture an input value selects, the aspect
// resize, missing files, the stream, the tray editor and the explicit reload
// after it, and the look.
#include "panel/controls/BT_Projektor.h"
#include "panel/controls/DLG_Projektor.h"
#include "panel/controls/MediaControlClasses.h"

#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "panel/base/Bt_Front.h"
#include "panel/base/PanelGlobals.h"
#include "platform/Filer.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace vk;

namespace {

// A component with one output that writes Value on every Calculate, used to feed a chosen number
// into the projector input.
class TSource : public TIOBauteil {
    VK_CLASS(TSource)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SRC";
    }
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 0;
};

// A tray of pictures of the given sizes, each filled with its own colour.
struct Tray {
    test::TempDir dir;
    TStringList paths;
    // Picture i, counted from 0, gets hue i * 40, so the first has hue 0, which the look test
    // checks. Files are named slide1.png, slide2.png and so on.
    explicit Tray(std::initializer_list<QSize> sizes)
    {
        int i = 0;
        for (QSize s : sizes) {
            QImage img(s, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 40, 200, 200));
            const std::string p = dir.file("slide" + std::to_string(++i) + ".png");
            img.save(QString::fromStdString(p));
            paths.push_back(p);
        }
    }
};

// Builds a projector component at (1000, 1000), optionally with a source wired to its input, links
// a TProjektor and starts the simulation.
struct ProjectorRig {
    TPlatine sheet;
    TIOBauteil* comp = nullptr;
    TSource* source = nullptr;
    std::unique_ptr<TProjektor> element = std::make_unique<TProjektor>();
    explicit ProjectorRig(bool wired)
    {
        RegisterCoreClasses();
        RegisterMediaControlClasses();
        auto obj = CreateObjectByName("TBTProjektor");
        comp = static_cast<TIOBauteil*>(obj.get());
        // MoveBy takes an offset, so subtracting the current position places the component at
        // exactly (1000, 1000).
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        if (wired) {
            auto src = MakeObject<TSource>();
            // The source goes to x 300 and 40 pixels above the projector's input pin; the wire
            // below joins the two pins by their coordinates.
            src->MoveBy(300 - src->X, comp->In(0).Y - 40 - src->Y);
            source = &static_cast<TSource&>(sheet.AddObject(std::move(src)));
        }
        sheet.AddObject(std::move(obj));
        if (wired)
            sheet.AddWire({source->Out(0).X, source->Out(0).Y}, {comp->In(0).X, comp->In(0).Y});
        LinkFrontElement(*comp, *element);
        sheet.PrepareSimulation();
        sheet.SimStartAll();
    }
    // The destructor body runs before any member is destroyed, so the sheet's components are
    // released while the linked element still exists.
    ~ProjectorRig() { sheet.Objects.clear(); }
};

class ProjectorTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
};

TEST_F(ProjectorTest, InputSelectsThePicture)
{
    Tray six({{40, 30}, {40, 30}, {40, 30}, {40, 30}, {40, 30}, {40, 30}});
    {
        ProjectorRig rig(false);
        rig.element->Pictures = six.paths;
        rig.sheet.SimStep();
        // Without a wire the input reads 5, so the fifth of six pictures shows.
        EXPECT_EQ(rig.element->PictureIndex, 5) << "an unconnected input reads 5";
        EXPECT_TRUE(rig.element->PictureShown());
    }
    ProjectorRig rig(true);
    rig.element->Pictures = six.paths;
    // Each row gives the input, the index and whether a picture shows. The input is cut to an
    // integer, so 2.9 gives 2. Values below 1 and NaN give index 0 with nothing shown, and values
    // above six stop at 6.
    struct Row {
        Extended input;
        int index;
        bool shown;
    } rows[] = {{2.9L, 2, true}, {-3, 0, false}, {6, 6, true}, {1e9L, 6, true}, {0.99L, 0, false},
                {std::numeric_limits<Extended>::quiet_NaN(), 0, false}, {1, 1, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(double(r.input));
        rig.source->Value = r.input;
        rig.sheet.SimStep();
        rig.sheet.SimStep();
        EXPECT_EQ(rig.element->PictureIndex, r.index);
        EXPECT_EQ(rig.element->PictureShown(), r.shown);
    }
    // The end of the run hides the picture.
    rig.sheet.SimStopAll();
    EXPECT_EQ(rig.element->PictureIndex, 0);
    EXPECT_FALSE(rig.element->PictureShown());

    // A tray of three: 7 shows the last; 8 then changes nothing.
    ProjectorRig three(true);
    three.element->Pictures = TStringList(six.paths.begin(), six.paths.begin() + 3);
    three.source->Value = 7;
    three.sheet.SimStep();
    three.sheet.SimStep();
    // 7 clamps to the last of three pictures.
    EXPECT_EQ(three.element->PictureIndex, 3);
    three.element->Picture = QImage();   // a reload would bring it back
    three.source->Value = 8;
    three.sheet.SimStep();
    three.sheet.SimStep();
    // 8 also clamps to 3, so the index does not change, nothing reloads and the cleared picture
    // stays hidden.
    EXPECT_FALSE(three.element->PictureShown());
}

TEST_F(ProjectorTest, PictureSetsTheWidthAndMissingFilesHide)
{
    Tray tray({{200, 100}, {30, 60}});
    TProjektor p;
    p.Pictures = tray.paths;
    p.Pictures.push_back(tray.dir.file("gone.png"));
    // The size is 128 x 96 before any picture shows.
    EXPECT_EQ(p.size(), QSize(128, 96));
    // The height stays 96 and the width follows the picture's aspect: 200 x 100 gives 192 and 30 x
    // 60 gives 48.
    p.SetPictureIndex(1);
    EXPECT_EQ(p.size(), QSize(192, 96));
    p.SetPictureIndex(2);
    EXPECT_EQ(p.size(), QSize(48, 96));
    // The third entry names a file that does not exist: the index is taken, nothing shows and the
    // size stays.
    p.SetPictureIndex(3);
    EXPECT_EQ(p.PictureIndex, 3);
    EXPECT_FALSE(p.PictureShown());
    EXPECT_EQ(p.size(), QSize(48, 96)) << "a missing file leaves the size";
}

TEST_F(ProjectorTest, StreamKeepsTheTrayNotThePosition)
{
    Tray tray({{20, 20}, {20, 20}});
    TProjektor p;
    p.resize(150, 80);
    p.Pictures = tray.paths;
    // Index 2 is a 20 x 20 picture, so the 150 x 80 element becomes 80 x 80 before saving.
    p.SetPictureIndex(2);
    TStream s(true);
    {
        TWriter w(s);
        p.WriteData(w);
    }
    TProjektor back;
    TStream in(s.bytes(), false);
    TReader r(in);
    back.ReadData(r, kCurrentVersion);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.Pictures, tray.paths);
    EXPECT_EQ(back.size(), QSize(80, 80)) << "the picture made it square before saving";
    // The index is not stored, so a loaded projector starts at 0.
    EXPECT_EQ(back.PictureIndex, 0);

    // An empty tray is stored as count -1; a damaged count is refused.
    TProjektor empty;
    TStream es(true);
    {
        TWriter w(es);
        empty.WriteData(w);
    }
    std::vector<uint8_t> bytes = es.bytes();
    {
        TProjektor again;
        TStream in2(bytes, false);
        TReader r2(in2);
        again.ReadData(r2, kCurrentVersion);
        EXPECT_TRUE(again.Pictures.empty());
        EXPECT_EQ(in2.remaining(), 0u);
    }
    // The count is the last integer: make it a huge number.
    TStream big(true);
    {
        TWriter w(big);
        // The qualified call writes only the base element record. After it come the two integers
        // matching the default 128 x 96 and then a count of one million.
        TProjektor().TFP_Element::WriteData(w);
        w.WriteInteger(128);
        w.WriteInteger(96);
        w.WriteInteger(1000000);
    }
    TProjektor damaged;
    damaged.Pictures = tray.paths;
    TStream in3(big.bytes(), false);
    TReader r3(in3);
    // A count of one million with no entries after it must raise StreamError.
    EXPECT_THROW(damaged.ReadData(r3, kCurrentVersion), StreamError);
}

TEST_F(ProjectorTest, TrayEditorAndReloadAfterIt)
{
    Tray tray({{20, 20}, {40, 20}, {20, 40}});
    TProjektor p;
    p.Pictures = {tray.paths[0]};
    p.SetPictureIndex(1);
    ASSERT_EQ(p.size(), QSize(96, 96));
    // The hook drives the dialog directly, and its return value is what EditProperties returns: 1
    // after OK and 2 after Cancel in these tests.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TProjektor_Dlg&>(d);
        // Row 0 holds the header, and picture rows from row 1 show only the file name.
        EXPECT_EQ(dlg.Grid->item(0, 0)->text(), "Bild");
        EXPECT_EQ(dlg.Grid->item(1, 1)->text(), "slide1.png");
        // With a single picture, neither move button is enabled.
        EXPECT_FALSE(dlg.UpBtn->isEnabled());
        EXPECT_FALSE(dlg.DownBtn->isEnabled());
        int picks = 0;
        // PickFile returns the second tray path on the first Add and the third on the second.
        dlg.PickFile = [&] { return tray.paths[size_t(++picks)]; };
        dlg.Add();
        dlg.Add();
        // Each Add appends and selects the new row: the header plus three pictures make four rows,
        // the last being row 3.
        EXPECT_EQ(dlg.CurrentRow(), 3);
        EXPECT_EQ(dlg.Grid->rowCount(), 4);
        // Moving row 3 up gives slide1, slide3, slide2; deleting row 1 afterwards drops slide1.
        dlg.MoveUp();
        EXPECT_EQ(dlg.CurrentRow(), 2);
        dlg.SelectRow(1);
        dlg.Delete();
        EXPECT_EQ(dlg.Pictures, (TStringList{tray.paths[2], tray.paths[1]}));
        dlg.HintEdit->setText("Slides");
        dlg.OKBtn->click();
        return d.result();
    };
    EXPECT_EQ(p.EditProperties(), 1);
    DialogHooks().RunModal = nullptr;
    EXPECT_EQ(p.Hint, "Slides");
    EXPECT_EQ(p.PictureIndex, 1);
    // The projector reloads after OK: index 1 now names the 20 x 40 picture, which gives 48 x 96.
    EXPECT_EQ(p.size(), QSize(48, 96)) << "the new first picture shows at once";

    // Cancel keeps the tray; an empty tray shows its note.
    TProjektor none;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TProjektor_Dlg&>(d);
        // An empty tray puts the note in the second column of row 0 and disables Delete.
        EXPECT_EQ(dlg.Grid->item(0, 1)->text(), "keine Bilder geladen");
        EXPECT_FALSE(dlg.DelBtn->isEnabled());
        EXPECT_FALSE(dlg.cb_Editierbar->isVisible() && !none.userEdit);
        dlg.PickFile = [&] { return tray.paths[0]; };
        dlg.Add();
        // Cancel discards the picture that was added.
        dlg.CancelBtn->click();
        return d.result();
    };
    EXPECT_EQ(none.EditProperties(), 2);
    DialogHooks().RunModal = nullptr;
    EXPECT_TRUE(none.Pictures.empty());
}

TEST_F(ProjectorTest, ComponentAndLook)
{
    ProjectorRig rig(false);
    EXPECT_EQ(rig.comp->Prefix, "PJ");
    EXPECT_EQ(rig.comp->InputCount, 1);
    EXPECT_EQ(rig.comp->OutputCount, 0);
    EXPECT_EQ(rig.comp->HelpContext, 18085);
    SetUiLanguage(2);
    EXPECT_EQ(rig.comp->GetDefaultName(), "Projecteur\rSlide-Show");
    SetUiLanguage(0);

    // PanelColor 0xD8E9EC paints as qRgb(0xEC, 0xE9, 0xD8), with red in the low byte.
    PanelGlobals().PanelColor = 0xD8E9EC;
    Tray tray({{40, 30}});
    TProjektor p;
    p.userEdit = true;
    auto render = [&](const char* name) {
        QImage img(p.size(), QImage::Format_RGB32);
        // Magenta marks anything the element leaves unpainted.
        img.fill(Qt::magenta);
        p.render(&img);
        if (qEnvironmentVariableIsSet("VK_SAVE_LOOKS"))
            img.save(QStringLiteral(VK_BINARY_DIR "/") + name + ".png");
        return img;
    };
    QImage empty = render("projector-empty");
    EXPECT_EQ(empty.pixel(60, 40), qRgb(0xEC, 0xE9, 0xD8)) << "the background inside the frame";
    p.Pictures = tray.paths;
    p.SetPictureIndex(1);
    QImage shown = render("projector-slide");
    // The first tray picture has hue 0 and fills the element at (60, 40).
    EXPECT_EQ(shown.pixel(60, 40), QColor::fromHsv(0, 200, 200).rgb()) << "the picture covers the element";
}

} // namespace
