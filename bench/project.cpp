// Opening a project file of a large circuit the way the program does it:
// over the project already loaded (which is kept aside until the new one has
// been read), with the front panel, the objects, their wires normalised.
#include "bench/Circuits.h"
#include "bench/QtBench.h"
#include "app/Frontpl.h"
#include "app/ProjectFiles.h"
#include "core/PanelSeam.h"
#include "platform/Paths.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vk;
using namespace vkbench;

namespace {

struct Project {
    TFrontplatte win;
    TPlatine sheet;
    TProjectFiles files{sheet, win};
    Project() { SetPanelSeam(&win.Binding()); }
    ~Project()
    {
        sheet.Objects.clear();
        SetPanelSeam(nullptr);
    }
};

void BM_OpenProject(benchmark::State& state)
{
    registerOnce();
    RegisterPanelElementClasses();
    QTemporaryDir dir;
    SetProgramFolder(dir.path().toStdString());
    const std::string file = dir.filePath("big.prj").toStdString();
    {
        Project p;
        chain(p.sheet, int(state.range(0)), 100, 100);
        p.sheet.NormalizeWires();
        p.files.SaveProject(file);
    }
    Project p;
    p.files.LoadProject(file, false);
    for (auto _ : state) {
        if (!p.files.LoadProject(file, false))
            state.SkipWithError("the project did not open");
        benchmark::DoNotOptimize(p.sheet.Objects.size());
    }
}
BENCHMARK(BM_OpenProject)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return vkbench::RunWithQt(argc, argv); }
