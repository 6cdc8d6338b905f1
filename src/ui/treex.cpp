#include "ui/treex.h"

#include "common/messages.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/boundcontrol.h"
#include "ui/mirelform.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace ui {

namespace {

constexpr int kOldTextRole = Qt::UserRole + 1;
const QString kCursor = QStringLiteral("ONELINE");

db::Table *oneline(const QWidget *w)
{
    Mirelform *form = ownerForm(w);
    return form ? form->session().table(kCursor) : nullptr;
}

QString trimmedValue(const db::Table &t, const QString &field)
{
    return t.value(field).toString().trimmed();
}

// Stands t on the row of id; false (at EOF) when there is none.
bool locate(db::Table &t, const QString &id)
{
    for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
        if (trimmedValue(t, QStringLiteral("id")) == id)
            return true;
    return false;
}

// The width of ONELINE.name in Big5 bytes; 0 when unknown.
int nameWidth(const QWidget *w)
{
    db::Table *t = oneline(w);
    const int f = t ? t->fieldIndex(QStringLiteral("name")) : -1;
    return f >= 0 ? t->structure().field(f).width : 0;
}

// Label editors hold the text to what ONELINE.name can store, as the bound boxes do.
class LabelDelegate : public QStyledItemDelegate
{
public:
    explicit LabelDelegate(treex *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            auto *v = new Big5Validator(edit);
            v->setWidth(nameWidth(m_tree));
            edit->setValidator(v);
            QObject::connect(edit, &QLineEdit::inputRejected, edit, [v] {
                const QString refused = v->takeRefused();
                if (!refused.isEmpty())
                    refuseNonBig5(refused);
            });
        }
        return w;
    }

private:
    treex *m_tree;
};

} // namespace

treex::treex(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new LabelDelegate(this));
    connect(this, &QTreeWidget::itemChanged, this, &treex::labelEdited);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { emit nodeClicked(idOf(item)); });
}

QString treex::idOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void treex::setNodeText(QTreeWidgetItem *item, const QString &text)
{
    item->setText(0, text);
    item->setData(0, kOldTextRole, text);
}

QTreeWidgetItem *treex::node(const QString &id) const
{
    for (QTreeWidgetItemIterator it(const_cast<treex *>(this)); *it; ++it)
        if (idOf(*it) == id)
            return *it;
    return nullptr;
}

void treex::fill()
{
    m_filling = true;
    setDropTarget(nullptr);
    clear();
    db::Table *t = oneline(this);
    if (t) {
        const int keep = t->eof() ? 0 : t->recno();
        QList<std::pair<QTreeWidgetItem *, QString>> made;
        QHash<QString, QTreeWidgetItem *> byId;
        for (bool on = t->goTop(); on && !t->eof(); on = t->skip()) {
            auto *item = new QTreeWidgetItem(QStringList{trimmedValue(*t, QStringLiteral("name"))});
            const QString id = trimmedValue(*t, QStringLiteral("id"));
            item->setData(0, Qt::UserRole, id);
            item->setData(0, kOldTextRole, item->text(0));
            item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            made.append({item, trimmedValue(*t, QStringLiteral("id_priv"))});
            byId.insert(id, item);
        }
        t->goTo(keep);
        for (const auto &[item, parentId] : made) {
            QTreeWidgetItem *parent = byId.value(parentId);
            if (parent && parent != item)
                parent->addChild(item);
            else
                addTopLevelItem(item);
        }
        expandAll();
    }
    m_filling = false;
}

void treex::remove(const QString &id)
{
    QTreeWidgetItem *item = node(id);
    QTreeWidgetItem *next = nullptr;
    if (item) {
        QTreeWidgetItem *parent = item->parent();
        const int at = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
        if (at > 0)
            next = parent ? parent->child(at - 1) : topLevelItem(at - 1);
    }
    Mirelform *form = ownerForm(this);
    if (!next && form) {
        if (db::Table *t = oneline(this)) {
            db::SelectGuard keep(form->session());
            if (locate(*t, id))
                next = node(trimmedValue(*t, QStringLiteral("id_priv")));
        }
    }
    if (removeid) {
        if (form) {
            db::SelectGuard keep(form->session());
            removeid(id);
        } else {
            removeid(id);
        }
    }
    if (item) {
        for (QTreeWidgetItem *p = m_dropTarget; p; p = p->parent())
            if (p == item)
                m_dropTarget = nullptr; // goes with the subtree
        delete item;
    }
    if (next) {
        setCurrentItem(next);
        emit nodeClicked(idOf(next));
    }
}

void treex::measureFactors()
{
    const QPointF f = twipsPerPixel(this, QPointF(ntreefactorx, ntreefactory));
    ntreefactorx = f.x();
    ntreefactory = f.y();
}

bool treex::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        measureFactors();
    return QTreeWidget::event(e);
}

void treex::setDropTarget(QTreeWidgetItem *item)
{
    if (item == m_dropTarget)
        return;
    if (m_dropTarget)
        m_dropTarget->setData(0, Qt::BackgroundRole, QVariant());
    m_dropTarget = item;
    if (m_dropTarget)
        m_dropTarget->setData(0, Qt::BackgroundRole, palette().highlight());
}

void treex::dragEnterEvent(QDragEnterEvent *e)
{
    e->acceptProposedAction();
}

void treex::dragMoveEvent(QDragMoveEvent *e)
{
    if (QTreeWidgetItem *under = itemAt(e->position().toPoint()))
        setDropTarget(under);
    e->acceptProposedAction();
}

void treex::dropEvent(QDropEvent *e)
{
    if (dropHandler)
        dropHandler(e->source(), e->mimeData(), e->position());
    e->acceptProposedAction();
}

void treex::labelEdited(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0 || !item)
        return;
    const QString old = item->data(0, kOldTextRole).toString();
    const QString text = item->text(0);
    if (text == old)
        return;
    auto restore = [&] {
        const QSignalBlocker quiet(this);
        item->setText(0, old);
    };
    Mirelform *form = ownerForm(this);
    db::Table *t = oneline(this);
    if (!form || !t) {
        restore();
        return;
    }
    if (db::firstNonBig5(text) >= 0) {
        restore();
        refuseNonBig5(text);
        return;
    }
    const int width = nameWidth(this);
    bool encoded = false;
    if (width > 0 && db::toBig5(text, &encoded).size() > width) {
        restore();
        return;
    }
    db::SelectGuard keep(form->session());
    if (!locate(*t, idOf(item))) {
        restore();
        return;
    }
    if (!t->setValue(QStringLiteral("name"), db::Value(text))) {
        restore();
        common::Alert(writeRefusal(*t));
        return;
    }
    {
        const QSignalBlocker quiet(this);
        item->setData(0, kOldTextRole, text);
    }
    emit labelWritten(idOf(item), text);
}

} // namespace ui
