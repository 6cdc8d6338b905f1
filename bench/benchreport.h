#pragma once

// The 30-page benchmark report shared by the benchmarks: a banded layout with a logo, a group
// per panel and a page-of-total footer, over about 35 rows a page.
#include "report/layout.h"
#include "report/renderer.h"

#include <QImage>
#include <QTemporaryDir>

namespace benchreport {

using namespace report;

inline ReportObject text(const QString &t, double x, double y, double w, double h, bool isField = false)
{
    ReportObject o;
    o.type = isField ? ObjectType::Field : ObjectType::Label;
    (isField ? o.expression : o.text) = t;
    o.rect = QRectF(x, y, w, h);
    return o;
}

inline ReportObject line(double x, double y, double w, double h, bool stretch = false)
{
    ReportObject o;
    o.type = ObjectType::Line;
    o.rect = QRectF(x, y, w, h);
    o.stretch = stretch;
    return o;
}

inline ReportObject picture(const QString &expression, double x, double y)
{
    ReportObject o;
    o.type = ObjectType::Picture;
    o.pictureSource = PictureSource::PathExpression;
    o.expression = expression;
    o.rect = QRectF(x, y, 25, 12);
    return o;
}

inline Layout benchLayout()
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
inline MemoryDataSource rowsFor(int pages)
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

inline Fixture &fixture()
{
    static Fixture f;
    return f;
}

} // namespace benchreport
