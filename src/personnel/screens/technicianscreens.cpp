/*
 * Shows a company's electrical technicians in a register and carries out its adding, editing,
 * deleting, printing and capacity query. The register opens the other screens through
 * screenOpener, handing over the company key and, for the editor, a technician id. The editor, the
 * picker and the query read these as properties at their first show, not in their constructors, so
 * the opener must set them beforehand. Editor and picker answer with a tag that holds the
 * technician's id, or is empty when nothing was stored or chosen. The register then reads the
 * stored record again and updates its row.
 */
#include "personnel/screens/technicianscreens.h"

#include "cases/screens/prjmgr.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "frame/globals.h"
#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace personnel {

namespace {

// The returned function keeps the bare opener pointer, so it must not be called once that widget
// is gone. The register keeps it as its own screenOpener.
ScreenOpener hubOpener(QWidget *opener)
{
    return [opener](const QString &name, const QVariantMap &args, bool modal) {
        return cases::openHubScreen(name, args, opener, modal);
    };
}

// Fills combo with the companies (shown name, p_no2 as data); chooses the entry of p_no2, or
// the first one when wanted is null.
void fillCompanies(QComboBox *combo, const QString &dataFolder, const std::optional<QString> &wanted)
{
    combo->clear();
    const base::Result<QList<Company>> list = companies(dataFolder);
    if (!list.ok()) {
        // After a failed read the combo stays empty with index -1, which the screens treat as no
        // company chosen.
        common::Alert(list.error());
        return;
    }
    for (const Company &c : *list)
        combo->addItem(c.name, c.p_no2);
    if (!wanted) {
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
        return;
    }
    // Adding the first item to an empty combo makes Qt select it, so a key that is not in the list
    // must set -1 explicitly. Otherwise the first company would appear to be the wanted one. With
    // duplicate keys the first match wins.
    int at = -1;
    for (int i = 0; i < combo->count() && at < 0; ++i)
        if (combo->itemData(i).toString() == wanted->trimmed())
            at = i;
    combo->setCurrentIndex(at);
}

// Refuses an edit that makes the text longer than bytes Big5 bytes.
void limitBytes(QLineEdit *edit, int bytes)
{
    // A character takes at least one byte, so this limit alone never cuts a text that would fit;
    // the handler below does the exact check by bytes.
    edit->setMaxLength(bytes);
    // textEdited fires for the user's typing only, so the setText below does not call this handler
    // again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, bytes](const QString &text) {
        QString t = text;
        // Characters are chopped from the end until the bytes fit. With a limit of 8, five Chinese
        // characters of two bytes each make 10 bytes, and one chop leaves four characters in 8
        // bytes.
        while (db::toBig5(t).size() > bytes)
            t.chop(1);
        if (t != text)
            edit->setText(t);
    });
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Keeps Enter in a field from pressing a button when the form stands in a dialog.
    b->setAutoDefault(false);
    return b;
}

// A form inside an MDI area is closed through its frame window, so that the frame goes with it; a
// form without one is closed directly.
void closeScreen(ui::Mirelform *form)
{
    if (QMdiSubWindow *w = form->subWindow())
        w->close();
    else
        form->close();
}

} // namespace

// Builds the list shared by the register and the picker, so both show the same columns and their
// rows can be filled by setTechnicianItem.
QTreeWidget *makeTechnicianList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lv"));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The order is binding: setTechnicianItem puts the name in column 0 and the entries of
    // technicianColumns from column 1 on, and selectedRows reads the class back from column 1.
    list->setHeaderLabels({QStringLiteral("技術人員姓名"), QStringLiteral("級別"), QStringLiteral("性別"),
                           QStringLiteral("出生日期"), QStringLiteral("身分證字號"), QStringLiteral("資格證件字號"),
                           QStringLiteral("聯絡電話"), QStringLiteral("通訊地址"), QStringLiteral("解雇日期")});
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    QFont f = list->font();
    f.setPointSizeF(frame::properties().OleFontSize);
    list->setFont(f);
    // Rows are sorted once per click, as the list's own continuous sorting stays off. A row added
    // or edited later therefore keeps its place until the next click on a title.
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
        QHeaderView *h = list->header();
        const Qt::SortOrder order = list->property("sorted").toBool() && h->sortIndicatorSection() == column
                                            && h->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        list->setProperty("sorted", true);
        h->setSortIndicator(column, order);
        list->sortItems(column, order);
    });
    list->setMinimumSize(640, 260);
    return list;
}

