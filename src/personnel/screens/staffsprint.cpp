/*
 * Runs a twelve-page dialog that collects the details for a company's registration forms and
 * prints, previews or exports the chosen form. The first show takes the company and the selected
 * technicians from the opening staffs screen and fills the pages. The option group picks the page,
 * and report() builds a work table in a session of its own for the print job. Edits on pages 6 and
 * 7 only raise m_p6Updated and m_p7Updated; closing the dialog asks about them and writes them.
 * Boxes are found by page number and object name, so names in the build functions and their
 * readers must agree.
 */
#include "personnel/screens/staffsprint.h"

#include "cases/datatable.h"
#include "cases/screens/prjmgr.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/rocdate.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "frame/globals.h"
#include "frame/screens/calendar.h"
#include "personnel/screens/technicianscreens.h"
#include "report/tabledatasource.h"
#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace personnel {

namespace {

// Installs the print's session for the layout functions while it lives.
struct LayoutSessionGuard
{
    explicit LayoutSessionGuard(db::DataSession *s) { common::setTreeSession(s); }
    // Sets null instead of restoring an earlier session, so one guard must not live inside
    // another.
    ~LayoutSessionGuard() { common::setTreeSession(nullptr); }
};

// Page 7's grid columns in display order.
enum GridColumn { ColClass, ColName, ColPick, ColNClass, ColNName, ColNSex, ColCalendar, ColNBirthday,
                  // ColCount stays last so that it equals the number of columns, here 12; the
                  // header captions in buildPage7() must follow the same order.
                  ColNIdNo, ColNCertNo, ColNTel, ColNAddress, ColCount };

// A maxLength of 0 leaves Qt's own length limit in place.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Group values count from 1, so the default selects the first caption.
ui::Mireloptiongroup *options(QWidget *parent, const char *name, const QStringList &captions, int value = 1)
{
    auto *g = new ui::Mireloptiongroup(parent, captions);
    g->setObjectName(QLatin1String(name));
    g->setValue(value);
    return g;
}

ui::Mireldatex *dateBox(QWidget *parent, const char *name, const QDate &d)
{
    auto *b = new ui::Mireldatex(parent);
    b->setObjectName(QLatin1String(name));
    b->setValue(d);
    return b;
}

QLabel *label(QWidget *parent, const QString &text)
{
    return new QLabel(text, parent);
}

// The number a count box holds; 0 when blank.
int number(const QLineEdit *e)
{
    // toInt() gives 0 for blank or non-numeric text, and a null box counts as 0 too: " 12 " gives
    // 12, "" gives 0.
    return e ? e->text().trimmed().toInt() : 0;
}

} // namespace

