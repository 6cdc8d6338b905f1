#include "ui/wordlist.h"

#include "db/big5.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/datafolder.h"
#include "frame/globals.h"
#include "ui/boundcontrol.h"

namespace ui {

namespace {

QByteArray padded(const QString &text, int width)
{
    bool ok = true;
    const QByteArray bytes = db::toBig5(text, &ok);
    if (!ok)
        return {};
    QByteArray out = db::cutBig5Bytes(bytes, width);
    out.append(QByteArray(width - out.size(), ' '));
    return out;
}

} // namespace

QByteArray wordKeyBytes(const QString &listName, int width)
{
    return padded(listName.toUpper(), width);
}

QByteArray wordContentsBytes(const QString &prefix, const QString &word, int width)
{
    return padded(prefix + word, width);
}

QString paddedPrefix(const QString &lead, const db::Table &t, const QStringList &fields)
{
    QString out = lead;
    for (const QString &name : fields) {
        const int i = t.fieldIndex(name);
        if (i < 0)
            continue;
        out += db::big5PadRight(t.value(i).toString(), t.structure().field(i).width);
    }
    return out;
}

QString testTypePrefix(int tType)
{
    return QString(QChar(48 + tType));
}

WordTable::WordTable(db::Table *table) : m_table(table)
{
    if (!m_table)
        return;
    m_key = m_table->fieldIndex(QStringLiteral("key"));
    m_contents = m_table->fieldIndex(QStringLiteral("contents"));
}

int WordTable::keyWidth() const
{
    return isValid() ? m_table->structure().field(m_key).width : 0;
}

int WordTable::contentsWidth() const
{
    return isValid() ? m_table->structure().field(m_contents).width : 0;
}

QStringList WordTable::words(const QString &listName, const QString &prefix) const
{
    QStringList out;
    if (!isValid())
        return out;
    const QByteArray key = wordKeyBytes(listName, keyWidth());
    bool ok = true;
    const QByteArray head = db::toBig5(prefix, &ok);
    if (key.isEmpty() || !ok)
        return out;
    const int n = m_table->recordCount();
    for (int r = 1; r <= n; ++r) {
        if (!m_table->goTo(r) || m_table->isDeleted() || m_table->rawField(m_key) != key)
            continue;
        const QByteArray contents = m_table->rawField(m_contents);
        if (!contents.startsWith(head))
            continue;
        const QString word = db::rightTrimmed(db::fromBig5(QByteArrayView(contents).sliced(head.size())));
        if (!word.isEmpty())
            out.append(word);
    }
    return out;
}

QList<int> WordTable::rowsOf(const QString &listName, const QString &prefix, const QString &word) const
{
    QList<int> out;
    if (!isValid())
        return out;
    const QByteArray key = wordKeyBytes(listName, keyWidth());
    const QByteArray contents = wordContentsBytes(prefix, word, contentsWidth());
    if (key.isEmpty() || contents.isEmpty())
        return out;
    const int n = m_table->recordCount();
    for (int r = 1; r <= n; ++r) {
        if (m_table->goTo(r) && !m_table->isDeleted() && m_table->rawField(m_key) == key
            && m_table->rawField(m_contents) == contents)
            out.append(r);
    }
    return out;
}

bool WordTable::record(const QString &listName, const QString &prefix, const QString &word, bool add, QString *err)
{
    auto fail = [err](const QString &text) {
        if (err)
            *err = text;
        return false;
    };
    if (!isValid())
        return fail(QStringLiteral("詞庫資料表無法使用"));
    if (word.trimmed().isEmpty())
        return true;
    if (wordKeyBytes(listName, keyWidth()).isEmpty() || wordContentsBytes(prefix, word, contentsWidth()).isEmpty()) {
        const int i = db::firstNonBig5(prefix + word);
        return fail(big5RefusalMessage(i >= 0 ? (prefix + word).mid(i, 1) : listName));
    }
    const QList<int> rows = rowsOf(listName, prefix, word);
    if (add) {
        if (!rows.isEmpty())
            return true;
        const QString key = db::fromBig5(wordKeyBytes(listName, keyWidth()));
        const QString contents = db::fromBig5(wordContentsBytes(prefix, word, contentsWidth()));
        if (!m_table->appendValues({{QStringLiteral("key"), key}, {QStringLiteral("contents"), contents}}))
            return fail(m_table->lastError());
        return true;
    }
    for (int r : rows) {
        if (!m_table->goTo(r) || !m_table->deleteRecord())
            return fail(m_table->lastError());
    }
    return true;
}

db::Table *openWordTable(db::DataSession &session, const QString &alias)
{
    if (db::Table *t = session.table(alias))
        return t;
    const QString path = frame::tableFile(frame::properties().TablesDir, QStringLiteral("tb_dic"));
    if (path.isEmpty())
        return nullptr;
    db::SelectGuard keep(session);
    QString err;
    return session.open(path, alias, &err);
}

} // namespace ui