// Writes all columns of a row, so it serves a new row as well as one being refreshed after an
// edit.
void setTechnicianItem(QTreeWidgetItem *item, const Technician &t)
{
    item->setText(0, t.name.trimmed());
    const QStringList columns = technicianColumns(t);
    for (int i = 0; i < columns.size(); ++i)
        item->setText(i + 1, columns[i]);
    // The id travels invisibly with the name column. Editing, deleting, choosing and selectedRows
    // identify the technician by it, never by the shown text.
    item->setData(0, Qt::UserRole, t.id);
}

// ---- staffs ------------------------------------------------------------------------------------

staffs::staffs(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("STAFFS"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("staffs"));
    setWindowTitle(QStringLiteral("電氣技術人員管理"));
    toolbarcontrolstring = QStringLiteral("PD|AT");
    setAutoCenter(false);
    setWritesThrough(true);
    // Must be set before the set_lv call at the end of this constructor, which already asks for
    // the date; calling an empty std::function throws.
    today = [] { return QDate::currentDate(); };
    screenOpener = hubOpener(this);
    auto *outer = new QVBoxLayout(body());
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("隸屬公司"), body()));
    m_company = new QComboBox(body());
    m_company->setObjectName(QStringLiteral("cbo_co"));
    m_company->setMinimumWidth(260);
    top->addWidget(m_company, 1);
    m_showX = new QCheckBox(QStringLiteral("顯示解雇人員"), body());
    m_showX->setObjectName(QStringLiteral("C_show_x"));
    top->addWidget(m_showX);
    outer->addLayout(top);
    m_list = makeTechnicianList(body());
    outer->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    m_add = button(body(), "Cmd_add", QStringLiteral("新增 &A"));
    m_edit = button(body(), "Cmd_edit", QStringLiteral("編輯 &E"));
    m_query = button(body(), "Cmd_query", QStringLiteral("查詢維護家數 &Q"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_query);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // Filled before the signals are connected, so that choosing the first company does not load
    // the list as well as the explicit set_lv below.
    fillCompanies(m_company, m_dataFolder, std::nullopt);
    connect(m_company, &QComboBox::currentIndexChanged, this, [this] { set_lv(); });
    connect(m_showX, &QCheckBox::toggled, this, [this] { set_lv(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { editTechnician(); });
    connect(m_add, &QPushButton::clicked, this, &staffs::addTechnician);
    connect(m_edit, &QPushButton::clicked, this, &staffs::editTechnician);
    connect(m_query, &QPushButton::clicked, this, &staffs::queryCapacity);
    set_lv();
}

QString staffs::companyKey() const
{
    return m_company->currentIndex() >= 0 ? m_company->currentData().toString() : QString();
}

QString staffs::companyShownName() const
{
    return m_company->currentIndex() >= 0 ? m_company->currentText() : QString();
}

// Rebuilds the list from the data for the chosen company and the dismissed-staff option. Clearing
// deletes every row item, so the selection is lost and item pointers held elsewhere become
// invalid. Without a company, or after a failed read, the list stays empty.
void staffs::set_lv()
{
    m_list->clear();
    if (m_company->currentIndex() >= 0) {
        const base::Result<QList<Technician>> rows =
            registerTechnicians(m_dataFolder, companyKey(), m_showX->isChecked(), today());
        if (!rows.ok())
            common::Alert(rows.error());
        else
            for (const Technician &t : *rows)
                setTechnicianItem(new QTreeWidgetItem(m_list), t);
    }
    updateButtons();
}

void staffs::updateButtons()
{
    m_add->setEnabled(m_company->currentIndex() >= 0);
    // The current row can be unselected, for instance after a Ctrl+click on it, so both states are
    // tested; editTechnician makes the same test.
    m_edit->setEnabled(m_list->currentItem() && m_list->currentItem()->isSelected());
}

// Walks the list from top to bottom, so the result follows the shown order and not the order in
// which rows were clicked.
QList<SelStaff> staffs::selectedRows() const
{
    QList<SelStaff> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (!item->isSelected())
            continue;
        SelStaff s;
        s.staffs_id = item->data(0, Qt::UserRole).toString();
        s.name = item->text(0);
        s.cls = item->text(1);
        out.append(s);
    }
    return out;
}

void staffs::addTechnician()
{
    if (m_company->currentIndex() < 0)
        return;
    const std::optional<QString> id =
        screenOpener(QStringLiteral("staffs_edit"), {{QStringLiteral("staffs_id"), QString()}, {QStringLiteral("p_no2"), companyKey()}}, true);
    if (!id || id->isEmpty())
        return;
    // The row is built from the record as stored, and only this row is appended, so the rest of
    // the list keeps its selection and order.
    const base::Result<std::optional<Technician>> t = findTechnician(m_dataFolder, *id);
    if (!t.ok()) {
        common::Alert(t.error());
        return;
    }
    if (*t)
        setTechnicianItem(new QTreeWidgetItem(m_list), **t);
    updateButtons();
}

// Edits the current row only, however many are selected: with rows 2 to 5 selected and row 5
// current, row 5 is opened.
void staffs::editTechnician()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    const std::optional<QString> id =
        screenOpener(QStringLiteral("staffs_edit"), {{QStringLiteral("staffs_id"), key}, {QStringLiteral("p_no2"), companyKey()}}, true);
    if (!id || id->isEmpty())
        return;
    const base::Result<std::optional<Technician>> t = findTechnician(m_dataFolder, *id);
    if (!t.ok()) {
        common::Alert(t.error());
        return;
    }
    // A rebuild of the list while the editor was open would have deleted the item. The pointer is
    // therefore looked up among the present rows before it is used.
    if (*t && m_list->indexOfTopLevelItem(item) >= 0)
        setTechnicianItem(item, **t);
}

