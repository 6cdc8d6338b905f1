#include "ui/mirelcombobox.h"
#include "ui/mirelcommand.h"
#include "ui/mireldatex.h"
#include "ui/mireltextbox.h"

#include "controlform.h"

#include <QMimeData>
#include <QPushButton>

namespace {

// Every control kind under the report-input rule: in mode 2 only green_field stays editable.
class ReportInputTest : public ControlForm
{
protected:
    void SetUp() override
    {
        ControlForm::SetUp();
        for (bool green : {false, true}) {
            const char *suffix = green ? "_g" : "";
            auto *box = add<ui::Mireltextbox>((std::string("box") + suffix).c_str());
            auto *grade = add<ui::Mireltextbox_gdib>((std::string("grade") + suffix).c_str());
            auto *combo = add<ui::Mirelcombobox>((std::string("combo") + suffix).c_str());
            auto *date = add<ui::Mireldatex>((std::string("date") + suffix).c_str());
            auto *button = add<ui::b_commandbutton>((std::string("button") + suffix).c_str());
            combo->setEditable(true);
            box->setControlSource(QStringLiteral("T.NAME"));
            grade->setControlSource(QStringLiteral("T.GRADE"));
            combo->setControlSource(QStringLiteral("T.NAME"));
            date->setControlSource(QStringLiteral("T.T_DATE"));
            for (ui::BoundControl *c : std::initializer_list<ui::BoundControl *>{box, grade, combo, date, button})
                c->green_field = green;
            set[green] = {box, grade, combo, date, button};
        }
        show();
    }

    struct Controls
    {
        ui::Mireltextbox *box;
        ui::Mireltextbox_gdib *grade;
        ui::Mirelcombobox *combo;
        ui::Mireldatex *date;
        ui::b_commandbutton *button;
    } set[2];

    // The controls the focus visits with Tab from the first box to the last one.
    QStringList tabOrder()
    {
        QStringList names;
        first->setFocus();
        for (QWidget *w = first; names.size() < 20;) {
            leave(w);
            w = focused();
            if (w == last || !w)
                break;
            const bool inDate = w->objectName() == QLatin1String("date") || w->objectName() == QLatin1String("Sel_date");
            names << (inDate ? w->parentWidget()->objectName() + QLatin1Char('.') + w->objectName() : w->objectName());
        }
        return names;
    }
};

TEST_F(ReportInputTest, ModeTwoLeavesOnlyGreenFieldsEditable)
{
    struct Case
    {
        QVariant mode;
        bool locked;       // read-only / disabled state of the unmarked controls
        bool focusRefused; // unmarked controls are skipped by the focus
    } const cases[] = {
        {QVariant(), false, false},  // a screen without the property
        {QVariant(1), false, false},
        {QVariant(2), true, true},
        {QVariant(3), false, true},  // focus is refused in every mode but 1
        {QVariant(1), false, false}, // back to 1: everything editable again
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toString().toStdString());
        form->setProperty("i_rpt_type", c.mode);
        ui::refreshControls(form.get());
        for (int green = 0; green < 2; ++green) {
            SCOPED_TRACE(green);
            const Controls &k = set[green];
            const bool locked = c.locked && !green;
            EXPECT_EQ(k.box->isReadOnly(), locked);
            EXPECT_EQ(k.grade->isReadOnly(), locked);
            EXPECT_EQ(k.combo->isReadOnly(), locked);
            EXPECT_EQ(k.combo->lineEdit()->isReadOnly(), locked);
            EXPECT_EQ(k.date->dateBox()->isReadOnly(), locked);
            EXPECT_EQ(k.date->selDate()->isEnabled(), !locked);
            EXPECT_EQ(k.button->isEnabled(), !(c.mode.isValid() && c.mode.toInt() != 1) || green);
        }
        QStringList expected;
        const bool skip = c.focusRefused;
        for (const char *suffix : {"", "_g"}) {
            const bool green = *suffix != 0;
            for (const char *name : {"box", "grade", "combo", "date", "button"}) {
                const std::string n = std::string(name) + suffix;
                const bool gradeOrButton = std::string(name) == "grade" || std::string(name) == "button";
                const bool buttonDisabled = std::string(name) == "button" && c.mode.isValid() && c.mode.toInt() != 1 && !green;
                if (std::string(name) == "date") {
                    if (!skip || green)
                        expected << QString::fromStdString(n + ".date");
                    if (!c.locked || green)
                        expected << QString::fromStdString(n + ".Sel_date");
                    continue;
                }
                if ((skip && !green && !gradeOrButton) || buttonDisabled)
                    continue;
                expected << QString::fromStdString(n);
            }
        }
        EXPECT_EQ(tabOrder(), expected);
    }
    EXPECT_EQ(set[0].combo->palette().color(QPalette::Base), ui::Mirelcombobox::inactiveGrey())
        << "the grey stays once painted";
}

TEST_F(ReportInputTest, ButtonsFollowTheRuleAtEveryRefresh)
{
    form->setProperty("i_rpt_type", 2);
    set[0].button->setEnabled(true);
    ui::refreshControls(form.get());
    EXPECT_FALSE(set[0].button->isEnabled());
    EXPECT_TRUE(set[1].button->isEnabled());
    form->setProperty("i_rpt_type", 1);
    set[1].button->setEnabled(false);
    ui::refreshControls(form.get());
    EXPECT_TRUE(set[0].button->isEnabled());
    EXPECT_TRUE(set[1].button->isEnabled());
}

// A screen with a drop handler of its own.
class DropScreen : public ui::Mirelform
{
public:
    DropScreen() : ui::Mirelform(QStringLiteral("drops")) { setAcceptDrops(true); }
    QPoint at;
    QString text;
    int drops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent *e) override
    {
        ++drops;
        at = e->position().toPoint();
        text = e->mimeData()->text();
        e->acceptProposedAction();
    }
};

TEST(ControlDropTest, DropsOnControlsReachTheScreensHandlerAtTheSamePoint)
{
    DropScreen screen;
    auto *layout = new QVBoxLayout(screen.body());
    QList<QWidget *> controls{new ui::Mireltextbox(screen.body()), new ui::Mirelcombobox(screen.body()),
                              new ui::Mirelcommand(screen.body()), new ui::Mirellabel(screen.body()),
                              new ui::Mireldatex(screen.body())};
    for (QWidget *w : controls)
        layout->addWidget(w);
    screen.resize(300, 400);
    screen.show();
    QMimeData data;
    data.setText(QStringLiteral("拖放"));
    for (QWidget *w : controls) {
        SCOPED_TRACE(w->metaObject()->className());
        ASSERT_TRUE(w->acceptDrops());
        const QPoint p(5, 7);
        QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        const int before = screen.drops;
        QApplication::sendEvent(w, &drop);
        EXPECT_EQ(screen.drops, before + 1);
        EXPECT_EQ(screen.at, w->mapTo(&screen, p));
        EXPECT_EQ(screen.text, QStringLiteral("拖放"));
    }
    EXPECT_TRUE(qobject_cast<ui::Mireltextbox *>(controls[0])->text().isEmpty()) << "the box itself took nothing";
}

} // namespace