staffs_print::staffs_print(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("STAFFS_PRINT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("staffs_print"));
    setWindowTitle(QStringLiteral("電氣技術人員資料表 列印"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setWritesThrough(true);
    // These three functions must be set before build(), which already calls today() for its date
    // boxes. today is called without a test and so must never be empty, while pickTechnician and
    // pickDate are tested before use.
    today = [] { return QDate::currentDate(); };
    pickTechnician = [this](const QString &p_no2) {
        const std::optional<QString> id = cases::openHubScreen(QStringLiteral("staffs_sel"), {{QStringLiteral("p_no2"), p_no2}}, this, true);
        // No result becomes an empty id, which pickRow() takes as nothing chosen.
        return id.value_or(QString());
    };
    pickDate = [this](const QDate &start) {
        const QString r = frame::Calendar::pick(start, window());
        // An empty answer becomes an invalid date, which birthdayRow() takes as no choice.
        return r.isEmpty() ? QDate() : frame::calendarResultDate(r);
    };
    build();
}

staffs_print::~staffs_print() = default;

void staffs_print::showEvent(QShowEvent *event)
{
    // Loads before the base class handles the show, so the dialog appears already filled; later
    // shows keep what the user has entered.
    if (!m_opened)
        openDialog();
    ui::Mirelform::showEvent(event);
}

void staffs_print::openDialog()
{
    if (m_opened)
        return;
    m_opened = true;
    // With an opener of another class the cast gives null, and the key, name and selection keep
    // the values they had.
    if (auto *opener = qobject_cast<staffs *>(mainform.data())) {
        m_p_no2 = opener->companyKey();
        m_companyName = opener->companyShownName();
        m_sel = opener->selectedRows();
    }
    // A failed count is shown, but the opening goes on with the counts m_counts already held.
    const base::Result<OpeningCounts> counts = openingCounts(m_dataFolder, m_p_no2);
    if (!counts.ok())
        common::Alert(counts.error());
    else
        m_counts = *counts;
    fillOpening();
    refresh();
}

// Puts the opening values into the pages. It needs m_counts, m_p_no2 and m_sel, so openDialog()
// calls it after setting them.
void staffs_print::fillOpening()
{
    m_company->setText(m_companyName);
    // Also stores the text as "entered", the value page 6 compares against, so that loaded text
    // does not count as an edit by the user. A name not found on the page is skipped.
    const auto setText = [this](int page, const char *name, const QString &text) {
        if (auto *e = qobject_cast<QLineEdit *>(control(page, QLatin1String(name)))) {
            e->setText(text);
            e->setProperty("entered", text);
        }
    };
    // Pages 3 and 6 use the same names for these boxes, so one loop fills both.
    for (int page : {3, 6}) {
        setText(page, "c1_names", m_counts.eeNames);
        setText(page, "psn_all", QString::number(m_counts.total()));
        setText(page, "psn_c2", QString::number(m_counts.h));
        setText(page, "psn_c3", QString::number(m_counts.m));
        setText(page, "psn_c4", QString::number(m_counts.l));
        setText(page, "places", QString::number(m_counts.places()));
    }
    // Copies the old column of page 6 into the new one: "psn_c2_n" loses its last two characters
    // and gives "psn_c2". The loop above must have filled the old boxes first, and each source box
    // must exist, because the cast result is used without a test.
    for (const char *n : {"psn_all_n", "psn_c2_n", "psn_c3_n", "psn_c4_n", "places_n"})
        setText(6, n, qobject_cast<QLineEdit *>(control(6, QString::fromLatin1(n).chopped(2)))->text());
    const base::Result<std::optional<CompanyRow>> found = findCompany(m_dataFolder, m_p_no2);
    // A failed lookup is shown; a company that is not found leaves sex, type and birthday as they
    // were built.
    if (!found.ok())
        common::Alert(found.error());
    else if (*found) {
        if (auto *g = qobject_cast<ui::Mireloptiongroup *>(control(6, QStringLiteral("sex"))))
            g->setValue((*found)->sex);
        if (auto *g = qobject_cast<ui::Mireloptiongroup *>(control(6, QStringLiteral("type"))))
            g->setValue((*found)->type);
        setText(6, "birthday", common::dtoc9((*found)->birthday));
    }
    // Page 9 lists the selected technicians as one text, for instance two names as "A, B".
    QStringList names;
    for (const SelStaff &s : m_sel)
        names.append(s.name.trimmed());
    if (auto *l = qobject_cast<QLabel *>(control(9, QStringLiteral("L_staffs_name"))))
        l->setText(names.join(QStringLiteral(", ")));
    // The date boxes got their date in the constructor. Setting them again here matters when the
    // dialog opens on a later day or today was replaced in between.
    for (ui::Mireldatex *d : m_pf->findChildren<ui::Mireldatex *>())
        d->setValue(today());
    fillGrid();
}

QWidget *staffs_print::page(int n) const
{
    // Looks at direct children only, so a widget nested inside a page cannot be taken for a page.
    // The result is null before the stack exists or for a number without a page.
    return m_pf ? m_pf->findChild<QWidget *>(QStringLiteral("page%1").arg(n), Qt::FindDirectChildrenOnly) : nullptr;
}

// Searches within one page, because names such as "date", "type_take", "c1_names" and "ActionType"
// occur on several pages. The search goes down through nested widgets and so reaches the boxes
// made by applicationBlock().
QWidget *staffs_print::control(int n, const QString &name) const
{
    QWidget *p = page(n);
    return p ? p->findChild<QWidget *>(name) : nullptr;
}

int staffs_print::form() const
{
    // The form number counts from 1 and equals the page number; 1 also stands in while the option
    // group does not exist.
    return m_rptType ? m_rptType->value() : 1;
}

void staffs_print::chooseForm(int value)
{
    if (!m_rptType)
        return;
    // Sets the group and the page together, so they agree without relying on the group's signal.
    // The stack counts from 0: form 7 shows index 6.
    m_rptType->setValue(value);
    m_pf->setCurrentIndex(value - 1);
}

// Builds the controls once, from the constructor. The twelve pages are created and named before
// any is filled, because page() finds them by name.
void staffs_print::build()
{
    auto *outer = new QVBoxLayout(body());
    auto *head = new QHBoxLayout;
    auto *headLabel = label(body(), QStringLiteral("用電設備檢驗維護業"));
    headLabel->setObjectName(QStringLiteral("B_label_head"));
    head->addWidget(headLabel);
    head->addWidget(label(body(), QStringLiteral("維護業名稱:")));
    m_company = label(body(), m_companyName);
    m_company->setObjectName(QStringLiteral("L_co_name"));
    head->addWidget(m_company, 1);
    outer->addLayout(head);

    auto *middle = new QHBoxLayout;
    m_rptType = options(body(), "rpt_type", registrationCaptions());
    // Turns the group's layout so that the form captions stand below one another beside the pages.
    if (auto *box = qobject_cast<QBoxLayout *>(m_rptType->layout()))
        box->setDirection(QBoxLayout::TopToBottom);
    middle->addWidget(m_rptType);
    m_pf = new QStackedWidget(body());
    m_pf->setObjectName(QStringLiteral("pf"));
    m_pf->setMinimumSize(860, 420);
    for (int n = 1; n <= 12; ++n) {
        auto *p = new QWidget(m_pf);
        // The order of adding must match the names: page n sits at stack index n - 1, which form()
        // and chooseForm() rely on.
        p->setObjectName(QStringLiteral("page%1").arg(n));
        m_pf->addWidget(p);
    }
    middle->addWidget(m_pf, 1);
    outer->addLayout(middle, 1);

    // These pages have no fields of their own; all but page 1 get the common application block.
    for (int n : {1, 2, 8, 10}) {
        auto *v = new QVBoxLayout(page(n));
        if (n != 1)
            v->addWidget(applicationBlock(page(n), false));
        v->addStretch(1);
    }
    buildPage3(page(3));
    auto *v4 = new QVBoxLayout(page(4));
    v4->addWidget(label(page(4), QStringLiteral("只列印已選取的技術員")));
    v4->addStretch(1);
    buildPage5(page(5));
    buildPage6(page(6));
    buildPage7(page(7));
    buildPage9(page(9));
    buildPage11(page(11));
    buildPage12(page(12));

    auto *buttons = new QHBoxLayout;
    const auto make = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, body());
        b->setObjectName(QLatin1String(name));
        // Keeps Enter in an edit box from pressing one of these buttons when the form acts as a
        // dialog.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    m_print = make("Command_Print", QStringLiteral("列印 &P"));
    m_preview = make("Command_Preview", QStringLiteral("預覽 &V"));
    m_pdf = make("Command_PDF", QStringLiteral("產生P&DF"));
    m_end = make("BtnAbort", QStringLiteral("結束 &X"));
    // A right press on the preview button takes the same path through report(), with the word for
    // modifying instead of previewing.
    common::onRightPress(m_preview, [this] { report(QStringLiteral("Modify")); });
    outer->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, [this] { report(QStringLiteral("Print")); });
    connect(m_preview, &QPushButton::clicked, this, [this] { report(QStringLiteral("Preview")); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { report(QStringLiteral("PDF")); });
    connect(m_end, &QPushButton::clicked, this, &staffs_print::closeDialog);
    // Reacts to a choice in the group by showing the page of that form.
    connect(m_rptType, &ui::Mireloptiongroup::interactiveChange, this, [this] { m_pf->setCurrentIndex(form() - 1); });
    // Brings the group and the stack to form 1, so both start in agreement.
    chooseForm(1);
}

// Builds the pick-up choices and the application date shared by several pages. With certificate
// set there are two pick-up rows, one for the notice and one for the certificate, the second using
// names ending in 2; otherwise there is one.
QWidget *staffs_print::applicationBlock(QWidget *page, bool certificate)
{
    auto *box = new QWidget(page);
    auto *g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Adds one row and moves the row counter on, so the date below lands under the last block: row
    // 2 with certificate set, row 1 without.
    const auto takeBlock = [&](const char *take, const char *where, const char *address, const QString &caption,
                               const QString &self) {
        g->addWidget(label(box, caption), row, 0);
        auto *t = options(box, take, {self, QStringLiteral("郵寄")});
        g->addWidget(t, row, 1);
        auto *w = options(box, where, {QStringLiteral("登記地址"), QStringLiteral("另址")});
        g->addWidget(w, row, 2);
        auto *a = lineEdit(box, address);
        // The address can be typed only while the second choice, another address, is selected. The
        // group starts at 1, so the box starts disabled.
        a->setEnabled(false);
        g->addWidget(a, row, 3);
        connect(w, &ui::Mireloptiongroup::interactiveChange, a, [w, a] { a->setEnabled(w->value() == 2); });
        ++row;
    };
    if (certificate) {
        takeBlock("type_take", "type_address", "address", QStringLiteral("通知函領件區分"), QStringLiteral("自領"));
        takeBlock("type_take2", "type_address2", "address2", QStringLiteral("合格證領件區分"), QStringLiteral("電匠自領"));
    } else {
        takeBlock("type_take", "type_address", "address", QStringLiteral("領件區分"), QStringLiteral("自領"));
    }
    g->addWidget(label(box, QStringLiteral("申請日期：")), row, 0);
    g->addWidget(dateBox(box, "date", today()), row, 1);
    return box;
}

void staffs_print::buildPage3(QWidget *p)
{
    auto *g = new QGridLayout(p);
    g->addWidget(label(p, QStringLiteral("電機技師姓名:")), 0, 0);
    g->addWidget(lineEdit(p, "c1_names"), 0, 1, 1, 9);
    g->addWidget(label(p, QStringLiteral("電氣技術員人數:")), 1, 0);
    const struct { const char *name; const char *before; } boxes[] = {
        {"psn_all", "共"}, {"psn_c2", "人 (高級"}, {"psn_c3", "，中級"}, {"psn_c4", "，初級"}};
    // Labels and boxes alternate from column 1: the four pairs take columns 1 to 8 and the closing
    // bracket column 9. The names box above spans columns 1 to 9 to match.
    int col = 1;
    for (const auto &b : boxes) {
        g->addWidget(label(p, QString::fromUtf8(b.before)), 1, col++);
        g->addWidget(lineEdit(p, b.name, 4), 1, col++);
    }
    g->addWidget(label(p, QStringLiteral(")")), 1, col);
    g->addWidget(label(p, QStringLiteral("最高維護用電場所處數:")), 2, 0);
    g->addWidget(lineEdit(p, "places", 6), 2, 1);
    g->addWidget(label(p, QStringLiteral("處")), 2, 2);
    g->setRowStretch(3, 1);
}

void staffs_print::buildPage5(QWidget *p)
{
    auto *v = new QVBoxLayout(p);
    v->addWidget(applicationBlock(p, false));
    auto *g = new QGridLayout;
    const QStringList reasons{QStringLiteral("營業地址"), QStringLiteral("公司組織負責人"), QStringLiteral("資本額"),
                              QStringLiteral("維護範圍"), QStringLiteral("電機技師"),     QStringLiteral("技術員"),
                              QStringLiteral("印鑑"),     QStringLiteral("其它")};
    QCheckBox *other = nullptr;
    for (int i = 0; i < reasons.size(); ++i) {
        auto *c = new QCheckBox(reasons[i], p);
        c->setObjectName(QStringLiteral("chk_reason%1").arg(i + 1));
        // Four reasons to a row: index 5 goes to row 1, column 1, and is named chk_reason6.
        g->addWidget(c, i / 4, i % 4);
        // Overwritten on each pass, so after the loop it points to the last box, "其它", which
        // enables the free text below. That reason must therefore stay last in the list.
        other = c;
    }
    v->addLayout(g);
    auto *text = lineEdit(p, "other_reason", 60);
    text->setEnabled(false);
    v->addWidget(text);
    connect(other, &QCheckBox::toggled, text, &QWidget::setEnabled);
    v->addStretch(1);
}

// Builds the company details and, below them, the old and new staff counts. Only the tracked boxes
// and the two option groups raise m_p6Updated; the count boxes do not, and p6_save() does not read
// them either.
void staffs_print::buildPage6(QWidget *p)
{
    auto *g = new QGridLayout(p);
    // editingFinished also comes when the focus merely leaves a box, so the text is compared with
    // the last one noted in "entered", and only a difference counts as an edit.
    const auto track = [this](QLineEdit *e) {
        e->setProperty("entered", e->text());
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->text() != e->property("entered").toString()) {
                e->setProperty("entered", e->text());
                // Index 5 is page 6; the flag is raised only while that page is in front.
                if (m_pf->currentIndex() == 5)
                    m_p6Updated = true;
            }
        });
    };
    int r = 0;
    // Adds a caption and a tracked box on row r, then moves r to the next row.
    const auto text = [&](const char *name, const QString &caption, int maxLength) {
        g->addWidget(label(p, caption), r, 0);
        auto *e = lineEdit(p, name, maxLength);
        g->addWidget(e, r++, 1, 1, 3);
        track(e);
        return e;
    };
    text("co_name", QStringLiteral("公司名稱(&M):"), 60);
    text("address", QStringLiteral("營業地址:"), 80);
    text("contact", QStringLiteral("負責人:"), 20);
    g->addWidget(label(p, QStringLiteral("性別:")), r, 0);
    auto *sex = options(p, "sex", {QStringLiteral("男"), QStringLiteral("女")});
    g->addWidget(sex, r++, 1);
    text("birthday", QStringLiteral("生日:"), 9);
    text("master_id", QStringLiteral("身分證字號:"), 10);
    g->addWidget(label(p, QStringLiteral("組織型態:")), r, 0);
    auto *type = options(p, "type", {QStringLiteral("獨資"), QStringLiteral("合夥"), QStringLiteral("公司"), QStringLiteral("其他")});
    g->addWidget(type, r++, 1, 1, 3);
    QLineEdit *amount = text("amount", QStringLiteral("資本額:"), 12);
    // Accepts digits only, at most 12, and also an empty box.
    amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), amount));
    // text() has already moved r on, so the unit label belongs on r - 1, beside the amount.
    g->addWidget(label(p, QStringLiteral("元整")), r - 1, 4);
    text("work_area", QStringLiteral("限維護區域:"), 60);
    text("master_add", QStringLiteral("住址:"), 80);
    // A group has no "entered" text to compare, so each interactive change on this page counts as
    // an edit.
    for (auto *group : {sex, type})
        connect(group, &ui::Mireloptiongroup::interactiveChange, this, [this] {
            if (m_pf->currentIndex() == 5)
                m_p6Updated = true;
        });

    g->addWidget(label(p, QStringLiteral("(原)")), r, 1);
    g->addWidget(label(p, QStringLiteral("(新)")), r++, 2);
    g->addWidget(label(p, QStringLiteral("電機技師姓名:")), r, 0);
    g->addWidget(lineEdit(p, "c1_names"), r, 1);
    g->addWidget(lineEdit(p, "c1_names_n"), r++, 2);
    const struct { const char *name; const char *caption; } counts[] = {
        {"psn_all", "電氣技術員人數: 共"}, {"psn_c2", "(高級"}, {"psn_c3", "，中級"}, {"psn_c4", "，初級"},
        {"places", "最高維護用電場所處數:"}};
    for (const auto &c : counts) {
        g->addWidget(label(p, QString::fromUtf8(c.caption)), r, 0);
        // Each count gets two boxes: the plain name in column 1 for the old value, the name with
        // "_n" in column 2 for the new one.
        for (bool fresh : {false, true}) {
            // The temporary byte array lives until the end of this statement. That is enough
            // because lineEdit() copies the name into the object name at once; the pointer must
            // not be kept.
            auto *e = lineEdit(p, fresh ? (QLatin1String(c.name) + QStringLiteral("_n")).toLatin1().constData() : c.name, 4);
            e->setValidator(new QIntValidator(0, 9999, e));
            g->addWidget(e, r, fresh ? 2 : 1);
            const QString n = QLatin1String(c.name);
            // An edit of one of the three grade counts recomputes the places of its own column
            // only.
            if (n == QLatin1String("psn_c2") || n == QLatin1String("psn_c3") || n == QLatin1String("psn_c4"))
                connect(e, &QLineEdit::editingFinished, this, [this, fresh] { recomputePlaces(fresh); });
        }
        ++r;
    }
    g->setRowStretch(r, 1);
}

