/*
 * Asks for the test type, order number, names and location of an item and returns them as one
 * joined text. The constructor builds the controls from the testOptions table; Init fills them
 * once, from properties set by the opener and from its session, at the first show at the latest.
 * Option buttons are known by their position in the table, counted from 1, and chosenType turns
 * the checked position into a type. Confirming and cancelling both leave through answer().
 */
#include "editor/screens/selectpeq.h"

#include "common/messages.h"
#include "db/table.h"
#include "editor/newitem.h"
#include "editor/screens/dialogend.h"
#include "editor/screens/itemlist.h"
#include "ui/boundcontrol.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace editor {

namespace {

constexpr int kOptionColumns = 3;

// The width is meant in Big5 bytes, where a Chinese character takes two: 50 leaves room for 25 of
// them.
QLineEdit *textBox(QWidget *parent, const char *name, int bytes)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    auto *v = new ui::Big5Validator(e);
    v->setWidth(bytes);
    e->setValidator(v);
    return e;
}

} // namespace

// The order of the entries matters: their positions from 1 are the button ids and are stored in
// def_type, so moving an entry changes what a remembered number means. The position is not the
// type: the second entry has type 20.
const QList<TestOption> &testOptions()
{
    static const QList<TestOption> options{
        {u'3', QStringLiteral("B1.斷路器試驗"), QStringLiteral("斷路器試驗"), 1},
        {u'G', QStringLiteral("F2.頻率電驛試驗"), QStringLiteral("頻率電驛試驗"), 20},
        {u'B', QStringLiteral("D1.保護電驛試驗 (50,50N,51,51N,27,29)"), QStringLiteral("保護電驛試驗"), 3},
        {u'C', QStringLiteral("D2.方向型過電流電驛試驗 (67,67N,32R)"), QStringLiteral("方向型過電流電驛試驗"), 5},
        {u'D', QStringLiteral("D3.差動電驛檢測 (87)"), QStringLiteral("差動電驛檢測"), 6},
        {u'4', QStringLiteral("C1.變壓器試驗"), QStringLiteral("變壓器試驗"), 7},
        {u'5', QStringLiteral("C1.比壓器試驗"), QStringLiteral("比壓器試驗"), 8},
        {u'6', QStringLiteral("C1.比流器試驗"), QStringLiteral("比流器試驗"), 9},
        {u'7', QStringLiteral("C1.避雷器試驗"), QStringLiteral("避雷器試驗"), 10},
        {u'8', QStringLiteral("C1.電容器試驗"), QStringLiteral("電容器試驗"), 15},
        {u'9', QStringLiteral("C1.電感器試驗(電抗器)"), QStringLiteral("電感器試驗"), 16},
        {u'1', QStringLiteral("A1.直流耐壓、絕緣電阻檢測"), QStringLiteral("直流耐壓、絕緣電阻檢測記錄"), 11},
        {u'E', QStringLiteral("E1.低壓用電設備檢測"), QStringLiteral("低壓用電設備檢測"), 14},
        {u'A', QStringLiteral("C2.變壓器匝比、線圈電阻檢測"), QStringLiteral("變壓器匝比、線圈電阻檢測"), 19},
        {u'I', QStringLiteral("H1.馬達保護電驛檢測"), QStringLiteral("馬達保護電驛檢測"), 17},
        {u'J', QStringLiteral("I1.大電流注入檢測"), QStringLiteral("大電流注入檢測"), 22},
        {u'2', QStringLiteral("A2.交流耐壓、絕緣電阻檢測"), QStringLiteral("交流耐壓、絕緣電阻檢測記錄"), 21},
        {u'F', QStringLiteral("F1.絕緣油檢測"), QStringLiteral("絕緣油檢測"), 12},
        {u'H', QStringLiteral("G1.接地電阻檢測"), QStringLiteral("接地電阻檢測"), 18},
        {u'K', QStringLiteral("J1.紅外線熱影像檢測"), QStringLiteral("紅外線熱影像檢測"), 23},
        {u'O', QStringLiteral("其它測試項目"), QString(), 24},
    };
    return options;
}

