/*
 * Builds and runs the form that prints application papers, one stacked page for each entry of the
 * option group on the left. The constructor creates all the controls, the first show loads the
 * presets and the affidavit text, and toggles then only refresh what is visible or enabled.
 * Controls are found by dotted object-name paths such as "Page11.pf2.Page1.c_pwr", so the names
 * given while building are a contract with the code that fills and reads them. The buttons go
 * through report, which maps a type to a command word, to print, which opens the data, runs the
 * job and releases it again.
 */
#include "cases/screens/print3.h"

#include "cases/screens/prjmgr.h"
#include "common/cycles.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "common/treehelpers.h"
#include "db/big5.h"
#include "frame/globals.h"
#include "report/tabledatasource.h"
#include "ui/boundcontrol.h"
#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"
#include "ui/tcombo.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>

namespace cases {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Returns the same pointer it was given, so that a control can be created, named and stored in one
// expression. The name is what control() and findChild look for later.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// Option values count from 1 while button(i) counts from 0, so value 3 belongs to button(2). The
// first option is chosen at the start.
ui::Mireloptiongroup *options(QWidget *parent, const QString &name, const QStringList &captions, bool vertical = false)
{
    auto *g = named(new ui::Mireloptiongroup(parent, captions), name);
    // The direction can only be turned when the group's layout is a QBoxLayout; with another
    // layout the group keeps its arrangement.
    if (vertical)
        if (auto *box = qobject_cast<QBoxLayout *>(g->layout()))
            box->setDirection(QBoxLayout::TopToBottom);
    g->setValue(1);
    return g;
}

// With maxChars at 0 no limit is set here. A positive limit counts characters, not Big5 bytes.
QLineEdit *textBox(QWidget *parent, const QString &name, int maxChars = 0)
{
    auto *e = named(new QLineEdit(parent), name);
    if (maxChars > 0)
        e->setMaxLength(maxChars);
    return e;
}

// A drop-down list of rows whose first column is its text; shown columns are visible in the
// open list, the others hidden.
QComboBox *rowList(QWidget *parent, const QString &name, int columns, const QList<int> &shown)
{
    // The combo box is the parent of both model and view, so they go with it. The column count is
    // fixed here, and setRows later fills exactly that many columns.
    auto *c = named(new QComboBox(parent), name);
    auto *model = new QStandardItemModel(0, columns, c);
    c->setModel(model);
    auto *view = new QTreeView(c);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // setView hands the combo's model to the view, so it must come before the columns are hidden:
    // a tree view without a model has no columns and would ignore the calls.
    c->setView(view);
    for (int i = 0; i < columns; ++i)
        view->setColumnHidden(i, !shown.contains(i));
    c->setMinimumContentsLength(14);
    return c;
}

// Replaces the whole list and selects its first row, or none when rows is empty. The cast needs a
// combo box made by rowList, whose model is a QStandardItemModel.
void setRows(QComboBox *c, const QList<QStringList> &rows)
{
    auto *model = static_cast<QStandardItemModel *>(c->model());
    model->removeRows(0, model->rowCount());
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        // A row shorter than the model is padded, since value(i) past the end gives an empty
        // string; extra texts beyond the column count are dropped.
        for (int i = 0; i < model->columnCount(); ++i)
            items.append(new QStandardItem(row.value(i)));
        model->appendRow(items);
    }
    c->setCurrentIndex(rows.isEmpty() ? -1 : 0);
}

// Reads a column of the current row, hidden ones included, which is how a list carries a customer
// id beside the visible text. Gives an empty string when no row is current.
QString column(const QComboBox *c, int col)
{
    if (c->currentIndex() < 0)
        return QString();
    return c->model()->index(c->currentIndex(), col).data().toString();
}

ui::t_combo *authorityBox(QWidget *parent)
{
    auto *box = named(new ui::t_combo(parent), QStringLiteral("unit_mgr"));
    box->tmp_field = QStringLiteral("unit_mgr");
    box->noupdate = true;
    box->setEditable(true);
    box->setMinimumContentsLength(14);
    return box;
}

// The rows of one page, caption beside control.
struct PageRows
{
    // Column 0 holds the caption, column 1 the control and column 2 an optional extra widget. The
    // page owns the grid; row is the next free line.
    QWidget *page;
    QGridLayout *grid;
    int row = 0;
    explicit PageRows(QWidget *p) : page(p), grid(new QGridLayout(p))
    {
        grid->setColumnStretch(2, 1);
        grid->setVerticalSpacing(4);
    }
    // Without an extra widget the control spans columns 1 and 2. The returned label is null when
    // the caption is empty, so a caller that uses it must have passed a caption.
    QLabel *add(const QString &caption, QWidget *control, QWidget *extra = nullptr)
    {
        QLabel *label = caption.isEmpty() ? nullptr : new QLabel(caption, page);
        if (label)
            grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
        return label;
    }
    void end() { grid->setRowStretch(row, 1); }
};

// The collection block: how the paper is collected, where it is mailed and another address.
void collectionBlock(PageRows &rows, const QString &suffix, const QString &takeCaption, const QStringList &takes,
                     const QStringList &addresses, int addressChars)
{
    // The three names differ only by suffix, which lets one page hold two blocks. applyEnabling
    // rebuilds the same names from page and suffix, so both places must change together.
    QWidget *p = rows.page;
    rows.add(takeCaption, options(p, QStringLiteral("type_take") + suffix, takes));
    rows.add(u("寄送地址"), options(p, QStringLiteral("type_address") + suffix, addresses));
    rows.add(u("另址"), textBox(p, QStringLiteral("address") + suffix, addressChars));
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &caption)
{
    return named(new QCheckBox(caption, parent), name);
}