// Reads the three grade counts of one column and writes the resulting maximum to that column's
// places box. With newColumn set, "psn_c2" becomes "psn_c2_n" and the result goes to "places_n".
// Blank or missing counts enter as 0.
void staffs_print::recomputePlaces(bool newColumn)
{
    const QString s = newColumn ? QStringLiteral("_n") : QString();
    const auto box = [&](const char *name) { return qobject_cast<QLineEdit *>(control(6, QLatin1String(name) + s)); };
    if (QLineEdit *places = box("places"))
        places->setText(QString::number(maximumPlaces(number(box("psn_c2")), number(box("psn_c3")), number(box("psn_c4")))));
}

void staffs_print::buildPage7(QWidget *p)
{
    auto *v = new QVBoxLayout(p);
    m_grid = new QTableWidget(p);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setColumnCount(ColCount);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("原職稱"), QStringLiteral("原技術員姓名"), QStringLiteral("..."),
                                       QStringLiteral("職稱"), QStringLiteral("技術員姓名"), QStringLiteral("性別"),
                                       QStringLiteral("..."), QStringLiteral("出生日期"), QStringLiteral("身分證字號"),
                                       QStringLiteral("資格證件字號"), QStringLiteral("連絡電話"), QStringLiteral("通訊地址")});
    m_grid->setColumnWidth(ColPick, 28);
    m_grid->setColumnWidth(ColCalendar, 28);
    v->addWidget(m_grid);
    // cellChanged also comes when code sets an item, so the filling functions hold m_filling up to
    // keep gridEdited() from taking that as user input.
    connect(m_grid, &QTableWidget::cellChanged, this, &staffs_print::gridEdited);
}

