// Recorder ".GRF" files read into a recorder element and drawn.
#include "FuzzSupport.h"
#include "panel/instruments/FP_Yt_Schreiber.h"

#include <stdexcept>

using namespace vk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Init();
    static TFPGraf* recorder = new TFPGraf;
    const std::string file = fuzz::WriteInput("in.GRF", data, size);
    try {
        recorder->ReadGRF(file);
        // Drawn as the panel shows it: scales, grid, curves and notes.
        recorder->resize(320, 200);
        (void)recorder->grab();
        // What was read can be written again.
        recorder->WriteGRF(fuzz::WorkDir() + "out.GRF");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
