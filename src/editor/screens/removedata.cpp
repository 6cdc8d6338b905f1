/*
 * Offers a choice of three buttons, each tied to the text it answers with. Buttons and Esc all end
 * in answer(), which passes the text to answerScreen.
 */
#include "editor/screens/removedata.h"

#include "editor/screens/dialogend.h"

#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace editor {

removedata::removedata(QWidget *parent) : ui::Mirelform(QStringLiteral("REMOVEDATA"), parent)
{
    setObjectName(QStringLiteral("removedata"));
    setWindowTitle(QStringLiteral("移除資料"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    auto *v = new QVBoxLayout(body());
    struct Def { const char *name; QString text; QString tag; };
    const Def defs[] = {{"Command1", QStringLiteral("移除單線圖及測試資料(&A)"), QStringLiteral("ONELINE")},
                        {"Command2", QStringLiteral("只移除測試資料(&B)"), QStringLiteral("TESTDATA")},
                        {"Command3", QStringLiteral("取消(&X)"), QString()}};
    for (const Def &d : defs) {
        auto *b = new QPushButton(d.text, body());
        b->setObjectName(QLatin1String(d.name));
        // The lambda needs its own copy of the tag, because defs is gone once the constructor
        // returns.
        const QString tag = d.tag;
        connect(b, &QPushButton::clicked, this, [this, tag] { answer(tag); });
        v->addWidget(b);
    }
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc gives the same answer as Command3, without going through the button.
    connect(esc, &QShortcut::activated, this, [this] { answer(QString()); });
}

void removedata::answer(const QString &tag)
{
    answerScreen(*this, tag);
}

} // namespace editor