// Makes one grid row per selected technician, with row number and index in m_sel being the same.
void staffs_print::fillGrid()
{
    m_filling = true;
    m_grid->setRowCount(int(m_sel.size()));
    for (int row = 0; row < m_sel.size(); ++row) {
        auto *pick = new QPushButton(QStringLiteral("..."), m_grid);
        pick->setObjectName(QStringLiteral("pick%1").arg(row));
        // The row number is captured by value here and in the handlers below, so rows must not be
        // sorted, moved or removed while these widgets exist.
        connect(pick, &QPushButton::clicked, this, [this, row] { pickRow(row); });
        m_grid->setCellWidget(row, ColPick, pick);
        auto *cal = new QPushButton(QStringLiteral("..."), m_grid);
        cal->setObjectName(QStringLiteral("calendar%1").arg(row));
        connect(cal, &QPushButton::clicked, this, [this, row] { birthdayRow(row); });
        m_grid->setCellWidget(row, ColCalendar, cal);
        auto *cls = new QComboBox(m_grid);
        cls->addItems(technicianClasses());
        m_grid->setCellWidget(row, ColNClass, cls);
        // activated comes only from a choice by the user, so setting the index in fillGridRow()
        // does not mark page 7 as changed.
        connect(cls, &QComboBox::activated, this, [this, row, cls] {
            m_sel[row].n_class = cls->currentText();
            m_p7Updated = true;
        });
        auto *sex = new QComboBox(m_grid);
        sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
        m_grid->setCellWidget(row, ColNSex, sex);
        connect(sex, &QComboBox::activated, this, [this, row, sex] {
            // The box counts from 0 and the record from 1: index 0 is stored as 1, index 1 as 2.
            m_sel[row].n_sex = sex->currentIndex() + 1;
            m_p7Updated = true;
        });
        fillGridRow(row);
    }
    m_filling = false;
}

