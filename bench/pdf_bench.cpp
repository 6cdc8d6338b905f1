// The PDF maker: the 30-page benchmark report through FrxToPdf against the engine writing the
// same report straight to PDF, and the merge of 250 one-page files against one converter run
// over them.
#include "benchreport.h"

#include "common/pdfmaker.h"
#include "common/tablehelpers.h"
#include "platform/ghostscript.h"
#include "report/painter.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace report;

QString converter()
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    return gs.isAvailable() ? gs.libraryPath() : QString();
}

void BM_FrxToPdf(benchmark::State &state)
{
    benchreport::Fixture &f = benchreport::fixture();
    const QString layoutPath = f.dir.filePath(QStringLiteral("bench.layout"));
    QString error;
    if (!f.layout.save(layoutPath, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    auto maker = common::PdfMaker::create(converter());
    if (!maker) {
        state.SkipWithError("no PDF converter");
        return;
    }
    MemoryDataSource src = benchreport::rowsFor(30);
    RenderOptions o;
    o.globals = &f.globals;
    const QString pdf = f.dir.filePath(QStringLiteral("maker.pdf"));
    for (auto _ : state) {
        if (!maker->FrxToPdf(layoutPath, pdf, src, o))
            state.SkipWithError(maker->cerror.toStdString().c_str());
    }
}
BENCHMARK(BM_FrxToPdf)->Unit(benchmark::kMillisecond)->MinTime(3);

// The floor: the engine's own PDF of the same report.
void BM_EngineToPdf(benchmark::State &state)
{
    benchreport::Fixture &f = benchreport::fixture();
    MemoryDataSource src = benchreport::rowsFor(30);
    const QString pdf = f.dir.filePath(QStringLiteral("engine.pdf"));
    for (auto _ : state) {
        if (!writePdf(f.run(src).document, pdf).ok()) state.SkipWithError("the PDF could not be written");
    }
}
BENCHMARK(BM_EngineToPdf)->Unit(benchmark::kMillisecond)->MinTime(3);

struct Pages
{
    QTemporaryDir dir;
    QStringList names;
    Pages()
    {
        for (int i = 1; i <= 250; ++i) {
            const QString name = QStringLiteral("p%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
            QPdfWriter w(dir.filePath(name));
            QPainter p(&w);
            p.drawText(QPointF(500, 1500), name);
            names << name;
        }
    }
};

Pages &pages()
{
    static Pages p;
    return p;
}

void BM_MergePdfs250(benchmark::State &state)
{
    Pages &p = pages();
    auto maker = common::PdfMaker::create(converter());
    if (!maker) {
        state.SkipWithError("no PDF converter");
        return;
    }
    const QString out = p.dir.filePath(QStringLiteral("ALL.PDF"));
    for (auto _ : state)
        if (!maker->MergePdfs(out, p.dir.path() + QLatin1Char('/'), p.names.join(QLatin1Char('\r'))))
            state.SkipWithError(maker->cerror.toStdString().c_str());
}
BENCHMARK(BM_MergePdfs250)->Unit(benchmark::kMillisecond)->MinTime(5);

// The floor: one converter run over the 250 files.
void BM_OneConverterRun250(benchmark::State &state)
{
    Pages &p = pages();
    platform::Ghostscript gs({converter()}, QString());
    QStringList args{QStringLiteral("-dQUIET"), QStringLiteral("-sDEVICE=pdfwrite"),
                     platform::outputFileArgument(p.dir.filePath(QStringLiteral("ONE.PDF")))};
    for (const QString &n : p.names)
        args << platform::inputFileArgument(p.dir.filePath(n));
    for (auto _ : state)
        if (!gs.run(args))
            state.SkipWithError(gs.lastError().toStdString().c_str());
}
BENCHMARK(BM_OneConverterRun250)->Unit(benchmark::kMillisecond)->MinTime(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    common::setHelperFolders(QDir::tempPath(), QDir::tempPath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
