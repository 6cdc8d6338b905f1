#include "cases/projectrecord.h"

#include "common/rocdate.h"
#include "db/table.h"

namespace cases {

namespace {

constexpr int kRocOffset = 1911;
constexpr int kMaxSerialDigits = 18;
constexpr int kResultRowsPerPage = 18;

const QString kTemp = QStringLiteral("TEMP");
const QString kTempOld = QStringLiteral("TEMP_OLD");
const QString kFlag = QStringLiteral("FLAG");

bool isField(const QString &field, const char *name)
{
    return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Sets each listed field whose value is 0 to the replacement.
bool replaceZero(db::Table &t, const QList<std::pair<QString, int>> &fields)
{
    QList<std::pair<QString, db::Value>> changes;
    for (const auto &[field, replacement] : fields)
        if (t.fieldIndex(field) >= 0 && fieldInt(t, field) == 0)
            changes.append({field, db::Value(replacement)});
    return changes.isEmpty() || t.setValues(changes);
}

} // namespace

QString caseNumberPrefix(const QDate &day)
{
    return QString::number(day.year() - kRocOffset) + QStringLiteral("%1").arg(day.month(), 2, 10, QChar(u'0'));
}

qint64 caseSerial(const QString &prjNo, const QString &prefix)
{
    if (!prjNo.startsWith(prefix))
        return -1;
    qint64 serial = 0;
    for (qsizetype i = prefix.size(), n = 0; i < prjNo.size() && n < kMaxSerialDigits; ++i, ++n) {
        const QChar c = prjNo.at(i);
        if (c < u'0' || c > u'9')
            break;
        serial = serial * 10 + (c.unicode() - u'0');
    }
    return serial;
}

QString nextCaseNumber(db::Table &projects, const QDate &day)
{
    const QString prefix = caseNumberPrefix(day);
    qint64 highest = 0;
    forEachStoredRecord(projects, [&](const QByteArray &raw) {
        highest = qMax(highest, caseSerial(storedValue(projects, raw, QStringLiteral("PRJ_NO")).toString(), prefix));
        return true;
    });
    return prefix + QStringLiteral("%1").arg(highest + 1, 4, 10, QChar(u'0'));
}

qint64 defaultPfFlag()
{
    return bitsOf({1, 7, 8, 9, 10, 15, 16});
}

RowValues newCaseValues(const RowValues *source, const QString &custId, const QString &prjId,
                        const QString &prjNo, const QDate &today)
{
    RowValues v = renewedCaseValues(source ? *source : RowValues(), custId, prjId, prjNo);
    for (const char *f : {"B_DATE", "FILL_DATE", "FCHK_DATE", "DP_OFFER"})
        setValueOf(v, QLatin1String(f), db::Value(today));
    setValueOf(v, kFlag, db::Value(bitsOf({kFlagNotSavedByEditor})));
    setValueOf(v, QStringLiteral("DATE_SEND"), db::Value::emptyDate());
    setValueOf(v, QStringLiteral("DATE_BACK"), db::Value::emptyDate());
    setValueOf(v, kTempOld, db::Value(valueOf(v, kTemp).toDouble() - 1));
    for (const char *f : {"PRT_S_X_TP", "PRT_S_T_TP"})
        if (valueOf(v, QLatin1String(f)).toDouble() == 0)
            setValueOf(v, QLatin1String(f), db::Value(1));
    if (!source) {
        setValueOf(v, QStringLiteral("PF_FLAG"), db::Value(defaultPfFlag()));
        for (const char *f : {"PRT_TR_G3", "PRT_10M_A", "PRT_10M_BC"})
            setValueOf(v, QLatin1String(f), db::Value(0));
        for (const char *f : {"PRT_MASTER", "PRT_T_TM", "I_RPT_TYPE"})
            setValueOf(v, QLatin1String(f), db::Value(1));
        setValueOf(v, QStringLiteral("FILL_TYPE"), db::Value(2));
    }
    return v;
}

RowValues renewedCaseValues(RowValues source, const QString &custId, const QString &prjId,
                            const QString &prjNo)
{
    setValueOf(source, QStringLiteral("PRJ_ID"), db::Value(prjId));
    setValueOf(source, QStringLiteral("PRJ_NO"), db::Value(prjNo));
    setValueOf(source, QStringLiteral("CUST_ID"), db::Value(custId));
    return source;
}

QStringList applyCaseFieldChange(db::Table &projects, const QString &field, const db::Value &before)
{
    QStringList written;
    if (projects.fieldIndex(field) < 0)
        return written;
    const db::Value now = projects.value(field);
    if (sameValue(now, before))
        return written;
    auto write = [&](const QList<std::pair<QString, db::Value>> &values) {
        if (projects.setValues(values))
            for (const auto &v : values)
                written.append(v.first);
    };
    if (isField(field, "B_DATE")) {
        if (now.toDate().isValid())
            write({{QStringLiteral("FILL_DATE"), now},
                   {QStringLiteral("FCHK_DATE"), now},
                   {kFlag, db::Value(withBit(fieldInt(projects, kFlag), kFlagTestDateChanged, true))}});
    } else if (isField(field, "PCALC_BY_S") || isField(field, "CAL20_FLAG") || isField(field, "CALC_BY_OT")) {
        if (markForRecalc(projects))
            written.append(kTempOld);
    } else if (isField(field, "TEMP")) {
        // A recalculation still pending must not be lost because the new temperature happens
        // to equal the mark.
        const double oldTemp = before.toDouble();
        const double mark = projects.value(kTempOld).toDouble();
        if (mark != oldTemp && mark == now.toDouble() && markForRecalc(projects))
            written.append(kTempOld);
    } else if (isField(field, "PRT_10M_A") || isField(field, "PRT_10M_BC")) {
        const int bit = isField(field, "PRT_10M_A") ? kTenMinuteBitA : kTenMinuteBitBC;
        const QString fg = QStringLiteral("PRT_10M_FG");
        const qint64 flags = fieldInt(projects, fg);
        if (now.toDouble() == 0 && hasBit(flags, bit))
            write({{fg, db::Value(withBit(flags, bit, false))}});
    }
    return written;
}

int caseCount(db::Table &projects, const QString &custId)
{
    return countStoredRecords(projects, QStringLiteral("CUST_ID"), db::Value(custId));
}

bool isTemperatureDependentType(int tType)
{
    switch (tType) {
    case 1: case 7: case 8: case 9: case 10: case 11: case 15: case 16: case 21:
        return true;
    default:
        return false;
    }
}

bool markForRecalc(db::Table &projects)
{
    return projects.setValue(kTempOld, db::Value(projects.value(kTemp).toDouble() - 1));
}

bool needsRecompute(const db::Table &projects)
{
    return projects.value(kTemp).toDouble() != projects.value(kTempOld).toDouble();
}

bool needsTestDateCopy(const db::Table &projects)
{
    const qint64 flags = fieldInt(projects, kFlag);
    return hasBit(flags, kFlagNotSavedByEditor) || hasBit(flags, kFlagTestDateChanged);
}

bool clearRecalcMarks(db::Table &projects)
{
    qint64 flags = fieldInt(projects, kFlag);
    flags = withBit(withBit(flags, kFlagNotSavedByEditor, false), kFlagTestDateChanged, false);
    return projects.setValues({{kTempOld, projects.value(kTemp)}, {kFlag, db::Value(flags)}});
}

bool recordCaseFileSave(db::Table &projects, const QString &result)
{
    return projects.setValues({{QStringLiteral("RESULT"), db::Value(result)},
                               {QStringLiteral("B_DATE2"), db::Value::emptyDate()}});
}

bool prepareCaseForEditor(db::Table &projects)
{
    return replaceZero(projects, {{QStringLiteral("I_RPT_TYPE"), 1},
                                  {QStringLiteral("PRT_S_X_TP"), 1},
                                  {QStringLiteral("PRT_S_T_TP"), 1}});
}

bool prepareCaseSettings(db::Table &projects)
{
    return replaceZero(projects, {{QStringLiteral("I_RPT_TYPE"), 1},
                                  {QStringLiteral("PRT_S_X_TP"), 1},
                                  {QStringLiteral("PRT_S_T_TP"), 1},
                                  {QStringLiteral("FILL_TYPE"), 2}});
}

QString cutPowerText(int cutPower)
{
    return cutPower == 2 ? QStringLiteral("不停電") : QStringLiteral("停電");
}

int resultSheetPages(int rows)
{
    return rows <= 0 ? 0 : (rows + kResultRowsPerPage - 1) / kResultRowsPerPage;
}

QDate reportReminderStart(const QDate &fchkDate, int alarmDays)
{
    if (!fchkDate.isValid())
        return QDate();
    return common::AddMonth(fchkDate, 6).addDays(-alarmDays);
}

QStringList testerNames(const QString &text)
{
    QStringList out;
    QString name;
    auto flush = [&] {
        name = name.trimmed();
        if (!name.isEmpty())
            out.append(name);
        name.clear();
    };
    for (QChar c : text) {
        if (c == u'\u3000' || c == u'\uFF0C' || c == u'\u3001')
            flush();
        else
            name.append(c);
    }
    flush();
    return out;
}

QStringList equipmentIds(const QString &equips)
{
    constexpr int kIdLength = 10;
    QStringList out;
    for (qsizetype i = 0; i + kIdLength <= equips.size(); i += kIdLength) {
        const QString id = equips.mid(i, kIdLength);
        if (!id.trimmed().isEmpty())
            out.append(id);
    }
    return out;
}

} // namespace cases