// Redraws one row from m_sel. The fields of the new technician are open for editing only when one
// has been picked; the original class and name are always editable.
void staffs_print::fillGridRow(int row)
{
    // The earlier state is put back at the end, because fillGrid() calls this while already
    // filling. Simply clearing the flag would drop the guard after the first row.
    const bool wasFilling = m_filling;
    m_filling = true;
    const SelStaff &s = m_sel[row];
    const bool picked = s.hasNew();
    const auto set = [&](int col, const QString &text, bool editable) {
        auto *item = new QTableWidgetItem(text);
        item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
        // The grid takes ownership of the new item and deletes the one it replaces.
        m_grid->setItem(row, col, item);
    };
    set(ColClass, s.cls, true);
    set(ColName, s.name, true);
    set(ColNName, s.n_name, picked);
    set(ColNBirthday, common::dtoc9(s.n_birthday), picked);
    set(ColNIdNo, s.n_id_no, picked);
    set(ColNCertNo, s.n_cert_no, picked);
    set(ColNTel, s.n_tel, picked);
    set(ColNAddress, s.n_address, picked);
    if (auto *cls = qobject_cast<QComboBox *>(m_grid->cellWidget(row, ColNClass))) {
        // A class not in the list gives -1 from indexOf(), which shows an empty box, just as for a
        // row without a new technician.
        cls->setCurrentIndex(picked ? technicianClasses().indexOf(s.n_class) : -1);
        cls->setEnabled(picked);
    }
    if (auto *sex = qobject_cast<QComboBox *>(m_grid->cellWidget(row, ColNSex))) {
        // Only 1 and 2 have an entry: 2 selects index 1, and another value leaves the box empty.
        sex->setCurrentIndex(picked && (s.n_sex == 1 || s.n_sex == 2) ? s.n_sex - 1 : -1);
        sex->setEnabled(picked);
    }
    if (QWidget *cal = m_grid->cellWidget(row, ColCalendar))
        cal->setEnabled(picked);
    m_filling = wasFilling;
}