void staffs::queryCapacity()
{
    (void)screenOpener(QStringLiteral("staffs_query"), {{QStringLiteral("p_no2"), companyKey()}}, true);
}

void staffs::DeleteData()
{
    QStringList ids;
    for (const SelStaff &s : selectedRows())
        ids.append(s.staffs_id);
    // The number of customers naming these technicians goes into the question, so it must be known
    // before the user confirms.
    const base::Result<int> naming = customersNaming(m_dataFolder, ids);
    if (!naming.ok()) {
        common::Alert(naming.error());
        return;
    }
    if (common::Confirm(deleteQuestion(*naming))) {
        // Goes from the bottom up because removing a row shifts the index of those below it. With
        // rows 1 and 3 selected, removing 3 first leaves row 1 where it was.
        for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *item = m_list->topLevelItem(i);
            if (!item->isSelected())
                continue;
            // Each record is deleted before its row, one at a time. A failure ends the loop: rows
            // already removed stay removed, and the failing one and those above it remain listed.
            const base::Status st = deleteTechnicians(m_dataFolder, {item->data(0, Qt::UserRole).toString()});
            if (!st.ok()) {
                common::Alert(st.error());
                break;
            }
            delete item;
        }
    }
    updateButtons();
}

void staffs::Report()
{
    if (m_showX->isChecked()) {
        common::Alert(QStringLiteral("請先關閉【顯示解雇人員】選項，才能進行列印"));
        return;
    }
    (void)screenOpener(QStringLiteral("staffs_print"), {}, true);
    // The print dialog can write changes to technicians as it closes, so the rows are read again
    // after it returns.
    set_lv();
}

// ---- dialogs with a Tag ---------------------------------------------------------------------------

void TagDialog::closeWith(const QString &tag)
{
    // The tag must be in place before the close, because the close ends the dialog and the tag is
    // its answer.
    setTag(tag);
    closeScreen(this);
}

