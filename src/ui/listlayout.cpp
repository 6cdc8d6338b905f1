#include "ui/listlayout.h"

#include "common/tablehelpers.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QTreeView>

#include <algorithm>

namespace ui {

using common::listLayoutPath;

QByteArray listLayoutText(const QHeaderView &header)
{
    QByteArrayList lines;
    for (int i = 0; i < header.count(); ++i)
        lines << QByteArray::number(std::min(i + 1, 999)) + ',' + QByteArray::number(std::min(header.visualIndex(i) + 1, 999))
                     + ',' + QByteArray::number(std::clamp(header.sectionSize(i), 0, 9999));
    return lines.join("\r\n");
}

int applyListLayout(QHeaderView &header, const QByteArray &text)
{
    struct Line
    {
        int logical, position, width;
    };
    QList<Line> lines;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        const QList<QByteArray> parts = line.split(',');
        if (parts.size() != 3)
            continue;
        bool ok[3] = {};
        const Line l{parts[0].toInt(&ok[0]) - 1, parts[1].toInt(&ok[1]) - 1, parts[2].toInt(&ok[2])};
        if (!ok[0] || !ok[1] || !ok[2] || l.logical < 0 || l.logical >= header.count() || l.position < 0
            || l.position >= header.count() || l.width < 0 || l.width > 9999)
            continue;
        lines << l;
    }
    // Placing the columns in the order of their positions puts every one where it belongs:
    // a move to position p only shifts the columns at p and beyond, none placed before it.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.position < b.position; });
    for (const Line &l : lines) {
        header.moveSection(header.visualIndex(l.logical), l.position);
        header.resizeSection(l.logical, l.width);
    }
    return int(lines.size());
}

bool SaveLvColPosWi(const QHeaderView &header, const QString &name)
{
    QSaveFile f(listLayoutPath(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(listLayoutText(header));
    return f.commit();
}

bool SaveLvColPosWi(const QTreeView &list, const QString &name)
{
    return SaveLvColPosWi(*list.header(), name);
}

bool RestoreLvColPosWi(QHeaderView &header, const QString &name)
{
    QFile f(listLayoutPath(name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    applyListLayout(header, f.readAll());
    return true;
}

bool RestoreLvColPosWi(QTreeView &list, const QString &name)
{
    return RestoreLvColPosWi(*list.header(), name);
}

} // namespace ui
