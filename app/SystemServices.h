#pragma once
// What the component library needs of the computer and of the windows above
// it, installed by the program's composition: wave playback, sound-card
// input, the panel window's key dispatch and the program items of the
// system-information component.
#include "components/AudioInput.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

class TForm1;

// Sound-card inputs through Qt Multimedia.
class TQtAudioBackend : public TAudioBackend {
public:
    std::vector<std::string> InputNames() override;
    std::unique_ptr<TAudioCapture> Open(int id, std::string& error) override;
};

// Plays wave files without waiting: one player per file, made on its first
// use; a new start of a file cuts off that file's sound still playing.
class TSoundOutput {
public:
    TSoundOutput();
    ~TSoundOutput();
    TSoundOutput(const TSoundOutput&) = delete;
    TSoundOutput& operator=(const TSoundOutput&) = delete;

    void Play(const std::string& storedName);
    // The local file a stored name plays: "\" turned "/", looked up without
    // regard to case; empty when there is none.
    static std::string Resolve(const std::string& storedName);
    // Whether the missing device or file was already reported.
    bool ReportedNoDevice() const { return reportedNoDevice_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool reportedNoDevice_ = false;
};

// Fills the library's hooks from the program's windows, and empties them.
void InstallSystemServices(TForm1& form);
void RemoveSystemServices();

} // namespace vk
