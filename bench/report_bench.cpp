// A 30-page banded report to PDF, against painting its primitives straight into QPdfWriter,
// and the time until the first page is ready for the preview.
#include "benchreport.h"
#include "report/painter.h"
#include "report/renderer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace report;
using benchreport::fixture;
using benchreport::rowsFor;
using benchreport::Fixture;

void BM_ReportToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    MemoryDataSource src = rowsFor(int(state.range(0)));
    const QString pdf = f.dir.filePath(QStringLiteral("full.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const RenderResult r = f.run(src);
        pages = r.pageCount;
        if (!writePdf(r.document, pdf).ok()) state.SkipWithError("the PDF could not be written");
    }
    state.counters["pages"] = pages;
    state.counters["pdf_kb"] = QFile(pdf).size() / 1024.0;
}
BENCHMARK(BM_ReportToPdf)->Arg(30)->Unit(benchmark::kMillisecond);

// The floor: the same primitives, already laid out, painted straight into QPdfWriter.
void BM_PaintPrimitivesToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    MemoryDataSource src = rowsFor(int(state.range(0)));
    const Document doc = f.run(src).document;
    const QString pdf = f.dir.filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state) {
        if (!writePdf(doc, pdf).ok()) state.SkipWithError("the PDF could not be written");
    }
    state.counters["pages"] = doc.pages.size();
}
BENCHMARK(BM_PaintPrimitivesToPdf)->Arg(30)->Unit(benchmark::kMillisecond);

// Both in one run, so the ratio compares like with like.
void BM_RatioToFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    MemoryDataSource src = rowsFor(30);
    const QString pdf = f.dir.filePath(QStringLiteral("ratio.pdf"));
    double full = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const RenderResult r = f.run(src);
        if (!writePdf(r.document, pdf).ok()) state.SkipWithError("the PDF could not be written");
        full += t.nsecsElapsed();
        t.restart();
        if (!writePdf(r.document, pdf).ok()) state.SkipWithError("the PDF could not be written");
        floor += t.nsecsElapsed();
    }
    state.counters["full_ms"] = full / 1e6 / state.iterations();
    state.counters["floor_ms"] = floor / 1e6 / state.iterations();
    state.counters["ratio"] = full / floor;
}
BENCHMARK(BM_RatioToFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// Until page 1 is complete and painted for the preview (the page count pass included).
void BM_FirstPageReady(benchmark::State &state)
{
    Fixture &f = fixture();
    MemoryDataSource src = rowsFor(30);
    QImage screen(794, 1123, QImage::Format_RGB32);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double firstMs = 0;
        RenderOptions o;
        o.pageReady = [&](const Document &doc, int page) {
            if (page != 0) return;
            screen.fill(Qt::white);
            QPainter p(&screen);
            paintPage(p, doc, 0, 96 / 25.4);
            firstMs = t.nsecsElapsed() / 1e6;
        };
        f.run(src, o);
        state.SetIterationTime(firstMs / 1000);
    }
}
BENCHMARK(BM_FirstPageReady)->UseManualTime()->Unit(benchmark::kMillisecond);

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(1).toLong() * 4;
}

// Memory of the rendered document as pages grow: pictures are shared, so it grows with
// the primitives only.
void BM_DocumentMemory(benchmark::State &state)
{
    Fixture &f = fixture();
    MemoryDataSource src = rowsFor(int(state.range(0)));
    for (auto _ : state) {
        const long before = rssKb();
        const RenderResult r = f.run(src);
        state.counters["rss_growth_kb_per_page"] = double(rssKb() - before) / r.pageCount;
        state.counters["images"] = r.document.images.size();
        state.counters["pages"] = r.pageCount;
    }
}
BENCHMARK(BM_DocumentMemory)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
