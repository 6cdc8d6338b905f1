#include "ui/tcombo.h"

#include "common/messages.h"
#include "common/treehelpers.h"
#include "db/big5.h"
#include "db/query.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "ui/mirelform.h"
#include "ui/wordlist.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QSignalBlocker>

namespace ui {

namespace {

bool hasEntry(const QComboBox *c, const QString &item)
{
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i) == item)
            return true;
    return false;
}

// The text of the bound field of c without trailing blanks; nullopt when unbound or unavailable.
std::optional<QString> boundFieldText(const QWidget *c, const FieldBinding &b)
{
    const std::optional<db::Value> v = b.read(c);
    if (!v)
        return std::nullopt;
    return db::rightTrimmed(v->toString());
}

// Writes text into the bound field when it differs (a number for a numeric field).
void writeBoundField(const QWidget *c, const FieldBinding &b, const QString &text)
{
    int i = -1;
    db::Table *t = b.table(c, &i);
    if (!t || t->eof())
        return;
    const char type = t->structure().field(i).type;
    const bool numeric = db::isNumeric(type);
    if (numeric ? t->value(i).toDouble() == text.trimmed().toDouble()
                : db::rightTrimmed(t->value(i).toString()) == text)
        return;
    if (!t->setValue(i, numeric ? db::Value(text.trimmed().toDouble()) : db::Value(text)))
        common::Alert(writeRefusal(*t));
}

void typingRules(QComboBox *c)
{
    c->setInsertPolicy(QComboBox::NoInsert);
    if (QCompleter *done = c->completer())
        done->setCaseSensitivity(Qt::CaseSensitive);
}

} // namespace

// --- t_combo --------------------------------------------------------------------------------

t_combo::t_combo(QWidget *parent) : Mirelcombobox(parent)
{
    setEditable(true);
    typingRules(this);
    // Choosing an entry runs this box's own validation instead of the base one.
    disconnect(this, &QComboBox::activated, this, nullptr);
    connect(this, &QComboBox::activated, this, [this] { validateWord(); });
}

db::Table *t_combo::wordTable()
{
    Mirelform *form = ownerForm(this);
    return form ? openWordTable(form->session(), tmp_alias) : nullptr;
}

bool t_combo::upd_t_field(const QString &word, bool add)
{
    Mirelform *form = ownerForm(this);
    db::Table *table = wordTable();
    if (!form || !table)
        return false;
    db::SelectGuard keep(form->session());
    form->session().select(table);
    QString err;
    if (WordTable(table).record(tmp_field, filterword, word, add, &err))
        return true;
    common::Alert(err);
    return false;
}

bool t_combo::inlist(const QString &item) const
{
    return hasEntry(this, item);
}

void t_combo::setitems()
{
    if (setitemed)
        return;
    const QString shown = cleanText(shownText());
    if (isEditable() && !shown.isEmpty() && db::firstNonBig5(shown) < 0)
        upd_t_field(shown, true);
    QStringList words;
    if (db::Table *table = wordTable()) {
        Mirelform *form = ownerForm(this);
        db::SelectGuard keep(form->session());
        words = WordTable(table).words(tmp_field, filterword);
    }
    {
        const QSignalBlocker quiet(this);
        clear();
        addItem(QString());
        for (const QString &w : std::as_const(words))
            if (!hasEntry(this, w))
                addItem(w);
        setShownText(shown);
    }
    setitemed = true;
}

std::optional<QString> t_combo::boundText() const
{
    return boundFieldText(this, m_binding);
}

void t_combo::writeBound(const QString &text)
{
    writeBoundField(this, m_binding, text);
}

void t_combo::refresh()
{
    if (const std::optional<QString> v = boundText())
        setShownText(*v);
    Mirelcombobox::refresh();
    if (const std::optional<QString> v = boundText()) {
        const QString word = v->trimmed();
        if (!word.isEmpty() && !inlist(word)) {
            const QSignalBlocker quiet(this);
            addItem(word);
        }
        setShownText(*v);
    }
    setfilterword();
}

void t_combo::usergotfocus()
{
    setitems();
    if (const std::optional<QString> v = boundText()) {
        const QString word = v->trimmed();
        if (!word.isEmpty() && !inlist(word)) {
            const QString shown = shownText();
            {
                const QSignalBlocker quiet(this);
                addItem(word);
                setShownText(shown);
            }
            if (isEditable())
                upd_t_field(word, true);
        }
    }
    Mirelcombobox::usergotfocus();
}

