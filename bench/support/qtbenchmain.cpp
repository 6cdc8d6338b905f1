// The main() of the benchmark programs that need a Qt core application (tables, text codecs,
// temporary folders): one application for the whole run, then every registered benchmark.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
