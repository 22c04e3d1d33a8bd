#pragma once
// The main of a benchmark that paints or opens windows: Qt offscreen.
#include <QApplication>

#include <benchmark/benchmark.h>

namespace vkbench {

inline int RunWithQt(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vkbench
