#pragma once

#include "base/result.h"
#include "db/session.h"
#include "db/table.h"
#include "db/transaction.h"
#include "db/value.h"
#include "estimating/decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace frame {
struct Globals;
}

namespace estimating {

// The conditions of the product list. Texts are data values: trailing blanks are removed and
// an empty text sets no condition. desc1..spec2 must occur in their field, code must begin
// the product code; both case-sensitive, compared as Big5 bytes on character boundaries.
// When none of them holds text, kind and subKind (the selected tree node, padded or not)
// must equal the product's, compared as far as the shorter text reaches after padding to
// the field width; with a text present the whole table is searched.
//
// The pickers' modes change this: the estimate picker's node is matched by equality, an empty
// kind or sub-kind matching every product (still only without texts); the composition
// picker's node applies always (by the same equality) and its texts must begin their field.
struct ProductFilter
{
    enum class Mode { Editor, EstimatePicker, CompositionPicker };

    QString desc1, desc2, spec1, spec2;
    QString code;
    QString kind, subKind;
    Mode mode = Mode::Editor;
    int limit = 2000;     // at most this many products are listed

    bool hasText() const;
};

// One product as the list and the panel show it.
struct ProductRow
{
    int recno = 0;
    QString id;
    QString kind, subKind, code, desc1, desc2, spec1, spec2, unit, brand; // trailing blanks removed
    double nprice = 0, discount = 0, discountI = 0, minPrice = 0;

    // The nine list columns: code, the four texts joined by single blanks, unit, list price
    // (2 decimals), purchase discount (5 decimals, one blank when 0), unit cost, quote
    // discount, quote amount (list price × discount, or the list price when 0) and brand.
    QStringList columns() const;
};

// The kinds and sub-kinds of the undeleted products, as the kind tree shows them.
struct ProductKinds
{
    QStringList kinds;                         // distinct non-blank kinds, ascending by stored bytes
    QList<std::pair<QString, QString>> pairs;  // distinct (kind, sub-kind), both non-blank, ascending
};

// One part of a composition (the memo detail): the part's product id and its quantity as a
// 10-character text with 2 decimals.
struct CompositionEntry
{
    QString id;
    QString qty;
    bool operator==(const CompositionEntry &) const = default;
};

// The entries of a composition text: 20 characters each (id, then quantity), up to the first
// blank one; entries with a blank id are skipped.
QList<CompositionEntry> parseComposition(const QString &detail);
QString compositionText(const QList<CompositionEntry> &entries);
// The quantity text of an entry: 2 decimals right-aligned in 10 characters.
QString quantityText(const Decimal &qty);
// The numeric value at the start of a typed text (blanks first); 0 when it holds none.
Decimal leadingNumber(const QString &text);

// Which products a deletion removes.
enum class DeleteScope { All, Kind, SubKind };

// The one reader and writer of the table products. Every width but that of id is read from
// the open table. Writes need right 13 (refused with the rights message otherwise); a write
// over several products goes through one transaction, so a failure leaves every product as it
// was. The table's current record is restored after every call.
class ProductStore
{
public:
    static constexpr int kListLimit = 2000;

    // Opens path shared under alias in session (which must outlive the store). purchasesFolder
    // is the add-on tables folder holding goods_in_d (empty: nothing counts as purchased).
    [[nodiscard]] static base::Result<ProductStore> open(db::DataSession &session, const QString &path,
                                                         const QString &alias, const QString &purchasesFolder);
    // products of the data folder (TablesDir), its purchases in TablesDir2, under the alias
    // "products".
    [[nodiscard]] static base::Result<ProductStore> openInDataFolder(db::DataSession &session);
    // A store over a table already open in session.
    ProductStore(db::DataSession &session, db::Table &table, QString purchasesFolder);

    db::Table &table() const { return *m_table; }
    // Byte width of a field of the open table (0 when it has no such field).
    int width(const QString &field) const;
    // The rights state the writes are checked against (globals() unless set).
    void setRights(const frame::Globals *g) { m_rights = g; }
    bool canWrite() const;
    // Asked before every step of the store's transactions (tests).
    void setStepGate(db::StepGate gate) { m_gate = std::move(gate); }

    // At most kListLimit matching undeleted products ordered by code, desc1, desc2, spec1, spec2.
    std::vector<ProductRow> list(const ProductFilter &filter) const;
    // The product of this id; empty id when there is none (or it is deleted).
    ProductRow find(const QString &id) const;
    // Both in one pass over the table; texts without trailing blanks.
    ProductKinds kindsAndPairs() const;
    QStringList kinds() const { return kindsAndPairs().kinds; }
    QList<std::pair<QString, QString>> kindPairs() const { return kindsAndPairs().pairs; }
    // Distinct values of field (one of desc1, desc2, spec1, spec2) over the products of the
    // node (when kind / subKind are not blank) whose other filter texts occur in their fields.
    QStringList filterValues(const QString &field, const ProductFilter &filter) const;

