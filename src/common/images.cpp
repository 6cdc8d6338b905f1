#include "common/images.h"

#include "common/format.h"
#include "common/lookups.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"

#include "db/big5.h"
#include "db/table.h"
#include "expr/expression.h"
#include "report/renderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace common {

namespace {

int number(const db::Table *t, const char *field)
{
    return int(t->value(QLatin1String(field)).toDouble());
}

// path made absolute inside the temporary folder; "" when it would lie outside.
QString insideTemp(const QString &path)
{
    const QString temp = QDir::cleanPath(helperTempDir());
    if (temp.isEmpty() || path.trimmed().isEmpty())
        return QString();
    QString given = path.trimmed();
    given.replace(QLatin1Char('\\'), QLatin1Char('/'));   // layouts may give either separator
    const QString full = QDir::cleanPath(QFileInfo(given).isRelative() ? temp + QLatin1Char('/') + given : given);
    if (!full.startsWith(temp + QLatin1Char('/')))
        return QString();
    return full;
}

base::Status writeOnce(const QString &path, const QByteArray &data)
{
    if (QFileInfo::exists(path))
        return base::ok();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return base::fail(QStringLiteral("無法建立暫存目錄: ") + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return base::fail(QStringLiteral("無法寫入圖檔: ") + QDir::toNativeSeparators(path));
    return base::ok();
}

// The extension of the file name at the end of a stored path (either separator).
QString ownExtension(const QString &sourceName)
{
    QString name = sourceName.trimmed();
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : VFN(name.mid(dot + 1));
}

base::Result<QImage> loadPicture(const QString &path)
{
    const QFileInfo info(path);
    if (info.size() > kMaxPictureBytes)
        return base::fail(QStringLiteral("圖檔太大，無法載入: ") + QDir::toNativeSeparators(path));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return base::fail(QStringLiteral("圖檔太大，無法載入: ") + QDir::toNativeSeparators(path));
    QImage image = reader.read();
    if (image.isNull())
        return base::fail(QStringLiteral("無法載入圖檔: ") + QDir::toNativeSeparators(path) + QStringLiteral(" (")
                          + reader.errorString() + QLatin1Char(')'));
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

report::Globals &programGlobals()
{
    static report::Globals globals;
    return globals;
}

const QStringList &logoVariableNames()
{
    static const QStringList names = {
        QStringLiteral("logo"), QStringLiteral("logo_co_s"), QStringLiteral("logo_ee_s"),
        QStringLiteral("logo_am_s"), QStringLiteral("logo_mw_s"), QStringLiteral("logo_inv_s"),
        QStringLiteral("logo_chk_s")};
    return names;
}

void set_pub_logo_imgs(db::DataSession &s, const QString &companyName, report::Globals &globals)
{
    QStringList paths(logoVariableNames().size());
    {
        OwnOpening companies(s, QStringLiteral("tb_co"));
        if (db::Table *t = companies.table()) {
            for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
                if (!t->value(QStringLiteral("name")).toString().startsWith(companyName))
                    continue;
                for (int i = 0; i < paths.size(); ++i)
                    paths[i] = t->value(logoVariableNames().at(i)).toString().trimmed();
                break;
            }
        }
    }
    for (int i = 0; i < paths.size(); ++i)
        globals.set(logoVariableNames().at(i), db::Value(paths.at(i)));
}

void release_pub_logo_imgs(report::Globals &globals)
{
    for (const QString &name : logoVariableNames())
        globals.remove(name);
}

CaseStamps caseStamps(db::DataSession &s, const QString &caseId)
{
    CaseStamps c;
    auto read = [&](db::Table *t) {
        if (!t)
            return;
        db::RecordGuard keep(t);
        for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
            if (t->value(QStringLiteral("prj_id")).toString().trimmed() != caseId.trimmed())
                continue;
            c.found = true;
            c.approved = number(t, "approved");
            c.prt_s_x = number(t, "prt_s_x");
            c.prt_s_x_tp = number(t, "prt_s_x_tp");
            c.prt_s_t = number(t, "prt_s_t");
            c.prt_s_t_tp = number(t, "prt_s_t_tp");
            c.prt_s_ee = number(t, "prt_s_ee");
            c.prt_s_ap = number(t, "prt_s_ap");
            c.prt_s_tech = number(t, "prt_s_tech");
            return;
        }
    };
    if (caseId.trimmed().isEmpty())
        return c;
    if (db::Table *open = s.table(QStringLiteral("projects"))) {
        read(open);
        return c;
    }
    OwnOpening projects(s, QStringLiteral("projects"));
    read(projects.table());
    return c;
}

QString reportStampPath(const QString &title, const CaseStamps &c,
                        const std::function<QString(const QString &)> &variable)
{
    if (!c.found || c.approved == 0)
        return QString();
    QString name;
    if (title == QStringLiteral("檢驗章或公司章")) {
        if (c.prt_s_x) name = c.prt_s_x_tp == 2 ? QStringLiteral("logo_co_s") : QStringLiteral("logo_chk_s");
    } else if (title == QStringLiteral("檢驗章或公司章(檢測報表)")) {
        if (c.prt_s_t) name = c.prt_s_t_tp == 2 ? QStringLiteral("logo_co_s") : QStringLiteral("logo_chk_s");
    } else if (title == QStringLiteral("電機技師章")) {
        if (c.prt_s_ee) name = QStringLiteral("logo_ee_s");
    } else if (title == QStringLiteral("審核章")) {
        if (c.prt_s_ap) name = QStringLiteral("logo_am_s");
    } else if (title == QStringLiteral("技術員章")) {
        if (c.prt_s_tech) name = QStringLiteral("logo_mw_s");
    } else if (title == QStringLiteral("發票章標誌圖")) {
        name = QStringLiteral("logo_inv_s");
    } else if (title == QStringLiteral("檢驗章標誌圖")) {
        name = QStringLiteral("logo_chk_s");
    }
    if (name.isEmpty())
        return QString();
    const QString path = variable(name).trimmed();
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString GetReportStamp(db::DataSession &s, const QString &title, const QString &caseId,
                       const report::Globals &globals)
{
    return reportStampPath(title, caseStamps(s, caseId), [&](const QString &name) {
        const std::optional<db::Value> v = globals.get(name);
        return v && v->isText() ? v->toString() : QString();
    });
}

base::Result<QString> dat2img(const QByteArray &data, const QString &path)
{
    if (data.isEmpty())
        return QString();
    const QString full = insideTemp(path);
    if (full.isEmpty())
        return QString();
    if (base::Status w = writeOnce(full, data); !w.ok())
        return w.failure();
    return full;
}

QList<MarkerBox> parseMarkerBoxes(const QString &boxes)
{
    QList<MarkerBox> out;
    QString rest = boxes;
    while (!rest.trimmed().isEmpty()) {
        const QString entry = CutFirst(rest, QStringLiteral(";"));
        const QStringList n = entry.split(QLatin1Char(','));
        if (n.size() < 6)
            continue;
        int v[6];
        bool ok = true;
        for (int i = 0; i < 6 && ok; ++i)
            v[i] = n.at(i).trimmed().toInt(&ok);
        if (ok)
            out.append({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    return out;
}

void drawMarkerBoxes(QImage &image, const QList<MarkerBox> &boxes)
{
    for (const MarkerBox &b : boxes) {
        const int w = std::max(1, b.lineWidth);
        const QRgb colour = qRgb(b.colour & 0xff, (b.colour >> 8) & 0xff, (b.colour >> 16) & 0xff);
        const int before = w / 2;   // pixels of the band before the edge
        const int x0 = b.left - before, y0 = b.top - before;
        const int x1 = b.left + b.width - before, y1 = b.top + b.height - before;
        auto fill = [&](int x, int y, int width, int height) {
            const QRect r = QRect(x, y, width, height).intersected(image.rect());
            for (int yy = r.top(); yy <= r.bottom(); ++yy)
                for (int xx = r.left(); xx <= r.right(); ++xx)
                    image.setPixel(xx, yy, colour);
        };
        fill(x0, y0, x1 - x0 + w, w);   // top
        fill(x0, y1, x1 - x0 + w, w);   // bottom
        fill(x0, y0, w, y1 - y0 + w);   // left
        fill(x1, y0, w, y1 - y0 + w);   // right
    }
}

HiImgFiles hiImgFiles(const QString &key, const QString &kind, const QString &sourceName)
{
    const QString temp = helperTempDir();
    if (sourceName.trimmed().isEmpty() || temp.isEmpty())
        return {};
    const QString stem = QDir(temp).filePath(VFN(key) + QLatin1Char('_') + VFN(kind));
    const QString ext = ownExtension(sourceName);
    return {ext.isEmpty() ? stem : stem + QLatin1Char('.') + ext, stem + QStringLiteral("_.BMP")};
}

base::Result<QString> SetHiImg(const QString &key, const QString &kind, const QString &sourceName,
                               const QByteArray &data, const QString &boxes)
{
    if (sourceName.trimmed().isEmpty())
        return QString();
    if (helperTempDir().isEmpty())
        return base::fail(QStringLiteral("沒有暫存目錄"));
    const HiImgFiles files = hiImgFiles(key, kind, sourceName);
    const QString picture = files.picture;
    if (base::Status w = writeOnce(picture, data); !w.ok())
        return w.failure();
    if (boxes.trimmed().isEmpty() || !QFileInfo::exists(picture))
        return picture;
    base::Result<QImage> loaded = loadPicture(picture);
    if (!loaded.ok())
        return loaded.failure();
    QImage image = loaded.value();
    drawMarkerBoxes(image, parseMarkerBoxes(boxes));
    const QString bitmap = files.boxed;
    QSaveFile f(bitmap);
    if (!f.open(QIODevice::WriteOnly) || !image.save(&f, "BMP") || !f.commit())
        return base::fail(QStringLiteral("無法寫入圖檔: ") + QDir::toNativeSeparators(bitmap));
    return bitmap;
}

void registerImageFunctions(expr::Registry &r)
{
    using expr::CallArgs;
    using expr::Value;
    auto text = [](CallArgs &a, int i) { return a.at(i).isNull() ? QString() : a.at(i).toString(); };
    auto bytes = [](CallArgs &a, int i) {
        const Value &v = a.at(i);
        return v.isBinary() ? v.toBinary() : v.isText() ? db::toBig5(v.toString()) : QByteArray();
    };
    r.add("GetReportStamp", [text](CallArgs &a) {
        db::DataSession *s = layoutSession(a);
        if (!s)
            return Value();
        expr::Context &ctx = a.context();
        return Value(reportStampPath(text(a, 0), caseStamps(*s, text(a, 1)), [&ctx](const QString &name) {
            const std::optional<Value> v = ctx.variable(name);
            return v && v->isText() ? v->toString() : QString();
        }));
    }, 2, 2);
    r.add("dat2img", [text, bytes](CallArgs &a) {
        base::Result<QString> path = dat2img(bytes(a, 0), text(a, 1));
        if (!path.ok()) {
            a.fail(path.error());
            return Value(QString());
        }
        return Value(path.value());
    }, 2, 2);
    r.add("SetHiImg", [text, bytes](CallArgs &a) {
        base::Result<QString> path = SetHiImg(text(a, 0), text(a, 1), text(a, 2), bytes(a, 3), text(a, 4));
        if (!path.ok()) {
            a.fail(path.error());
            return Value(QString());
        }
        return Value(path.value());
    }, 5, 5);
}

} // namespace common
