#pragma once

#include <QString>
#include <QStringList>

namespace db { class DataSession; }

// The working cursors of a case: ONELINE, T_MAIN, RESULT and the thirteen detail tables,
// made from the table catalogue in a caller's data session.
namespace cases {

// The decimals of the setting-dependent widths: leakage readings N(6 + uaDec, uaDec),
// computed resistances N(rDec + 9, rDec) or N(8) for 0. The settings allow uaDec 0 to 4 and
// rDec 0 to 2; newcursor takes a value outside as the nearest end of its range.
inline constexpr int kMaxUaDec = 4;
inline constexpr int kMaxRDec = 2;
struct CursorWidths
{
    int uaDec = 2;
    int rDec = 2;
};

// The widths of the first row of `system` in dataFolder (opened read-only for the moment).
// A folder without a readable settings row gives the values the settings row ships with,
// and *err says why.
CursorWidths readCursorWidths(const QString &dataFolder, QString *err = nullptr);

// Creates, empty and in the catalogue's order, RESULT, ONELINE, T_MAIN and the detail
// cursors, each with its tags and controlling order; a table of the same name already open
// in the session is closed and replaced. Rows marked deleted are hidden in the session from
// then on. The cursors are left without relations. False with *err when one cannot be made.
bool newcursor(db::DataSession &session, const CursorWidths &widths, QString *err = nullptr);
// The same with the widths read from the settings row of dataFolder.
bool newcursor(db::DataSession &session, const QString &dataFolder, QString *err = nullptr);

// Closes ONELINE and RESULT, a table open as `events`, then the fourteen test tables in
// their save order; what is not open is passed over. Unsaved changes are lost.
void closecursors(db::DataSession &session);

// The thirteen detail cursors in their creation order.
QStringList detailCursorNames();

// Relates every open detail cursor to T_MAIN by eq_id: each then shows only the rows of the
// current item, standing on its first row (at EOF when the item has none). False with *err
// when T_MAIN or a detail cursor is not open.
bool relateDetails(db::DataSession &session, QString *err = nullptr);

// Gives every item of T_MAIN (deleted ones too) a new record id and renames it in every
// other test table, so that a copied case shares no item id with its source.
bool renewItemIds(db::DataSession &session);

} // namespace cases
