/*
 * Lays out the electricity unit prices as one stacked page per voltage class, with each box bound
 * by name to a field of e_price. The constructor builds all four pages before any table is open.
 * The first show then runs open, which settles the class, switches to its page, opens the table,
 * goes to its first row and refreshes the controls. The field names are put together from class
 * letter, season, section and rate letter, so the naming in buildPage has to match the table's
 * columns.
 */
#include "tariff/screens/contprice.h"

#include "cases/datatable.h"
#include "common/messages.h"
#include "ui/boundcontrols.h"

#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tariff {

namespace {

const char *const kPageCaptions[] = {"特高壓", "高壓", "低壓 非生產性質", "低壓 生產性質"};
const char *const kPageHeadings[] = {"特高壓", "高壓", "低壓(非生產性質)", "低壓(生產性質)"};
// The first letter of the field names for classes 1 to 4, indexed by class minus 1: class 3 gives
// d.
const char kLetters[] = "thdl";

// Only the first character after trimming counts: "3" gives 3 and "12" gives 1, while an empty
// text or "7" gives 2. The result is therefore within 1 to 4 and can index the pages and captions.
int classOf(const QString &eType)
{
    const QString t = eType.trimmed();
    if (!t.isEmpty() && t.at(0) >= QLatin1Char('1') && t.at(0) <= QLatin1Char('4'))
        return t.at(0).digitValue();
    return 2;
}

// One line of the page: a caption and the boxes of its fields (summer, then non-summer).
struct Line
{
    const char *caption;
    QString summer;
    QString other;
};

} // namespace

// The class given here holds only until open runs, where a set e_type property replaces it.
cont_price::cont_price(const QString &dataFolder, const QString &eType, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CONT_PRICE"), parent), m_dataFolder(dataFolder), m_class(classOf(eType))
{
    setObjectName(QStringLiteral("cont_price"));
    setWindowTitle(QStringLiteral("電費單價設定"));
    build();
}

void cont_price::build()
{
    auto *layout = new QVBoxLayout(body());
    auto *heading = new QLabel(QStringLiteral("電費單價設定 ( 夏月：7-10月，非夏月：1-6月，11-12月 )"), body());
    heading->setObjectName(QStringLiteral("Label_heading"));
    layout->addWidget(heading);
    m_pages = new QStackedWidget(body());
    m_pages->setObjectName(QStringLiteral("Pageframe"));
    // The pages must be added in class order, because open finds a page by the index class minus
    // 1.
    for (int c = 1; c <= 4; ++c)
        m_pages->addWidget(buildPage(c));
    layout->addWidget(m_pages);

    // The surcharge is a single field shared by classes, so its box stands below the stack and not
    // on a page; open decides whether it is visible.
    m_gAdd = new QWidget(body());
    m_gAdd->setObjectName(QStringLiteral("Container_g_add"));
    auto *g = new QGridLayout(m_gAdd);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("每月加收電費"), m_gAdd), 0, 0);
    QWidget *gBox = ui::makeBoundControl(ui::BoundKind::Text, QStringLiteral("e_price.g_add"), m_gAdd);
    gBox->setObjectName(QStringLiteral("g_add"));
    g->addWidget(gBox, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("( 僅限於時間電價用戶 )"), m_gAdd), 0, 2);
    layout->addWidget(m_gAdd);
    layout->addStretch();
}

