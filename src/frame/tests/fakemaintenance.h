#pragma once

#include "frame/compaction.h"

#include <QFileInfo>
#include <QSet>

namespace frame::test {

// The table engine seen by the compaction: pack_date in memory, tables that refuse.
class FakeMaintenance final : public TableMaintenance
{
public:
    QDate packDate;
    bool readable = true;
    QSet<QString> busy;          // file names another handle holds open
    QStringList packed;          // file names in the order they were compacted
    QList<QDate> writes;
    int reads = 0;

    bool readPackDate(const QString &, QDate &date) override
    {
        ++reads;
        date = packDate;
        return readable;
    }
    bool writePackDate(const QString &, const QDate &date) override
    {
        writes << date;
        packDate = date;
        return true;
    }
    bool packDbf(const QString &path) override
    {
        const QString name = QFileInfo(path).fileName();
        if (busy.contains(name))
            return false;
        packed << name;
        return true;
    }
};

} // namespace frame::test
