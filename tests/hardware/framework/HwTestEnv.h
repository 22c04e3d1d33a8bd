#pragma once
// Puts every shared service the hardware units use back to its default when
// a test ends: hooks, modal runner, message box, event pump, language,
// program flags and program folder.
#include "core/Globals.h"
#include "core/ui/ModalRun.h"
#include "core/Translation.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/Io_ports.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <string>
#include <vector>

struct HwTestEnv {
    HwTestEnv() : saved(vk::Program()) {}
    ~HwTestEnv()
    {
        vk::HardwareHooks() = vk::THardwareHooks{};
        vk::SetModalRunner({});
        vk::SetMessageBoxHandler({});
        vk::SetEventPump({});
        vk::SetUiLanguage(0);
        vk::SetProgramFolder("");
        vk::Program() = saved;
    }
    // Collects message boxes as "caption: text".
    void CollectMessages()
    {
        vk::SetMessageBoxHandler([this](const vk::MessageRequest& r) {
            messages.push_back(r.caption + ": " + r.text);
            return vk::IDOK;
        });
    }
    vk::ProgramState saved;
    std::vector<std::string> messages;
};