// row runs down the grid as blocks are appended, so their order in the code is their order on the
// page. Classes 3 and 4 leave out the half-peak demand line and the whole three-part block.
QWidget *cont_price::buildPage(int voltageClass)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("Page%1").arg(voltageClass));
    page->setProperty("caption", QString::fromUtf8(kPageCaptions[voltageClass - 1]));
    const QString l = QString(QLatin1Char(kLetters[voltageClass - 1]));
    const bool highVoltage = voltageClass <= 2;
    auto *grid = new QGridLayout(page);
    int row = 0;
    grid->addWidget(new QLabel(QString::fromUtf8(kPageHeadings[voltageClass - 1]), page), row++, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("夏  月"), page), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("非夏月"), page), row++, 2);

    const auto addBox = [&](const QString &field, int r, int col) {
        QWidget *b = ui::makeBoundControl(ui::BoundKind::Text, QStringLiteral("e_price.") + field, page);
        // The object name equals the field name, which is how box() finds the control.
        b->setObjectName(field);
        grid->addWidget(b, r, col);
    };
    const auto addBlock = [&](const char *title, const QList<Line> &lines, const char *note) {
        if (title)
            grid->addWidget(new QLabel(QString::fromUtf8(title), page), row++, 0);
        // The row of the first line is kept because row has moved on by the time the note is
        // placed beside that line.
        const int first = row;
        for (const Line &line : lines) {
            grid->addWidget(new QLabel(QString::fromUtf8(line.caption), page), row, 0);
            addBox(line.summer, row, 1);
            addBox(line.other, row, 2);
            ++row;
        }
        if (note)
            grid->addWidget(new QLabel(QString::fromUtf8(note), page), first, 3);
    };
    // Builds the summer (_s) and non-summer (_n) names. For class 2, section 3 and letter b they
    // are h_s3_b and h_n3_b; the demand lines have an empty section and give h_s_a and h_n_a.
    const auto pair = [&](const QString &section, QChar letter, const char *caption) {
        return Line{caption, l + QStringLiteral("_s") + section + QLatin1Char('_') + letter,
                    l + QStringLiteral("_n") + section + QLatin1Char('_') + letter};
    };

    QList<Line> demand{pair(QString(), QLatin1Char('a'), "經常契約")};
    if (highVoltage)
        demand.append(pair(QString(), QLatin1Char('b'), "半尖峰契約"));
    demand.append(pair(QString(), QLatin1Char('c'), "離峰契約"));
    addBlock(nullptr, demand, "(每KW / 每月)");
    addBlock("二段式",
             {pair(QStringLiteral("2"), QLatin1Char('a'), "尖峰"), pair(QStringLiteral("2"), QLatin1Char('c'), "離峰"),
              pair(QStringLiteral("2"), QLatin1Char('d'), "週六半尖峰")},
             "( 流動電費 / 每度 )");
    if (highVoltage)
        addBlock("三段式",
                 {pair(QStringLiteral("3"), QLatin1Char('a'), "尖峰"), pair(QStringLiteral("3"), QLatin1Char('b'), "半尖峰"),
                  pair(QStringLiteral("3"), QLatin1Char('c'), "離峰"), pair(QStringLiteral("3"), QLatin1Char('d'), "週六半尖峰")},
                 nullptr);
    // row is not advanced after the caption, so the first box below lands on the same line.
    grid->addWidget(new QLabel(QStringLiteral("線路補助費 ( 每KW )"), page), row, 0);
    // Class 1 has two subsidy fields, told apart by the 69 KV limit; the other classes have one,
    // named by their letter, such as h_line.
    if (voltageClass == 1) {
        addBox(QStringLiteral("t_l_up"), row, 1);
        grid->addWidget(new QLabel(QStringLiteral("( 69 KV 以上 )"), page), row++, 2);
        addBox(QStringLiteral("t_l_down"), row, 1);
        grid->addWidget(new QLabel(QStringLiteral("( 69 KV 以下 )"), page), row++, 2);
    } else {
        addBox(l + QStringLiteral("_line"), row++, 1);
    }
    return page;
}

// The name is lowered before the search because the boxes' object names are lower case. The search
// covers all pages and the surcharge, so a box on a disabled page is found as well.
QWidget *cont_price::box(const QString &field) const
{
    return body()->findChild<QWidget *>(field.toLower());
}

base::Status cont_price::open()
{
    const QVariant arg = property("e_type");
    // Without the property the class from the constructor stays in force.
    if (arg.isValid())
        m_class = classOf(arg.toString());
    // The other pages are disabled as well as hidden, so their boxes cannot take input.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setEnabled(i == m_class - 1);
    m_pages->setCurrentIndex(m_class - 1);
    m_gAdd->setVisible(m_class == 3 || m_class == 4);
    QString err;
    db::Table *t = cases::openDataTable(session(), m_dataFolder, QStringLiteral("e_price"), QString(), {}, &err);
    if (!t)
        return base::fail(err);
    // The bound boxes work on the table's current row, so it is positioned before the refresh.
    t->goTop();
    refresh();
    return base::ok();
}

void cont_price::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        // Set before open runs, so a further show event, even one arriving while the alert is up,
        // does not open the table again.
        m_opened = true;
        if (const base::Status s = open(); !s.ok())
            common::Alert(s.error());
    }
    ui::Mirelform::showEvent(event);
}

} // namespace tariff