// Carries a typed cell back into m_sel, where printing and saving read it. Changes made by code
// and rows outside the selection are ignored.
void staffs_print::gridEdited(int row, int column)
{
    if (m_filling || row < 0 || row >= m_sel.size())
        return;
    SelStaff &s = m_sel[row];
    const QString text = m_grid->item(row, column) ? m_grid->item(row, column)->text() : QString();
    switch (column) {
    case ColClass: s.cls = text; break;
    case ColName: s.name = text; break;
    case ColNName: s.n_name = text; break;
    // The birthday is shown through dtoc9() and must be read back with its counterpart ctod9().
    case ColNBirthday: s.n_birthday = common::ctod9(text); break;
    case ColNIdNo: s.n_id_no = text; break;
    case ColNCertNo: s.n_cert_no = text; break;
    case ColNTel: s.n_tel = text; break;
    case ColNAddress: s.n_address = text; break;
    // Columns without a text field of their own leave here, before the change flag is raised.
    default: return;
    }
    m_p7Updated = true;
}

// Works as a switch: a row that has a new technician loses it after a confirmation, and a row
// without one gets the technician picked in the other screen. Each path that gives up returns
// before the flag is raised, leaving the row as it was.
void staffs_print::pickRow(int row)
{
    if (row < 0 || row >= m_sel.size())
        return;
    SelStaff &s = m_sel[row];
    if (s.hasNew()) {
        if (!common::Confirm(QStringLiteral("是否要移除已選取的技術員!")))
            return;
        s.setNew(std::nullopt);
    } else {
        const QString id = pickTechnician ? pickTechnician(m_p_no2) : QString();
        if (id.trimmed().isEmpty())
            return;
        const base::Result<std::optional<Technician>> t = findTechnician(m_dataFolder, id);
        if (!t.ok()) {
            common::Alert(t.error());
            return;
        }
        // The id was picked but no such technician was found, so the row stays unchanged and no
        // message appears.
        if (!*t)
            return;
        s.setNew(*t);
    }
    m_p7Updated = true;
    // Redrawing also opens or locks the cells, since that depends on whether the row now has a new
    // technician.
    fillGridRow(row);
}

void staffs_print::birthdayRow(int row)
{
    // Only a new technician's birthday can be set here, matching the calendar button, which is
    // disabled without one.
    if (row < 0 || row >= m_sel.size() || !m_sel[row].hasNew())
        return;
    const QDate d = pickDate ? pickDate(m_sel[row].n_birthday) : QDate();
    if (!d.isValid())
        return;
    m_sel[row].n_birthday = d;
    m_p7Updated = true;
    fillGridRow(row);
}

