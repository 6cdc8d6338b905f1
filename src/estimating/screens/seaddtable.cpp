/*
 * Runs the dialog that appends one product row or overwrites an existing one. The constructor
 * opens the store and lays out the boxes, and setArguments then fills them and decides through
 * isnew and recno which row a save will go to. accept and FileSave both write through storeEntry,
 * which checks the boxes before it touches the store. The Tag carries the result back to the
 * caller. If the store can't be opened, the dialog still appears, but its lists stay empty and
 * storeEntry returns false.
 */
#include "estimating/screens/seaddtable.h"

#include "common/messages.h"
#include "common/prompt.h"
#include "common/statusline.h"
#include "db/big5.h"
#include "db/storedtext.h"
#include "frame/screens/screenregistry.h"
#include "ui/boundcontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace estimating {

se_addtable::se_addtable(QWidget *parent) : Mirelform(QStringLiteral("se_addtable"), parent)
{
    setWindowTitle(QStringLiteral("編輯資料庫"));
    setAutoCenter(true);
    setMinMaxButtons(false);
    setSizable(false);
    // A failed open leaves m_store empty and the form usable as a window, so code that needs the
    // store has to test m_store first.
    base::Result<ProductStore> s = ProductStore::openInDataFolder(session());
    if (s.ok())
        m_store.emplace(std::move(s).value());
    else
        common::Alert(s.error());

    auto *grid = new QGridLayout(body());
    // A box in column 1 gets its label in column 0, and a box in column 3 gets its label in column
    // 2. An empty label adds none, which is how desc2 and spec2 stand as second halves of the line
    // before them.
    auto line = [&](const QString &label, int row, int column) {
        auto *box = new QLineEdit(body());
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label, body()), row, column == 1 ? 0 : 2);
        grid->addWidget(box, row, column);
        return box;
    };
    grid->addWidget(new QLabel(QStringLiteral("類別"), body()), 0, 0);
    kind = new QComboBox(body());
    kind->setEditable(true);
    kind->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(kind, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("次類別"), body()), 0, 2);
    sub_kind = new QComboBox(body());
    sub_kind->setEditable(true);
    sub_kind->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box hands keyboard focus to its line edit, so both objects are watched;
    // eventFilter refills the list when either gains focus.
    sub_kind->installEventFilter(this);
    sub_kind->lineEdit()->installEventFilter(this);
    grid->addWidget(sub_kind, 0, 3);
    mat_no = line(QStringLiteral("料號"), 1, 1);
    mf = line(QStringLiteral("廠商"), 1, 3);
    desc1 = line(QStringLiteral("敘述"), 2, 1);
    desc2 = line(QString(), 2, 3);
    spec1 = line(QStringLiteral("規格"), 3, 1);
    spec2 = line(QString(), 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("單位"), body()), 4, 0);
    unitBox = new estimating::unit(body());
    grid->addWidget(unitBox, 4, 1);
    nprice = line(QStringLiteral("單價"), 4, 3);
    discount = line(QStringLiteral("折扣"), 5, 1);
    // The mask takes one digit, the point and two decimals, so 9.99 is the largest entry.
    // setArguments formats with two decimals to fit it, for example 0.85.
    discount->setInputMask(QStringLiteral("9.99"));
    auto *buttons = new QHBoxLayout;
    ok = new QPushButton(QStringLiteral("確定"), body());
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消"), body());
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 4);
    connect(ok, &QPushButton::clicked, this, &se_addtable::accept);
    connect(cancel, &QPushButton::clicked, this, &se_addtable::reject);
    if (m_store)
        kind->addItems(m_store->filterValues(QStringLiteral("kind"), ProductFilter{}));
    setTag(QStringLiteral("0"));
    resize(560, 240);
}

void se_addtable::setArguments(int record, const QString &k, const QString &sub, const QString &d1, const QString &d2,
                               const QString &s1, const QString &s2)
{
    // A record number of 0, an absent store and a row with an empty id all end as a new product:
    // isnew is true, recno is 0 and the boxes start from the passed texts.
    const ProductRow p = m_store && record > 0 ? m_store->atRecno(record) : ProductRow();
    isnew = p.id.isEmpty();
    recno = isnew ? 0 : record;
    kind->setEditText(isnew ? db::rightTrimmed(k) : p.kind);
    sub_kind->setEditText(isnew ? db::rightTrimmed(sub) : p.subKind);
    mat_no->setText(isnew ? QString() : p.code);
    desc1->setText(isnew ? db::rightTrimmed(d1) : p.desc1);
    desc2->setText(isnew ? db::rightTrimmed(d2) : p.desc2);
    spec1->setText(isnew ? db::rightTrimmed(s1) : p.spec1);
    spec2->setText(isnew ? db::rightTrimmed(s2) : p.spec2);
    mf->setText(isnew ? QString() : p.brand);
    unitBox->setitems(isnew ? QStringLiteral("只") : p.unit.trimmed());
    // Must follow setitems, since it takes the text the box shows after that call as the starting
    // unit.
    unitBox->oldvalue = unitBox->currentText();
    nprice->setText(QString::number(isnew ? 0.0 : p.nprice, 'f', 2));
    discount->setText(QString::number(isnew ? 0.0 : p.discount, 'f', 2));
    // Comes last, so that filling the boxes above does not leave the form counted as changed.
    setUpdated(false);
}