// Gives the position from 1, the reverse of chosenType: type 7 is the sixth entry and gives 6. A
// type not in the table gives 0, which option() answers with null.
int optionOfType(int type)
{
    const QList<TestOption> &o = testOptions();
    for (int i = 0; i < o.size(); ++i)
        if (o.at(i).type == type)
            return i + 1;
    return 0;
}

select_peq::select_peq(QWidget *parent) : ui::Mirelform(QStringLiteral("SELECT_PEQ"), parent)
{
    setObjectName(QStringLiteral("select_peq"));
    setWindowTitle(QStringLiteral("新增檢測項目"));
    setMinMaxButtons(false);
    setSizable(false);
    auto *v = new QVBoxLayout(body());
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    const QList<TestOption> &options = testOptions();
    for (int i = 0; i < options.size(); ++i) {
        const TestOption &o = options.at(i);
        auto *b = new QToolButton(body());
        b->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setIcon(ItemList::typeIcon(o.type));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The ampersand makes the key a keyboard shortcut, so keys must stay different from each
        // other in the table.
        b->setText(QStringLiteral("&") + o.key + QLatin1Char(' ') + o.caption);
        b->setToolTip(o.tip);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is the position from 1, as optionOfType and def_type use it.
        m_group->addButton(b, i + 1);
        m_options.append(b);
        // Buttons fill the grid row by row: index 4 lands in row 1, column 1.
        grid->addWidget(b, i / kOptionColumns, i % kOptionColumns);
    }
    // idClicked comes from clicks, not from setChecked, so the preselection in Init does not write
    // def_type.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int position) { choose(position); });
    v->addLayout(grid);

    auto *form = new QGridLayout;
    m_order = new QLineEdit(body());
    m_order->setObjectName(QStringLiteral("eq_order"));
    m_order->setValidator(new QIntValidator(-9999, 9999, m_order));
    m_order->setMaximumWidth(70);
    m_name = textBox(body(), "eq_no", 50);
    m_parent = textBox(body(), "parent", 20);
    m_location = new QComboBox(body());
    m_location->setObjectName(QStringLiteral("location"));
    m_location->setEditable(true);
    auto *locValidator = new ui::Big5Validator(m_location);
    locValidator->setWidth(60);
    m_location->lineEdit()->setValidator(locValidator);
    m_location->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, body());
        l->setBuddy(buddy);
        return l;
    };
    m_parentLabel = label(QStringLiteral("所屬配電盤"), m_parent);
    m_parentLabel->setObjectName(QStringLiteral("parentLabel"));
    form->addWidget(label(QStringLiteral("序號(&T)"), m_order), 0, 0);
    form->addWidget(m_order, 0, 1);
    form->addWidget(label(QStringLiteral("盤面名稱"), m_name), 0, 2);
    form->addWidget(m_name, 0, 3);
    form->addWidget(m_parentLabel, 1, 0);
    form->addWidget(m_parent, 1, 1, 1, 1);
    form->addWidget(label(QStringLiteral("檢測地點"), m_location), 1, 2);
    form->addWidget(m_location, 1, 3);
    form->setColumnStretch(3, 1);
    v->addLayout(form);

    addAnswerButtons(*this, v, [this] { confirm(); }, [this] { cancel(); });
}

QToolButton *select_peq::option(int position) const
{
    return position >= 1 && position <= m_options.size() ? m_options.at(position - 1) : nullptr;
}

int select_peq::chosenType() const
{
    // checkedId is -1 while no button is checked, which gives type 0.
    const int position = m_group->checkedId();
    return position >= 1 && position <= testOptions().size() ? testOptions().at(position - 1).type : 0;
}

void select_peq::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    // The flag is tested first, so a further show event does not set it again.
    if (QMdiSubWindow *sub = subWindow(); sub && !(sub->windowFlags() & Qt::WindowStaysOnTopHint)) {
        sub->setWindowFlags(sub->windowFlags() | Qt::WindowStaysOnTopHint);
        sub->show();
    }
    if (!m_inited)
        Init();
}

