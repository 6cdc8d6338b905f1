// The editing side of the product database editor: the panel, the composition list and the
// commands that change many products at once.
#include "estimating/screens/seedittbl.h"

#include "common/messages.h"
#include "common/prompt.h"
#include "db/storedtext.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "ui/boundcontrol.h"
#include "ui/screenhost.h"

#include <QFileInfo>
#include <QTreeWidget>

namespace estimating {

namespace {

// Column positions in the composition list. The texts given to new rows in fillDetails and
// appendin follow this order, and setQuantity and upd_detail read them back by it, so a new column
// means changing all of them together.
enum DetailColumn { PartCode, PartDesc, PartUnit, PartQty, PartPrice, PartAmount };

// Goes through text with a fixed number of places, so the binary noise of a double is cut off
// before any multiplication. Text that does not parse gives zero.
Decimal decimalOf(double v, int places)
{
    base::Result<Decimal> d = Decimal::parse(QString::number(v, 'f', places));
    return d.ok() ? d.value() : Decimal();
}

// Quote amount: list price × quote discount (the list price when the discount is 0).
double quoteAmount(const ProductRow &p)
{
    // A list price of 150.00 with a discount of 0.85 gives 127.50, while a stored discount of 0
    // counts as a factor of 1 and leaves 150.00.
    return (decimalOf(p.nprice, 2) * (p.discount == 0 ? Decimal(1) : decimalOf(p.discount, 5))).rounded(2).toString().toDouble();
}

// Each line is rounded to a whole amount on its own, for example 3 × 12.40 = 37.20 becomes 37.
// upd_detail adds up these rounded figures.
QString wholeAmount(const Decimal &qty, const Decimal &price)
{
    return (qty * price).rounded(0).toString(0);
}

} // namespace

const char *se_edittbl::panelField(int box)
{
    // Indexed by box number, so the order has to follow the panel's box constants. The nullptr
    // entry stands for a box without a stored field, and the caller gets the same answer for a
    // number out of range.
    static const char *const fields[] = {"mat_no", "desc1",      "desc2",     "spec1",    "spec2", "nprice",
                                         "discount_i", "min_price", "discount", "mf",       nullptr};
    return box >= 0 && box <= QuoteAmount ? fields[box] : nullptr;
}

void se_edittbl::paintBox(QWidget *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

// Called after every successful write by upd_data and upd_detail, because both figures depend on
// fields those methods may have changed. A product that cannot be found leaves both boxes blank.
void se_edittbl::showCostBoxes()
{
    const ProductRow p = m_store ? m_store->find(shownId()) : ProductRow();
    if (p.id.isEmpty()) {
        panel[MinPrice]->setText(QString());
        panel[QuoteAmount]->setText(QString());
        return;
    }
    panel[MinPrice]->setValue(db::Value(p.minPrice), 2);
    // Keeps the remembered value in step with the one just set by code, so the two do not differ
    // without any typing.
    panel[MinPrice]->oldvalue = panel[MinPrice]->value();
    panel[QuoteAmount]->setValue(db::Value(quoteAmount(p)), 2);
}

// Appends a row for each stored part that is still found. The price is the part's present list
// price, not something kept in the composition text. The store must be open, since it is used here
// without a test.
void se_edittbl::fillDetails(const QString &detail)
{
    for (const CompositionEntry &e : parseComposition(detail)) {
        const ProductRow part = m_store->find(e.id);
        if (part.id.isEmpty())
            continue;
        const Decimal price = decimalOf(part.nprice, 2);
        auto *row = new QTreeWidgetItem(details, {part.code, part.columns().value(1), part.unit, e.qty,
                                                  price.toString(2), wholeAmount(leadingNumber(e.qty), price)});
        // The part's id travels with the row; appendin uses it to spot duplicates and upd_detail
        // to write the composition.
        row->setData(0, Qt::UserRole, part.id);
        if (!isreadonly)
            row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

void se_edittbl::panelChanged(int box)
{
    // m_filling is set while code fills the controls; without this test such a change would be
    // written back as if the user had typed it.
    if (m_filling || !m_store)
        return;
    Mireltextbox *b = panel[box];
    const QString field = QLatin1String(panelField(box));
    db::Value value;
    if (box >= NPrice && box <= Discount) {
        const int f = m_store->table().fieldIndex(field);
        // The typed text is checked against the field definition before it becomes a number. A
        // refusal reloads the selection, so the rejected text does not stay in the box.
        if (f >= 0)
            if (base::Status fitsField = ui::checkTypedValue(m_store->table().structure().field(f), b->text());
                !fitsField.ok()) {
                common::Alert(fitsField.error());
                showSelection();
                return;
            }
        value = db::Value(b->text().trimmed().toDouble());
    } else {
        value = db::Value(db::rightTrimmed(b->text()));
    }
    upd_data(field, value, b);
}

// Writes one value into all selected products. The store comes first and the list rows are
// refreshed from it afterwards, so on failure the rows keep their old texts and only the panel is
// reloaded.
void se_edittbl::upd_data(const QString &field, const db::Value &value, QWidget *box)
{
    if (!m_store)
        return;
    const QStringList ids = selectedIds();
    if (base::Status s = m_store->setField(ids, field, value); !s.ok()) {
        common::Alert(s.error());
        showSelection();
        return;
    }
    const bool discountField = field == QLatin1String("discount") || field == QLatin1String("discount_i");
    m_filling = true;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lv->topLevelItem(i);
        if (!row->isSelected())
            continue;
        fillRow(row, m_store->find(row->data(0, Qt::UserRole).toString()));
        // Puts a zero factor on show as 0.00000, whatever fillRow has just written in that column:
        // 6 for discount, 4 for discount_i.
        if (discountField && value.toDouble() == 0)
            row->setText(field == QLatin1String("discount") ? 6 : 4, QStringLiteral("0.00000"));
    }
    m_filling = false;
    showCostBoxes();
    if (box)
        paintBox(box, box == details ? detailColour() : QColor(Qt::white));
}

// The parts picker calls this once for each chosen part, with a quantity of 1. A part already in
// the list is refused, and each accepted part is saved at once through upd_detail.
void se_edittbl::appendin(const QString &partId, const QString &description, const QString &unitText,
                          const Decimal &qty, const Decimal &price, const QString &code)
{
    for (int i = 0; i < details->topLevelItemCount(); ++i)
        if (details->topLevelItem(i)->data(0, Qt::UserRole).toString() == partId) {
            common::Alert(QStringLiteral("此項目已經存在!"));
            return;
        }
    m_filling = true;
    auto *row = new QTreeWidgetItem(details, {db::rightTrimmed(code), description, db::rightTrimmed(unitText),
                                              quantityText(qty), price.toString(2), wholeAmount(qty, price)});
    row->setData(0, Qt::UserRole, partId);
    if (!isreadonly)
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    m_filling = false;
    details->scrollToItem(row);
    upd_detail();
}

// The text is reduced to its leading number and written back in normal form before the amount is
// worked out and everything is saved. A position without a row is ignored.
void se_edittbl::setQuantity(int at, const QString &typed)
{
    QTreeWidgetItem *row = details->topLevelItem(at);
    if (!row || isreadonly)
        return;
    const Decimal qty = leadingNumber(typed);
    const base::Result<Decimal> price = Decimal::parse(row->text(PartPrice));
    if (quantityText(qty).size() > 10) {
        // The entry holds 10 characters: a wider quantity is refused, the stored one stays.
        common::Alert(QStringLiteral("請輸入正確數值"));
        const QList<CompositionEntry> stored = parseComposition(m_store ? m_store->detail(shownId()) : QString());
        m_filling = true;
        row->setText(PartQty, at < stored.size() ? stored.at(at).qty : quantityText(Decimal()));
        m_filling = false;
        return;
    }
    m_filling = true;
    row->setText(PartQty, quantityText(qty));
    row->setText(PartAmount, wholeAmount(qty, price.ok() ? price.value() : Decimal()));
    m_filling = false;
    upd_detail();
}

// Rebuilds the whole composition text from the rows on screen and stores it, with its total, in
// every selected product.
void se_edittbl::upd_detail()
{
    if (!m_store)
        return;
    QList<CompositionEntry> entries;
    Decimal sum;
    for (int i = 0; i < details->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = details->topLevelItem(i);
        entries.append({row->data(0, Qt::UserRole).toString(), row->text(PartQty)});
        // Adds the displayed whole amounts: lines of 10.40 and 20.40 show 10 and 20 and give a
        // price of 30, not 30.80.
        const base::Result<Decimal> amount = Decimal::parse(row->text(PartAmount));
        if (amount.ok())
            sum += amount.value();
    }
    if (base::Status s = m_store->setComposition(selectedIds(), compositionText(entries), sum); !s.ok()) {
        common::Alert(s.error());
        showSelection();
        return;
    }
    m_filling = true;
    panel[NPrice]->setValue(db::Value(sum.toString().toDouble()), 2);
    panel[NPrice]->oldvalue = panel[NPrice]->value();
    // With parts in the list the price is their sum, so it can be typed by hand only when the list
    // is empty.
    panel[NPrice]->setEnabled(details->topLevelItemCount() == 0);
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *row = lv->topLevelItem(i); row->isSelected())
            fillRow(row, m_store->find(row->data(0, Qt::UserRole).toString()));
    m_filling = false;
    showCostBoxes();
    paintBox(details, detailColour());
}

void se_edittbl::addParts()
{
    if (isreadonly || selectedIds().isEmpty())
        return;
    if (!frame::ScreenRegistry::instance().contains(QStringLiteral("se_itemsel_d")))
        return;
    if (auto *picker = qobject_cast<se_itemsel *>(ui::openScreen(QStringLiteral("se_itemsel_d")))) {
        // The empty row id makes the picker add rather than replace and stay open after a choice;
        // type -1 sends the chosen products to appendin here.
        picker->setArguments(this, QString(), -1);
        picker->exec();
    }
}

void se_edittbl::updatePrices()
{
    if (isreadonly || !m_store)
        return;
    if (!common::Confirm(QStringLiteral("僅更正有單價分析內容之項目\n確定更正上述項目牌價嗎?")))
        return;
    base::Result<int> n = m_store->updatePricesFromCompositions();
    if (!n.ok()) {
        common::Alert(n.error());
        return;
    }
    if (n.value() > 0) {
        rebuildList();
        common::Alert(QStringLiteral("有 ") + QString::number(n.value()) + QStringLiteral("筆資料更正完成!"));
        showSelection();
    } else {
        common::Alert(QStringLiteral("沒有發現不符資料!"));
    }
}

void se_edittbl::copyInFile()
{
    if (isreadonly)
        return;
    common::FileChoice choice;
    choice.caption = QStringLiteral("選取要抄入的報價檔");
    choice.start = frame::globals().bomdir;
    choice.filter = QStringLiteral("報價檔名稱 (*.BOM *.bom)");
    const QString path = common::chooseFile(choice);
    if (!path.isEmpty() && QFileInfo::exists(path))
        copyIn(path);
}

void se_edittbl::copyInQuotation()
{
    if (isreadonly || !frame::ScreenRegistry::instance().contains(QStringLiteral("input_quo_no")))
        return;
    const QString quo = ui::doModal(QStringLiteral("input_quo_no")).trimmed();
    if (quo.isEmpty())
        return;
    // The name is joined straight on, so bomdir has to end with a separator.
    const QString path = frame::globals().bomdir + quo + QStringLiteral(".BOM");
    if (!QFileInfo::exists(path)) {
        common::Alert(QStringLiteral("此工程編號沒有報價資料檔。"));
        return;
    }
    copyIn(path);
}

void se_edittbl::copyIn(const QString &bomPath)
{
    if (!m_store)
        return;
    base::Result<int> n = m_store->copyIn(bomPath);
    if (!n.ok()) {
        common::Alert(n.error());
        return;
    }
    if (n.value() > 0) {
        // The tree is built again because the copied products go into a category it may not show
        // yet.
        buildTree();
        common::Alert(QString::number(n.value()) + QStringLiteral("筆 項目已經抄入於【抄入/未命名】類別中!"));
    } else {
        common::Alert(QStringLiteral("沒有可抄入的資料"));
    }
}

void se_edittbl::replaceCommand()
{
    if (isreadonly || selectedIds().isEmpty())
        return;
    replaceWith(ui::doModal(QStringLiteral("se_replace")));
}

void se_edittbl::replaceWith(const QString &result)
{
    if (result.isEmpty() || !m_store)
        return;
    // The dialog answers in the form field:text and only the first colon splits it, so "spec1:3:4"
    // puts "3:4" into spec1. Nothing after the colon means an empty new text.
    const int colon = result.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    const QString field = result.left(colon);
    const QString text = result.mid(colon + 1);
    const QStringList ids = selectedIds();
    // Giving one code to several products makes duplicates in any case, so that asks for
    // confirmation even when the code is not taken yet. An empty code is not questioned.
    if (field == QLatin1String("mat_no") && !db::rightTrimmed(text).isEmpty()
        && (ids.size() > 1 || m_store->codeTaken(text, ids.value(0)))
        && !common::Confirm(QStringLiteral("此編號已經存在, 是否仍要存檔 ?")))
        return;
    if (base::Status s = m_store->replaceField(ids, field, text); !s.ok()) {
        common::Alert(s.error());
        return;
    }
    rebuildList();
    if (QTreeWidgetItem *current = lv->currentItem()) {
        // The selection is cut down to the current row without reacting to each step;
        // showSelection then loads the panel once.
        m_filling = true;
        lv->clearSelection();
        current->setSelected(true);
        m_filling = false;
        showSelection();
    }
}

} // namespace estimating
