// Test entry: a headless QApplication exists for the whole run, so widget and
// painting tests work without a display; dialogs are never shown modally.
#include <QApplication>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);   // as the program chooses it
    QApplication app(argc, argv);   // takes the locale from the environment
    // A run asked to happen in a locale (the de_DE. copies of the tests) is
    // worthless in another: fail when the locale does not exist.
    if (const char* want = std::getenv("LC_ALL"); want && *want) {
        const char* have = std::setlocale(LC_NUMERIC, nullptr);
        if (!have || std::strcmp(have, want) != 0) {
            std::fprintf(stderr, "LC_ALL=%s but the locale in force is %s: is it generated "
                                 "(scripts/setup.sh)?\n", want, have ? have : "(none)");
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
