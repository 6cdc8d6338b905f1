#include "frame/compaction.h"

#include "db/codec.h"
#include "db/dbffile.h"
#include "db/session.h"

namespace frame {


namespace {

class DbTableMaintenance final : public TableMaintenance
{
public:
    bool readPackDate(const QString &systemDbf, QDate &date) override
    {
        QString err;
        auto table = db::DbfFile::open(systemDbf, db::OpenMode::Shared, true, &err);
        if (!table)
            return false;
        const int field = table->structure().indexOf(QStringLiteral("pack_date"));
        QByteArray raw;
        if (field < 0 || table->recordCount(true) < 1 || !table->read(1, raw, &err))
            return false;
        db::Value v;
        if (!db::decodeField(table->structure(), field, raw, table.get(), v, &err))
            return false;
        date = v.toDate();
        return true;
    }

    bool writePackDate(const QString &systemDbf, const QDate &date) override
    {
        QString err;
        auto table = db::DbfFile::open(systemDbf, db::OpenMode::Shared, false, &err);
        if (!table)
            return false;
        const int field = table->structure().indexOf(QStringLiteral("pack_date"));
        if (field < 0 || table->recordCount(true) < 1 || !table->lockRecord(1))
            return false;
        QByteArray raw;
        bool ok = table->read(1, raw, &err)
                  && db::encodeField(table->structure(), field, db::Value(date), raw, table.get(), &err)
                  && table->write(1, raw, &err);
        table->unlockRecord(1);
        return ok;
    }

    bool packDbf(const QString &path) override { return PackDbf(path); }
};

} // namespace

std::unique_ptr<TableMaintenance> makeTableMaintenance()
{
    return std::make_unique<DbTableMaintenance>();
}

bool PackDbf(const QString &path)
{
    // Orders live in memory and are built afresh whenever a table is opened, so none needs
    // to be named here; the memo storage is the stored structure to compact.
    return db::packTable(path, {});
}

} // namespace frame