void t_combo::markOpener()
{
    Mirelform *form = ownerForm(this);
    if (!form)
        return;
    if (form->mainform) {
        if (auto *opener = qobject_cast<Mirelform *>(form->mainform.data()))
            opener->setUpdated(true);
        return;
    }
    form->setUpdated(true);
}

void t_combo::validateWord()
{
    QString text = cleanText(shownText());
    if (db::firstNonBig5(text) >= 0) {
        refuseNonBig5(text);
        setShownText(oldvalue);
        return;
    }
    if (text != shownText())
        setShownText(text);
    const bool changed = text != oldvalue.trimmed();
    if (changed) {
        uservalid();
        text = cleanText(shownText());
        if (isEditable()) {
            if (text.isEmpty()) {
                const QSignalBlocker quiet(this);
                for (int i = 0; i < count(); ++i) {
                    if (itemText(i) == oldvalue) {
                        removeItem(i);
                        break;
                    }
                }
                setShownText(text);
                upd_t_field(oldvalue.trimmed(), false);
            } else if (!inlist(text)) {
                {
                    const QSignalBlocker quiet(this);
                    addItem(text);
                    setShownText(text);
                }
                upd_t_field(text, true);
            }
        }
    }
    writeBound(text);
    if (changed && !noupdate)
        markOpener();
    oldvalue = text;
}

void t_combo::focusOutEvent(QFocusEvent *e)
{
    ScreenControl<QComboBox>::focusOutEvent(e);
    if (validatesOnLeave(e->reason()))
        validateWord();
}

// --- ph_wire --------------------------------------------------------------------------------

ph_wire::ph_wire(QWidget *parent) : Mirelcombobox(parent)
{
    setEditable(false);
}

QString ph_wire::getphwires(const QString &nodeId)
{
    Mirelform *form = ownerForm(this);
    if (!form)
        return {};
    db::SelectGuard keep(form->session());
    return common::GetPhWires(form->session(), nodeId);
}

void ph_wire::fillList()
{
    const QString shown = shownText();
    const QStringList codes = getphwires(id).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QSignalBlocker quiet(this);
    clear();
    addItems(codes);
    setShownText(shown);
}

void ph_wire::focusInEvent(QFocusEvent *e)
{
    Mirelcombobox::focusInEvent(e);
    fillList();
}

// --- t_location -----------------------------------------------------------------------------

t_location::t_location(QWidget *parent) : Mirelcombobox(parent)
{
    setEditable(true);
    typingRules(this);
    setControlSource(QStringLiteral("T_MAIN.location"));
}

void t_location::fillLocations(const QString &testPlace, db::Table *items)
{
    if (m_filled)
        return;
    QStringList entries;
    if (m_placeFirst)
        entries.append(db::rightTrimmed(testPlace));
    if (items && items->fieldIndex(QStringLiteral("location")) >= 0) {
        for (const db::Value &v : db::distinctValues(*items, QStringLiteral("location"))) {
            const QString loc = db::rightTrimmed(v.toString());
            if (!entries.contains(loc))
                entries.append(loc);
        }
    }
    const QString shown = shownText();
    const QSignalBlocker quiet(this);
    clear();
    addItems(entries);
    setShownText(shown);
    m_filled = true;
}

void t_location::fillFromScreen()
{
    Mirelform *form = ownerForm(this);
    if (!form)
        return;
    // Before the screen has its case (a first show ahead of the shared session) there is
    // nothing to list yet; the list waits for the items instead of keeping an empty entry.
    db::Table *items = form->session().table(QStringLiteral("T_MAIN"));
    if (!items)
        return;
    db::Table *projects = form->session().table(QStringLiteral("projects"));
    const QString place = projects && !projects->eof() ? projects->value(QStringLiteral("t_place")).toString() : QString();
    fillLocations(place, items);
}

void t_location::refresh()
{
    if (!m_filled)
        fillFromScreen();
    Mirelcombobox::refresh();
}

void t_location::uservalid()
{
    int width = 0;
    if (const std::optional<db::FieldDef> f = m_binding.fieldDef(this))
        width = f->width;
    QString text = db::rightTrimmed(shownText());
    if (width > 0)
        text = db::rightTrimmed(db::big5Left(text, width));
    if (!hasEntry(this, text)) {
        const QSignalBlocker quiet(this);
        addItem(text);
    }
    writeBoundField(this, m_binding, text);
    setShownText(text);
    if (Mirelform *form = ownerForm(this); form && form->mainform) {
        QObject *opener = form->mainform.data();
        if (opener->metaObject()->indexOfMethod("set_lv_item_selected()") >= 0)
            QMetaObject::invokeMethod(opener, "set_lv_item_selected");
    }
    Mirelcombobox::uservalid();
}

} // namespace ui
