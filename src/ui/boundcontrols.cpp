#include "ui/boundcontrols.h"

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

} // namespace ui
