// Repainting the sheet of a large circuit: the whole sheet in view, and a
// small part of it at high zoom (where most objects lie outside the view).
#include "bench/Circuits.h"
#include "bench/QtBench.h"
#include "core/ui/SheetView.h"

#include <QImage>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

using namespace vk;
using namespace vkbench;

namespace {

void repaint(benchmark::State& state, double zoom, bool running = false, bool changing = false)
{
    registerOnce();
    auto sheet = circuit(int(state.range(0)), 0);
    sheet->SelectAll(false);
    sheet->NormalizeWires();
    TSheetView view(sheet.get());
    view.resize(1200, 800);
    // A hidden scroll area lays its viewport out only when it learns of its
    // size: without this the viewport keeps its default 640 x 480 or so.
    QResizeEvent resized(view.size(), QSize());
    QApplication::sendEvent(&view, &resized);
    view.ApplyZoom(zoom);
    if (zoom > 1)
        view.CentreOn({3000, 1500});
    view.SetRunMode(running);
    QImage img(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    state.counters["pixels"] = double(img.width()) * img.height();
    for (auto _ : state) {
        if (changing)
            view.ObjectsChanged();
        view.viewport()->render(&img);
        benchmark::DoNotOptimize(img.bits());
    }
    view.SetSheet(nullptr);
}

void BM_RepaintWhole(benchmark::State& state) { repaint(state, TSheetView::kMinZoom); }
BENCHMARK(BM_RepaintWhole)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_RepaintZoomedIn(benchmark::State& state) { repaint(state, TSheetView::kMaxZoom); }
BENCHMARK(BM_RepaintZoomedIn)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Every paint after an edit that moved objects without telling (a drag)
// walks them all and indexes them again.
void BM_RepaintZoomedInAfterEdits(benchmark::State& state) { repaint(state, TSheetView::kMaxZoom, false, true); }
BENCHMARK(BM_RepaintZoomedInAfterEdits)->Apply(sizes)->Unit(benchmark::kMillisecond);

// During a run the view looks up what meets the exposed area.
void BM_RepaintZoomedInRunning(benchmark::State& state) { repaint(state, TSheetView::kMaxZoom, true); }
BENCHMARK(BM_RepaintZoomedInRunning)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return vkbench::RunWithQt(argc, argv); }
