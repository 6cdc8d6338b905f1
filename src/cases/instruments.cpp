/*
 * Finds which report kinds a case's test data calls for, keeps the rows of the instrument table,
 * and edits the text of joined ids that records a case's choice. offeredKinds reads cursors
 * already open in a session; offeredKindsOfCaseFile fills such cursors from an archive in a
 * session of its own and then relies on it. The table functions walk the rows from the top, pass
 * over deleted ones themselves and match eq_id without its trailing blanks. Ticking builds the new
 * text aside and stores it only when it fits, so a refused tick leaves the choice unchanged.
 */
#include "cases/instruments.h"

#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"

#include <QFileInfo>

#include <algorithm>

namespace cases {

const QList<InstrumentKind> &instrumentKinds()
{
    // offeredKinds takes its output order from this list, so moving an entry changes the order of
    // the letters it returns.
    static const QList<InstrumentKind> kinds = {
        {QLatin1Char('A'), QStringLiteral("A:高壓直流耐壓絕緣檢測記錄表")},
        {QLatin1Char('B'), QStringLiteral("B:高壓斷路器檢測記錄表")},
        {QLatin1Char('C'), QStringLiteral("C:高壓變壓器、比壓器、比流器、避雷器、電容器檢測記錄表")},
        {QLatin1Char('D'), QStringLiteral("D:高壓保護電驛檢測記錄表")},
        {QLatin1Char('E'), QStringLiteral("E:低壓設備檢測記錄表")},
        {QLatin1Char('F'), QStringLiteral("F:高低壓設備熱顯影檢測記錄表")},
    };
    return kinds;
}

QChar kindOfText(const QString &text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

namespace {

// The kind an item of T_MAIN of test type t offers; a null QChar for none.
QChar kindOfTestType(int t)
{
    // A type without a case offers no kind. E and F do not come from here: offeredKinds derives
    // them from the rows of T_RX and T_HI.
    switch (t) {
    case 11: return QLatin1Char('A');
    case 1: return QLatin1Char('B');
    case 7: case 8: case 9: case 10: case 15: case 16: return QLatin1Char('C');
    case 3: case 5: case 6: return QLatin1Char('D');
    default: return QChar();
    }
}

bool hasVisibleRow(db::DataSession &session, const QString &alias)
{
    db::Table *t = session.table(alias);
    if (!t)
        return false;
    const db::RecordGuard keep(t);
    return t->goTop();
}

} // namespace

QString offeredKinds(db::DataSession &session)
{
    QString found;
    if (db::Table *items = session.table(QStringLiteral("T_MAIN"))) {
        const db::RecordGuard keep(items);
        for (bool more = items->goTop(); more; more = items->skip()) {
            if (items->isDeleted())
                continue;
            const QChar k = kindOfTestType(int(items->value(QStringLiteral("t_type")).toDouble()));
            // Many items share a kind, so a letter is taken once.
            if (!k.isNull() && !found.contains(k))
                found.append(k);
        }
    }
    if (hasVisibleRow(session, QStringLiteral("T_RX")))
        found.append(QLatin1Char('E'));
    if (hasVisibleRow(session, QStringLiteral("T_HI")))
        found.append(QLatin1Char('F'));
    // found follows the order of the rows, so it is rebuilt in list order: items of types 7, 11
    // and 8 plus a row in T_RX give "CAE", which is returned as "ACE".
    QString ordered;
    for (const InstrumentKind &k : instrumentKinds())
        if (found.contains(k.letter))
            ordered.append(k.letter);
    return ordered;
}

base::Result<QString> offeredKindsOfCaseFile(const QString &dbz, const CaseFileFolders &folders)
{
    // A case without a file is a normal state, so it gives an empty text as a success, not a
    // failure.
    if (dbz.isEmpty() || existingCaseFile(dbz).isEmpty())
        return QString();
    // The cursors have fixed aliases such as T_MAIN; a separate session keeps them apart from
    // those the caller may have open.
    db::DataSession session;
    QString err;
    if (!newcursor(session, folders.tablesDir, &err))
        return base::fail(err);
    if (const base::Status loaded = appenddbz(session, dbz, false, folders); !loaded.ok())
        return loaded.failure();
    // Must be read before the cursors are closed, as offeredKinds looks at their rows.
    const QString kinds = offeredKinds(session);
    closecursors(session);
    session.closeAll();
    return kinds;
}

QList<Instrument> instrumentsOfKind(db::Table &equipment, QChar letter)
{
    QList<Instrument> out;
    const db::RecordGuard keep(&equipment);
    for (bool more = equipment.goTop(); more; more = equipment.skip()) {
        if (equipment.isDeleted())
            continue;
        const QString type = equipment.value(QStringLiteral("eq_type")).toString();
        // The empty test has to come first, because at(0) is not valid on an empty QString.
        if (type.isEmpty() || type.at(0) != letter)
            continue;
        out.append({db::rightTrimmed(equipment.value(QStringLiteral("eq_id")).toString()),
                    db::rightTrimmed(equipment.value(QStringLiteral("eq_name")).toString())});
    }
    // Names are compared by their Big5 bytes, not by Unicode value; the stable sort leaves
    // instruments of equal name in table order.
    std::stable_sort(out.begin(), out.end(), [](const Instrument &a, const Instrument &b) {
        return db::toBig5(a.name) < db::toBig5(b.name);
    });
    return out;
}

QStringList allInstrumentIds(db::Table &equipment)
{
    QStringList ids;
    const db::RecordGuard keep(&equipment);
    for (bool more = equipment.goTop(); more; more = equipment.skip())
        if (!equipment.isDeleted())
            ids.append(db::rightTrimmed(equipment.value(QStringLiteral("eq_id")).toString()));
    return ids;
}

base::Status checkInstrumentName(const QString &name)
{
    if (db::firstNonBig5(name) >= 0)
        return base::fail(QStringLiteral("檢驗儀器名稱含有無法儲存的字元"));
    // Both widths must hold: 120 Chinese characters of two bytes fill exactly 240 bytes, while 121
    // Latin letters are refused by the character count although they need only 121 bytes.
    if (name.size() > kInstrumentNameChars || db::big5Len(name) > kInstrumentNameBytes)
        return base::fail(QStringLiteral("檢驗儀器名稱最多 %1 個字").arg(kInstrumentNameChars));
    return base::ok();
}

base::Result<QString> addInstrument(db::Table &equipment, QChar letter, const QString &name)
{
    if (const base::Status st = checkInstrumentName(name); !st.ok())
        return st.failure();
    const QString id = common::newId();
    if (!equipment.appendValues({{QStringLiteral("eq_id"), db::Value(id)},
                                 {QStringLiteral("eq_type"), db::Value(QString(letter))},
                                 {QStringLiteral("eq_name"), db::Value(name)}}))
        return base::fail(equipment.lastError());
    return id;
}

namespace {

// Stands equipment on the visible row of id; false when there is none.
bool standOnInstrument(db::Table &equipment, const QString &id)
{
    // No RecordGuard here, unlike in the listing functions: the callers change or delete the row
    // the table is left on. The stored id is trimmed but the given one is not, so an id passed
    // with trailing blanks finds nothing.
    for (bool more = equipment.goTop(); more; more = equipment.skip())
        if (!equipment.isDeleted() && db::rightTrimmed(equipment.value(QStringLiteral("eq_id")).toString()) == id)
            return true;
    return false;
}

} // namespace

base::Status renameInstrument(db::Table &equipment, const QString &id, const QString &name)
{
    if (const base::Status st = checkInstrumentName(name); !st.ok())
        return st;
    // The empty id is stopped first, because a row with a blank eq_id would match it after
    // trimming.
    if (id.isEmpty() || !standOnInstrument(equipment, id))
        return base::ok();
    if (!equipment.setValue(QStringLiteral("eq_name"), db::Value(name)))
        return base::fail(equipment.lastError());
    return base::ok();
}

base::Status deleteInstrument(db::Table &equipment, const QString &id)
{
    if (id.isEmpty() || !standOnInstrument(equipment, id))
        return base::ok();
    if (!equipment.deleteRecord())
        return base::fail(equipment.lastError());
    return base::ok();
}

// --- the working choice ----------------------------------------------------------------------

InstrumentChoice InstrumentChoice::opening(const QString &given, const QStringList &allIds)
{
    // Blanks around the asterisk are tolerated; any other text keeps its blanks.
    if (given.trimmed() == QLatin1String("*"))
        return InstrumentChoice(allIds.join(QString()));
    return InstrumentChoice(given);
}

bool InstrumentChoice::isChosen(const QString &id) const
{
    // QString::contains is true for an empty string, so without the first test an empty id would
    // count as chosen.
    return !id.isEmpty() && m_text.contains(id);
}

namespace {

QString without(QString text, const QString &id)
{
    if (!id.isEmpty())
        text.remove(id);
    return text;
}

} // namespace

QString tooManyInstrumentsText()
{
    return QStringLiteral("一個案件最多只能選用 %1 個檢測儀器").arg(kMaxChosenInstruments);
}

QString useAllInstrumentsQuestion()
{
    return QStringLiteral("【使用所有儀器】會包含未來輸入的設備儀器，確定嗎？");
}

base::Status InstrumentChoice::setTicked(const QString &id, bool ticked)
{
    // Removing before prepending moves an id that is already chosen to the front instead of
    // storing it twice.
    QString next = without(m_text, id);
    if (ticked)
        next.prepend(id);
    // The limit is 25 * 10 = 250 characters: a 26th id would make 260 and is refused, while
    // ticking one of the 25 again stays at 250. Unticking is not checked, so it also works on a
    // text that is too long.
    if (ticked && next.size() > kMaxChosenInstruments * kInstrumentIdWidth)
        return base::fail(tooManyInstrumentsText());
    m_text = next;
    return base::ok();
}

base::Status InstrumentChoice::tickAll(const QStringList &ids)
{
    QString next = m_text;
    // The last of ids ends up in front: ticking A, then B over the text X gives B, A, X. The
    // length is tested once after the loop, so either all ids are taken or none.
    for (const QString &id : ids)
        next = id + without(next, id);
    if (next.size() > kMaxChosenInstruments * kInstrumentIdWidth)
        return base::fail(tooManyInstrumentsText());
    m_text = next;
    return base::ok();
}

void InstrumentChoice::untickAll(const QStringList &ids)
{
    for (const QString &id : ids)
        m_text = without(m_text, id);
}

} // namespace cases