// Lays the boxes out two to a line and puts the free-text field across the line below them. The
// returned widget is the parent of the boxes, while other keeps its place in the same grid.
QWidget *checks(QWidget *parent, const QList<std::pair<QString, QString>> &boxes, QLineEdit *other)
{
    auto *w = new QWidget(parent);
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const auto &[name, caption] : boxes) {
        grid->addWidget(check(w, name, caption), i / 2, i % 2);
        ++i;
    }
    if (other)
        grid->addWidget(other, (i - 1) / 2 + 1, 0, 1, 2);
    return w;
}

QLabel *runLabel(QWidget *parent, const QString &name)
{
    auto *l = named(new QLabel(parent), name);
    l->setMinimumWidth(120);
    return l;
}

ui::Mireldatex *dateBox(QWidget *parent, const QString &name)
{
    return named(new ui::Mireldatex(parent), name);
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = named(new QPushButton(caption, parent), QLatin1String(name));
    // In a QDialog an auto-default button can be pressed by Enter typed in another field; turning
    // it off keeps Enter from starting a print.
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
    return b;
}

// The fields of an inner page of page 11, with their captions.
struct SupplyField { const char *name; const char *caption; };
// Each name serves both as object name and as preset key, and the table order is the order on the
// grid. Two names are treated apart: sign_date becomes a date box, and c_sum is calculated from
// the loads instead of being read.
const SupplyField kSupply[] = {
    {"unit_tpc", "台電轄區營業處"}, {"u_address", "用電地址"}, {"t_no", "電號"}, {"t_duty_pt", "責任分界點"},
    {"usage", "主要用途"}, {"sign_date", "核准日期"}, {"c_kw", "契約容量"}, {"ps_ph", "供電相數"},
    {"ps_wires", "線數"}, {"voltage", "電壓"}, {"pf", "功率因數(%)"}, {"tr_qty", "變壓器(具)"},
    {"tr_ph", "相數"}, {"tr_v1", "一次電壓(KV)"}, {"tr_v2", "二次電壓(V)"}, {"tr_kva", "容量(KVA)"},
    {"tr_ph_l", "照明用 相數"}, {"tr_v1_ltg", "一次電壓(KV)"}, {"tr_v2_ltg", "二次電壓(V)"},
    {"tr_kva_l", "容量(KVA)"}, {"c_pwr", "動力"}, {"c_hot", "電熱"}, {"c_ltg", "照明"}, {"c_eq_kw", "其他"},
    {"c_sum", "裝置容量"},
};
// The parts of c_sum. Each must also be a text field in kSupply, because buildPages connects the
// result of findChild directly and sumLoads reads its text.
const char *const kLoads[] = {"c_pwr", "c_hot", "c_ltg", "c_eq_kw"};

// Zero becomes an empty field. Otherwise trailing zeros go, and the point with them: with three
// decimals 2.5 turns from "2.500" into "2.5" and 100 from "100.000" into "100". decimals must be
// at least 1, since without a point the pattern would eat the zeros of 100 itself.
QString numberText(double v, int decimals)
{
    if (v == 0.0)
        return QString();
    return QString::number(v, 'f', decimals).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// The old and new pairs of page 7: name stem, caption, preset field, kind (t text, d date, s sex).
struct Pair { const char *stem; const char *caption; const char *field; char kind; };
// The stem plus "_o" or "_n" is the object name on page 7. An empty field means that there is no
// preset, as for take_date, whose two date boxes start empty.
const Pair kPairs[] = {
    {"place", "用電場所名稱:(全銜)", "place", 't'},   {"u_address", "用電場所地址:", "u_address", 't'},
    {"u_tel", "用電場所電話:", "tel_3", 't'},        {"master", "負責人:", "master", 't'},
    {"m_birthday", "出生日期:", "m_birthday", 'd'},  {"master_idn", "身分證字號:", "master_idn", 't'},
    {"m_address", "負責人地址:", "m_address", 't'},  {"m_tel", "負責人電話:", "m_tel", 't'},
    {"name", "維護業名稱/人員姓名:", "name", 't'},   {"no", "統一編號/身分證字號:", "no", 't'},
    {"birthday", "出生日期:", "birthday", 'd'},      {"sex", "性別:", "sex", 's'},
    {"p_no2", "登記證件名稱字號:", "p_no2", 't'},    {"take_date", "任職日期:", "", 'd'},
    {"address", "地址:", "co_address", 't'},        {"tel", "電話:", "co_tel", 't'},
};

// These three lists name the pages on which buildPages creates unit_mgr, p_no2 and place. fill
// looks the controls up by these numbers and uses the results untested, so a page belongs in a
// list exactly when it has the control.
const int kAuthorityPages[] = {2, 3, 4, 5, 9, 10, 12, 13, 14, 15};
const int kCompanyPages[] = {4, 6, 9, 10, 13};
const int kSitePages[] = {6, 8, 9, 10, 12, 13, 14};

} // namespace

