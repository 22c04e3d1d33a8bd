// Macro files imported onto the sheet, as the macro menu does.
#include "FuzzSupport.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/main/Program.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "platform/Filer.h"

using namespace vk;

// Each input is written to a file named in.MAK and imported as a macro into the root sheet, as the
// macro menu would.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Init();
    TProgram* program = &fuzz::Program();
    TProjectFiles& files = *program->Main().Files();
    const std::string file = fuzz::WriteInput("in.MAK", data, size);
    // Only a successful import is written back as a whole document into an in-memory stream.
    if (files.ImportMacroFile(file, program->Main().RootSheet())) {
        TStream s(true);
        TWriter w(s);
        files.WriteDocument(w, false);
    }
    // Clearing the project after each input means the next input starts from an empty project.
    files.ClearProject();
    return 0;
}
