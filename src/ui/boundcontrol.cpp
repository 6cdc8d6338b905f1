#include "ui/boundcontrol.h"

#include "common/messages.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/mirelform.h"

#include <QInputMethodEvent>
#include <QKeySequence>
#include <QRegularExpression>
#include <QVariant>

#include <cmath>

namespace ui {

Mirelform *ownerForm(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (auto *form = qobject_cast<Mirelform *>(const_cast<QWidget *>(p)))
            return form;
    return nullptr;
}

QWidget *ownerFormWidget(const QWidget *w)
{
    return ownerForm(w);
}

void markUpdated(const QWidget *w)
{
    if (Mirelform *form = ownerForm(w))
        form->setUpdated(true);
}

db::Table *sessionTable(const QWidget *w, const QString &alias)
{
    Mirelform *form = ownerForm(w);
    if (!form)
        return nullptr;
    const QString a = alias.trimmed();
    return a.isEmpty() ? form->session().current() : form->session().table(a);
}

bool isPlainEnter(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier;
}

bool validatesOnLeave(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::MenuBarFocusReason;
}

std::optional<int> reportMode(const QWidget *w)
{
    const Mirelform *form = ownerForm(w);
    if (!form)
        return std::nullopt;
    const QVariant v = form->property("i_rpt_type");
    bool ok = false;
    const double mode = v.toDouble(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    return int(mode);
}

bool reportLocked(const QWidget *w, bool greenField)
{
    return !greenField && reportMode(w) == 2;
}

bool reportFocusAllowed(const QWidget *w, bool greenField)
{
    const std::optional<int> mode = reportMode(w);
    return greenField || !mode || *mode == 1;
}

QString FieldBinding::aliasPart() const
{
    const int dot = m_source.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : m_source.left(dot).trimmed();
}

QString FieldBinding::fieldPart() const
{
    const int dot = m_source.indexOf(QLatin1Char('.'));
    return (dot < 0 ? m_source : m_source.mid(dot + 1)).trimmed();
}

db::Table *FieldBinding::table(const QWidget *control, int *field) const
{
    if (isEmpty())
        return nullptr;
    db::Table *t = sessionTable(control, aliasPart());
    if (!t)
        return nullptr;
    const int i = t->fieldIndex(fieldPart());
    if (i < 0)
        return nullptr;
    if (field)
        *field = i;
    return t;
}

std::optional<db::FieldDef> FieldBinding::fieldDef(const QWidget *control) const
{
    int i = -1;
    if (db::Table *t = table(control, &i))
        return t->structure().field(i);
    return std::nullopt;
}

std::optional<db::Value> FieldBinding::read(const QWidget *control) const
{
    int i = -1;
    db::Table *t = table(control, &i);
    if (!t || t->eof())
        return std::nullopt;
    return t->value(i);
}

bool FieldBinding::write(const QWidget *control, const db::Value &value) const
{
    int i = -1;
    db::Table *t = table(control, &i);
    if (!t || t->eof())
        return false;
    return t->setValue(i, value);
}

void refreshControls(QWidget *root)
{
    if (!root)
        return;
    if (auto *c = dynamic_cast<BoundControl *>(root))
        c->refresh();
    for (QWidget *w : root->findChildren<QWidget *>())
        if (auto *c = dynamic_cast<BoundControl *>(w))
            c->refresh();
}

QWidget *siblingNamed(const QWidget *w, const QString &name)
{
    const QWidget *parent = w ? w->parentWidget() : nullptr;
    if (!parent || name.isEmpty())
        return nullptr;
    for (QObject *o : parent->children())
        if (o != w && o->isWidgetType() && o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<QWidget *>(o);
    return nullptr;
}

void refreshSiblings(const QWidget *w, const QString &names)
{
    for (const QString &part : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QWidget *s = siblingNamed(w, part.trimmed());
        if (!s)
            continue;
        if (auto *c = dynamic_cast<BoundControl *>(s))
            c->refresh();
        else
            s->update();
    }
}

namespace {
ContextMenuOpener &menuOpener()
{
    static ContextMenuOpener opener;
    return opener;
}
} // namespace

void setContextMenuOpener(ContextMenuOpener opener)
{
    menuOpener() = std::move(opener);
}

bool openContextMenu(QWidget *control, const QPoint &globalPos)
{
    if (!menuOpener())
        return false;
    menuOpener()(control, globalPos);
    return true;
}

QString wrongDateMessage()
{
    return QStringLiteral("請輸入正確日期");
}

QString wrongNumberMessage()
{
    return QStringLiteral("請輸入正確數值");
}

base::Result<QDate> parseTypedDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    for (const char *format : {"yyyy/M/d", "yyyy-M-d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid() && d.year() >= 1 && d.year() <= 9999)
            return d;
    }
    return base::fail(wrongDateMessage());
}

QString writeRefusal(const db::Table &t)
{
    static const QRegularExpression fieldPrefix(QStringLiteral("^欄位 [A-Za-z_][A-Za-z0-9_]*[:：]? *"));
    QString m = t.lastError();
    m.remove(fieldPrefix);
    return m.trimmed().isEmpty() ? QStringLiteral("資料無法儲存") : m;
}

base::Status checkTypedValue(const db::FieldDef &f, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return base::ok();
    if (f.type == 'D' || f.type == 'T') {
        const base::Result<QDate> d = parseTypedDate(t);
        if (!d.ok())
            return d.failure();
        return base::ok();
    }
    if (!db::isNumeric(f.type))
        return base::ok();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return base::fail(wrongNumberMessage());
    if ((f.type == 'N' || f.type == 'F') && f.width > 0
        && QString::number(v, 'f', qMax(0, int(f.decimals))).size() > f.width)
        return base::fail(wrongNumberMessage());
    if (f.type == 'I' && !(std::round(v) >= -2147483648.0 && std::round(v) <= 2147483647.0))
        return base::fail(wrongNumberMessage());
    return base::ok();
}

QString toStoredLines(const QString &shown)
{
    return toShownLines(shown).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString toShownLines(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString big5RefusalMessage(const QString &character)
{
    return QStringLiteral("「%1」無法存入資料，請改用其他字元").arg(character);
}

void refuseNonBig5(const QString &text)
{
    const int i = db::firstNonBig5(text);
    if (i < 0)
        return;
    const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    common::Alert(big5RefusalMessage(text.mid(i, len)));
}

bool isEntryEvent(const QEvent *e)
{
    if (e->type() == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent *>(e)->commitString().isEmpty();
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<const QKeyEvent *>(e);
    if (k->matches(QKeySequence::Paste))
        return true;
    const QString t = k->text();
    return !t.isEmpty() && t.at(0).unicode() >= 0x20 && t.at(0).unicode() != 0x7f;
}

QValidator::State Big5Validator::validate(QString &input, int &pos) const
{
    if (m_upper)
        input = input.toUpper();
    if (db::firstNonBig5(input) >= 0) {
        m_refused = input;
        return Invalid;
    }
    if (m_width > 0 && db::big5Len(input) > m_width)
        return Invalid;
    Q_UNUSED(pos);
    return Acceptable;
}

QString Big5Validator::takeRefused() const
{
    QString r;
    r.swap(m_refused);
    return r;
}

void deliverToForm(QWidget *form, QEvent *e)
{
    static_cast<QObject *>(form)->event(e);
}

} // namespace ui
