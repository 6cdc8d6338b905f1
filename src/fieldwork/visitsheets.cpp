/*
 * Prepares what printing one kind of inspection sheet needs. sheetLayout settles the layout name,
 * making a custom copy when wanted, and sheetRows reads how many lines a page of that layout
 * holds. readSheetItems takes the kind's rows from the table, buildSheetPages spreads them over
 * pages, and buildPrintWork writes each page as one record of a cursor. Both page steps limit
 * rowsPerPage in the same way and should be given the same number. sheetVariables collects the
 * remaining values from the current customer and visit records, so both tables must be positioned
 * before it is called.
 */
#include "fieldwork/visitsheets.h"

#include "common/reportchoice.h"
#include "db/fielddef.h"
#include "db/session.h"
#include "db/table.h"
#include "fieldwork/visitrecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace fieldwork {

namespace {

QString text(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

db::FieldDef field(const QString &name, char type, int width)
{
    db::FieldDef f;
    f.name = name.toUpper();
    f.type = type;
    f.width = width;
    return f;
}

// The file is named after the layout, so a custom copy has a row count of its own that can differ
// from the standard one.
QString rowsFile(const QString &reportsDir, const QString &layout)
{
    return QDir(reportsDir).filePath(layout + QStringLiteral(".txt"));
}

// Copies from to a missing to through a temporary file renamed into place.
base::Status copyNew(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return base::fail(QStringLiteral("無法讀取 ") + QDir::toNativeSeparators(from) + QStringLiteral("：") + in.errorString());
    const QByteArray bytes = in.readAll();
    QSaveFile out(to);
    // The byte count is compared because a short write is a failure too; without the commit the
    // target doesn't appear.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return base::fail(QStringLiteral("無法寫入 ") + QDir::toNativeSeparators(to) + QStringLiteral("：") + out.errorString());
    return base::ok();
}

} // namespace

QString sheetLayoutName(const QString &letter)
{
    return QStringLiteral("check_") + letter.trimmed().toUpper();
}

QString customLayoutName(const QString &letter, const QString &number)
{
    return sheetLayoutName(letter) + QLatin1Char('_') + number.trimmed();
}

QString customNumberOrFirst(const QString &stored)
{
    return stored.trimmed().isEmpty() ? QStringLiteral("01") : stored.trimmed();
}

base::Result<QString> sheetLayout(const QString &reportsDir, const QString &letter, bool useCustom, const QString &number)
{
    const QString standard = sheetLayoutName(letter);
    if (!useCustom)
        return standard;
    // Letter "a" with a blank number gives check_A_01.
    const QString copy = customLayoutName(letter, customNumberOrFirst(number));
    // The layout file alone decides whether the copy exists. Once it is there, a missing row-count
    // file is not made again.
    if (QFileInfo::exists(common::layoutFilePath(reportsDir, copy)))
        return copy;
    const QString rowsFrom = rowsFile(reportsDir, standard);
    const QString rowsTo = rowsFile(reportsDir, copy);
    // The row-count file is copied before the layout. In the other order, a failure between the
    // two would leave a layout that the test above accepts next time, without its row count.
    const bool copyRows = QFileInfo::exists(rowsFrom) && !QFileInfo::exists(rowsTo);
    if (copyRows)
        if (base::Status s = copyNew(rowsFrom, rowsTo); !s.ok())
            return s.failure();
    if (base::Status s = common::copyLayout(reportsDir, standard, copy, customNumberOrFirst(number).toInt()); !s.ok()) {
        // Removes only a row-count file made by this call; one that was there before stays.
        if (copyRows)
            QFile::remove(rowsTo);
        return s.failure();
    }
    return copy;
}

SheetRows sheetRowsOf(const QByteArray &text)
{
    bool ok = false;
    // The whole text must be a number: "70.9" gives 70, while "70 rows" fails and leads to the
    // default.
    const double value = QString::fromLatin1(text).trimmed().toDouble(&ok);
    // The upper limit is tested before the conversion, so a huge number never reaches int. A value
    // from 1e6 up therefore counts as invalid and gives 66, while 999999 is cut to 84.
    const int whole = ok && value < 1e6 ? int(value) : 0;
    if (whole < 1)
        return {kDefaultSheetRows, QStringLiteral("無效的每頁筆數設定值，使用預設值每頁%1筆!").arg(kDefaultSheetRows)};
    if (whole > kMaxSheetRows)
        return {kMaxSheetRows, QStringLiteral("每頁筆數不可大於84，使用 84 筆!")};
    return {whole, QString()};
}

SheetRows sheetRows(const QString &reportsDir, const QString &layout)
{
    QFile file(rowsFile(reportsDir, layout));
    if (!file.exists())
        return {};
    // A file that exists but can't be opened is treated as an empty text, so the user gets the
    // default with its message, unlike for a missing file.
    if (!file.open(QIODevice::ReadOnly))
        return sheetRowsOf(QByteArray());
    return sheetRowsOf(file.readAll());
}

QList<SheetPage> buildSheetPages(const QList<SheetItem> &rows, int rowsPerPage, const QString &memo)
{
    // At least 1, because a line is written right after each new page is made and needs a place.
    const int perPage = std::clamp(rowsPerPage, 1, kMaxSheetRows);
    QList<SheetPage> pages;
    int used = 0;
    QString station;
    for (int i = 0; i < rows.size(); ++i) {
        const SheetItem &r = rows.at(i);
        const QString rowStation = r.station.trimmed();
        // The test for i == 0 is needed because station starts empty: a first row with a blank
        // station would otherwise seem unchanged and find no page to go to. With 2 lines a page,
        // stations 1, 1, 1, 2 give three pages holding 2, 1 and 1 rows. Rows aren't sorted, so a
        // station that comes back later starts another page.
        if (i == 0 || rowStation != station || used == perPage) {
            SheetPage page;
            page.station = rowStation;
            // Looked up for each page, so a station that runs over several pages repeats its
            // suggestion on each. A blank station gets the whole memo.
            page.suggest = stationSuggestion(memo, rowStation);
            // All lines exist from the start with their default values, so the ones no row fills
            // need no further step.
            page.lines = QList<SheetLine>(perPage);
            pages.append(page);
            used = 0;
            station = rowStation;
        }
        // used is below perPage here, since a full page was replaced above; it moves on to the
        // next free line.
        SheetLine &line = pages.last().lines[used++];
        line.text = r.item.trimmed() + QStringLiteral("{|}") + r.desc.trimmed();
        if (isNoteItem(r.item)) {
            line.text += QLatin1Char(' ') + r.notes.trimmed();
            // The stored result of a note row is ignored, so a leftover grade doesn't print beside
            // a note.
            line.result = kNoGrade;
        } else {
            line.result = r.result;
        }
        line.level = 2;
    }
    return pages;
}

QList<SheetItem> readSheetItems(db::Table &cTest, const QString &visitId, const QString &letter)
{
    QList<SheetItem> rows;
    const QString id = visitId.trimmed();
    const QString kind = letter.trimmed().toUpper();
    for (bool more = cTest.goTop(); more && !cTest.eof(); more = cTest.skip()) {
        // Visit id and kind are compared trimmed, the kind also in upper case. Item, description
        // and notes are passed on untrimmed; buildSheetPages trims them.
        if (text(cTest, "co_id") != id || text(cTest, "type").toUpper() != kind)
            continue;
        rows.append({text(cTest, "station_no"), cTest.value(QStringLiteral("item")).toString(),
                     cTest.value(QStringLiteral("desc")).toString(), cTest.value(QStringLiteral("notes")).toString(),
                     int(cTest.value(QStringLiteral("result")).toDouble())});
    }
    return rows;
}

base::Result<db::Table *> buildPrintWork(db::DataSession &session, const QString &visitId, const QList<SheetPage> &pages,
                                         int rowsPerPage)
{
    const int perPage = std::clamp(rowsPerPage, 1, kMaxSheetRows);
    QList<db::FieldDef> fields{field(QStringLiteral("co_id"), 'C', 10), field(QStringLiteral("station_no"), 'C', 2),
                               field(QStringLiteral("suggest"), 'M', 4)};
    // Three fields a line after the three fixed ones: 66 lines make 201 fields, the limit of 84
    // lines makes 255.
    for (int n = 1; n <= perPage; ++n) {
        fields.append(field(QStringLiteral("item%1").arg(n), 'M', 4));
        fields.append(field(QStringLiteral("result%1").arg(n), 'N', 1));
        fields.append(field(QStringLiteral("level%1").arg(n), 'N', 4));
    }
    QString err;
    db::Table *work = session.createCursor(QStringLiteral("PrintWork"), db::Structure(fields), {}, &err);
    if (!work)
        return base::fail(QStringLiteral("無法建立列印資料：") + err);
    for (const SheetPage &page : pages) {
        QList<std::pair<QString, db::Value>> values{{QStringLiteral("co_id"), visitId.trimmed()},
                                                   {QStringLiteral("station_no"), page.station},
                                                   {QStringLiteral("suggest"), page.suggest}};
        for (int n = 1; n <= perPage; ++n) {
            // Field numbers start at 1 and list positions at 0. A page with fewer lines than
            // perPage is filled up with default lines, and lines beyond perPage are not written.
            const SheetLine line = n <= page.lines.size() ? page.lines.at(n - 1) : SheetLine();
            values.append({QStringLiteral("item%1").arg(n), line.text});
            values.append({QStringLiteral("result%1").arg(n), line.result});
            values.append({QStringLiteral("level%1").arg(n), line.level});
        }
        if (!work->appendValues(values))
            return base::fail(QStringLiteral("無法建立列印資料：") + work->lastError());
    }
    // Puts the cursor on its first record for the caller. With no pages goTop may fail, and the
    // empty cursor is still a valid result.
    if (!work->goTop() && !pages.isEmpty())
        return base::fail(QStringLiteral("無法建立列印資料：") + work->lastError());
    return work;
}

QHash<QString, db::Value> sheetVariables(const db::Table &customer, const db::Table &visit, const QString &letter,
                                         const QString &signaturePath, const QString &staffNames,
                                         const SheetPictures &pictures, const QString &layout)
{
    // The names share one map and a second insert under the same name replaces the first, so a
    // value added here needs a name not yet used.
    QHash<QString, db::Value> v;
    v.insert(QStringLiteral("date"), visit.value(QStringLiteral("chk_date")).toDate());
    v.insert(QStringLiteral("type"), letter.trimmed().toUpper());
    v.insert(QStringLiteral("caption"), kindCaption(letter));
    for (const char *name : {"cust_id", "cust_no", "place", "u_address", "tel_3", "fax2", "u_email", "person2", "t_no",
                             "t_duty_pt", "tr_kva", "tr_kva_l", "c_kw"}) {
        // Only text is trimmed; numbers and other types go in unchanged, so the layout can still
        // calculate with them.
        const db::Value value = customer.value(QLatin1String(name));
        v.insert(QLatin1String(name), value.isText() ? db::Value(value.toString().trimmed()) : value);
    }
    // Only the total is passed on, not its four parts: 10, 5, 2.5 and 0 give a c_sum of 17.5.
    double sum = 0;
    for (const char *name : {"c_pwr", "c_hot", "c_ltg", "c_eq_kw"})
        sum += customer.value(QLatin1String(name)).toDouble();
    v.insert(QStringLiteral("c_sum"), sum);
    for (const char *name : {"weather", "temp", "b_time", "e_time", "max_need", "pf", "approved"}) {
        const db::Value value = visit.value(QLatin1String(name));
        v.insert(QLatin1String(name), value.isText() ? db::Value(value.toString().trimmed()) : value);
    }
    v.insert(QStringLiteral("sign_img"), signaturePath);
    v.insert(QStringLiteral("emps"), staffNames);
    v.insert(QStringLiteral("logo"), pictures.logo);
    v.insert(QStringLiteral("logo_co_s"), pictures.seal);
    v.insert(QStringLiteral("logo_am_s"), pictures.reviewStamp);
    v.insert(QStringLiteral("logo_mw_s"), pictures.managerStamp);
    v.insert(QStringLiteral("rptform"), layout);
    return v;
}

} // namespace fieldwork