print3::print3(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("PRINT3"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("print3"));
    setWindowTitle(u("用電場所申請表格 列印"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setKeyPreview(true);
    setWritesThrough(true);
    // The main form is looked up at each call, not here, so the answer follows the current
    // selection. Any other kind of main form, or none, gives an empty id, which the form treats as
    // no customer selected. It must be set before build(), which ends in applyEntry and calls it.
    selectedCustomer = [this]() -> QString {
        if (auto *manager = qobject_cast<prjmgr *>(mainform.data()))
            return manager->currentCustId().trimmed();
        return QString();
    };
    build();
}

print3::~print3() = default;

void print3::build()
{
    QWidget *b = body();
    auto *grid = new QGridLayout(b);
    QStringList captions;
    for (int e = 1; e <= kApplicationFormCount; ++e)
        captions << applicationForm(e).caption;
    m_type = options(b, QStringLiteral("rpt_type"), captions, true);
    // Entry 1 stays in the group but can't be chosen. Keeping its place means that option value,
    // page number and the argument of applicationForm remain the same number.
    m_type->button(0)->setVisible(false);
    m_type->button(0)->setEnabled(false);
    auto *typeBox = new QGroupBox(u(" 報表種類"), b);
    (new QVBoxLayout(typeBox))->addWidget(m_type);
    grid->addWidget(typeBox, 0, 0, 2, 1);

    auto *top = new QHBoxLayout;
    m_dateLabel = named(new QLabel(u("申請日期"), b), QStringLiteral("B_label_date"));
    m_date = dateBox(b, QStringLiteral("date"));
    top->addWidget(m_dateLabel);
    top->addWidget(m_date);
    top->addStretch();
    grid->addLayout(top, 0, 1);
    grid->setVerticalSpacing(4);

    m_pf = named(new QStackedWidget(b), QStringLiteral("pf"));
    for (int n = 1; n <= kApplicationFormCount; ++n) {
        // The page number is part of the lookup path, so "Page3" must be the page that belongs to
        // entry 3. m_pages holds it at index 2.
        auto *page = named(new QWidget(m_pf), QStringLiteral("Page%1").arg(n));
        m_pages.append(page);
        m_pf->addWidget(page);
    }
    grid->addWidget(m_pf, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    // The pages must be filled before the loops further down, which collect option groups and
    // check boxes with findChildren; a control created after them would not refresh the enabling.
    buildPages();

    // The buttons share the top row with the date, so that the tallest page fits 768 pixels.
    QHBoxLayout *buttons = top;
    m_printButton = button(b, "Command_Print", u("列印 &P"));
    m_previewButton = button(b, "Command_Preview", u("預覽 &V"));
    m_pdfButton = button(b, "Command_PDF", u("產生P&DF"));
    m_abortButton = button(b, "BtnAbort", u("取消列印 &X"));
    for (QPushButton *p : {m_printButton, m_previewButton, m_pdfButton, m_abortButton})
        buttons->addWidget(p);
    // A right press on the preview button starts the "Modify" command, while an ordinary click
    // previews.
    common::onRightPress(m_previewButton, [this] { report(QStringLiteral("Modify")); });
    connect(m_printButton, &QPushButton::clicked, this, [this] { report(QStringLiteral("Print")); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { report(QStringLiteral("Preview")); });
    connect(m_pdfButton, &QPushButton::clicked, this, [this] { report(QStringLiteral("PDF")); });
    connect(m_abortButton, &QPushButton::clicked, this, [this] { close(); });

    // A change of entry toggles two buttons, one off and one on. Reacting only to the one switched
    // on runs applyEntry once for the change.
    for (int i = 0; i < m_type->buttonCount(); ++i)
        connect(m_type->button(i), &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyEntry();
        });
    // Every option group and check box of a page refreshes the page's enabling.
    for (QWidget *page : m_pages) {
        for (ui::Mireloptiongroup *g : page->findChildren<ui::Mireloptiongroup *>())
            for (int i = 0; i < g->buttonCount(); ++i)
                connect(g->button(i), &QRadioButton::toggled, this, [this] { applyEnabling(); });
        for (QCheckBox *c : page->findChildren<QCheckBox *>())
            connect(c, &QCheckBox::toggled, this, [this] { applyEnabling(); });
    }
    const QDate today = common::programToday();
    m_date->setValue(today);
    // The last entry is the starting choice. The explicit applyEntry that follows does not depend
    // on a toggled signal having been sent.
    m_type->setValue(kApplicationFormCount);
    applyEntry();
}

// Creates the controls of pages 2 to 15; page 1 stays empty because its entry is hidden. Many
// pages reuse names such as place, p_no2 or unit_mgr, which works because lookups start with the
// page.
void print3::buildPages()
{
    const auto page = [this](int n) { return m_pages.at(n - 1); };
    const QStringList takes3{u("自領"), u("檢驗維護業代領"), u("郵寄")};
    const QStringList takes2{u("自領"), u("郵寄")};
    const QStringList addresses{u("通訊地址"), u("另址")};
    const auto siteList = [](QWidget *p, int columns, const QList<int> &shown) {
        return rowList(p, QStringLiteral("place"), columns, shown);
    };
    const auto companyList = [](QWidget *p, int columns) {
        return rowList(p, QStringLiteral("p_no2"), columns, {0, 1});
    };

    {   // 2
        PageRows r(page(2));
        collectionBlock(r, QString(), u("領件區分"), takes3, addresses, 0);
        r.add(u("主管機關:"), authorityBox(r.page));
        r.end();
    }
    {   // 3
        PageRows r(page(3));
        collectionBlock(r, QString(), u("領件區分"), takes3, addresses, 60);
        r.add(u("變更原因"), checks(r.page, {{QStringLiteral("chk_reason1"), u("用電地址門牌整編或門牌增減")},
                                           {QStringLiteral("chk_reason2"), u("負責人變更")},
                                           {QStringLiteral("chk_reason3"), u("專任電氣技術人員或委託之檢驗維護業變更")},
                                           {QStringLiteral("chk_reason4"), u("用電場所名稱變更")},
                                           {QStringLiteral("chk_reason5"), u("用電場所電壓級別變更")},
                                           {QStringLiteral("chk_reason6"), u("其它")}},
                                    textBox(r.page, QStringLiteral("other_reason"), 60)));
        r.add(u("主管機關:"), authorityBox(r.page));
        r.end();
    }
    {   // 4
        PageRows r(page(4));
        collectionBlock(r, QString(), u("通知函領件區分"), takes2, addresses, 60);
        // The suffix "2" gives the second block its own controls, type_take2, type_address2 and
        // address2, so that the two are enabled independently.
        collectionBlock(r, QStringLiteral("2"), u("通知函領件區分"), takes2, addresses, 60);
        r.add(u("解雇技術員姓名："), companyList(r.page, 2), runLabel(r.page, QStringLiteral("Label_co_name")));
        r.add(u("主管機關:"), authorityBox(r.page));
        r.end();
    }
    {   // 5
        PageRows r(page(5));
        collectionBlock(r, QString(), u("領件區分"), takes3, addresses, 60);
        r.add(u("註銷原因"), checks(r.page, {{QStringLiteral("chk_reason1"), u("停止用電")},
                                           {QStringLiteral("chk_reason2"), u("停歇業")},
                                           {QStringLiteral("chk_reason3"), u("契約容量變更為五十瓩以下")},
                                           {QStringLiteral("chk_reason4"), u("其它")}},
                                    textBox(r.page, QStringLiteral("other_reason"), 60)));
        r.add(u("主管機關:"), authorityBox(r.page));
        r.end();
    }
    {   // 6
        PageRows r(page(6));
        r.add(u("用電場所:"), siteList(r.page, 2, {0}));
        // The company list, its caption and its label are created and then hidden. They can't
        // simply be left out, because fill also writes the company to page 6.
        QLabel *caption = r.add(u("維護業名稱:"), companyList(r.page, 2), runLabel(r.page, QStringLiteral("Label_co_name")));
        caption->setVisible(false);
        r.page->findChild<QComboBox *>(QStringLiteral("p_no2"))->setVisible(false);
        r.page->findChild<QLabel *>(QStringLiteral("Label_co_name"))->setVisible(false);
        r.end();
    }
    {   // 7
        QWidget *p = page(7);
        auto *grid = new QGridLayout(p);
        // Sixteen pairs: kept tight so that the page fits the work area.
        grid->setVerticalSpacing(1);
        grid->setContentsMargins(4, 0, 4, 0);
        grid->addWidget(new QLabel(u("原登記事項"), p), 0, 1);
        grid->addWidget(new QLabel(u("變更登記事項"), p), 0, 2);
        int row = 1;
        // One line for each pair, with the original entry in column 1 and the changed one in
        // column 2. The original side can be typed in, while the changed side shows the preset and
        // is mostly locked.
        for (const Pair &pair : kPairs) {
            const QString stem = QLatin1String(pair.stem);
            grid->addWidget(new QLabel(u(pair.caption), p), row, 0, Qt::AlignRight | Qt::AlignVCenter);
            for (int side = 0; side < 2; ++side) {
                const QString name = stem + (side == 0 ? QStringLiteral("_o") : QStringLiteral("_n"));
                QWidget *w = nullptr;
                if (pair.kind == 'd') {
                    auto *d = dateBox(p, name);
                    // take_date stays open on the changed side as well: it has no preset, so a
                    // locked box could never get a value.
                    if (side == 1 && stem != QLatin1String("take_date")) {
                        d->dateBox()->setReadOnly(true);
                        d->selDate()->setEnabled(false);
                    }
                    w = d;
                } else if (pair.kind == 's') {
                    auto *g = options(p, name, {u("男"), u("女")});
                    // An option group has no read-only state here, so the changed side is disabled
                    // instead.
                    if (side == 1)
                        g->setEnabled(false);
                    w = g;
                } else {
                    auto *e = textBox(p, name);
                    e->setReadOnly(side == 1);
                    w = e;
                }
                grid->addWidget(w, row, side + 1);
            }
            ++row;
        }
        grid->addWidget(runLabel(p, QStringLiteral("Label_co_name_o")), row, 1, 1, 2);
        grid->setRowStretch(row + 1, 1);
    }
    {   // 8
        PageRows r(page(8));
        r.add(u("用電場所:"), siteList(r.page, 2, {0}));
        r.end();
    }
    {   // 9
        PageRows r(page(9));
        r.add(u("維護業名稱:"), companyList(r.page, 2), runLabel(r.page, QStringLiteral("Label_co_name")));
        r.add(u("主管機關:"), authorityBox(r.page));
        // The four columns are place, customer id, address and master; only place and address show
        // in the open list.
        r.add(u("委託單位:"), siteList(r.page, 4, {0, 2}), runLabel(r.page, QStringLiteral("Label_Master")));
        r.end();
    }
    for (const int n : {10, 13}) {
        PageRows r(page(n));
        auto *labels = new QWidget(r.page);
        auto *box = new QHBoxLayout(labels);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(runLabel(labels, QStringLiteral("Label_co_name")));
        box->addWidget(new QLabel(u("負 責 人："), labels));
        box->addWidget(runLabel(labels, QStringLiteral("Label_co_contact")));
        // The company columns are registration number, name and contact, and page 13 adds the
        // address as a fourth. fill and siteChosen must append their texts in this order, because
        // refreshCompanyLabels reads them by position.
        QComboBox *company = companyList(r.page, n == 10 ? 3 : 4);
        r.add(u("技術團體："), company, labels);
        if (n == 13)
            r.add(u("地\u3000\u3000址："), runLabel(r.page, QStringLiteral("Label_co_addr")));
        r.add(u("主管機關："), authorityBox(r.page));
        auto *master = new QWidget(r.page);
        auto *mbox = new QHBoxLayout(master);
        mbox->setContentsMargins(0, 0, 0, 0);
        mbox->addWidget(new QLabel(u("負 責 人："), master));
        mbox->addWidget(runLabel(master, QStringLiteral("Mirellabel_master")));
        // The second, hidden column carries the customer id that siteChosen passes on to read the
        // presets.
        QComboBox *site = siteList(r.page, 2, {0});
        r.add(u("用電場所："), site, master);
        if (n == 10) {
            m_contents = named(new QPlainTextEdit(r.page), QStringLiteral("contents"));
            m_contents->setMaximumHeight(90);
            // The filter lets eventFilter store the text when the box loses focus.
            m_contents->installEventFilter(this);
            // The limit counts Big5 bytes, where a Chinese character takes two and a digit one, so
            // a character limit would not do. Text over the limit is cut right after the change,
            // whether typed or pasted.
            connect(m_contents, &QPlainTextEdit::textChanged, this, [this] {
                const QString text = m_contents->toPlainText();
                if (db::big5Len(text) <= kAffidavitBytes)
                    return;
                // setPlainText would send textChanged again and re-enter this handler. It also
                // moves the cursor to the start, hence the move to the end, where typing goes on.
                const QSignalBlocker block(m_contents);
                m_contents->setPlainText(db::big5Left(text, kAffidavitBytes));
                m_contents->moveCursor(QTextCursor::End);
            });
            r.add(u("附加內容："), m_contents);
        } else {
            r.add(u("終止日期："), dateBox(r.page, QStringLiteral("date")));
        }
        r.end();
        connect(company, &QComboBox::currentIndexChanged, this, [this, n] { refreshCompanyLabels(n); });
        // activated comes only from the user's choice, so the lists that fill sets do not start
        // another read of the presets. The company list above uses currentIndexChanged, which also
        // follows changes made by code.
        connect(site, &QComboBox::activated, this, [this, n] { siteChosen(n); });
    }
    {   // 11
        QWidget *p = page(11);
        auto *layout = new QVBoxLayout(p);
        auto *tabs = named(new QTabWidget(p), QStringLiteral("pf2"));
        layout->addWidget(tabs);
        for (int side = 1; side <= 2; ++side) {
            // The inner pages are again called Page1 and Page2, like the outer ones, so their
            // controls need the full path beginning with "Page11.pf2.".
            auto *inner = named(new QWidget(tabs), QStringLiteral("Page%1").arg(side));
            tabs->addTab(inner, side == 1 ? u("原登記事項") : u("變更登記事項"));
            auto *grid = new QGridLayout(inner);
            int i = 0;
            for (const SupplyField &f : kSupply) {
                const QString name = QLatin1String(f.name);
                QWidget *w = nullptr;
                if (name == QLatin1String("sign_date")) {
                    auto *d = dateBox(inner, name);
                    if (side == 2) {
                        d->dateBox()->setReadOnly(true);
                        d->selDate()->setEnabled(false);
                    }
                    w = d;
                } else {
                    auto *e = textBox(inner, name);
                    e->setReadOnly(side == 2);
                    // The total is disabled on both sides because it is derived: sumLoads keeps it
                    // up to date on side 1 and fill sets it on both.
                    if (name == QLatin1String("c_sum"))
                        e->setEnabled(false);
                    w = e;
                }
                grid->addWidget(new QLabel(u(f.caption), inner), i / 3, (i % 3) * 2, Qt::AlignRight | Qt::AlignVCenter);
                grid->addWidget(w, i / 3, (i % 3) * 2 + 1);
                ++i;
            }
            auto *eqs = named(new QPlainTextEdit(inner), QStringLiteral("eqs"));
            eqs->setReadOnly(side == 2);
            eqs->setMaximumHeight(60);
            grid->addWidget(new QLabel(u("各種高低壓 保護設備"), inner), i / 3 + 1, 0);
            grid->addWidget(eqs, i / 3 + 1, 1, 1, 5);
            // Only side 1 can be edited, so only its loads need to recalculate the total.
            if (side == 1)
                for (const char *load : kLoads)
                    connect(inner->findChild<QLineEdit *>(QLatin1String(load)), &QLineEdit::textChanged, this,
                            [this] { sumLoads(); });
        }
    }
    for (const int n : {12, 14}) {
        PageRows r(page(n));
        r.add(u("電氣技術人員:"), textBox(r.page, QStringLiteral("staff_name"), 40));
        if (n == 12)
            r.add(u("辭職日期:"), dateBox(r.page, QStringLiteral("date_leave")));
        r.add(u("主管機關:"), authorityBox(r.page));
        r.add(u("用電場所:"), siteList(r.page, 2, {0}));
        r.end();
    }
    {   // 15
        PageRows r(page(15));
        r.add(u("申請類別"), options(r.page, QStringLiteral("ex_type"),
                                     {u("設立"), u("執照補發"), u("執照換發"), u("變更"), u("廢止")}));
        r.add(u("變更原因"), checks(r.page, {{QStringLiteral("ex4_addr"), u("用電地址(受電範圍增減)或門牌整編")},
                                           {QStringLiteral("ex4_master"), u("負責人")},
                                           {QStringLiteral("ex4_worker"), u("技術人員")},
                                           {QStringLiteral("ex4_name"), u("名稱")},
                                           {QStringLiteral("ex4_voltage"), u("電壓級別")},
                                           {QStringLiteral("ex4_other_reason"), u("其它")}},
                                    textBox(r.page, QStringLiteral("other_reason4"), 60)));
        r.add(u("廢止原因"), checks(r.page, {{QStringLiteral("ex5_stop"), u("停止用電")},
                                           {QStringLiteral("ex5_suspend"), u("停歇業")},
                                           {QStringLiteral("ex5_lt_50kw"), u("契約容量變更為五十瓩以下")},
                                           {QStringLiteral("ex5_other_reason"), u("其它")}},
                                    textBox(r.page, QStringLiteral("other_reason5"), 60)));
        collectionBlock(r, QString(), u("領件區分"), takes2, {u("通訊地址"), u("用電場所"), u("另址")}, 60);
        r.add(u("聯絡人姓名及電話:"), textBox(r.page, QStringLiteral("contacter"), 60));
        r.add(u("主管機關:"), authorityBox(r.page));
        r.end();
    }
    // These two dates start at today and fill leaves them alone. The lookups work only once pages
    // 12 and 13 have been built.
    const QDate today = common::programToday();
    static_cast<ui::Mireldatex *>(control(QStringLiteral("Page12.date_leave")))->setValue(today);
    static_cast<ui::Mireldatex *>(control(QStringLiteral("Page13.date")))->setValue(today);
}

// Runs its body once: showEvent calls it at each show, and a second load would overwrite what the
// user has entered. A failed read is reported and the form still opens, with default presets or
// without the affidavit text.
void print3::openForm()
{
    if (m_opened)
        return;
    m_opened = true;
    ApplicationPresets p;
    if (base::Result<ApplicationPresets> read = readApplicationPresets(m_dataFolder, selectedCustomer()); read.ok())
        p = *read;
    else
        common::Alert(read.error());
    fill(p);
    if (base::Result<QString> text = readAffidavit(m_dataFolder); text.ok()) {
        // The text is already cut to the limit, so the textChanged handler has nothing to do and
        // is kept silent.
        const QSignalBlocker block(m_contents);
        m_contents->setPlainText(db::big5Left(*text, kAffidavitBytes));
    } else {
        common::Alert(text.error());
    }
    applyEntry();
}

// Copies one set of presets to all the pages. While m_filling is set, sumLoads does nothing;
// otherwise each load written to page 11 would recalculate the total from a half-filled page.
void print3::fill(const ApplicationPresets &p)
{
    m_filling = true;
    for (const int n : kAuthorityPages)
        static_cast<ui::t_combo *>(control(QStringLiteral("Page%1.unit_mgr").arg(n)))->setShownText(p.text(QStringLiteral("unit_mgr")));
    for (const int n : kCompanyPages) {
        auto *list = static_cast<QComboBox *>(control(QStringLiteral("Page%1.p_no2").arg(n)));
        // The list gets a single row, whose length follows the columns given in buildPages: two,
        // three on page 10 and four on page 13.
        QStringList row{p.text(QStringLiteral("p_no2")), p.text(QStringLiteral("name"))};
        if (n == 10 || n == 13)
            row << p.text(QStringLiteral("contact"));
        if (n == 13)
            row << p.text(QStringLiteral("co_address"));
        setRows(list, {row});
    }
    for (const int n : {4, 6, 9})
        static_cast<QLabel *>(control(QStringLiteral("Page%1.Label_co_name").arg(n)))->setText(p.text(QStringLiteral("name")));
    static_cast<QLabel *>(control(QStringLiteral("Page7.Label_co_name_o")))->setText(p.text(QStringLiteral("name")));
    for (const int n : kSitePages) {
        auto *list = static_cast<QComboBox *>(control(QStringLiteral("Page%1.place").arg(n)));
        // Pages 6, 8, 12 and 14 pass just the place, and setRows leaves their second column empty.
        // Pages 10 and 13 need the customer id for siteChosen.
        QStringList row{p.text(QStringLiteral("place"))};
        if (n == 10 || n == 13)
            row << p.text(QStringLiteral("cust_id"));
        else if (n == 9)
            row << p.text(QStringLiteral("cust_id")) << p.text(QStringLiteral("u_address")) << p.text(QStringLiteral("master"));
        setRows(list, {row});
    }
    static_cast<QLabel *>(control(QStringLiteral("Page9.Label_Master")))->setText(p.text(QStringLiteral("master")));
    for (const int n : {10, 13})
        static_cast<QLabel *>(control(QStringLiteral("Page%1.Mirellabel_master").arg(n)))->setText(p.text(QStringLiteral("master")));

    // The control's type decides how it is filled. Both sides receive the same preset, except for
    // sex, where the original side starts at option 1 and the changed side takes the stored number
    // held within 0 to 2, so 5 would become 2.
    for (const Pair &pair : kPairs) {
        const QString stem = QLatin1String(pair.stem);
        const QString field = QLatin1String(pair.field);
        for (const char *side : {"_o", "_n"}) {
            QWidget *w = control(QStringLiteral("Page7.") + stem + QLatin1String(side));
            if (auto *d = qobject_cast<ui::Mireldatex *>(w))
                d->setValue(field.isEmpty() ? QDate() : p.date(field));
            else if (auto *g = qobject_cast<ui::Mireloptiongroup *>(w))
                g->setValue(qstrcmp(side, "_o") == 0 ? 1 : std::clamp(int(p.number(field)), 0, 2));
            else if (auto *e = qobject_cast<QLineEdit *>(w)) {
                e->setText(p.text(field));
                // Only the original side can be typed in, so only it is limited to the Big5 width
                // of the field. place is left without a limit, as is a field whose width is not
                // known to be above 0. The line edit owns the validator.
                if (qstrcmp(side, "_o") == 0 && stem != QLatin1String("place") && p.width(field) > 0) {
                    auto *limit = new ui::Big5Validator(e);
                    limit->setWidth(p.width(field));
                    e->setValidator(limit);
                }
            }
        }
    }
    for (const char *side : {"Page1", "Page2"}) {
        const QString base = QStringLiteral("Page11.pf2.") + QLatin1String(side) + QLatin1Char('.');
        for (const SupplyField &f : kSupply) {
            const QString name = QLatin1String(f.name);
            QWidget *w = control(base + name);
            if (auto *d = qobject_cast<ui::Mireldatex *>(w)) {
                d->setValue(p.date(name));
            } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
                // The total is added up from the loads and no preset is read for it: 100, 20.5, 0
                // and 0 show as "120.5", and a sum of zero as an empty field.
                if (name == QLatin1String("c_sum")) {
                    double sum = 0;
                    for (const char *load : kLoads)
                        sum += p.number(QLatin1String(load));
                    e->setText(numberText(sum, 3));
                } else if (p.values.value(name).isNumber()) {
                    // pf keeps two decimals, so 95 shows as "95.00", while other numbers lose
                    // their trailing zeros and 450 shows as "450". Zero is left empty in both
                    // cases.
                    e->setText(name == QLatin1String("pf") ? (p.number(name) == 0 ? QString() : QString::number(p.number(name), 'f', 2))
                                                           : numberText(p.number(name), 4));
                } else {
                    e->setText(p.text(name));
                }
            }
        }
        static_cast<QPlainTextEdit *>(control(base + QStringLiteral("eqs")))->setPlainText(p.text(QStringLiteral("eqs")));
    }
    m_filling = false;
    refreshCompanyLabels(10);
    refreshCompanyLabels(13);
}

int print3::entry() const
{
    return m_type->value();
}

// Entry 1 is hidden, so smaller numbers become 2 and larger ones the last entry. applyEntry is
// called directly because no button is toggled when the entry is already the current one.
void print3::setEntry(int entry)
{
    m_type->setValue(std::clamp(entry, 2, kApplicationFormCount));
    applyEntry();
}

// Can be repeated at will: it sets the page, the date line and the enabling afresh from the
// current choice and customer.
void print3::applyEntry()
{
    const int n = std::clamp(m_type->value(), 1, kApplicationFormCount);
    m_pf->setCurrentIndex(n - 1);
    // Entries 1, 6 and 7 hide the date at the top.
    const bool dated = n != 1 && n != 6 && n != 7;
    m_date->setVisible(dated);
    m_dateLabel->setVisible(dated);
    m_dateLabel->setText(n == 9 || n == 10 ? u("日期") : u("申請日期"));
    const bool selected = !selectedCustomer().isEmpty();
    // button(1) to button(4) are entries 2 to 5, which need a selected customer. Disabling them
    // does not move the choice, so print checks the customer again.
    for (int i = 1; i <= 4; ++i)
        m_type->button(i)->setEnabled(selected);
    applyEnabling();
}

// Derives the enabled state from the current values alone, so it can run after any toggle and in
// any order. It goes through the pages by number, whichever one is showing.
void print3::applyEnabling()
{
    const auto group = [this](int page, const QString &name) {
        return static_cast<ui::Mireloptiongroup *>(control(QStringLiteral("Page%1.").arg(page) + name));
    };
    const auto ticked = [this](int page, const QString &name) {
        return static_cast<QCheckBox *>(control(QStringLiteral("Page%1.").arg(page) + name))->isChecked();
    };
    const auto enable = [this](int page, const QString &name, bool on) {
        control(QStringLiteral("Page%1.").arg(page) + name)->setEnabled(on);
    };
    // The mailing choice by the collection, the other address by the mailing choice.
    const auto block = [&](int page, const QString &suffix, int mailed, int elsewhere) {
        ui::Mireloptiongroup *address = group(page, QStringLiteral("type_address") + suffix);
        const bool mailing = group(page, QStringLiteral("type_take") + suffix)->value() == mailed;
        address->setEnabled(mailing);
        enable(page, QStringLiteral("address") + suffix, mailing && address->value() == elsewhere);
    };
    // Option 3 of the collection is mailing and option 2 of the address is another address. With
    // type_take at 3 and type_address at 1 the address choice is enabled but the address field is
    // not.
    for (const int n : {2, 3, 5})
        block(n, QString(), 3, 2);
    // Page 4 offers just two ways of collection, so mailing is option 2 here.
    block(4, QString(), 2, 2);
    block(4, QStringLiteral("2"), 2, 2);
    // Page 15 has two ways of collection but three addresses, which makes mailing 2 and another
    // address 3. A changed caption list in buildPages needs the matching number here.
    block(15, QString(), 2, 3);
    enable(3, QStringLiteral("other_reason"), ticked(3, QStringLiteral("chk_reason6")));
    enable(5, QStringLiteral("other_reason"), ticked(5, QStringLiteral("chk_reason4")));
    // Option 4 is a change and option 5 a cancellation; each opens its own reasons. The free-text
    // field also needs its "other" box ticked, and ticks in the disabled group are kept.
    const int kind = group(15, QStringLiteral("ex_type"))->value();
    for (const char *name : {"ex4_addr", "ex4_master", "ex4_worker", "ex4_name", "ex4_voltage", "ex4_other_reason"})
        enable(15, QLatin1String(name), kind == 4);
    enable(15, QStringLiteral("other_reason4"), kind == 4 && ticked(15, QStringLiteral("ex4_other_reason")));
    for (const char *name : {"ex5_stop", "ex5_suspend", "ex5_lt_50kw", "ex5_other_reason"})
        enable(15, QLatin1String(name), kind == 5);
    enable(15, QStringLiteral("other_reason5"), kind == 5 && ticked(15, QStringLiteral("ex5_other_reason")));
}

// For pages 10 and 13 only, which have the contact label. With no current company the labels are
// cleared, because column then returns an empty string.
void print3::refreshCompanyLabels(int page)
{
    const QString base = QStringLiteral("Page%1.").arg(page);
    const auto *list = static_cast<QComboBox *>(control(base + QStringLiteral("p_no2")));
    static_cast<QLabel *>(control(base + QStringLiteral("Label_co_name")))->setText(column(list, 1));
    static_cast<QLabel *>(control(base + QStringLiteral("Label_co_contact")))->setText(column(list, 2));
    if (page == 13)
        static_cast<QLabel *>(control(base + QStringLiteral("Label_co_addr")))->setText(column(list, 3));
}

// Reloads the page for the customer behind the chosen place. A failed read is reported, and a
// customer that isn't found changes nothing, so the page keeps its former contents in both cases.
void print3::siteChosen(int page)
{
    const QString base = QStringLiteral("Page%1.").arg(page);
    const auto *site = static_cast<QComboBox *>(control(base + QStringLiteral("place")));
    // The local string base does not hide the namespace: a name in front of :: is looked up among
    // namespaces and types, not variables.
    const base::Result<ApplicationPresets> read = readApplicationPresets(m_dataFolder, column(site, 1));
    if (!read.ok()) {
        common::Alert(read.error());
        return;
    }
    // The customer's own row gives its master and authority even without a company.
    const ApplicationPresets &p = *read;
    if (!p.found)
        return;
    static_cast<QLabel *>(control(base + QStringLiteral("Mirellabel_master")))->setText(p.text(QStringLiteral("master")));
    static_cast<ui::t_combo *>(control(base + QStringLiteral("unit_mgr")))->setShownText(p.text(QStringLiteral("unit_mgr")));
    QStringList row{p.text(QStringLiteral("p_no2")), p.text(QStringLiteral("name")), p.text(QStringLiteral("contact"))};
    if (page == 13)
        row << p.text(QStringLiteral("co_address"));
    setRows(static_cast<QComboBox *>(control(base + QStringLiteral("p_no2"))), {row});
    refreshCompanyLabels(page);
}

void print3::sumLoads()
{
    if (m_filling)
        return;
    const QString base = QStringLiteral("Page11.pf2.Page1.");
    double sum = 0;
    for (const char *load : kLoads)
        sum += static_cast<QLineEdit *>(control(base + QLatin1String(load)))->text().trimmed().toDouble();
    static_cast<QLineEdit *>(control(base + QStringLiteral("c_sum")))->setText(numberText(sum, 3));
}

// Writes the box as it stands, since the textChanged handler has already kept it within the byte
// limit. A failed write is shown and the text stays in the box.
void print3::storeAffidavit()
{
    if (const base::Status st = writeAffidavit(m_dataFolder, m_contents->toPlainText()); !st.ok())
        common::Alert(st.error());
}

// A PDF needs the GhostScript program, so its button follows that setting. applyEntry is repeated
// because the selected customer may have changed.
void print3::refresh()
{
    m_pdfButton->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
    applyEntry();
}

// Translates the button's type into the command word. An unknown type does nothing, and neither
// does a request made while m_print is set, which marks a print still in progress.
void print3::report(const QString &type)
{
    static const std::pair<const char *, const char *> kWords[] = {
        {"Print", common::kPrintWord}, {"Preview", common::kPreviewWord},
        {"Modify", common::kModifyWord}, {"PDF", common::kPdfWord}};
    QString word;
    for (const auto &[kind, w] : kWords)
        if (type == QLatin1String(kind))
            word = QLatin1String(w);
    if (word.isEmpty() || m_print)
        return;
    // print can run dialogs and a preview, during which the form may be deleted. refresh uses
    // members, so it is called only if the pointer still finds the form.
    const QPointer<print3> self(this);
    const base::Status st = print(word);
    if (!self)
        return;
    (void)st;   // every failure was shown where it happened
    refresh();
}

// Checks what is cheap first: customer, then layout file, then the tables. Each failure is shown
// here and also returned, so the caller must not show it again.
base::Status print3::print(const QString &word)
{
    const QString custId = selectedCustomer();
    if (custId.isEmpty()) {
        common::Alert(u("請先選取要列印的客戶"));
        return base::fail(u("請先選取要列印的客戶"));
    }
    const int n = entry();
    const QString layout = QDir(frame::properties().ReportsDir).filePath(applicationLayoutName(n) + QStringLiteral(".layout"));
    if (!QFileInfo::exists(layout)) {
        const QString message = u("找不到報表檔案 ") + QDir::toNativeSeparators(layout);
        common::Alert(message);
        return base::fail(message);
    }
    base::Result<std::unique_ptr<ApplicationPrint>> opened = ApplicationPrint::open(m_dataFolder, custId, n);
    if (!opened.ok()) {
        common::Alert(opened.error());
        return opened.failure();
    }
    // From here report refuses further requests until m_print is reset below. A return added in
    // between would have to reset it too, or the buttons would stay without effect.
    m_print = std::move(*opened);
    // Several companies under the technician's name are only a warning; printing goes on with the
    // first.
    if (m_print->companiesNamed() > 1)
        common::Alert(u("技術人員「%1」在維護業資料中有 %2 筆同名資料，表格將以第一筆列印，請確認。")
                          .arg(m_print->technician())
                          .arg(m_print->companiesNamed()));
    // The data source lives in this call alone and the job merely points to it, which is why the
    // commands must let go of it before the function returns.
    report::TableDataSource data(m_print->session(), QStringLiteral("PrintWork"));
    common::PrintJob job;
    job.layoutPath = layout;
    job.data = &data;
    job.pdfFileName = applicationPdfName(n);
    job.parent = this;
    job.options.frm = this;
    job.options.globals = &common::programGlobals();
    // Kept as a member because a preview outlives this call. The next print replaces it.
    m_commands = std::make_unique<common::PrintCommands>(job);
    if (m_printerChoice)
        m_commands->setPrinterChoice(m_printerChoice);
    // The tree session is a pointer into m_print, so it is set just for the run and cleared before
    // m_print is destroyed.
    common::setTreeSession(&m_print->session());
    m_print->reposition();
    const base::Status st = m_commands->run(word);
    common::setTreeSession(nullptr);
    // The preview keeps its pages; frm, the cursor and the tables go now.
    m_commands->releaseData();
    m_print.reset();
    return st;
}

// The controls are filled before the base class handles the show, so the form doesn't appear with
// empty pages.
void print3::showEvent(QShowEvent *event)
{
    openForm();
    ui::Mirelform::showEvent(event);
}

// Escape closes the form and is not passed on; other keys go to the base class.
void print3::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

// Stores the affidavit when its box loses focus, which also happens when another window becomes
// active. The event is not consumed, so the box still handles the loss of focus itself.
bool print3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contents && event->type() == QEvent::FocusOut)
        storeAffidavit();
    return ui::Mirelform::eventFilter(watched, event);
}

} // namespace cases