void staffs_print::buildPage9(QWidget *p)
{
    auto *v = new QVBoxLayout(p);
    v->addWidget(applicationBlock(p, true));
    auto *h = new QHBoxLayout;
    h->addWidget(label(p, QStringLiteral("解雇技術人員姓名：")));
    auto *l = label(p, QString());
    // fillOpening() looks the label up by this name to enter the technicians' names.
    l->setObjectName(QStringLiteral("L_staffs_name"));
    h->addWidget(l, 1);
    v->addLayout(h);
    v->addStretch(1);
}

void staffs_print::buildPage11(QWidget *p)
{
    auto *v = new QVBoxLayout(p);
    v->addWidget(applicationBlock(p, false));
    // Page 12 has a group of the same name with other captions, so it must be looked up together
    // with its page number.
    v->addWidget(options(p, "ActionType", {QStringLiteral("停業"), QStringLiteral("復業")}));
    auto *h = new QHBoxLayout;
    h->addWidget(label(p, QStringLiteral("停業日期：")));
    h->addWidget(dateBox(p, "date_stop_begin", today()));
    h->addWidget(label(p, QStringLiteral("至")));
    h->addWidget(dateBox(p, "date_stop_end", today()));
    h->addWidget(label(p, QStringLiteral("復業日期：")));
    auto *renew = dateBox(p, "date_renew", today());
    renew->setEnabledAll(false);
    h->addWidget(renew);
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);
}

void staffs_print::buildPage12(QWidget *p)
{
    auto *v = new QVBoxLayout(p);
    v->addWidget(applicationBlock(p, false));
    v->addWidget(options(p, "ActionType", {QStringLiteral("換發"), QStringLiteral("補發")}));
    v->addStretch(1);
}

void staffs_print::refresh()
{
    // The PDF button is set after the base class has refreshed, so this setting comes last. It is
    // enabled only when a Ghostscript program is configured.
    ui::Mirelform::refresh();
    if (m_pdf)
        m_pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
}

// Runs one output of the current form: opens the tables, builds the work table, runs the command
// named by kind, then releases everything. A failure to open or build is shown and ends the run
// with the session dropped.
void staffs_print::report(const QString &kind)
{
    const int f = form();
    const QString layout = registrationLayouts().value(f - 1);
    // Dropped in order of dependence: the commands were given a pointer to the data source, and
    // the source was built on the session. The release at the end keeps the same order.
    m_commands.reset();
    m_runData.reset();
    m_runSession = std::make_unique<db::DataSession>();
    m_runSession->settings().deletedHidden = true;
    db::OpenOptions ro;
    // The run only reads the three source tables, so they are opened read-only.
    ro.readOnly = true;
    // staffs and customer are opened under tmp_ names, so code that uses this session must address
    // them by the alias in the second column.
    const struct { const char *table; const char *alias; } opened[] = {
        {"tb_co", "tb_co"}, {"staffs", "tmp_staffs"}, {"customer", "tmp_customer"}};
    for (const auto &o : opened) {
        QString err;
        if (!cases::openDataTable(*m_runSession, m_dataFolder, QLatin1String(o.table), QLatin1String(o.alias), ro, &err)) {
            common::Alert(err);
            m_runSession.reset();
            return;
        }
    }
    const base::Result<db::Table *> work = buildRegistrationWork(*m_runSession, m_dataFolder, f, m_p_no2, m_sel);
    if (!work.ok()) {
        common::Alert(work.error());
        m_runSession.reset();
        return;
    }
    // Made only after the work table has been built, since it reads the alias PrintWork from this
    // session.
    m_runData = std::make_unique<report::TableDataSource>(*m_runSession, QStringLiteral("PrintWork"));
    // Notes by name which tables were open in this run; the list remains after the session itself
    // is gone.
    m_openDuringRun.clear();
    for (const char *alias : {"tb_co", "tmp_staffs", "tmp_customer", "PrintWork"})
        if (m_runSession->isOpen(QLatin1String(alias)))
            m_openDuringRun.append(QLatin1String(alias));

    common::PrintJob job;
    // One layout name gives both files: a layout X is read from X.layout in the reports folder,
    // and its PDF is named X.PDF.
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(layout + QStringLiteral(".layout"));
    // A plain pointer: m_runData keeps the ownership and must live until releaseData() has been
    // called.
    job.data = m_runData.get();
    job.pdfFileName = layout + QStringLiteral(".PDF");
    job.parent = this;
    job.options.frm = this;
    job.options.globals = &common::programGlobals();
    m_commands = std::make_unique<common::PrintCommands>(job);
    if (m_printerChoice)
        m_commands->setPrinterChoice(m_printerChoice);
    // Case is ignored, and a kind other than these three, "Modify" included, falls through to the
    // word for modifying.
    const QString word = kind.compare(QLatin1String("Preview"), Qt::CaseInsensitive) == 0 ? QString::fromLatin1(common::kPreviewWord)
                         : kind.compare(QLatin1String("Print"), Qt::CaseInsensitive) == 0 ? QString::fromLatin1(common::kPrintWord)
                         : kind.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0  ? QString::fromLatin1(common::kPdfWord)
                                                                                           : QString::fromLatin1(common::kModifyWord);
    // The dialog can be destroyed while the command runs. The guarded pointer then turns null, and
    // no member may be touched any more.
    const QPointer<staffs_print> self(this);
    {
        // The inner block ends the guard before the session is reset below, so the layout
        // functions are never left with a pointer to a deleted session.
        const LayoutSessionGuard layoutSession(m_runSession.get());
        (void)m_commands->run(word);   // failures have been shown
    }
    if (!self)
        return;
    // The commands must let go of the data before the source and its session are destroyed.
    m_commands->releaseData();
    m_runData.reset();
    m_runSession.reset();
    refresh();
}

