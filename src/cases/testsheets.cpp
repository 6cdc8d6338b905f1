#include "cases/testsheets.h"

#include "db/table.h"

#include <QDir>
#include <QFileInfo>

namespace cases {

namespace {

struct GndClass { const char *name; double standard; };
// Kinds of earthing and their standard resistance in ohms.
const GndClass kGndClasses[] = {
    {"特種接地", 10}, {"第一種接地", 25}, {"第二種接地", 50}, {"第三種接地", 100}, {"靜電接地", 5},
    {"避雷針接地", 10}, {"設備接地", 10}, {"系統接地", 10}, {"LORRY", 10},
};

struct CopyFields { const char *use; const char *number; const char *prefix; };
CopyFields copyFields(UserCopy kind)
{
    return kind == UserCopy::TurnsRatio ? CopyFields{"use_crpt", "crpt_no", "C2-"}
                                        : CopyFields{"use_d1rpt", "d1rpt_no", "G1-"};
}

} // namespace

QString gndGrade(double testR, double stdR)
{
    return testR <= stdR ? QStringLiteral("G") : QStringLiteral("D");
}

std::optional<double> gndStandard(const QString &gType)
{
    const QString key = gType.trimmed();
    for (const GndClass &c : kGndClasses)
        if (key == QString::fromUtf8(c.name))
            return c.standard;
    return std::nullopt;
}

bool setGndType(db::Table &gnd, const QString &gType)
{
    if (!gnd.setValue(QStringLiteral("g_type"), gType))
        return false;
    const std::optional<double> standard = gndStandard(gType);
    return !standard || gnd.setValue(QStringLiteral("std_r"), *standard);
}

bool setGndStandard(db::Table &gnd, double stdR)
{
    const double testR = gnd.value(QStringLiteral("test_r")).toDouble();
    return gnd.setValues({{QStringLiteral("std_r"), stdR}, {QStringLiteral("result"), gndGrade(testR, stdR)}});
}

bool setGndMeasured(db::Table &gnd, double testR)
{
    const double stdR = gnd.value(QStringLiteral("std_r")).toDouble();
    return gnd.setValues({{QStringLiteral("test_r"), testR}, {QStringLiteral("result"), gndGrade(testR, stdR)}});
}

bool setUserCopy(db::Table &items, UserCopy kind, bool use, int number)
{
    const CopyFields f = copyFields(kind);
    QList<std::pair<QString, db::Value>> values{{QString::fromLatin1(f.use), use ? 1 : 0}};
    if (use)
        values.append({QString::fromLatin1(f.number), number >= 1 && number <= 6 ? number : 1});
    return items.setValues(values);
}

QString userCopyName(const db::Table &items, UserCopy kind)
{
    const CopyFields f = copyFields(kind);
    if (items.value(QString::fromLatin1(f.use)).toDouble() != 1)
        return QString();
    const int n = int(items.value(QString::fromLatin1(f.number)).toDouble());
    return QString::fromLatin1(f.prefix) + QString::number(n >= 1 && n <= 6 ? n : 1);
}

bool setFlagBit(db::Table &t, const QString &field, int bit, bool on)
{
    if (bit < 0 || bit > 31)
        return false;
    quint32 flags = quint32(qint64(t.value(field).toDouble()));
    flags = on ? (flags | (1u << bit)) : (flags & ~(1u << bit));
    return t.setValue(field, double(qint32(flags)));
}

bool flagBit(const db::Table &t, const QString &field, int bit)
{
    if (bit < 0 || bit > 31)
        return false;
    return (quint32(qint64(t.value(field).toDouble())) >> bit) & 1u;
}

QString hiPictureCachePath(const QString &tempDir, const QString &caseId, const QString &itemId,
                           char kind, const QString &sourcePath)
{
    const QString name = caseId.trimmed() + itemId.trimmed() + u'_' + QLatin1Char(kind) + u'.'
                         + QFileInfo(sourcePath).suffix();
    return QDir(tempDir).filePath(name);
}

} // namespace cases
