#pragma once

#include <QByteArray>
#include <QString>

class QHeaderView;
class QTreeView;

// The column layouts of lists, kept in the ".set" file of the list's name
// (common::listLayoutPath).
namespace ui {

// The layout text of header: per logical column "index,position,width" (1-based index and
// visual position), lines joined by CR LF, none after the last.
QByteArray listLayoutText(const QHeaderView &header);
// Applies a layout text: each line moves its column to its position and gives it its width;
// lines naming no column or holding bad values are skipped. Returns the lines applied.
int applyListLayout(QHeaderView &header, const QByteArray &text);

// Writes the layout of the list's columns to listLayoutPath(name), replacing the file.
[[nodiscard]] bool SaveLvColPosWi(const QHeaderView &header, const QString &name);
[[nodiscard]] bool SaveLvColPosWi(const QTreeView &list, const QString &name);
// Applies listLayoutPath(name) when it exists; false when there is no file.
bool RestoreLvColPosWi(QHeaderView &header, const QString &name);
bool RestoreLvColPosWi(QTreeView &list, const QString &name);

} // namespace ui
