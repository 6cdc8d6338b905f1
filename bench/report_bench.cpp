// A 30-page banded report to PDF, against painting its primitives straight into QPdfWriter,
// and the time until the first page is ready for the preview.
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

ReportObject text(const QString &t, double x, double y, double w, double h, bool isField = false)
{
    ReportObject o;
    o.type = isField ? ObjectType::Field : ObjectType::Label;
    (isField ? o.expression : o.text) = t;
    o.rect = QRectF(x, y, w, h);
    return o;
}

ReportObject line(double x, double y, double w, double h, bool stretch = false)
{
    ReportObject o;
    o.type = ObjectType::Line;
    o.rect = QRectF(x, y, w, h);
    o.stretch = stretch;
    return o;
}

ReportObject picture(const QString &expression, double x, double y)
{
    ReportObject o;
    o.type = ObjectType::Picture;
    o.pictureSource = PictureSource::PathExpression;
    o.expression = expression;
    o.rect = QRectF(x, y, 25, 12);
    return o;
}

Layout benchLayout()
{
    Layout l;
    l.name = QStringLiteral("bench");
    const QStringList heads{QStringLiteral("項次"), QStringLiteral("設備名稱"), QStringLiteral("檢測地點"),
                            QStringLiteral("結果"), QStringLiteral("數值")};
    const double xs[] = {0, 15, 70, 140, 160, 190};
    Band ph{BandType::PageHeader, 26, {}, {}};
    ph.objects.append(picture(QStringLiteral("logo"), 0, 0));
    ph.objects.append(text(QStringLiteral("電氣設備檢測記錄表"), 50, 2, 90, 8));
    ph.objects.back().font.size = 16;
    for (int i = 0; i < 5; ++i) ph.objects.append(text(heads[i], xs[i] + 1, 20, xs[i + 1] - xs[i] - 2, 5));
    ph.objects.append(line(0, 19, 190, 0));
    ph.objects.append(line(0, 26, 190, 0));
    l.bands.append(ph);

    Band detail{BandType::Detail, 6, {}, {}};
    const char *fields[] = {"recno()", "name", "place", "result", "transform(value, \"9,999.99\")"};
    for (int i = 0; i < 5; ++i) {
        detail.objects.append(text(QString::fromLatin1(fields[i]), xs[i] + 1, 0.5, xs[i + 1] - xs[i] - 2, 5, true));
        detail.objects.append(line(xs[i], 0, 0, 6, true));
    }
    detail.objects.append(line(190, 0, 0, 6, true));
    detail.objects.append(line(0, 6, 190, 0));
    l.bands.append(detail);

    Band pf{BandType::PageFooter, 16, {}, {}};
    pf.objects.append(picture(QStringLiteral("logo_co_s"), 160, 0));
    pf.objects.append(text(QStringLiteral("\"第 \" + alltrim(str(_pageno)) + \" / \" + alltrim(str(_pagetotal)) + \" 頁\""), 70, 8, 50, 5, true));
    l.bands.append(pf);

    Group g;
    g.name = QStringLiteral("node");
    g.expression = QStringLiteral("node");
    g.reprintHeader = true;
    g.header = Band{BandType::GroupHeader, 8, {}, {text(QStringLiteral("\"盤名：\" + node"), 1, 1.5, 120, 5, true),
                                                   line(0, 8, 190, 0)}};
    l.groups.append(g);
    return l;
}

// About 35 detail rows per page: rowsFor(pages) rows over a group per node of 30 rows.
MemoryDataSource rowsFor(int pages)
{
    MemoryDataSource src(QStringLiteral("printwork"), {QStringLiteral("node"), QStringLiteral("name"),
                                                       QStringLiteral("place"), QStringLiteral("result"),
                                                       QStringLiteral("value")});
    const int n = pages * 35;
    for (int i = 0; i < n; ++i)
        src.append({QStringLiteral("第%1號配電盤").arg(i / 30 + 1), QStringLiteral("高壓真空斷路器 %1").arg(i),
                    QStringLiteral("台北市中山區變電室"), QStringLiteral("良好"), 1234.5 + i});
    return src;
}

struct Fixture
{
    QTemporaryDir dir;
    Globals globals;
    Layout layout = benchLayout();
    Fixture()
    {
        for (const char *name : {"logo", "logo_co_s"}) {
            QImage img(600, 300, QImage::Format_RGB32);
            img.fill(name[4] ? Qt::red : Qt::darkBlue);
            const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
            img.save(path);
            globals.set(QString::fromLatin1(name), db::Value(path));
        }
    }
    RenderResult run(DataSource &src, RenderOptions o = {})
    {
        o.globals = &globals;
        return render(layout, src, o);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ReportToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    MemoryDataSource src = rowsFor(int(state.range(0)));
    const QString pdf = f.dir.filePath(QStringLiteral("full.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const RenderResult r = f.run(src);
        pages = r.pageCount;
        writePdf(r.document, pdf);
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
    for (auto _ : state) writePdf(doc, pdf);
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
        writePdf(r.document, pdf);
        full += t.nsecsElapsed();
        t.restart();
        writePdf(r.document, pdf);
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
