#include "common/reportchoice.h"

#include "common/format.h"
#include "common/messages.h"
#include "common/treehelpers.h"

#include "db/session.h"
#include "db/table.h"
#include "expr/expression.h"
#include "report/layout.h"
#include "report/renderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace common {

namespace {

const QString kMain = QStringLiteral("T_MAIN");
const QString kOneline = QStringLiteral("ONELINE");

// Gives the caller back its selected table.
class KeepSelected
{
public:
    explicit KeepSelected(db::DataSession &s) : m_s(s), m_t(s.current()) {}
    ~KeepSelected() { m_s.select(m_t); }
    KeepSelected(const KeepSelected &) = delete;
    KeepSelected &operator=(const KeepSelected &) = delete;

private:
    db::DataSession &m_s;
    db::Table *m_t;
};

int wholeOf(double v) { return std::isfinite(v) ? int(qBound(-2e9, std::trunc(v), 2e9)) : 0; }

QString fieldText(const db::Table &t, const QString &name) { return t.value(name).toString(); }
double fieldNumber(const db::Table &t, const QString &name) { return t.value(name).toDouble(); }

bool bitSet(qint64 flags, int bit) { return bit >= 0 && bit < 63 && ((flags >> bit) & 1) != 0; }

// Puts T_MAIN on the item of that id; false (pointer at the end) when there is none.
bool goToItem(db::Table &items, const QString &itemId)
{
    const QString key = itemId.trimmed();
    for (bool ok = items.goTop(); ok && !items.eof(); ok = items.skip())
        if (fieldText(items, QStringLiteral("eq_id")).trimmed() == key)
            return true;
    return false;
}

// The record numbers of the rows of detail that belong to the item (the table standing in
// the scope its relation gives it, if any), sorted by orderField, record order among equals.
QList<int> itemRows(db::DataSession &s, const QString &detail, const QString &itemId,
                    const QString &orderField)
{
    db::Table *t = s.table(detail);
    if (!t)
        return {};
    db::Table *items = s.table(kMain);
    std::optional<db::RecordGuard> keepItem;
    if (items) {
        keepItem.emplace(items);
        goToItem(*items, itemId);
    }
    QList<std::pair<double, int>> rows;
    const QString key = itemId.trimmed();
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
        if (fieldText(*t, QStringLiteral("eq_id")).trimmed() == key)
            rows.append({fieldNumber(*t, orderField), t->recno()});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> out;
    for (const auto &r : rows)
        out.append(r.second);
    return out;
}

db::FieldDef field(const QString &name, char type, int width, int decimals = 0)
{
    db::FieldDef f;
    f.name = name.toUpper();
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

struct SlotField
{
    const char *prefix;
    char type;
    int width;
    int decimals;
};

base::Result<db::Table *> makePrintCursor(db::DataSession &s, const QString &name,
                                          const QList<SlotField> &fields, int slotCount)
{
    QList<db::FieldDef> defs;
    for (int n = 1; n <= slotCount; ++n)
        for (const SlotField &f : fields)
            defs.append(field(QString::fromLatin1(f.prefix) + QString::number(n), f.type, f.width,
                              f.decimals));
    QString err;
    db::Table *t = s.createCursor(name, db::Structure(defs), {}, &err);
    if (!t)
        return base::fail(QStringLiteral("無法建立列印資料 %1：%2").arg(name, err));
    return t;
}

// One printed line: the values of one slot, by the slot's field prefixes.
using SlotLine = QList<std::pair<QString, db::Value>>;

// Writes lines to consecutive slots, slotsPerRecord to a record, appending a record before
// each line that starts one.
base::Status fillSlots(db::Table &cursor, const QList<SlotLine> &lines, int slotsPerRecord)
{
    for (int k = 0; k < lines.size(); ++k) {
        const int n = k % slotsPerRecord + 1;
        if (n == 1 && !cursor.appendBlank())
            return base::fail(cursor.lastError());
        SlotLine named;
        for (const auto &v : lines.at(k))
            named.append({v.first + QString::number(n), v.second});
        if (!cursor.setValues(named))
            return base::fail(cursor.lastError());
    }
    return base::ok();
}

// Makes the print cursor cursorName anew and fills it with the lines linesOf gives for each
// row of the item in detail (sorted by orderField); the caller's table comes back.
base::Status fillPrintCursor(db::DataSession &s, const QString &detail, const QString &orderField,
                             const QString &itemId, const QString &cursorName,
                             const QList<SlotField> &fields, int slotCount,
                             const std::function<void(const db::Table &, QList<SlotLine> &)> &linesOf)
{
    KeepSelected keep(s);
    const QList<int> rows = itemRows(s, detail, itemId, orderField);
    db::Table *src = s.table(detail);
    base::Result<db::Table *> cursor = makePrintCursor(s, cursorName, fields, slotCount);
    if (!cursor.ok())
        return cursor.failure();
    if (!src)
        return base::ok();
    db::RecordGuard keepRow(src);
    QList<SlotLine> lines;
    for (int recno : rows)
        if (src->goTo(recno))
            linesOf(*src, lines);
    return fillSlots(**cursor, lines, slotCount);
}

// A reading for print: two decimals, blank when zero.
QString reading(double v) { return sZ(rtosX(v, 2)); }
// The same, "0" when negative.
QString readingNonNegative(double v) { return SpRv(reading(v)); }

QString joinCells(const QStringList &cells) { return cells.join(QString::fromUtf16(kCellSeparator)); }

bool isBadGrade(const QString &grade)
{
    const QString g = grade.trimmed();
    return g == u"D" || g == u"I" || g == u"B";
}

} // namespace

// ---- layout choice ------------------------------------------------------------------------------

ReportSettings readReportSettings(db::DataSession &session)
{
    ReportSettings out;
    if (db::Table *p = session.table(QStringLiteral("projects")); p && !p->eof())
        out.pfFlag = qint64(fieldNumber(*p, QStringLiteral("pf_flag")));
    if (db::Table *sys = session.table(QStringLiteral("system"))) {
        db::RecordGuard keep(sys);
        if (sys->goTop()) {
            auto number = [&](const char *name, int def) {
                const QString n = QString::fromLatin1(name);
                return sys->fieldIndex(n) >= 0 ? wholeOf(fieldNumber(*sys, n)) : def;
            };
            out.selRepDz = number("sel_rep_dz", 1);
            out.selRepHi = number("sel_rep_hi", 1);
            out.rptTList = number("rpt_t_list", 1);
            out.prtRsSg = number("prt_rs_sg", 1);
            out.prtPgSt = number("prt_pg_st", 1);
            out.prtLvSp = number("prt_lv_sp", 0);
        }
    }
    return out;
}

ReportForm chooseReportForm(int tType, bool useCrpt, int crptNo, bool useD1rpt, int d1rptNo,
                            const ReportSettings &s)
{
    auto variant = [&](const char *withFactor, const char *without) {
        return QString::fromLatin1(bitSet(s.pfFlag, tType) ? withFactor : without);
    };
    QString base;
    switch (tType) {
    case 11: base = variant("a1", "a1x"); break;
    case 21: base = variant("a2", "a2x"); break;
    case 1: base = variant("b1", "b1x"); break;
    case 7: case 8: case 9: case 10: case 15: case 16: base = variant("c1", "c1x"); break;
    case 19: base = QStringLiteral("c2"); break;
    case 3: base = QStringLiteral("d1"); break;
    case 5: base = QStringLiteral("d2"); break;
    case 6:
        base = QStringLiteral("d3");
        if (s.selRepDz == 2) {
            useCrpt = true;
            crptNo = 1;
        }
        break;
    case 14: base = QStringLiteral("e1"); break;
    case 12: base = QStringLiteral("f1"); break;
    case 20: base = QStringLiteral("f2"); break;
    case 18: base = QStringLiteral("g1"); break;
    case 17: base = QStringLiteral("h1"); break;
    case 22: base = QStringLiteral("i1"); break;
    case 23:
        if (s.selRepHi == 2)
            return {QStringLiteral("j1-1"), QStringLiteral("j1-1"), 0};
        base = QStringLiteral("j1");
        break;
    case -1: base = QStringLiteral("r_cvp1"); break;
    case -2: base = QStringLiteral("r_cvp2"); break;
    case -3: base = QStringLiteral("report_index") + QString::number(std::clamp(s.rptTList, 1, 9)); break;
    case -4: base = QStringLiteral("檢驗標準表"); break;
    case -5: base = QLatin1String(s.prtRsSg == 2 ? "m1" : "m2"); break;
    default: return {};
    }
    const auto copyOf = [&](int number) {
        const int n = (number >= 1 && number <= 9) ? number : 1;
        return ReportForm{base + u'-' + QString::number(n), base, n};
    };
    if (useCrpt)
        return copyOf(crptNo);
    if (useD1rpt)
        return copyOf(d1rptNo);
    return {base, base, 0};
}

QString layoutFilePath(const QString &reportsDir, const QString &name)
{
    return QDir(reportsDir).filePath(name + QStringLiteral(".layout"));
}

QString GetReportForm(db::DataSession &session, const QString &reportsDir, int tType, bool useCrpt,
                      int crptNo, bool useD1rpt, int d1rptNo)
{
    const ReportForm form = chooseReportForm(tType, useCrpt, crptNo, useD1rpt, d1rptNo,
                                             readReportSettings(session));
    if (form.copy > 0 && !CheckRptFile(reportsDir, form.base, form.name, form.copy).ok())
        return form.base;
    return form.name;
}

base::Status CheckRptFile(const QString &reportsDir, const QString &baseName, const QString &copyName,
                          int number)
{
    const base::Status made = copyLayout(reportsDir, baseName, copyName, number);
    if (made.ok())
        return made;
    const QString message = QStringLiteral("無法建立自訂表格，請檢查是否具有")
                            + QDir::toNativeSeparators(reportsDir) + QStringLiteral("目錄之讀寫權限");
    Alert(message);
    return base::fail(message + u'\n' + made.error());
}

base::Status copyLayout(const QString &reportsDir, const QString &baseName, const QString &copyName, int number)
{
    const QString target = layoutFilePath(reportsDir, copyName);
    if (QFileInfo::exists(target))
        return base::ok();
    report::Layout layout;
    QString err;
    if (!report::Layout::load(layoutFilePath(reportsDir, baseName), &layout, &err))
        return base::fail(err);
    layout.retitleForCopy(number);   // a layout without a title object is copied as it is

    const QString temp = target + QStringLiteral(".new");
    QFile::remove(temp);
    report::Layout check;
    if (!layout.save(temp, &err) || !report::Layout::load(temp, &check, &err)) {
        QFile::remove(temp);
        return base::fail(err);
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return base::fail(QStringLiteral("無法更名為 ") + target);
    }
    return base::ok();
}

// ---- codes and names --------------------------------------------------------------------------------

QString GetReportCode(int tType)
{
    switch (tType) {
    case 11: return QStringLiteral("A1");
    case 21: return QStringLiteral("A2");
    case 1: return QStringLiteral("B1");
    case 7: case 8: case 9: case 10: case 15: case 16: return QStringLiteral("C1");
    case 19: return QStringLiteral("C2");
    case 3: return QStringLiteral("D1");
    case 5: return QStringLiteral("D2");
    case 6: return QStringLiteral("D3");
    case 14: return QStringLiteral("E1");
    case 12: return QStringLiteral("F1");
    case 20: return QStringLiteral("F2");
    case 18: return QStringLiteral("G1");
    case 17: return QStringLiteral("H1");
    case 22: return QStringLiteral("I1");
    case 23: return QStringLiteral("J1");
    case 24: return QStringLiteral("O");
    default: return QStringLiteral("  ");
    }
}

QString TestName(int tType)
{
    switch (tType) {
    case 1: return QStringLiteral("斷路器試驗");
    case 11: return QStringLiteral("直流耐壓 絕緣電阻檢測");
    case 21: return QStringLiteral("交流耐壓 絕緣電阻檢測");
    default: {
        const QString device = TrReportname(tType);
        return device.isEmpty() ? QString() : device + QStringLiteral("試驗");
    }
    }
}

QString TrReportname(int tType)
{
    switch (tType) {
    case 7: return QStringLiteral("變壓器");
    case 8: return QStringLiteral("比壓器");
    case 9: return QStringLiteral("比流器");
    case 10: return QStringLiteral("避雷器");
    case 15: return QStringLiteral("電容器");
    case 16: return QStringLiteral("電感器");
    default: return QString();
    }
}

QString GetReportName(db::DataSession &session, int tType, const QString &itemId)
{
    KeepSelected keepSelected(session);
    db::Table *items = session.table(kMain);
    if (!items)
        return QString();
    db::RecordGuard keepItem(items);
    if (!goToItem(*items, itemId))
        return QString();
    const QString detail = GetDataAlias(tType).toUpper();
    QString field;
    if (detail == u"T_BK")
        field = QStringLiteral("bk_type");
    else if (detail == u"T_TR")
        field = QStringLiteral("test_item");
    else if (detail == u"T_DCO_RY" || detail == u"T_MTR_RY" || detail == u"T_DF_RY")
        field = QStringLiteral("ry_type");
    if (field.isEmpty())
        return fieldText(*items, QStringLiteral("location")).trimmed();
    db::Table *t = session.table(detail);
    if (!t)
        return QString();
    db::RecordGuard keepDetail(t);
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
        if (fieldText(*t, QStringLiteral("eq_id")).trimmed() == itemId.trimmed())
            return fieldText(*t, field).trimmed();
    return QString();
}

// ---- page texts ---------------------------------------------------------------------------------------

QString GetPageSz(int page, int pages, int pageCt, int pagesType, int currentPage, int prtPgSt)
{
    const QString head = QStringLiteral("頁次：");
    if (pages == 0)
        return page == 0 ? QString() : head + QString::number(page);
    switch (prtPgSt) {
    case 3: return head + QString::number(page + currentPage - 1);
    case 2:
        return head + QString::number(pageCt)
               + (pagesType > 1 ? u'-' + QString::number(currentPage) : QString());
    default: return head + QString::number(page + currentPage - 1) + u'/' + QString::number(pages);
    }
}

QString ShowPageNo(int pageCt, int page, int pages, int prtPgSt)
{
    switch (prtPgSt) {
    case 3: return QString::number(page).rightJustified(10);
    case 2: return QString::number(pageCt).rightJustified(10);
    default: return QString::number(page).rightJustified(10) + u'/' + QString::number(pages);
    }
}

QString GetPgCt(const QString &text, int printSq)
{
    switch (printSq) {
    case 1: return text;
    case 2: {
        const qsizetype at = text.indexOf(u'序');
        return (at < 0 ? text : text.left(at)).trimmed();
    }
    default: return QString();
    }
}

// ---- bad results ----------------------------------------------------------------------------------------

QString GetErrs(db::Table &table, int kind, int pagesBefore)
{
    struct Kind
    {
        int rows;
        QStringList fields;
        int cell;        // 0: the whole field
        int secondCell;  // 0: none
    };
    static const QStringList phases{QStringLiteral("vR"), QStringLiteral("vS"), QStringLiteral("vT")};
    static const QStringList relayPhases{QStringLiteral("vR"), QStringLiteral("vS"), QStringLiteral("vT"),
                                         QStringLiteral("vN")};
    Kind k;
    switch (kind) {
    case 1: k = {6, phases, 8, 0}; break;
    case 2: k = {6, phases, 9, 0}; break;
    case 3: k = {5, phases, 7, 0}; break;
    case 4: k = {4, relayPhases, 16, 0}; break;
    case 5: k = {30, {QStringLiteral("v")}, 10, 12}; break;
    case 6: k = {8, {QStringLiteral("result")}, 0, 0}; break;
    default: return QString();
    }

    QStringList lines;
    QSet<std::pair<int, int>> reported;
    int page = pagesBefore;
    int seq = 0;
    for (bool ok = !table.eof(); ok && !table.eof(); ok = table.skip()) {
        ++page;
        for (int n = 1; n <= k.rows; ++n) {
            const QString ctName = QStringLiteral("ct") + QString::number(n);
            if (table.fieldIndex(ctName) >= 0) {
                const int ct = wholeOf(fieldNumber(table, ctName));
                if (ct > 0)
                    seq = ct;
            }
            for (const QString &prefix : k.fields) {
                const QString name = prefix + QString::number(n);
                if (table.fieldIndex(name) < 0)
                    continue;
                const QString value = fieldText(table, name);
                QString grade = k.cell == 0 ? value.trimmed() : strAt(value, k.cell).trimmed();
                if (!isBadGrade(grade) && k.secondCell > 0)
                    grade = strAt(value, k.secondCell).trimmed();
                if (!isBadGrade(grade))
                    continue;
                if (!reported.contains({page, seq})) {
                    reported.insert({page, seq});
                    lines.append(grade + QStringLiteral("頁:") + QString::number(page)
                                 + QStringLiteral(",序:") + QString::number(seq));
                }
                break;   // the rest of the row is not looked at
            }
        }
    }
    return lines.join(u'\r');
}

// ---- print cursors ---------------------------------------------------------------------------------------

base::Status SetPrint12(db::DataSession &s, const QString &itemId)
{
    return fillPrintCursor(
        s, QStringLiteral("T_OIL"), QStringLiteral("order_no"), itemId, QStringLiteral("PrintWork12"),
        {{"id", 'C', 10, 0}, {"recno", 'C', 10, 0}, {"desc", 'C', 70, 0}, {"v", 'C', 100, 0}}, 30,
        [&itemId](const db::Table &src, QList<SlotLine> &lines) {
            QString remark = fieldText(src, QStringLiteral("remark")).trimmed();
            const QString remark1 = CutLine(remark, 15);
            const QString remark2 = CutLine(remark, 15);
            const QString result = fieldText(src, QStringLiteral("result"));
            const QString cells = joinCells({reading(fieldNumber(src, QStringLiteral("oil_kv"))),
                                             reading(fieldNumber(src, QStringLiteral("oil_mg"))),
                                             reading(fieldNumber(src, QStringLiteral("pf_g"))),
                                             reading(fieldNumber(src, QStringLiteral("oil_temp"))), result,
                                             u' ' + fieldText(src, QStringLiteral("spec")), u' ' + remark1,
                                             u' ' + remark2, u' ' + result});
            lines.append({{QStringLiteral("id"), itemId},
                          {QStringLiteral("recno"), fieldText(src, QStringLiteral("no"))},
                          {QStringLiteral("desc"), fieldText(src, QStringLiteral("eqs"))},
                          {QStringLiteral("v"), cells}});
        });
}

base::Status SetPrint14(db::DataSession &s, const QString &itemId, int prtLvSp)
{
    return fillPrintCursor(
        s, QStringLiteral("T_RX"), QStringLiteral("ckt_no"), itemId, QStringLiteral("PrintWork14"),
        {{"NO", 'C', 30, 0}, {"bk", 'C', 24, 0}, {"HP", 'N', 8, 2}, {"LIGHT_NO", 'N', 8, 0},
         {"PLUG_NO", 'N', 8, 0}, {"LINE", 'C', 16, 0}, {"R", 'N', 9, 2}, {"RST_R", 'C', 60, 0},
         {"RST_A", 'C', 30, 0}, {"REMARK", 'C', 30, 0}, {"W_RESULT", 'C', 1, 0}, {"RESULT", 'C', 1, 0},
         {"PE_IC", 'C', 40, 0}},
        13, [prtLvSp](const db::Table &row, QList<SlotLine> &lines) {
            const db::Table *src = &row;
            auto num = [&](const char *name) { return fieldNumber(*src, QString::fromLatin1(name)); };
            auto txt = [&](const char *name) { return fieldText(*src, QString::fromLatin1(name)); };
            QStringList insulation;
            for (const char *f : {"r_r", "r_s", "r_t", "r_rs", "r_rt", "r_st"})
                insulation.append(readingNonNegative(num(f)));
            QStringList currents;
            for (const char *f : {"r_a", "s_a", "t_a"})
                currents.append(readingNonNegative(num(f)));
            const QString remark = txt("remark");
            const QString stored = txt("result");
            const QString judged = stored.trimmed().isEmpty() ? QStringLiteral("G") : stored;
            QString result;
            if (remark.startsWith(u"SP"))
                result = prtLvSp == 1 ? judged : QString();
            else if (num("r_r") == 0 && num("r_s") == 0 && num("r_t") == 0)
                result = stored;
            else
                result = judged;
            const QString wStored = txt("w_result");
            const QString wResult = num("r") == 0 ? wStored
                                                  : (wStored.trimmed().isEmpty() ? QStringLiteral("G") : wStored);
            lines.append({{QStringLiteral("NO"), txt("no")},
                          {QStringLiteral("bk"), bk_desc(num("bk_p"), num("bk_at"), num("bk_af"), num("bk_ka"))},
                          {QStringLiteral("HP"), num("hp")},
                          {QStringLiteral("LIGHT_NO"), num("light_no")},
                          {QStringLiteral("PLUG_NO"), num("plug_no")},
                          {QStringLiteral("LINE"), txt("line")},
                          {QStringLiteral("R"), num("r")},
                          {QStringLiteral("RST_R"), joinCells(insulation)},
                          {QStringLiteral("RST_A"), joinCells(currents)},
                          {QStringLiteral("REMARK"), remark},
                          {QStringLiteral("W_RESULT"), wResult},
                          {QStringLiteral("RESULT"), result},
                          {QStringLiteral("PE_IC"), txt("pe_ic")}});
        });
}

base::Status SetPrint18(db::DataSession &s, const QString &itemId)
{
    return fillPrintCursor(
        s, QStringLiteral("T_GND"), QStringLiteral("order_no"), itemId, QStringLiteral("PrintWork18"),
        {{"recno", 'N', 6, 0}, {"EQ_NO", 'C', 40, 0}, {"G_TYPE", 'C', 20, 0}, {"STD_R", 'N', 9, 2},
         {"TEST_R", 'N', 11, 4}, {"chk_25_", 'C', 10, 0}, {"RESULT", 'C', 20, 0}},
        30, [](const db::Table &src, QList<SlotLine> &lines) {
            QString eqs = fieldText(src, QStringLiteral("eqs"));
            const QString first = CutLine(eqs, 40);
            const QString result = fieldText(src, QStringLiteral("result"));
            lines.append({{QStringLiteral("recno"), int(lines.size()) + 1},
                          {QStringLiteral("EQ_NO"), first},
                          {QStringLiteral("G_TYPE"), fieldText(src, QStringLiteral("g_type"))},
                          {QStringLiteral("STD_R"), fieldNumber(src, QStringLiteral("std_r"))},
                          {QStringLiteral("TEST_R"), fieldNumber(src, QStringLiteral("test_r"))},
                          {QStringLiteral("chk_25_"), result},
                          {QStringLiteral("RESULT"), result}});
            if (!eqs.trimmed().isEmpty())
                lines.append({{QStringLiteral("EQ_NO"), eqs}});
        });
}

// ---- tree rows ------------------------------------------------------------------------------------------

base::Status SetRpt6(db::DataSession &s, const QString &id, double &x, double &y)
{
    db::Table *tree = s.table(kOneline);
    db::Table *master = s.table(QStringLiteral("master"));
    if (!tree || !master)
        return base::fail(QStringLiteral("ONELINE 或 master 未開啟"));
    KeepSelected keep(s);
    db::RecordGuard keepTree(tree);
    QSet<QString> visited{id.trimmed()};
    base::Status status = base::ok();
    std::function<void(const QString &, double)> walk = [&](const QString &parent, double px) {
        px += 0.3;
        QList<int> children;
        for (bool ok = tree->goTop(); ok && !tree->eof(); ok = tree->skip())
            if (fieldText(*tree, QStringLiteral("id_priv")).trimmed() == parent)
                children.append(tree->recno());
        for (int recno : children) {
            tree->goTo(recno);
            const QString child = fieldText(*tree, QStringLiteral("id")).trimmed();
            if (visited.contains(child))
                continue;
            visited.insert(child);
            y -= 1;
            if (!master->appendValues({{QStringLiteral("id"), tree->value(QStringLiteral("id"))},
                                       {QStringLiteral("id_priv"), tree->value(QStringLiteral("id_priv"))},
                                       {QStringLiteral("id_type"), tree->value(QStringLiteral("id_type"))},
                                       {QStringLiteral("name"), fieldText(*tree, QStringLiteral("name")).trimmed()},
                                       {QStringLiteral("x"), px},
                                       {QStringLiteral("y"), y}})) {
                status = base::fail(master->lastError());
                return;
            }
            walk(child, px);
            if (!status.ok())
                return;
        }
    };
    walk(id.trimmed(), x);
    x += 0.3;
    return status;
}

// ---- layouts --------------------------------------------------------------------------------------------

void registerReportChoiceFunctions(expr::Registry &r)
{
    using expr::CallArgs;
    using expr::Value;
    auto whole = [](CallArgs &a, int i) { return wholeOf(a.at(i).toDouble()); };
    auto text = [](CallArgs &a, int i) { return a.at(i).toString(); };
    auto pageNumbering = [](CallArgs &a) {
        db::DataSession *s = layoutSessionIfAny(a);
        return s ? readReportSettings(*s).prtPgSt : 1;
    };
    // A failed step of a procedure fails the call with its message.
    auto report = [](CallArgs &a, const base::Status &st) {
        if (!st.ok())
            a.fail(st.error());
        return Value();
    };

    r.add("GetReportCode", [=](CallArgs &a) { return Value(GetReportCode(whole(a, 0))); }, 1, 1);
    r.add("TestName", [=](CallArgs &a) { return Value(TestName(whole(a, 0))); }, 1, 1);
    r.add("TrReportname", [=](CallArgs &a) { return Value(TrReportname(whole(a, 0))); }, 1, 1);
    r.add("GetReportName", [=](CallArgs &a) {
        db::DataSession *s = layoutSession(a);
        return s ? Value(GetReportName(*s, whole(a, 0), text(a, 1))) : Value();
    }, 2, 2);
    r.add("GetPageSz", [=](CallArgs &a) {
        auto *ctx = dynamic_cast<report::ReportContext *>(&a.context());
        const int current = ctx ? ctx->pageNo() : 1;
        return Value(GetPageSz(whole(a, 0), whole(a, 1), whole(a, 2), whole(a, 3), current,
                               pageNumbering(a)));
    }, 4, 4);
    r.add("ShowPageNo", [=](CallArgs &a) {
        return Value(ShowPageNo(whole(a, 0), whole(a, 1), whole(a, 2), pageNumbering(a)));
    }, 3, 3);
    r.add("GetPgCt", [=](CallArgs &a) { return Value(GetPgCt(text(a, 0), whole(a, 1))); }, 2, 2);
    r.add("save_page_info", [=](CallArgs &a) {
        if (a.at(0).toBool())
            if (auto *ctx = dynamic_cast<report::ReportContext *>(&a.context()))
                (void)ctx->source().setValue(QString(), text(a, 2), Value(whole(a, 1)));
        return Value(true);
    }, 3, 3);
    r.add("GetErrs", [=](CallArgs &a) {
        db::DataSession *s = layoutSession(a);
        db::Table *t = s ? s->current() : nullptr;
        return t ? Value(GetErrs(*t, whole(a, 0), whole(a, 1))) : Value(QString());
    }, 2, 2);
    r.add("SetPrint12", [=](CallArgs &a) {
        db::DataSession *s = layoutSession(a);
        return s ? report(a, SetPrint12(*s, text(a, 0))) : Value();
    }, 1, 1);
    r.add("SetPrint14", [=](CallArgs &a) {
        db::DataSession *s = layoutSession(a);
        return s ? report(a, SetPrint14(*s, text(a, 0), readReportSettings(*s).prtLvSp)) : Value();
    }, 1, 1);
    r.add("SetPrint18", [=](CallArgs &a) {
        db::DataSession *s = layoutSession(a);
        return s ? report(a, SetPrint18(*s, text(a, 0))) : Value();
    }, 1, 1);
    r.add("SetRpt6", [=](CallArgs &a) {
        db::DataSession *s = layoutSession(a);
        if (!s)
            return Value();
        double x = a.at(1).toDouble();
        double y = a.at(2).toDouble();
        const base::Status st = SetRpt6(*s, text(a, 0), x, y);
        a.setRef(1, Value(x));
        a.setRef(2, Value(y));
        return report(a, st);
    }, 3, 3);
}

} // namespace common
