#include "ui/formvalues.h"

#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// A printing screen with one control of each kind, some inside a page.
class Screen final : public QWidget, public ui::WidgetFormValues
{
public:
    Screen()
    {
        auto *box = new QVBoxLayout(this);
        kind = new ui::Mireloptiongroup(this, {u("甲"), u("乙"), u("丙")});
        kind->setObjectName(QStringLiteral("kind"));
        check = new QCheckBox(this);
        check->setObjectName(QStringLiteral("Check1"));
        date = new ui::Mireldatex(this);
        date->setObjectName(QStringLiteral("date1"));
        year = new QSpinBox(this);
        year->setObjectName(QStringLiteral("year"));
        year->setRange(53, 200);
        text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("prj_from"));
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("Page2"));
        list = new QComboBox(page);
        list->setObjectName(QStringLiteral("unit_tpc"));
        list->addItems({u("(全部)"), u("台北市區營業處")});
        line = new QLabel(page);
        line->setObjectName(QStringLiteral("lbl_contract"));
        for (QWidget *w : std::initializer_list<QWidget *>{kind, check, date, year, text, page})
            box->addWidget(w);
    }
    ui::Mireloptiongroup *kind;
    QCheckBox *check;
    ui::Mireldatex *date;
    QSpinBox *year;
    QLineEdit *text;
    QComboBox *list;
    QLabel *line;

protected:
    const QWidget *formRoot() const override { return this; }
};

TEST(WidgetFormValues, EachKindOfControlGivesItsValueForm)
{
    Screen s;
    s.kind->setValue(3);
    s.check->setChecked(true);
    s.date->setValue(QDate(2026, 5, 31));
    s.year->setValue(115);
    s.text->setText(QStringLiteral("1150101"));
    s.list->setCurrentIndex(1);
    s.line->setText(u("合約日期 自 115/01/01 至 115/12/31"));
    s.text->setEnabled(false);   // a disabled control keeps its value
    struct Expect { const char *path; db::Value value; };
    const Expect expected[] = {
        {"kind", db::Value(3)},
        {"check1", db::Value(1)},
        {"DATE1", db::Value(QDate(2026, 5, 31))},
        {"year", db::Value(115)},
        {"prj_from", db::Value(QStringLiteral("1150101"))},
        {"Page2.unit_tpc", db::Value(u("台北市區營業處"))},
        {"page2.lbl_contract", db::Value(u("合約日期 自 115/01/01 至 115/12/31"))},
    };
    for (const Expect &e : expected) {
        const std::optional<db::Value> v = s.formValue(QString::fromLatin1(e.path));
        ASSERT_TRUE(v.has_value()) << e.path;
        EXPECT_EQ(v->toString(), e.value.toString()) << e.path;
        EXPECT_EQ(v->type(), e.value.type()) << e.path;
    }
    s.check->setChecked(false);
    EXPECT_EQ(s.formValue(QStringLiteral("check1"))->toString(), db::Value(0).toString());
}

TEST(WidgetFormValues, AnUnknownNameOrAPathThroughNoControlGivesNothing)
{
    Screen s;
    for (const char *path : {"nothing", "kind.unit_tpc", "Page3.unit_tpc", ""})
        EXPECT_FALSE(s.formValue(QString::fromLatin1(path)).has_value()) << path;
}

TEST(WidgetFormValues, ABlankDateBoxGivesTheEmptyDate)
{
    Screen s;
    const std::optional<db::Value> v = s.formValue(QStringLiteral("date1"));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->type(), db::Value(QDate()).type());
    EXPECT_TRUE(v->toString().trimmed().isEmpty());
}

} // namespace
