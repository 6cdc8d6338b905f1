#include "setup/updsystem.h"

#include "setup/fieldbinder.h"

#include "catalog/catalog.h"
#include "db/copy.h"
#include "db/session.h"
#include "frame/datafolder.h"

#include <QDir>
#include <QFileInfo>

namespace setup {

namespace {

const QStringList &workingHourFields()
{
    static const QStringList fields = {QStringLiteral("NTIME_B"), QStringLiteral("NTIME_E"),
                                       QStringLiteral("BTIME_B"), QStringLiteral("BTIME_E")};
    return fields;
}

const catalog::TableDef *systemDef(QString *err)
{
    const catalog::TableDef *def = catalog::Catalog::instance().table(QStringLiteral("system"));
    if (!def && err)
        *err = QStringLiteral("資料表定義中沒有 system");
    return def;
}

bool fail(const db::Table &t, QString *err)
{
    if (err)
        *err = t.lastError();
    return false;
}

} // namespace

QString systemTablePath(const QString &tablesDir)
{
    const QString found = frame::tableFile(tablesDir, QStringLiteral("system"));
    return found.isEmpty() ? QDir(tablesDir).filePath(QStringLiteral("system.dbf")) : found;
}

bool SetSystemToDefault(db::Table &system)
{
    const catalog::TableDef *def = systemDef(nullptr);
    if (!def || def->rows().isEmpty())
        return false;
    QList<std::pair<QString, db::Value>> values;
    for (const auto &v : def->rows().first().values) {
        if (!workingHourFields().contains(v.first, Qt::CaseInsensitive))
            values.append(v);
    }
    return system.setValues(values);
}

bool refreshSystemRow(db::Table &system)
{
    const catalog::TableDef *def = systemDef(nullptr);
    if (!def)
        return false;
    QList<std::pair<QString, db::Value>> values;
    // A row of an early version: its defaults of that time are brought up once, and the mark
    // goes so that later refreshes keep what the user chose since.
    const qint64 cal20 = qint64(system.value(QStringLiteral("CAL20_FLAG")).toDouble());
    if (cal20 & 1) {
        values.append({QStringLiteral("CAL20_FLAG"), db::Value(qint64((cal20 | (1 << 7) | (1 << 8)) & ~qint64(1)))});
        for (const char *f : {"PRT_RS_SG", "PRT_PG_ST", "ADJ_LV_VAL", "SEL_REP_DZ", "PRT_RT_CVP"})
            values.append({QString::fromLatin1(f), db::Value(1)});
    }
    for (const catalog::ValueFix &fix : def->fixes()) {
        if (sameSetting(system.value(fix.field), fix.from))
            values.append({fix.field, fix.to});
    }
    return values.isEmpty() || system.setValues(values);
}

bool updsystem(const QString &tablesDir, const QString &programDir, QString *err)
{
    const catalog::TableDef *def = systemDef(err);
    if (!def)
        return false;
    db::DataSession session;
    db::Table *fresh = session.createCursor(QStringLiteral("_SYSNEW"), def->structure(), {}, err);
    if (!fresh)
        return false;

    const QString path = systemTablePath(tablesDir);
    QString source = path;
    db::OpenOptions options;
    options.exclusive = true;   // the file is rewritten: nobody else may hold it
    if (!QFileInfo::exists(path)) {
        source = frame::tableFile(programDir, QStringLiteral("system"));
        options = db::OpenOptions{false, true};
    }
    if (!source.isEmpty()) {
        db::Table *old = session.open(source, QStringLiteral("_SYSOLD"), err, options);
        if (!old || db::appendFrom(*fresh, *old, err) < 0)
            return false;
    }

    if (fresh->recordCount() == 0) {
        QList<std::pair<QString, db::Value>> hours;
        const catalog::TemplateRow row = def->rows().value(0);
        for (const QString &f : workingHourFields())
            hours.append({f, row.value(f)});
        if (!fresh->appendValues(hours) || !SetSystemToDefault(*fresh))
            return fail(*fresh, err);
    }
    for (bool more = fresh->goTop(); more; more = fresh->skip()) {
        if (!refreshSystemRow(*fresh))
            return fail(*fresh, err);
    }
    session.close(QStringLiteral("_SYSOLD"));
    return db::copyToFile(*fresh, path, err);
}

} // namespace setup
