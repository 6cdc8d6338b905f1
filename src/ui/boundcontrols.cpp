#include "ui/boundcontrols.h"

#include "ui/mirelcombobox.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireltextbox.h"
#include "ui/tcombo.h"

namespace ui {

QWidget *makeBoundControl(BoundKind kind, const QString &source, QWidget *parent, const QString &wordList)
{
    switch (kind) {
    case BoundKind::Text: {
        auto *box = new Mireltextbox(parent);
        box->setControlSource(source);
        return box;
    }
    case BoundKind::Word: {
        auto *box = new t_combo(parent);
        box->tmp_field = wordList;
        box->setControlSource(source);
        return box;
    }
    case BoundKind::Date: {
        auto *box = new Mireldatex(parent);
        box->setControlSource(source);
        return box;
    }
    case BoundKind::Memo: {
        auto *box = new Mireleditbox(parent);
        box->setControlSource(source);
        return box;
    }
    }
    return nullptr;
}

void enterBoundText(QWidget *w, const QString &text)
{
    if (auto *box = qobject_cast<Mireltextbox *>(w)) {
        box->oldvalue = box->value();
        box->setText(text);
        (void)box->validate();
    } else if (auto *word = qobject_cast<t_combo *>(w)) {
        word->oldvalue = word->shownText();
        word->setShownText(text);
        word->validateWord();
    } else if (auto *combo = qobject_cast<Mirelcombobox *>(w)) {
        combo->oldvalue = combo->shownText();
        combo->setShownText(text);
        (void)combo->validate();
    } else if (auto *date = qobject_cast<Mireldatex *>(w)) {
        date->dateBox()->setText(text);
        (void)date->validateDate();
    } else if (auto *memo = qobject_cast<BoundTextEdit *>(w)) {
        memo->setPlainText(text);
        if (auto *m = qobject_cast<Mireleditbox *>(memo))
            m->validate();
    }
}

} // namespace ui