    // Renames: the new name without trailing blanks must fit the field in bytes, hold only
    // Big5 characters and name no other kind (sub-kind of the same kind) of the table.
    [[nodiscard]] base::Status renameKind(const QString &from, const QString &to);
    [[nodiscard]] base::Status renameSubKind(const QString &kind, const QString &from, const QString &to);
    // Gives every product of ids this kind and sub-kind.
    [[nodiscard]] base::Status move(const QStringList &ids, const QString &kind, const QString &subKind);
    // A new product copied from sourceId (every field, composition included; a blank one when
    // sourceId is empty or gone) with a new id, userinput 1 and this kind and sub-kind.
    // The new product's id.
    [[nodiscard]] base::Result<QString> newCopy(const QString &sourceId, const QString &kind,
                                                const QString &subKind);
    // Deletes the products of a scope; when any of them is purchased nothing is deleted.
    [[nodiscard]] base::Status deleteScope(DeleteScope scope, const QString &kind = {},
                                           const QString &subKind = {});
    // Deletes each product of ids that is not purchased; the ids kept because purchased.
    [[nodiscard]] base::Result<QStringList> deleteProducts(const QStringList &ids);

    // The composition memo of product id (empty when it has none or is gone).
    QString detail(const QString &id) const;
    // Whether a non-blank code equals the whole code field of a product other than exceptId.
    bool codeTaken(const QString &code, const QString &exceptId) const;

    // Writes value into field of every product of ids; a product no longer in the table is
    // added with its id and that one field. A new nprice or discount_i gives each product the
    // cost min_price = nprice × discount_i from its own other factor. One transaction.
    [[nodiscard]] base::Status setField(const QStringList &ids, const QString &field, const db::Value &value);
    // Writes the composition text and the list price sum to every product of ids (costs
    // recomputed as by setField). One transaction.
    [[nodiscard]] base::Status setComposition(const QStringList &ids, const QString &detail, const Decimal &nprice);
    // The replacement: text into field of every product of ids, unchanged (a numeric field
    // takes the number the text begins with, 0 when none; a text field the text without
    // trailing blanks). Nothing is recomputed. One transaction.
    [[nodiscard]] base::Status replaceField(const QStringList &ids, const QString &field, const QString &text);

    // Every undeleted product with a composition, in ascending id order: the parts still in
    // the table are kept, their quantity × current list price summed exactly; a sum or kept
    // list that differs is written (the cost stays). A composed part counts with the price it
    // holds at that moment of the pass. All or nothing; the number of products corrected.
    [[nodiscard]] base::Result<int> updatePricesFromCompositions();

    // Copies the item rows (type 1, no formula) of an estimate item file into the table: each
    // description split and fitted to the four fields; a product is added (kind "抄入",
    // sub-kind "未命名", list price, unit and discount of the row, userinput 1, a new id) when
    // no undeleted product holds exactly those four texts. All or nothing; the number added.
    // A file that is not an estimate item file is refused.
    [[nodiscard]] base::Result<int> copyIn(const QString &bomPath);
    static QString notAnEstimateFileMessage();

    // The entry dialog's store, one overwrite of record recno or, for recno 0, one append
    // with a new id; userinput becomes 1, texts are cut to their field's width in Big5 bytes.
    // The record number stored.
    [[nodiscard]] base::Result<int> storeEntry(int recno, QList<std::pair<QString, db::Value>> values);
    // The product at record number recno (empty id when none or deleted).
    ProductRow atRecno(int recno) const;

    // The ids of ids that purchase lines refer to. Fails naming the file when goods_in_d
    // exists but cannot be read.
    [[nodiscard]] base::Result<QStringList> purchased(const QStringList &ids) const;

    static QString purchasedMessage();

private:
    struct Fields;
    base::Status writeGate() const;
    base::Status checkName(const QString &field, const QString &name, const QString &widthMessage) const;
    QList<int> recnosWhere(const std::function<bool(const db::Table &)> &pred) const;
    int recnoOf(const QString &id) const;
    base::Status setAll(const QList<int> &recnos, const QList<std::pair<QString, db::Value>> &values);
    // The writes of setField for one product within tx.
    base::Status setFieldIn(db::Transaction &tx, const QString &id, const QString &field, const db::Value &value);

    db::DataSession *m_session = nullptr;
    db::Table *m_table = nullptr;
    QString m_purchases;
    const frame::Globals *m_rights = nullptr;
    db::StepGate m_gate;
};

} // namespace estimating