// Escape counts as cancelling: it empties the tag before closing, and the event goes no further.
// Other keys take the base form's handling.
void TagDialog::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeWith(QString());
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

// ---- staffs_edit ---------------------------------------------------------------------------------

namespace {

// A text box of the editor. The field doubles as the object name by which text() finds the box,
// and width is a limit in Big5 bytes, not characters: 70 holds 35 two-byte characters.
struct TextField
{
    const char *field;
    const char *caption;
    int width;
};

// The name must stay first: the constructor places entry 0 above the class, sex and birthday
// controls and the remaining entries below them.
const TextField kEditTexts[] = {{"name", "技術人員姓名", 8},  {"id_no", "身分證字號", 10}, {"cert_no", "資格證件字號", 32},
                                {"tel", "聯絡電話", 18},      {"address", "通訊地址", 70}};

} // namespace

staffs_edit::staffs_edit(const QString &dataFolder, QWidget *parent)
    : TagDialog(QStringLiteral("STAFFS_EDIT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("staffs_edit"));
    setWindowTitle(QStringLiteral("電氣技術人員編輯"));
    toolbarcontrolstring = QStringLiteral("|DP");
    setWritesThrough(true);
    setMinMaxButtons(false);
    auto *form = new QFormLayout(body());
    const auto addText = [&](const TextField &f) {
        auto *e = new QLineEdit(body());
        e->setObjectName(QLatin1String(f.field));
        limitBytes(e, f.width);
        form->addRow(QString::fromUtf8(f.caption), e);
    };
    addText(kEditTexts[0]);
    m_class = new QComboBox(body());
    m_class->setObjectName(QStringLiteral("class"));
    m_class->addItems(technicianClasses());
    form->addRow(QStringLiteral("級別"), m_class);
    m_sex = new ui::Mireloptiongroup(body(), {QStringLiteral("男"), QStringLiteral("女")});
    m_sex->setObjectName(QStringLiteral("sex"));
    form->addRow(QStringLiteral("性別"), m_sex);
    m_birthday = new ui::Mireldatex(body());
    m_birthday->setObjectName(QStringLiteral("birthday"));
    form->addRow(QStringLiteral("出生日期"), m_birthday);
    for (int i = 1; i < int(std::size(kEditTexts)); ++i)
        addText(kEditTexts[i]);
    m_xDate = new ui::Mireldatex(body());
    m_xDate->setObjectName(QStringLiteral("x_date"));
    form->addRow(QStringLiteral("解雇日期"), m_xDate);
    m_company = new QComboBox(body());
    m_company->setObjectName(QStringLiteral("p_no2"));
    form->addRow(QStringLiteral("隸屬公司"), m_company);
    auto *buttons = new QHBoxLayout;
    m_ok = button(body(), "Cmd_ok", QStringLiteral("確定 &O"));
    m_cancel = button(body(), "Cmd_cancel", QStringLiteral("取消 &X"));
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    form->addRow(buttons);
    connect(m_ok, &QPushButton::clicked, this, &staffs_edit::accept);
    connect(m_cancel, &QPushButton::clicked, this, &staffs_edit::cancel);
}

QLineEdit *staffs_edit::text(const QString &field) const
{
    // Only direct children of the body are searched, so a line edit inside a composed control
    // cannot match. An unknown name gives null, which the callers do not test; they must pass
    // names from kEditTexts.
    return body()->findChild<QLineEdit *>(field, Qt::FindDirectChildrenOnly);
}

void staffs_edit::showEvent(QShowEvent *event)
{
    // Filling waits for the first show because the properties are not yet set during construction.
    // Later shows keep what the user has entered.
    if (!m_opened)
        openEditor();
    ui::Mirelform::showEvent(event);
}

void staffs_edit::openEditor()
{
    if (m_opened)
        return;
    m_opened = true;
    const QString p_no2 = property("p_no2").toString();
    m_id = property("staffs_id").toString().trimmed();
    // The new id is fixed once at opening, so a second try after a failed store writes under the
    // same id.
    if (m_id.isEmpty())
        m_id = common::newId();
    fillCompanies(m_company, m_dataFolder, p_no2);
    // These starting values stay in use when no record has the id, which is the normal case for a
    // new technician.
    Technician t = newTechnician(m_id, p_no2);
    const base::Result<std::optional<Technician>> found = findTechnician(m_dataFolder, m_id);
    if (!found.ok())
        common::Alert(found.error());
    else if (*found)
        t = **found;
    text(QStringLiteral("name"))->setText(t.name);
    // A class that is not in the list gives -1 from indexOf, which max turns into the first class;
    // the cast gives max two arguments of the same type.
    m_class->setCurrentIndex(std::max(0, int(technicianClasses().indexOf(t.cls))));
    // Any stored value other than 2 is shown as 1, and entered() applies the same rule on the way
    // back.
    m_sex->setValue(t.sex == 2 ? 2 : 1);
    m_birthday->setValue(t.birthday);
    text(QStringLiteral("id_no"))->setText(t.id_no);
    text(QStringLiteral("cert_no"))->setText(t.cert_no);
    text(QStringLiteral("tel"))->setText(t.tel);
    text(QStringLiteral("address"))->setText(t.address);
    m_xDate->setValue(t.x_date);
    // For a stored record its own company takes precedence over the one handed in. If that company
    // is not in the list, none is chosen.
    if (found.ok() && *found) {
        int at = -1;
        for (int i = 0; i < m_company->count() && at < 0; ++i)
            if (m_company->itemData(i).toString() == t.p_no2.trimmed())
                at = i;
        m_company->setCurrentIndex(at);
    }
}

Technician staffs_edit::entered() const
{
    Technician t;
    t.id = m_id;
    t.p_no2 = m_company->currentIndex() >= 0 ? m_company->currentData().toString() : QString();
    t.name = text(QStringLiteral("name"))->text();
    t.cls = m_class->currentText();
    t.sex = m_sex->value() == 2 ? 2 : 1;
    t.birthday = m_birthday->boxDate();
    t.id_no = text(QStringLiteral("id_no"))->text();
    t.cert_no = text(QStringLiteral("cert_no"))->text();
    t.tel = text(QStringLiteral("tel"))->text();
    t.address = text(QStringLiteral("address"))->text();
    t.x_date = m_xDate->boxDate();
    return t;
}

// A failed store leaves the dialog open with the entries intact. The id is answered only after
// success, so the opener can read the record back at once.
void staffs_edit::accept()
{
    const base::Status st = storeTechnician(m_dataFolder, entered());
    if (!st.ok()) {
        common::Alert(st.error());
        return;
    }
    closeWith(m_id);
}

void staffs_edit::cancel()
{
    closeWith(QString());
}


// ---- staffs_sel ---------------------------------------------------------------------------------

staffs_sel::staffs_sel(const QString &dataFolder, QWidget *parent)
    : TagDialog(QStringLiteral("STAFFS_SEL"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("staffs_sel"));
    setWindowTitle(QStringLiteral("選取 電氣技術人員"));
    toolbarcontrolstring = QStringLiteral("|PDT");
    setWritesThrough(true);
    setMinMaxButtons(false);
    auto *outer = new QVBoxLayout(body());
    m_list = makeTechnicianList(body());
    outer->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    m_choose = button(body(), "Cmd_select", QStringLiteral("選取 &S"));
    m_end = button(body(), "Cmd_exit", QStringLiteral("結束 &X"));
    buttons->addStretch(1);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_end);
    outer->addLayout(buttons);
    connect(m_choose, &QPushButton::clicked, this, &staffs_sel::choose);
    connect(m_end, &QPushButton::clicked, this, &staffs_sel::leave);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    updateButtons();
}

