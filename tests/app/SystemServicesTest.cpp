/*
 * Tests the sound and audio services. Stored sound paths are resolved to the real file regardless
 * of letter case and Windows separators, playing missing files must not fail, and Qt capture is
 * exercised only where an input device exists.
 */
#include "app/SystemServices.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace vk {

TEST(SoundOutput, StoredNamesResolveToTheFileWhateverTheirCase)
{
    test::TempDir dir;
    // The file on disk has mixed case, which the lower-case and upper-case stored names must still
    // find.
    const std::string wav = dir.write("Data/Sounds/Ding.WAV", "RIFF");
    SetProgramFolder(dir.path());
    const struct {
        std::string stored;
        std::string file;
    } cases[] = {
        {wav, wav},
        {dir.path() + "data\\sounds\\ding.wav", wav},   // stored on Windows
        {"Data\\Sounds\\DING.wav", wav},                  // below the program folder
        {dir.path() + "Data/none.wav", ""},
        {"", ""},
    };
    // The cases are: an exact path, a Windows-style absolute path, a path relative to the program
    // folder, a missing file and an empty name. The last two resolve to an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(TSoundOutput::Resolve(c.stored), c.file) << c.stored;
    SetProgramFolder("");
}

TEST(SoundOutput, PlayingMissingFilesOrWithoutADeviceGoesOn)
{
    TSoundOutput out;
    for (int i = 0; i < 3; ++i) {
        out.Play("/nonexistent/x.wav");
        out.Play("");
    }
    // Lets any queued playback work run, so a failure there would show in this test.
    QCoreApplication::processEvents();
    SUCCEED();
}

// Qt's real recording where the machine has an input device.
TEST(AudioBackend, RecordsFromARealDeviceWhenThereIsOne)
{
    TQtAudioBackend backend;
    const std::vector<std::string> names = backend.InputNames();
    if (names.empty())
        GTEST_SKIP() << "no audio input device";
    std::string error;
    auto capture = backend.Open(0, error);
    if (!capture)
        GTEST_SKIP() << "the device does not record this format: " << error;
    ASSERT_TRUE(capture->Start(error)) << error;
    std::vector<int16_t> frames(2 * 44100);
    size_t got = 0;
    QElapsedTimer t;
    t.start();
    // Polls for up to 2 s until the device has delivered at least one frame.
    while (got == 0 && t.elapsed() < 2000) {
        QCoreApplication::processEvents();
        got = capture->Read(frames.data(), 44100);
        QThread::msleep(10);
    }
    capture->Stop();
    EXPECT_GT(got, 0u);
    // Opening the index one past the last device gives no capture and an error text.
    EXPECT_EQ(backend.Open(int(names.size()), error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace vk
