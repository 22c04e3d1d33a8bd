// The settings page of every hardware interface the program registers, as
// the user opens it from its component and takes it with OK: its window
// title has one line (a palette text's line break becomes a blank), so have
// the captions of the boxes it shows, and without the vendor libraries a
// page says at most once that its driver is missing.
#include "app/ClassRegistration.h"
#include "core/ClassRegistry.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>

#include <algorithm>
#include <string>

using namespace vk;

TEST(PropertyPages, EveryPageHasAOneLineTitleAndSaysAMissingDriverOnce)
{
    HwTestEnv env;
    std::vector<std::string> captions, texts;
    SetMessageBoxHandler([&](const MessageRequest& r) {
        captions.push_back(r.caption);
        texts.push_back(r.text);
        return IDOK;
    });
    test::TempDir empty;
    SetProgramFolder(empty.path());
    RegisterAllClasses();
    std::string title;
    bool shown = false;
    SetModalRunner([&](QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        shown = true;
        title = d.windowTitle().toStdString();
        d.hide();
        if (auto* p = dynamic_cast<THwPropDialog*>(&d)) {
            p->OkClick();
            return d.result();
        }
        return 2;
    });
    const auto lines = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    int pages = 0;
    for (const std::string& cls : RegisteredInterfaceClassNames()) {
        SCOPED_TRACE(cls);
        auto hw = MakeObject<TBTHardware>("TBTHardware");
        hw->SetInterface(CreateInterface(cls));
        captions.clear();
        texts.clear();
        shown = false;
        hw->EditProperties();
        if (shown) {
            ++pages;
            EXPECT_FALSE(lines(title)) << "title \"" << title << "\"";
        }
        const auto missing = std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find("Treiber des Herstellers") != std::string::npos;
        });
        EXPECT_LE(missing, 1) << ::testing::PrintToString(captions);
        for (const std::string& c : captions)
            EXPECT_FALSE(lines(c)) << "box caption \"" << c << "\"";
    }
    EXPECT_GT(pages, 150);
}