void staffs_sel::showEvent(QShowEvent *event)
{
    if (!m_opened)
        openPicker();
    ui::Mirelform::showEvent(event);
}

void staffs_sel::openPicker()
{
    if (m_opened)
        return;
    m_opened = true;
    const base::Result<QList<Technician>> rows = companyTechnicians(m_dataFolder, property("p_no2").toString());
    if (!rows.ok())
        common::Alert(rows.error());
    else
        for (const Technician &t : *rows)
            setTechnicianItem(new QTreeWidgetItem(m_list), t);
    updateButtons();
}

void staffs_sel::updateButtons()
{
    const bool chosen = !m_list->selectedItems().isEmpty();
    m_choose->setEnabled(chosen);
    m_end->setEnabled(chosen);
}

// The list allows several selected rows, but only the current one is answered: with three
// selected, the id of the row last made current is returned.
void staffs_sel::choose()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    closeWith(item->data(0, Qt::UserRole).toString());
}

void staffs_sel::leave()
{
    closeWith(QString());
}


// ---- staffs_query --------------------------------------------------------------------------------

namespace {

// Each name serves as the spin box's object name, as the key in m_entered and as the field given
// to writeQuota. The order high, middle, low must match the words, remains and values arrays,
// which are read with the same index.
const char *const kQuotaFields[] = {"qp_h", "qp_m", "qp_l"};

} // namespace

