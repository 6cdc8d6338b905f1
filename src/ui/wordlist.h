#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace db {
class DataSession;
class Table;
}

// The remembered words of the word-list combos: rows of the table tb_dic, one per word, with
// the list name in `key` and the list's prefix followed by the word in `contents`, both padded
// with blanks to their field widths (Big5 bytes, cut without splitting a character when
// longer). Rows are found by scanning in stored order; rows marked deleted are ignored. Every
// text given here is compared with the stored bytes as data.
namespace ui {

// The stored bytes of a list name in a key field of width bytes: capitals, padded or cut.
// Empty when the name holds a character that Big5 cannot hold.
QByteArray wordKeyBytes(const QString &listName, int width);
// The stored bytes of prefix followed by word in a contents field of width bytes.
QByteArray wordContentsBytes(const QString &prefix, const QString &word, int width);

// A prefix made of lead followed by the named fields of t's current row, each at the full
// padded width of its field (a field t lacks adds nothing).
QString paddedPrefix(const QString &lead, const db::Table &t, const QStringList &fields);
// The character of test type t_type that prefixes the lists of the test pages: code 48 + type.
QString testTypePrefix(int tType);

// The words of one list in an open word table. Does not own the table; moves its record
// pointer (callers that care restore it).
class WordTable
{
public:
    explicit WordTable(db::Table *table);

    // The table is open and has the fields key and contents.
    bool isValid() const { return m_key >= 0 && m_contents >= 0; }
    int keyWidth() const;
    int contentsWidth() const;

    // The words of listName under prefix, in stored order: the rest of every row's contents
    // after the prefix, trailing blanks removed; rows with nothing after the prefix are left
    // out. An empty prefix gives every word of the list, whatever prefix it was stored with.
    QStringList words(const QString &listName, const QString &prefix) const;
    // The record numbers of the rows holding exactly this list, prefix and word.
    QList<int> rowsOf(const QString &listName, const QString &prefix, const QString &word) const;
    // Records (add) or forgets one word: a row is appended when none holds it; forgetting marks
    // every row holding it deleted. An empty word is neither recorded nor forgotten. False
    // with *err when the table refused the change or a text cannot be held in Big5.
    bool record(const QString &listName, const QString &prefix, const QString &word, bool add,
                QString *err = nullptr);

private:
    db::Table *m_table = nullptr;
    int m_key = -1;
    int m_contents = -1;
};

// The word table alias of session, opening tb_dic of the data folder (TablesDir) under that
// alias when it is not open yet; null when it cannot be had. The current table is kept.
db::Table *openWordTable(db::DataSession &session, const QString &alias);

} // namespace ui