bool se_addtable::validKind(const QString &k)
{
    // "A" is byte 65 and passes, while "1" (49) and a leading space (32) are refused. The cast
    // matters where char is signed: the lead byte of a Chinese character is above 127 and would
    // otherwise compare as negative.
    const QByteArray bytes = db::toBig5(k);
    return !bytes.isEmpty() && uchar(bytes.at(0)) >= 65;
}

QString se_addtable::invalidKindMessage()
{
    return QStringLiteral("無效的類別名稱!\r\r第一個字的 ASCII 碼 不得小於 \"A\"");
}

void se_addtable::refillSubKinds()
{
    if (!m_store)
        return;
    ProductFilter f;
    // Only a kind that matches a list entry exactly becomes the filter. With a half-typed or new
    // kind, f stays empty and the sub-kinds are not narrowed by kind.
    const QString k = kind->currentText();
    if (kind->findText(k, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        f.kind = k;
    // clear and addItems replace the edit text, so what was typed is kept here and put back at the
    // end, with signals blocked in between.
    const QString text = sub_kind->currentText();
    QSignalBlocker block(sub_kind);
    sub_kind->clear();
    QStringList values = m_store->filterValues(QStringLiteral("sub_kind"), f);
    if (f.kind.trimmed().isEmpty())
        values.removeAll(QString());
    sub_kind->addItems(values);
    sub_kind->setEditText(text);
}

bool se_addtable::storeEntry()
{
    if (!m_store)
        return false;
    if (!validKind(kind->currentText())) {
        common::Alert(invalidKindMessage());
        kind->setFocus();
        return false;
    }
    const QString code = mat_no->text();
    // The id of the row being overwritten goes along with the code, so that the check can tell the
    // product's own row from another row with that code.
    const QString ownId = isnew ? QString() : m_store->atRecno(recno).id;
    if (m_store->codeTaken(code, ownId)) {
        // A code that is taken stops an overwrite outright, while a new product may still be
        // stored after the user confirms.
        if (!isnew) {
            common::Alert(QStringLiteral("資料重複 !"));
            return false;
        }
        if (!common::Confirm(QStringLiteral("此編號已經存在, 是否仍要存檔 ?"))) {
            common::showStatus(QStringLiteral("取消更新!"));
            QApplication::beep();
            return false;
        }
    }
    // The typed text of both numbers is tested against the field definition before anything is
    // written, and the first misfit gets the focus. A field the table lacks is skipped.
    for (const auto &[box, field] : {std::pair{nprice, "nprice"}, std::pair{discount, "discount"}}) {
        const int f = m_store->table().fieldIndex(QLatin1String(field));
        if (f < 0)
            continue;
        if (base::Status fits = ui::checkTypedValue(m_store->table().structure().field(f), box->text()); !fits.ok()) {
            common::Alert(fits.error());
            box->setFocus();
            return false;
        }
    }
    const QList<std::pair<QString, db::Value>> values = {
        {QStringLiteral("kind"), db::Value(db::rightTrimmed(kind->currentText()))},
        {QStringLiteral("sub_kind"), db::Value(db::rightTrimmed(sub_kind->currentText()))},
        {QStringLiteral("mat_no"), db::Value(db::rightTrimmed(code))},
        {QStringLiteral("desc1"), db::Value(db::rightTrimmed(desc1->text()))},
        {QStringLiteral("desc2"), db::Value(db::rightTrimmed(desc2->text()))},
        {QStringLiteral("spec1"), db::Value(db::rightTrimmed(spec1->text()))},
        {QStringLiteral("spec2"), db::Value(db::rightTrimmed(spec2->text()))},
        {QStringLiteral("mf"), db::Value(db::rightTrimmed(mf->text()))},
        {QStringLiteral("unit"), db::Value(db::rightTrimmed(unitBox->currentText()))},
        {QStringLiteral("nprice"), db::Value(nprice->text().trimmed().toDouble())},
        {QStringLiteral("discount"), db::Value(discount->text().trimmed().toDouble())}};
    // Record number 0 asks for an append. The returned number becomes the Tag, which the caller
    // reads after the dialog closes.
    base::Result<int> stored = m_store->storeEntry(isnew ? 0 : recno, values);
    if (!stored.ok()) {
        common::Alert(stored.error());
        return false;
    }
    recno = stored.value();
    setTag(QString::number(recno));
    setUpdated(false);
    return true;
}

void se_addtable::accept()
{
    if (storeEntry())
        close();
}

void se_addtable::reject()
{
    // Tag and update flag are reset before close, so the caller reads "nothing stored" and the
    // dropped edits do not count as changes.
    setTag(QStringLiteral("0"));
    setUpdated(false);
    close();
}

bool se_addtable::FileSave()
{
    return storeEntry();
}

void se_addtable::FileRevert()
{
    setTag(QStringLiteral("0"));
    Mirelform::FileRevert();
}

bool se_addtable::eventFilter(QObject *watched, QEvent *event)
{
    // The list is refilled at the moment of focus, so it follows the kind chosen by then. The
    // event still goes on to the base class.
    if (event->type() == QEvent::FocusIn && (watched == sub_kind || watched == sub_kind->lineEdit()))
        refillSubKinds();
    return Mirelform::eventFilter(watched, event);
}

void se_addtable::formKeyPress(QKeyEvent *event)
{
    // Escape acts as the cancel button and is accepted here, so the base class does not handle it
    // as well.
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    Mirelform::formKeyPress(event);
}

void registerEntryScreen(frame::ScreenRegistry &registry)
{
    registry.add(QStringLiteral("se_addtable"), [](QWidget *parent) -> QWidget * { return new se_addtable(parent); },
                 QStringLiteral("編輯資料庫"));
}

} // namespace estimating