staffs_query::staffs_query(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("STAFFS_QUERY"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("staffs_query"));
    setWindowTitle(QStringLiteral("查詢維護家數"));
    toolbarcontrolstring = QStringLiteral("|DP");
    setAutoCenter(false);
    setWritesThrough(true);
    setMinMaxButtons(false);
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("隸屬公司:"), body()), 0, 0);
    m_company = new QComboBox(body());
    m_company->setObjectName(QStringLiteral("cbo_co"));
    grid->addWidget(m_company, 0, 1, 1, 5);
    // Each call fills three neighbouring columns with caption, box and unit. Column 0 or 3 as
    // start gives two blocks side by side: mt_h at row 2, column 3 has its box in column 4 and its
    // unit in column 5.
    const auto readOnly = [&](const char *name, const QString &caption, const QString &unit, int row, int col) {
        grid->addWidget(new QLabel(caption, body()), row, col);
        auto *e = new QLineEdit(body());
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(70);
        grid->addWidget(e, row, col + 1);
        grid->addWidget(new QLabel(unit, body()), row, col + 2);
    };
    const QString person = QStringLiteral("人");
    const QString sites = QStringLiteral("家");
    readOnly("psns_ee", QStringLiteral("電機技師"), person, 1, 0);
    readOnly("psns_h", QStringLiteral("高級技術員"), person, 2, 0);
    readOnly("psns_m", QStringLiteral("中級技術員"), person, 3, 0);
    readOnly("psns_l", QStringLiteral("初級技術員"), person, 4, 0);
    readOnly("mt_total", QStringLiteral("共維護"), sites, 1, 3);
    readOnly("mt_h", QStringLiteral("高字"), sites, 2, 3);
    readOnly("mt_m", QStringLiteral("中字"), sites, 3, 3);
    readOnly("mt_l", QStringLiteral("初字"), sites, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("每人可維護家數"), body()), 5, 0);
    grid->addWidget(new QLabel(QStringLiteral("尚可維護家數"), body()), 5, 3);
    const QString words[] = {QStringLiteral("高字"), QStringLiteral("中字"), QStringLiteral("初字")};
    const char *const remains[] = {"rm_h", "rm_m", "rm_l"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(words[i], body()), 6 + i, 0);
        auto *q = new QSpinBox(body());
        q->setObjectName(QLatin1String(kQuotaFields[i]));
        q->setRange(0, 999);
        q->setMaximumWidth(70);
        grid->addWidget(q, 6 + i, 1);
        grid->addWidget(new QLabel(sites, body()), 6 + i, 2);
        readOnly(remains[i], words[i], sites, 6 + i, 3);
        const QString field = QLatin1String(kQuotaFields[i]);
        connect(q, &QSpinBox::editingFinished, this, [this, q, field] {
            // editingFinished also fires when the box merely loses focus, so only a value
            // differing from the last one noted is written. The default -1 lies outside the range
            // 0 to 999, so a field without a noted value counts as changed.
            if (q->value() != m_entered.value(field, -1)) {
                // Noted before the write, because a message shown by update_qp takes the focus and
                // can fire the signal again; the repeat then finds nothing changed.
                m_entered.insert(field, q->value());
                update_qp(field, q->value());
            }
        });
    }
    connect(m_company, &QComboBox::currentIndexChanged, this, [this] {
        // While openQuery fills the combo this signal already fires, before the quotas are in
        // their boxes, so it is ignored until then.
        if (m_opened)
            compute();
    });
}

