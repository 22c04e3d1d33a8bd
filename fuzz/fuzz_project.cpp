// Project files opened as the user opens them (with the restore of the
// previous project when one is damaged), then written again.
#include "FuzzSupport.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/main/Program.h"
#include "platform/Filer.h"

using namespace vk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Init();
    TProgram* program = &fuzz::Program();
    TProjectFiles& files = *program->Main().Files();
    const std::string file = fuzz::WriteInput("in.prj", data, size);
    if (files.LoadProject(file, false)) {
        TStream s(true);
        TWriter w(s);
        files.WriteDocument(w, false);
    }
    files.ClearProject();
    return 0;
}
