/*
 * Collects the insulation values of a case's tested items into the cursor PrintWork, and one
 * chosen item's values across the customer's other case files into PrintWork_D.
 * gatherEquipmentAnalysis turns T_MAIN rows and their detail rows into AnalysisRow records,
 * unpacks the other cases one at a time through historyOf, sorts both lists in memory and then
 * appends them to the cursors. selectOverview copies from the PrintWork that this leaves in the
 * session, so it must run after the gathering. The cursors stay open under fixed aliases until
 * closeAnalysisCursors is called.
 */
#include "reports/equipmentanalysis.h"

#include "cases/casefilestore.h"
#include "common/recordid.h"
#include "common/reportchoice.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "platform/ziparchive.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>

namespace reports {

namespace {

const QString kWork = QStringLiteral("PrintWork");
const QString kDetail = QStringLiteral("PrintWork_D");
const QString kSum = QStringLiteral("PrintWork_sum");

// The measured objects in the order of the value fields.
constexpr std::array<char, 9> kObjects = {'r', 'u', 's', 'v', 't', 'w', 'a', 'b', 'c'};
// rowOf branches on this type: a breaker row takes its values from t_bk and t_bk2, while a row of
// another type takes them from t_tr.
constexpr int kBreaker = 1;
// Used twice, as the field width in cursorStructure and as the cut in rowOf, so that a text never
// exceeds its field. In Big5 a Chinese character takes two bytes, so 30 bytes hold 15 of them.
constexpr int kTestItemWidth = 30;
constexpr int kPrjNoWidth = 14;

// One row of the print cursors.
struct AnalysisRow
{
    QString prjNo;
    int type = 0;
    QDate date;
    QString eqNo;
    QString mkNo;
    double temp = 0;
    double wet = 0;
    QString testItem;
    double stAv = 0;
    // Filled from t_tr for the types other than the breaker; a breaker row leaves all three empty.
    std::array<QString, 3> labels;
    // Indexed like kObjects, so index 0 is r, 2 is s and 4 is t. Values that rowOf does not set
    // stay zero.
    std::array<double, 9> values{};
    QString result;
    double page = 0;
};

// Guards the three readers below against a null table, a table at its end and a field that an
// older or smaller structure lacks. They then give an empty string, zero or an invalid date, so
// callers need no checks of their own.
bool has(const db::Table *t, const QString &field)
{
    return t && !t->eof() && t->fieldIndex(field) >= 0;
}

QString text(const db::Table *t, const QString &field)
{
    // Cuts trailing blanks but keeps leading ones. Ids and manufacturing numbers are compared in
    // this form, so the value on the other side of a comparison must be free of trailing blanks
    // too.
    return has(t, field) ? db::rightTrimmed(t->value(field).toString()) : QString();
}

double number(const db::Table *t, const QString &field)
{
    return has(t, field) ? t->value(field).toDouble() : 0.0;
}

QDate date(const db::Table *t, const QString &field)
{
    return has(t, field) ? t->value(field).toDate() : QDate();
}

// The 20 ℃ value of an object, else its uncorrected value.
double corrected(const db::Table *t, char object)
{
    const QString stem = QString(QLatin1Char(object));
    // Zero counts as "not entered". With r_20 = 0 and r_cal = 350 the result is 350; with r_20 =
    // 410 it is 410, whatever r_cal holds. When both are zero or missing the result is 0.
    const double at20 = number(t, stem + QStringLiteral("_20"));
    return at20 != 0 ? at20 : number(t, stem + QStringLiteral("_cal"));
}

// The row of the item main stands on, with its breaker rows bk and bk2 or its transformer
// row tr standing on the item's rows (or at their end).
AnalysisRow rowOf(const db::Table &main, const db::Table *bk, const db::Table *bk2, const db::Table *tr,
                  const QString &prjNo)
{
    AnalysisRow r;
    r.prjNo = db::big5Left(prjNo, kPrjNoWidth);
    r.type = int(number(&main, QStringLiteral("t_type")));
    r.date = date(&main, QStringLiteral("t_date"));
    r.eqNo = text(&main, QStringLiteral("eq_no"));
    r.mkNo = text(&main, QStringLiteral("mk_no"));
    r.temp = number(&main, QStringLiteral("temp"));
    r.wet = number(&main, QStringLiteral("wet"));
    r.result = text(&main, QStringLiteral("t_result"));
    r.page = number(&main, QStringLiteral("page"));
    if (r.type == kBreaker) {
        r.testItem = text(bk, QStringLiteral("bk_type"));
        // The stored voltage is divided by 1000 to suit the three decimals of st_av: 22800 becomes
        // 22.8.
        r.stAv = number(bk, QStringLiteral("st_v")) / 1000.0;
        for (size_t i = 0; i < kObjects.size(); ++i)
            r.values[i] = corrected(bk2, kObjects[i]);
    } else {
        r.testItem = text(tr, QStringLiteral("test_item"));
        r.stAv = number(tr, QStringLiteral("st_av")) / 1000.0;
        r.labels = {text(tr, QStringLiteral("nm_r")), text(tr, QStringLiteral("nm_s")), text(tr, QStringLiteral("nm_t"))};
        // The three values go to the places of r, s and t in kObjects (0, 2 and 4), so appendRows
        // writes them to r_20, s_20 and t_20. The places between belong to u and v and stay zero.
        r.values[0] = corrected(tr, 'r');
        r.values[2] = corrected(tr, 's');
        r.values[4] = corrected(tr, 't');
    }
    r.testItem = db::big5Left(r.testItem, kTestItemWidth);
    return r;
}

// Compares texts by the bytes of the stored encoding instead of QString's UTF-16 order. A text
// that cannot be stored falls back to its UTF-8 bytes, so it still has a fixed place in the order.
QByteArray sortKey(const QString &s)
{
    const base::Result<QByteArray> bytes = db::toStoredBytes(s);
    return bytes.ok() ? *bytes : s.toUtf8();
}

// True when a comes before b in PrintWork's order.
bool overviewBefore(const AnalysisRow &a, const AnalysisRow &b)
{
    if (a.type != b.type)
        return a.type < b.type;
    if (a.page != b.page)
        return a.page < b.page;
    for (const auto &[x, y] : {std::pair{&a.testItem, &b.testItem}, std::pair{&a.eqNo, &b.eqNo}, std::pair{&a.mkNo, &b.mkNo}}) {
        const QByteArray kx = sortKey(*x), ky = sortKey(*y);
        if (kx != ky)
            return kx < ky;
    }
    // Equal rows must give false: std::stable_sort needs a strict order and then keeps such rows
    // as they stood in T_MAIN.
    return false;
}

// True when a comes before b in PrintWork_D's order: the newest test first in its group.
bool detailBefore(const AnalysisRow &a, const AnalysisRow &b)
{
    for (const auto &[x, y] : {std::pair{&a.eqNo, &b.eqNo}, std::pair{&a.testItem, &b.testItem}}) {
        const QByteArray kx = sortKey(*x), ky = sortKey(*y);
        if (kx != ky)
            return kx < ky;
    }
    // An invalid date counts as day 0, which puts undated rows last in their group because the
    // larger day comes first. 2020-01-01, for example, is day 2458850. The local name db hides the
    // namespace for the rest of this function.
    const qint64 da = a.date.isValid() ? a.date.toJulianDay() : 0;
    const qint64 db = b.date.isValid() ? b.date.toJulianDay() : 0;
    return da > db;
}

// Gives PrintWork and PrintWork_D the same structure. appendRows fills the fields by name, so a
// field added or renamed here needs the same change there.
db::Structure cursorStructure(int decimals)
{
    QList<db::FieldDef> fields;
    const auto add = [&fields](const QString &name, char type, int width, int dec = 0) {
        db::FieldDef f;
        f.name = name.toUpper();
        f.type = type;
        f.width = width;
        f.decimals = dec;
        fields.append(f);
    };
    add(QStringLiteral("prj_no"), 'C', kPrjNoWidth);
    add(QStringLiteral("t_type"), 'N', 2);
    add(QStringLiteral("t_date"), 'D', 8);
    add(QStringLiteral("eq_no"), 'C', 50);
    add(QStringLiteral("mk_no"), 'C', 40);
    add(QStringLiteral("temp"), 'N', 3);
    add(QStringLiteral("wet"), 'N', 3);
    add(QStringLiteral("test_item"), 'C', kTestItemWidth);
    add(QStringLiteral("st_av"), 'N', 7, 3);
    for (const char *label : {"nm_r", "nm_s", "nm_t"})
        add(QLatin1String(label), 'C', 20);
    // Keeps seven places before the decimal point whatever the decimals: 0 decimals give width 7,
    // and 2 decimals give width 10, which is seven digits, the point and two digits.
    const int width = decimals == 0 ? 7 : decimals + 8;
    for (char object : kObjects)
        add(QString(QLatin1Char(object)) + QStringLiteral("_20"), 'N', width, decimals);
    add(QStringLiteral("result"), 'C', 1);
    add(QStringLiteral("page"), 'N', 4);
    return db::Structure(fields);
}

base::Status appendRows(db::Table &cursor, const QList<AnalysisRow> &rows)
{
    for (const AnalysisRow &r : rows) {
        // An invalid date is written as the empty date, so undated tests show a blank t_date.
        QList<std::pair<QString, db::Value>> values{
            {QStringLiteral("prj_no"), r.prjNo},
            {QStringLiteral("t_type"), r.type},
            {QStringLiteral("t_date"), r.date.isValid() ? db::Value(r.date) : db::Value::emptyDate()},
            {QStringLiteral("eq_no"), r.eqNo},
            {QStringLiteral("mk_no"), r.mkNo},
            {QStringLiteral("temp"), r.temp},
            {QStringLiteral("wet"), r.wet},
            {QStringLiteral("test_item"), r.testItem},
            {QStringLiteral("st_av"), r.stAv},
            {QStringLiteral("nm_r"), r.labels[0]},
            {QStringLiteral("nm_s"), r.labels[1]},
            {QStringLiteral("nm_t"), r.labels[2]},
            {QStringLiteral("result"), r.result},
            {QStringLiteral("page"), r.page},
        };
        for (size_t i = 0; i < kObjects.size(); ++i)
            values.append({QString(QLatin1Char(kObjects[i])) + QStringLiteral("_20"), r.values[i]});
        if (!cursor.appendValues(values))
            return base::fail(cursor.lastError());
    }
    // Leaves the cursor on its first row, since appending has moved it to the last.
    cursor.goTop();
    return base::ok();
}

// The file of folder named name + ".dbf" in any case; empty when none.
QString memberFile(const QDir &folder, const QString &name)
{
    // The comparison ignores case because the names inside a case file may be in capitals, which
    // matters on a case-sensitive file system.
    const QString wanted = name + QStringLiteral(".dbf");
    for (const QString &f : folder.entryList(QDir::Files))
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(f);
    return QString();
}

// The rows of a member by eq_id: the first visible row of each.
class RowsById
{
public:
    explicit RowsById(db::Table &t) : m_t(t) {}
    // Stands the table on the first row of eqId, or at its end.
    void standOn(const QString &eqId)
    {
        // The index is built on the first request, by one pass over the whole table, so a case
        // without a matching item costs no scan of its detail tables. For a repeated eq_id the
        // first row stays, as later ones are not inserted.
        if (!m_built) {
            m_built = true;
            for (bool on = m_t.goTop(); on && !m_t.eof(); on = m_t.skip()) {
                const QString id = text(&m_t, QStringLiteral("eq_id"));
                if (!m_rows.contains(id))
                    m_rows.insert(id, m_t.recno());
            }
        }
        // An unknown id looks up record 0, which takes the table off its rows; rowOf then reads
        // blanks and zeros instead of another item's values.
        m_t.goTo(m_rows.value(eqId, 0));
    }

private:
    db::Table &m_t;
    QHash<QString, int> m_rows;
    bool m_built = false;
};

// A work folder below root for the length of the gathering, removed with its files.
class WorkFolder
{
public:
    WorkFolder(QString folder, QString root) : m_folder(std::move(folder)), m_root(std::move(root)) {}
    ~WorkFolder() { (void)common::RemoveFiles(m_folder, m_root); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    // Empties the folder (made when missing).
    [[nodiscard]] base::Status empty()
    {
        // Emptying before each case matters: if this case lacked t_tr, a t_tr left by the previous
        // one would be found by memberFile and its values printed under the wrong project.
        if (QFileInfo::exists(m_folder) && !common::RemoveFiles(m_folder, m_root))
            return base::fail(QStringLiteral("無法清除暫存資料夾 %1").arg(QDir::toNativeSeparators(m_folder)));
        if (!QDir().mkpath(m_folder))
            return base::fail(QStringLiteral("無法建立資料夾 %1").arg(QDir::toNativeSeparators(m_folder)));
        return base::ok();
    }
    const QString &path() const { return m_folder; }

private:
    QString m_folder;
    QString m_root;
};

// The rows of one other case of the customer with type and makerNo; the reason it was passed
// over as the failure.
base::Result<QList<AnalysisRow>> historyOf(const QString &dbz, WorkFolder &work, int type, const QString &makerNo,
                                           const QString &prjNo)
{
    const QString file = cases::existingCaseFile(dbz);
    if (file.isEmpty())
        return base::fail(QStringLiteral("案件檔不存在"));
    if (const base::Status emptied = work.empty(); !emptied.ok())
        return emptied.failure();
    if (const base::Status unpacked = platform::ZipArchive::extract(file, work.path()); !unpacked.ok())
        return base::fail(QStringLiteral("案件檔無法讀取 (%1)").arg(unpacked.error()));
    // The session is local to this call, so the unpacked tables are done with before the folder is
    // emptied for the next case.
    db::DataSession members;
    // Hides deleted rows, so neither the scan of t_main nor the indexes of RowsById pick up an
    // item that was removed from that case.
    members.settings().deletedHidden = true;
    const QDir folder(work.path());
    db::OpenOptions ro;
    ro.readOnly = true;
    std::array<db::Table *, 4> tables{};
    const std::array<QString, 4> names = {QStringLiteral("t_main"), QStringLiteral("t_bk"), QStringLiteral("t_bk2"),
                                          QStringLiteral("t_tr")};
    // All four members must be there, even those the wanted type does not read. After this loop no
    // entry of tables is null.
    for (size_t i = 0; i < names.size(); ++i) {
        const QString path = memberFile(folder, names[i]);
        if (path.isEmpty())
            return base::fail(QStringLiteral("案件檔缺少 %1").arg(names[i].toUpper()));
        QString why;
        tables[i] = members.open(path, names[i], &why, ro);
        if (!tables[i])
            return base::fail(QStringLiteral("案件檔無法讀取 %1 (%2)").arg(names[i].toUpper(), why));
    }
    db::Table &main = *tables[0];
    RowsById bk(*tables[1]), bk2(*tables[2]), tr(*tables[3]);
    QList<AnalysisRow> rows;
    for (bool on = main.goTop(); on && !main.eof(); on = main.skip()) {
        // Type and manufacturing number must both match, as the same number may occur under
        // different types. makerNo has to arrive without trailing blanks, since text() cuts them
        // from mk_no.
        if (int(number(&main, QStringLiteral("t_type"))) != type || text(&main, QStringLiteral("mk_no")) != makerNo)
            continue;
        const QString eqId = text(&main, QStringLiteral("eq_id"));
        // These tables have no relation to t_main here, unlike the cursors of the open case, so
        // each is placed by eq_id before rowOf reads it.
        bk.standOn(eqId);
        bk2.standOn(eqId);
        tr.standOn(eqId);
        rows.append(rowOf(main, tables[1], tables[2], tables[3], prjNo));
    }
    return rows;
}

base::Result<db::Table *> makeCursor(db::DataSession &session, const QString &alias, int decimals)
{
    QString err;
    db::Table *t = session.createCursor(alias, cursorStructure(decimals), {}, &err);
    if (!t)
        return base::fail(err.isEmpty() ? QStringLiteral("無法建立 %1").arg(alias) : err);
    return t;
}

} // namespace

const QList<AnalysisType> &analysisTypes()
{
    static const QList<AnalysisType> types = {
        {11, "直流耐壓 絕緣電阻檢測"}, {21, "交流耐壓 絕緣電阻檢測"}, {1, "斷路器試驗"},
        {7, "變壓器試驗"},             {8, "比壓器試驗"},             {9, "比流器試驗"},
        {10, "避雷器試驗"},            {15, "電容器試驗"},            {16, "電感器試驗"},
    };
    return types;
}

bool isAnalysisType(int tType)
{
    // The list's order is that of the options and does not affect printing: PrintWork sorts by the
    // type's number, so type 1 comes first there although it is third in the list.
    const QList<AnalysisType> &types = analysisTypes();
    return std::any_of(types.cbegin(), types.cend(), [tType](const AnalysisType &t) { return t.type == tType; });
}

QString detailCaption(int tType)
{
    return common::TestName(tType) + QStringLiteral(" 設備分析表(細目)");
}

int analysisDecimals(db::DataSession &session)
{
    db::Table *sys = session.table(QStringLiteral("system"));
    if (!sys || sys->fieldIndex(QStringLiteral("r_dec")) < 0)
        return 0;
    // Puts `system` back on its row when the function returns, since goTop moves it.
    db::RecordGuard keep(*sys);
    if (!sys->goTop() || sys->eof())
        return 0;
    return std::max(0, int(sys->value(QStringLiteral("r_dec")).toDouble()));
}

base::Result<AnalysisData> gatherEquipmentAnalysis(db::DataSession &session, const AnalysisCase &c)
{
    db::SelectGuard keepSelected(session);
    const int decimals = analysisDecimals(session);
    // Both cursors are made before anything is read. A later failure leaves them open and empty,
    // so the caller still has to call closeAnalysisCursors.
    const base::Result<db::Table *> work = makeCursor(session, kWork, decimals);
    if (!work.ok())
        return work.failure();
    const base::Result<db::Table *> detail = makeCursor(session, kDetail, decimals);
    if (!detail.ok())
        return detail.failure();

    AnalysisData data;
    QList<AnalysisRow> overviewRows, detailRows;
    db::Table *main = session.table(QStringLiteral("T_MAIN"));
    if (!main)
        return base::fail(QStringLiteral("案件的工作資料表未建立"));
    {
        db::RecordGuard keep(*main);
        const db::Table *bk = session.table(QStringLiteral("T_BK"));
        const db::Table *bk2 = session.table(QStringLiteral("T_BK2"));
        const db::Table *tr = session.table(QStringLiteral("T_TR"));
        // Moving T_MAIN also moves bk, bk2 and tr through their eq_id relation, which is why rowOf
        // can read them without any lookup.
        for (bool on = main->goTop(); on && !main->eof(); on = main->skip()) {
            const bool selected = !c.eqId.isEmpty() && text(main, QStringLiteral("eq_id")) == c.eqId;
            const int type = int(number(main, QStringLiteral("t_type")));
            // Recorded before the type check, so the chosen item's type and number are known even
            // when its type is not one of the analysed ones and it gets no row.
            if (selected) {
                data.selectedType = type;
                data.selectedMkNo = text(main, QStringLiteral("mk_no"));
            }
            if (!isAnalysisType(type))
                continue;
            const AnalysisRow row = rowOf(*main, bk, bk2, tr, c.prjNo);
            overviewRows.append(row);
            data.presentTypes.insert(type);
            if (selected)
                detailRows.append(row);
        }
    }

    // Without a manufacturing number there is no search of other cases: an empty number would
    // match every unnumbered item of the same type.
    if (!data.selectedMkNo.isEmpty()) {
        db::Table *projects = session.table(QStringLiteral("projects"));
        // The other cases are listed first, so `projects` is back on its row before the slow
        // unpacking starts.
        QList<std::pair<QString, QString>> others;   // prj_id, prj_no
        if (projects) {
            db::RecordGuard keep(*projects);
            for (bool on = projects->goTop(); on && !projects->eof(); on = projects->skip())
                if (text(projects, QStringLiteral("cust_id")) == c.custId
                    && text(projects, QStringLiteral("prj_id")) != c.prjId)
                    others.append({text(projects, QStringLiteral("prj_id")), text(projects, QStringLiteral("prj_no"))});
        }
        if (!others.isEmpty()) {
            const QString root = c.tempDir.isEmpty() ? QDir::tempPath() : c.tempDir;
            // The new id gives this run a folder of its own below root, so emptying and removing
            // it touches no other files there.
            WorkFolder folder(QDir(root).filePath(common::newId() + QStringLiteral("/")), root);
            if (const base::Status made = folder.empty(); !made.ok())
                return made.failure();
            for (const auto &[prjId, prjNo] : others) {
                const QString dbz = cases::caseFilePath(c.tablesDir, c.custId, prjId);
                const base::Result<QList<AnalysisRow>> rows =
                    historyOf(dbz, folder, data.selectedType, data.selectedMkNo, prjNo);
                if (!rows.ok()) {
                    // A case that cannot be read is noted with its reason and the others are still
                    // searched.
                    data.passedOver << QStringLiteral("%1: %2").arg(prjNo, rows.error());
                    continue;
                }
                // Counts cases that were read, including those without a matching item.
                ++data.historyCases;
                detailRows.append(*rows);
            }
        }
    }

    // Sorting happens before the append, so the physical order of the records is the printing
    // order and the cursors need no index.
    std::stable_sort(overviewRows.begin(), overviewRows.end(), overviewBefore);
    std::stable_sort(detailRows.begin(), detailRows.end(), detailBefore);
    if (const base::Status s = appendRows(**work, overviewRows); !s.ok())
        return s.failure();
    if (const base::Status s = appendRows(**detail, detailRows); !s.ok())
        return s.failure();
    return data;
}

base::Result<db::Table *> selectOverview(db::DataSession &session, int tType)
{
    db::Table *work = session.table(kWork);
    if (!work)
        return base::fail(QStringLiteral("%1 未建立").arg(kWork));
    QString err;
    db::Table *sum = session.createCursorLike(kSum, *work, false, &err);
    if (!sum)
        return base::fail(err.isEmpty() ? QStringLiteral("無法建立 %1").arg(kSum) : err);
    {
        db::RecordGuard keep(*work);
        for (bool on = work->goTop(); on && !work->eof(); on = work->skip()) {
            if (int(work->value(QStringLiteral("t_type")).toDouble()) != tType)
                continue;
            // The raw record can be copied whole because createCursorLike gave both cursors the
            // same structure. Reading PrintWork from top to bottom keeps its order. A type without
            // rows gives an empty cursor, which is no failure.
            if (!sum->appendRaw(work->rawRecord()))
                return base::fail(sum->lastError());
        }
    }
    sum->goTop();
    return sum;
}

QString analysisLayoutStem(AnalysisKind kind, int overviewType, int selectedType)
{
    // Each kind looks at its own type argument. Overview with overviewType 1 gives
    // "設備分析表(總覽)-斷路器"; Detail with selectedType 11 gives "設備分析表(細目)-其他", whatever overviewType is.
    const bool breaker = (kind == AnalysisKind::Overview ? overviewType : selectedType) == kBreaker;
    const QString part = kind == AnalysisKind::Overview ? QStringLiteral("總覽") : QStringLiteral("細目");
    return QStringLiteral("設備分析表(%1)-%2").arg(part, breaker ? QStringLiteral("斷路器") : QStringLiteral("其他"));
}

void closeAnalysisCursors(db::DataSession &session)
{
    for (const QString &alias : {kSum, kWork, kDetail})
        session.close(alias);
}

} // namespace reports