QLineEdit *staffs_query::box(const QString &name) const
{
    return body()->findChild<QLineEdit *>(name, Qt::FindDirectChildrenOnly);
}

QSpinBox *staffs_query::quota(const QString &field) const
{
    // A spin box holds a line edit of its own, but as the search here and in box() stops at direct
    // children, that inner edit is never taken for a figure box.
    return body()->findChild<QSpinBox *>(field, Qt::FindDirectChildrenOnly);
}

void staffs_query::showEvent(QShowEvent *event)
{
    if (!m_opened)
        openQuery();
    ui::Mirelform::showEvent(event);
}

void staffs_query::openQuery()
{
    if (m_opened)
        return;
    fillCompanies(m_company, m_dataFolder, property("p_no2").toString());
    const base::Result<Quotas> q = readQuotas(m_dataFolder);
    if (!q.ok())
        common::Alert(q.error());
    const Quotas quotas = q.ok() ? *q : Quotas();
    const int values[] = {quotas.h, quotas.m, quotas.l};
    for (int i = 0; i < 3; ++i) {
        quota(QLatin1String(kQuotaFields[i]))->setValue(values[i]);
        // Noting the loaded values keeps a visit to a box without a change from writing anything.
        m_entered.insert(QLatin1String(kQuotaFields[i]), values[i]);
    }
    // Set last, unlike in the editor and the picker, because it also releases the company signal;
    // the first computation is the explicit call below.
    m_opened = true;
    compute();
}

// Gathers head counts, maintained sites and quotas first and writes the boxes only when all are
// there, so figures from two computations do not mix.
void staffs_query::compute()
{
    const QString p_no2 = m_company->currentIndex() >= 0 ? m_company->currentData().toString() : QString();
    const QString name = m_company->currentIndex() >= 0 ? m_company->currentText() : QString();
    const base::Result<ClassCounts> counts = activeCounts(m_dataFolder, p_no2);
    if (!counts.ok()) {
        common::Alert(counts.error());
        return;
    }
    // The snapshot is built at the first computation and then reused for other companies and quota
    // changes. As long as it is not built, each computation tries again, and m_snapshotReads
    // counts the tries.
    if (!m_snapshot.built()) {
        ++m_snapshotReads;
        if (const base::Status st = m_snapshot.build(m_dataFolder); !st.ok()) {
            common::Alert(st.error());
            return;
        }
    }
    // The sites are looked up by the company's shown name, whereas the head counts above go by its
    // key, so the combo must show the name unaltered.
    const Maintained mt = m_snapshot.maintained(name);
    // The quotas come from the spin boxes and not from storage, so a value just entered counts at
    // once.
    const Quotas q{quota(QStringLiteral("qp_h"))->value(), quota(QStringLiteral("qp_m"))->value(),
                   quota(QStringLiteral("qp_l"))->value()};
    const Remaining r = remainingCapacity(*counts, q, mt);
    // The parameter hides the method of the same name, hence the explicit this.
    const auto show = [this](const char *box, int n) { this->box(QLatin1String(box))->setText(QString::number(n)); };
    show("psns_ee", counts->ee);
    show("psns_h", counts->h);
    show("psns_m", counts->m);
    show("psns_l", counts->l);
    show("mt_total", mt.total());
    show("mt_h", mt.h);
    show("mt_m", mt.m);
    show("mt_l", mt.l);
    show("rm_h", r.h);
    show("rm_m", r.m);
    show("rm_l", r.l);
}

void staffs_query::update_qp(const QString &field, int value)
{
    const base::Status st = writeQuota(m_dataFolder, field, value);
    if (!st.ok())
        common::Alert(st.error());
    // Runs after a failed write too, so the remaining capacity matches the quota shown in the box.
    compute();
}

} // namespace personnel