// Runs once, since a second run would overwrite what the user has entered. It may be called before
// the first show.
void select_peq::Init()
{
    if (m_inited)
        return;
    m_inited = true;
    // Sharing comes before the table lookups below, which then read the opener's T_MAIN and
    // projects.
    if (auto *opener = qobject_cast<ui::Mirelform *>(mainform.data()))
        shareSession(opener->session());
    const int type = property("t_type").toInt();
    const int order = property("order").toInt();
    // A missing isnew property counts as a new item.
    const bool isNew = property("isnew").isValid() ? property("isnew").toBool() : true;
    const QString parentName = property("parent").toString().trimmed();
    QString name = property("name").toString().trimmed();
    const QString location = property("location").toString().trimmed();
    // Order 0 is shown as an empty box, and confirm() reads an empty box back as 0.
    m_order->setText(order == 0 ? QString() : QString::number(order));
    // A new item without a name starts with its parent's name; an existing one keeps its empty
    // name.
    if (name.isEmpty() && isNew)
        name = parentName;
    m_name->setText(name);
    m_parent->setText(parentName);
    m_parent->setEnabled(isNew);

    // The set drops repeated locations and sorts the rest for the list.
    std::set<QString> places;
    if (db::Table *m = session().table(QStringLiteral("T_MAIN"))) {
        db::RecordGuard keep(*m);
        for (bool on = m->goTop(); on && !m->eof(); on = m->skip()) {
            const QString l = m->value(QStringLiteral("location")).toString().trimmed();
            if (!l.isEmpty())
                places.insert(l);
        }
    }
    // The item's own location is added even when empty or absent from T_MAIN, so that findText
    // below has an entry to select.
    places.insert(location);
    for (const QString &p : places)
        m_location->addItem(p);
    m_location->setCurrentIndex(m_location->findText(location));

    int position = optionOfType(type);
    // Type 0 leaves the choice open and starts from def_type, which holds a position. A value
    // outside the table, such as 0 or 30, falls back to the first option.
    if (type == 0) {
        db::Table *projects = session().table(QStringLiteral("projects"));
        const int remembered = projects && !projects->eof() ? int(projects->value(QStringLiteral("def_type")).toDouble()) : 0;
        position = remembered >= 1 && remembered <= m_options.size() ? remembered : 1;
    } else {
        // With a given type the choice is fixed: every button is switched off, then the matching
        // one is enabled again and checked below.
        for (QToolButton *b : m_options)
            b->setEnabled(false);
    }
    if (QToolButton *b = option(position)) {
        b->setEnabled(true);
        b->setChecked(true);
    }
    // Checking a button from code does not reach choose(), so the label is updated here.
    relabel();
    m_name->setFocus();
}

// Handles a click and can also be called with a position directly. The button is checked only if
// enabled, the position is remembered in projects, and the focus moves on to the order number.
void select_peq::choose(int position)
{
    if (QToolButton *b = option(position); b && b->isEnabled())
        b->setChecked(true);
    if (db::Table *projects = session().table(QStringLiteral("projects")); projects && !projects->eof())
        if (!projects->setValue(QStringLiteral("def_type"), m_group->checkedId()))
            common::Alert(ui::writeRefusal(*projects));   // the choice still holds for this reply
    relabel();
    m_order->setFocus();
}

void select_peq::relabel()
{
    // Type 7 is the transformer test, whose items are labelled as belonging to a transformer
    // instead of a panel.
    m_parentLabel->setText(chosenType() == 7 ? QStringLiteral("所屬變壓器") : QStringLiteral("所屬配電盤"));
}

void select_peq::confirm()
{
    NewItemReply r;
    r.type = chosenType();
    // toInt gives 0 for an empty box or a lone minus sign.
    r.order = m_order->text().trimmed().toInt();
    r.name = m_name->text().trimmed();
    r.parent = m_parent->text().trimmed();
    r.location = m_location->currentText().trimmed();
    answer(joinNewItemReply(r));
}

void select_peq::cancel()
{
    answer(QString());
}

void select_peq::answer(const QString &tag)
{
    answerScreen(*this, tag);
}

} // namespace editor
