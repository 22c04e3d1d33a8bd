#pragma once
// A test whose program folder is a fresh temporary folder, with the program
// state cleared and every message box answered "No" and kept in `boxes`.
#include "core/Globals.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vk::test {

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(dir.path());
        Program() = ProgramState{};
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r.text);
            return IDNO;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
    }

    TempDir dir;
    std::vector<std::string> boxes;
};

} // namespace vk::test