// Settles the pending edits before the dialog closes. It returns true in each case, so neither a
// refused question nor a failed save keeps the dialog open.
bool staffs_print::queryClose()
{
    // A second close request passes at once, without asking or saving again.
    if (m_closingDone)
        return true;
    if (m_p6Updated) {
        if (common::Confirm(QStringLiteral("變更登記事項，是否存入覆蓋原有資料?")))
            p6_save();
        // Lowered after a refusal as well, which discards the page 6 edits.
        m_p6Updated = false;
    }
    // No question here, because p7_save() asks separately for dismissals and for updates.
    if (m_p7Updated)
        p7_save();
    m_closingDone = true;
    return true;
}

// Collects the company fields of page 6 and stores them, asking first whether a new company name
// should be carried over to the customers that bear the old one.
void staffs_print::p6_save()
{
    CompanyChanges c;
    for (const char *f : {"address", "amount", "contact", "birthday", "master_id", "master_add", "work_area"})
        if (auto *e = qobject_cast<QLineEdit *>(control(6, QLatin1String(f))))
            c.texts.insert(QLatin1String(f), e->text());
    // The box is called co_name but its text is stored under the key "name", so it stands outside
    // the loop.
    if (auto *e = qobject_cast<QLineEdit *>(control(6, QStringLiteral("co_name"))))
        c.texts.insert(QStringLiteral("name"), e->text());
    if (auto *g = qobject_cast<ui::Mireloptiongroup *>(control(6, QStringLiteral("type"))))
        c.type = g->value();
    if (auto *g = qobject_cast<ui::Mireloptiongroup *>(control(6, QStringLiteral("sex"))))
        c.sex = g->value();
    bool carry = false;
    const QString newName = c.texts.value(QStringLiteral("name")).trimmed();
    const base::Result<std::optional<CompanyRow>> row = findCompany(m_dataFolder, m_p_no2);
    if (!row.ok()) {
        common::Alert(row.error());
        return;
    }
    // The rename question arises only when the new name is not blank, the company exists and the
    // trimmed names differ: "A " and "A" count as the same.
    if (!newName.isEmpty() && *row && (*row)->name.trimmed() != newName) {
        const base::Result<int> carrying = customersOfName(m_dataFolder, (*row)->name);
        if (!carrying.ok()) {
            common::Alert(carrying.error());
            return;
        }
        // With no customer under the old name, the question is skipped and carry stays false.
        carry = *carrying > 0 && common::Confirm(renameQuestion((*row)->name, newName));
    }
    const base::Status st = saveCompanyChanges(m_dataFolder, m_p_no2, c, carry);
    if (!st.ok())
        common::Alert(st.error());
    m_p6Updated = false;
}

// Handles dismissals first, then updates. The two are independent: a refusal or a failure in the
// first does not stop the second, and an empty list asks nothing.
void staffs_print::p7_save()
{
    const QList<SelStaff> dismissals = dismissalRows(m_sel);
    if (!dismissals.isEmpty() && common::Confirm(dismissalQuestion(dismissals)))
        if (const base::Status st = dismissTechnicians(m_dataFolder, dismissals, today()); !st.ok())
            common::Alert(st.error());
    const QList<SelStaff> updates = updateRows(m_sel);
    if (!updates.isEmpty() && common::Confirm(updateQuestion(updates)))
        if (const base::Status st = updateTechnicians(m_dataFolder, updates); !st.ok())
            common::Alert(st.error());
    m_p7Updated = false;
}

void staffs_print::closeDialog()
{
    // Inside an MDI area the surrounding sub-window is closed, so its frame goes together with the
    // form.
    if (QMdiSubWindow *w = subWindow())
        w->close();
    else
        close();
}

void staffs_print::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeDialog();
        // Escape is used up here and not passed on to the base class, as the dialog is already
        // closing.
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace personnel
