/*
 * Lets the user search customers, gather some of them in a second list and print address labels
 * for the gathered ones. build() creates the controls and wires them. The first show copies the
 * search terms from the opener, and set_lv_cust() fills lv_cust. moveRows() passes the same item
 * objects between lv_cust and lv, while m_editing names the lv row that the contact and tel fields
 * stand for. report() turns the rows of lv into the session table PrintWork and runs the print
 * commands on it. Because those fields are written back late, storeEdits() has to run before the
 * rows are moved, re-chosen or printed.
 */
#include "cases/screens/printcustomerlabel.h"

#include "cases/screens/prjmgr.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/screens/printdialog.h"
#include "db/big5.h"
#include "frame/environment.h"
#include "frame/globals.h"
#include "report/tabledatasource.h"
#include "ui/listlayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

const QString kTitle = QStringLiteral("列印 客戶標籤");
// These two names are the keys under which the column layouts of lv_cust and lv are saved and
// restored; showEvent() and the unloaded handler must use the same pair.
const QString kFoundLayout = QStringLiteral("pcl_lv_cust");
const QString kChosenLayout = QStringLiteral("pcl_lv");
// Both roles are kept on column 0 and hold what the three visible columns don't show: the customer
// id and the telephone text.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTelRole = Qt::UserRole + 1;
// Indexed by the numeric value of LabelState, so the order must follow that enum.
const char *const kStateTexts[] = {"未解約", "已解約", "全部"};

// Removes only space characters at the end; leading blanks and tabs stay. "AB  " gives "AB", and a
// text of nothing but spaces gives an empty string.
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

QTreeWidget *makeList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels({QStringLiteral("客戶名稱 / 用電場所"), QStringLiteral("地址"), QStringLiteral("聯絡人")});
    // A configured size of 0 or less leaves the font size of the list as it is.
    QFont f = list->font();
    if (frame::properties().OleFontSize > 0)
        f.setPointSizeF(frame::properties().OleFontSize);
    list->setFont(f);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    // A click sorts ascending; a further click on the same heading reverses the order.
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
        // The property holds column + 1 because an unset property reads as 0, which thus means
        // "not sorted yet". First click on column 1: 0 is not 2, so ascending, and 2 is stored.
        // Second click: 2 matches and the order was ascending, so descending. A third click is
        // ascending again.
        const bool again = list->property("sortColumn").toInt() == column + 1;
        const Qt::SortOrder order = again && list->property("sortOrder").toInt() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        list->sortItems(column, order);
        // moveRows() reads these two properties to sort a list again after rows have joined it, so
        // they must describe the last sort made here.
        list->setProperty("sortColumn", column + 1);
        list->setProperty("sortOrder", int(order));
    });
    return list;
}

// The item is created without a parent; it belongs to the caller until it is added to a list.
// Column 2 is the contact, which rowChosen() and storeEdits() rely on.
QTreeWidgetItem *makeRow(const LabelRow &row)
{
    auto *item = new QTreeWidgetItem({row.header, row.address, row.contact});
    item->setData(0, kKeyRole, row.custId);
    item->setData(0, kTelRole, row.tel);
    return item;
}

QRadioButton *option(QWidget *parent, QButtonGroup *group, int id, const char *caption, QHBoxLayout *into)
{
    auto *b = new QRadioButton(QString::fromUtf8(caption), parent);
    // The name is built from the group's name and the id, as in "opts_header1", so the group must
    // have its object name before its buttons are made.
    b->setObjectName(group->objectName() + QString::number(id));
    group->addButton(b, id);
    into->addWidget(b);
    return b;
}

} // namespace

print_customer_label::print_customer_label(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("PRINT_CUSTOMER_LABEL"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("print_customer_label"));
    setWindowTitle(kTitle);
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setKeyPreview(true);
    setMinimumSize(914, 300);
    build();
    // The column layouts are written when the form unloads. A failed write is only recorded,
    // without a message to the user, and doesn't keep the other list from being saved.
    connect(this, &ui::Mirelform::unloaded, this, [this] {
        for (const auto &[list, name] : {std::pair{lv_cust, kFoundLayout}, std::pair{lv, kChosenLayout}})
            if (!ui::SaveLvColPosWi(*list, name))
                frame::recordFailure(QStringLiteral("無法寫入清單欄位檔 ") + name);
    });
}

print_customer_label::~print_customer_label()
{
    // The commands were given a raw pointer to m_source, and m_source was made over the PrintWork
    // table, so they are released in that order and the table is closed last.
    m_commands.reset();
    m_source.reset();
    session().close(QStringLiteral("PrintWork"));
}

void print_customer_label::build()
{
    auto *layout = new QVBoxLayout(body());

    auto *search = new QHBoxLayout;
    cust_no = new QLineEdit(body());
    cust_no->setObjectName(QStringLiteral("cust_no"));
    cust_name = new QLineEdit(body());
    cust_name->setObjectName(QStringLiteral("cust_name"));
    auto *noLabel = new QLabel(QStringLiteral("客戶編號(&N):"), body());
    noLabel->setBuddy(cust_no);
    Command_Search = new QPushButton(QStringLiteral(" (&Q)"), body());
    Command_Search->setObjectName(QStringLiteral("Command_Search"));
    Command_Search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Command_Search->setToolTip(QStringLiteral("搜尋過濾"));
    Command_Search->setAutoDefault(false);
    search->addWidget(noLabel);
    search->addWidget(cust_no);
    search->addWidget(new QLabel(QStringLiteral("客戶名稱 / 簡稱:"), body()));
    search->addWidget(cust_name, 1);
    search->addWidget(Command_Search);
    layout->addLayout(search);

    auto *content = new QHBoxLayout;
    content->addWidget(new QLabel(QStringLiteral("列印內容:"), body()));
    const auto group = [this](const char *name) {
        auto *g = new QButtonGroup(this);
        g->setObjectName(QLatin1String(name));
        return g;
    };
    opts_header = group("opts_header");
    opts_address = group("opts_address");
    opts_title = group("opts_title");
    print_dir = group("print_dir");
    // Button ids count from 1 in caption order, and these ids are the numbers kept in
    // LabelSettings. Reordering the captions would change the meaning of settings already stored.
    const auto box = [this, content](QButtonGroup *g, std::initializer_list<const char *> captions) {
        auto *frameBox = new QGroupBox(body());
        auto *row = new QHBoxLayout(frameBox);
        row->setContentsMargins(4, 0, 4, 0);
        int id = 1;
        for (const char *c : captions)
            option(frameBox, g, id++, c, row);
        content->addWidget(frameBox);
    };
    box(opts_header, {"客戶名稱", "用電場所"});
    box(opts_address, {"公司地址", "通訊地址", "用電地址"});
    box(opts_title, {"聯絡人", "承辦人"});
    check_tel1 = new QCheckBox(QStringLiteral("電話一"), body());
    check_tel1->setObjectName(QStringLiteral("check_tel1"));
    check_tel2 = new QCheckBox(QStringLiteral("電話二"), body());
    check_tel2->setObjectName(QStringLiteral("check_tel2"));
    content->addWidget(check_tel1);
    content->addWidget(check_tel2);
    content->addStretch(1);
    layout->addLayout(content);

    auto *lists = new QHBoxLayout;
    lv_cust = makeList(body(), "lv_cust");
    lv = makeList(body(), "lv");
    auto *moves = new QVBoxLayout;
    Command_Add = new QPushButton(body());
    Command_Add->setObjectName(QStringLiteral("Command_Add"));
    Command_Add->setToolTip(QStringLiteral("加入"));
    Command_Add->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    Command_Add->setAutoDefault(false);
    Command_Remove = new QPushButton(body());
    Command_Remove->setObjectName(QStringLiteral("Command_Remove"));
    Command_Remove->setToolTip(QStringLiteral("移除"));
    Command_Remove->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    Command_Remove->setAutoDefault(false);
    moves->addStretch(1);
    moves->addWidget(Command_Add);
    moves->addWidget(Command_Remove);
    moves->addStretch(1);
    auto *chosenSide = new QVBoxLayout;
    chosenSide->addWidget(new QLabel(QStringLiteral("已選之客戶"), body()));
    chosenSide->addWidget(lv, 1);

    auto *edits = new QHBoxLayout;
    contact = new QLineEdit(body());
    contact->setObjectName(QStringLiteral("contact"));
    tel = new QLineEdit(body());
    tel->setObjectName(QStringLiteral("tel"));
    edits->addWidget(new QLabel(QStringLiteral("聯絡人:"), body()));
    edits->addWidget(contact, 2);
    edits->addWidget(new QLabel(QStringLiteral("TEL:"), body()));
    edits->addWidget(tel, 1);
    chosenSide->addLayout(edits);

    auto *printing = new QHBoxLayout;
    begin_label = new QSpinBox(body());
    begin_label->setObjectName(QStringLiteral("begin_label"));
    // The spin box keeps the start position between 1 and kLabelPositions, so report() passes its
    // value on without a check of its own.
    begin_label->setRange(1, kLabelPositions);
    begin_label->setValue(1);
    printing->addWidget(new QLabel(QStringLiteral("從第"), body()));
    printing->addWidget(begin_label);
    printing->addWidget(new QLabel(QStringLiteral("個標籤開始列印"), body()));
    auto *dirBox = new QGroupBox(body());
    auto *dirRow = new QHBoxLayout(dirBox);
    dirRow->setContentsMargins(4, 0, 4, 0);
    // Upright printing is preset on each build, since the direction isn't part of LabelSettings.
    option(dirBox, print_dir, 1, "直印", dirRow)->setChecked(true);
    option(dirBox, print_dir, 2, "橫印", dirRow);
    printing->addWidget(dirBox);
    printing->addStretch(1);
    chosenSide->addLayout(printing);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, body());
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    Command_Print = button("Command_Print", QStringLiteral("列印(&P)"));
    Command_Preview = button("Command_Preview", QStringLiteral("預覽(&V)"));
    Command_Preview->setDefault(true);
    Command_Pdf = button("Command_Pdf", QStringLiteral("產生 P&DF"));
    // PDF output is offered only when a Ghostscript program is configured; this is looked up once,
    // while the form is built.
    Command_Pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
    Command_Cancel = button("Command_Cancel", QStringLiteral("取消列印(&X)"));
    chosenSide->addLayout(buttons);

    lists->addWidget(lv_cust, 1);
    lists->addLayout(moves);
    lists->addLayout(chosenSide, 2);
    layout->addLayout(lists, 1);

    // If the settings can't be read, the user gets the message and the screen goes on with the
    // defaults of LabelSettings.
    const base::Result<LabelSettings> settings = readLabelSettings(m_dataFolder);
    if (!settings.ok())
        common::Alert(settings.error());
    const LabelSettings s = settings.ok() ? *settings : LabelSettings{};
    // The stored choices are applied before the handlers below are connected, so showing them
    // neither writes the settings again nor marks the form as updated. The three numbers must be
    // existing button ids, because button() returns null for an unknown one.
    m_loading = true;
    opts_header->button(s.header)->setChecked(true);
    opts_address->button(s.address)->setChecked(true);
    opts_title->button(s.title)->setChecked(true);
    check_tel1->setChecked(s.tel1);
    check_tel2->setChecked(s.tel2);
    m_loading = false;

    for (QButtonGroup *g : {opts_header, opts_address, opts_title})
        connect(g, &QButtonGroup::idToggled, this, [this](int, bool on) {
            // Changing a choice toggles two buttons, the old one off and the new one on. Only the
            // "on" signal is acted upon, so one change is stored once.
            if (!on || m_loading)
                return;
            settingsChanged();
            setUpdated(true);
        });
    // The direction marks the form as updated but isn't stored with the settings.
    connect(print_dir, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && !m_loading)
            setUpdated(true);
    });
    // The two telephone boxes exclude each other, yet both may be off, which is why they aren't a
    // button group. If the other box was on, unchecking it runs its handler inside this one, so
    // the same settings are stored twice; the values are already final both times.
    connect(check_tel1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            check_tel2->setChecked(false);
        if (!m_loading)
            settingsChanged();
    });
    connect(check_tel2, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            check_tel1->setChecked(false);
        if (!m_loading)
            settingsChanged();
    });
    connect(Command_Search, &QPushButton::clicked, this, &print_customer_label::set_lv_cust);
    connect(Command_Add, &QPushButton::clicked, this, &print_customer_label::addSelected);
    connect(Command_Remove, &QPushButton::clicked, this, &print_customer_label::removeSelected);
    connect(lv_cust, &QTreeWidget::itemDoubleClicked, this, &print_customer_label::addSelected);
    connect(lv, &QTreeWidget::itemDoubleClicked, this, &print_customer_label::removeSelected);
    connect(lv_cust, &QTreeWidget::itemClicked, this, &print_customer_label::renewButtons);
    connect(lv, &QTreeWidget::itemClicked, this, &print_customer_label::renewButtons);
    // Selection and current row can change independently of each other, so both signals lead to
    // rowChosen(). Running it twice does no harm: the second run writes the shown texts back to
    // the row they came from.
    connect(lv, &QTreeWidget::itemSelectionChanged, this, &print_customer_label::rowChosen);
    connect(lv, &QTreeWidget::currentItemChanged, this, &print_customer_label::rowChosen);
    connect(contact, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The limit comes from the last successful search and is measured by db::big5Len, not by
        // the number of characters; a width of 0 means no limit. setText() doesn't emit
        // textEdited, so this handler isn't entered again.
        if (m_contactWidth > 0 && db::big5Len(text) > m_contactWidth) {
            const int at = contact->cursorPosition();
            contact->setText(db::big5Left(text, m_contactWidth));
            // setText() moves the cursor to the end, so the earlier position is put back, but no
            // further than the end of the shortened text.
            contact->setCursorPosition(std::min(at, int(contact->text().size())));
        }
    });
    connect(contact, &QLineEdit::editingFinished, this, &print_customer_label::storeEdits);
    connect(tel, &QLineEdit::editingFinished, this, &print_customer_label::storeEdits);
    connect(Command_Print, &QPushButton::clicked, this, [this] { (void)report(QString::fromLatin1(common::kPrintWord)); });
    connect(Command_Preview, &QPushButton::clicked, this, [this] { (void)report(QString::fromLatin1(common::kPreviewWord)); });
    connect(Command_Pdf, &QPushButton::clicked, this, [this] { (void)report(QString::fromLatin1(common::kPdfWord)); });
    connect(Command_Cancel, &QPushButton::clicked, this, [this] {
        setUpdated(false);
        close();
    });
    // A right click on the preview button runs report() with the modify word instead of opening a
    // menu.
    Command_Preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Command_Preview, &QWidget::customContextMenuRequested, this,
            [this] { (void)report(QString::fromLatin1(common::kModifyWord)); });
    lv_cust->installEventFilter(this);
    // With lv still empty, these two calls disable the edit fields and both move buttons.
    rowChosen();
    renewButtons();
}

void print_customer_label::showEvent(QShowEvent *event)
{
    // Only the first show reads the opener and restores the columns; a later show keeps what the
    // user has typed and arranged.
    if (!m_opened) {
        m_opened = true;
        readOpener();
        ui::RestoreLvColPosWi(*lv_cust, kFoundLayout);
        ui::RestoreLvColPosWi(*lv, kChosenLayout);
    }
    ui::Mirelform::showEvent(event);
}

void print_customer_label::readOpener()
{
    // With another kind of opener, or none, the search fields keep their contents and only the
    // title is renewed.
    if (const auto *manager = qobject_cast<const prjmgr *>(mainform.data())) {
        cust_no->setText(manager->cust_no->text());
        cust_name->setText(manager->cust_name->text());
    }
    setState(state());
}

// LabelState::All leaves the plain title; the other states add their text in brackets, as in "列印
// 客戶標籤 (未解約)".
void print_customer_label::setState(LabelState state)
{
    m_state = state;
    setWindowTitle(state == LabelState::All
                       ? kTitle
                       : kTitle + QStringLiteral(" (") + QString::fromUtf8(kStateTexts[int(state)]) + QLatin1Char(')'));
}

// An opener of type prjmgr takes precedence over m_state, so a state given to setState() lasts
// only until the next search in that case. The combo index is used directly as LabelState, and an
// index outside 0 to 2, such as -1 for no choice, counts as Active.
LabelState print_customer_label::state() const
{
    if (const auto *manager = qobject_cast<const prjmgr *>(mainform.data())) {
        const int i = manager->c_type->currentIndex();
        return i >= 0 && i <= 2 ? LabelState(i) : LabelState::Active;
    }
    return m_state;
}

LabelSettings print_customer_label::currentSettings() const
{
    LabelSettings s;
    // checkedId() is -1 when no button is checked; max() turns that into the first choice.
    s.header = std::max(1, opts_header->checkedId());
    s.address = std::max(1, opts_address->checkedId());
    s.title = std::max(1, opts_title->checkedId());
    s.tel1 = check_tel1->isChecked();
    s.tel2 = check_tel2->isChecked();
    return s;
}

// Stores the whole set of choices, not just the changed one. On failure the user is told, and the
// screen keeps the new choice.
void print_customer_label::settingsChanged()
{
    if (const base::Status stored = storeLabelSettings(m_dataFolder, currentSettings()); !stored.ok())
        common::Alert(stored.error());
}

void print_customer_label::set_lv_cust()
{
    // Reads the state afresh, as the opener's choice may have changed since the last search.
    setState(state());
    const LabelSettings s = currentSettings();
    // Customers already in lv are handed to the search by id, so that it can take them into
    // account.
    QSet<QString> chosen;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        chosen.insert(lv->topLevelItem(i)->data(0, kKeyRole).toString());
    const base::Result<LabelSearchResult> found =
        searchLabelCustomers(m_dataFolder, {cust_no->text(), cust_name->text(), m_state}, s, chosen);
    lv_cust->setUpdatesEnabled(false);
    // The old results are dropped even when the search failed, so the list never shows rows from
    // earlier terms. Deleting them can't leave m_editing dangling, because that points only at
    // rows of lv.
    lv_cust->clear();
    if (found.ok()) {
        QList<QTreeWidgetItem *> items;
        for (const LabelRow &row : found->rows)
            items.append(makeRow(row));
        lv_cust->addTopLevelItems(items);
        m_contactWidth = found->contactWidth;
    }
    lv_cust->setUpdatesEnabled(true);
    renewButtons();
    // The message waits until the list is allowed to repaint and the buttons match its contents.
    if (!found.ok())
        common::Alert(found.error());
}

// Moves the selected rows with their edited texts and hidden data, as the items themselves change
// lists. With nothing selected, no row moves.
void print_customer_label::moveRows(QTreeWidget *from, QTreeWidget *to)
{
    storeEdits();
    // Counts down because taking a row shifts those after it: with rows 1 and 3 selected, 3 goes
    // first and 1 is still at index 1. The rows therefore join an unsorted target in reverse
    // order.
    for (int i = from->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = from->topLevelItem(i);
        if (!item->isSelected())
            continue;
        // The row being edited may be leaving lv, so it is let go first. Otherwise a rowChosen()
        // set off by the removal would write the field texts into it again.
        if (item == m_editing)
            m_editing = nullptr;
        to->addTopLevelItem(from->takeTopLevelItem(i));
        item->setSelected(false);
    }
    // A list sorted by its heading keeps its order.
    if (const int column = to->property("sortColumn").toInt(); column > 0)
        to->sortItems(column - 1, Qt::SortOrder(to->property("sortOrder").toInt()));
    // The fields may still show a row that has left; this picks the row to edit from those
    // remaining in lv.
    rowChosen();
    renewButtons();
}

void print_customer_label::addSelected()
{
    moveRows(lv_cust, lv);
}

void print_customer_label::removeSelected()
{
    moveRows(lv, lv_cust);
}

// The buttons depend on whether the lists have rows, not on a selection.
void print_customer_label::renewButtons()
{
    Command_Add->setEnabled(lv_cust->topLevelItemCount() > 0);
    Command_Remove->setEnabled(lv->topLevelItemCount() > 0);
}

void print_customer_label::rowChosen()
{
    // The texts must go back to the former row before the fields are overwritten below, or the
    // edit would be lost.
    storeEdits();
    QTreeWidgetItem *item = lv->currentItem();
    // The current row counts only while it is selected. If a Ctrl+click deselects current row 2
    // while row 0 stays selected, row 0 is edited; without a selection the fields become empty and
    // disabled.
    if (!item || !item->isSelected())
        item = lv->selectedItems().value(0);
    m_editing = item;
    contact->setEnabled(item != nullptr);
    tel->setEnabled(item != nullptr);
    contact->setText(item ? item->text(2) : QString());
    tel->setText(item ? item->data(0, kTelRole).toString() : QString());
}

// Writes the fields into the list row only, not into the customer's data. It does nothing while no
// row is being edited.
void print_customer_label::storeEdits()
{
    if (!m_editing)
        return;
    m_editing->setText(2, withoutTrailingBlanks(contact->text()));
    m_editing->setData(0, kTelRole, withoutTrailingBlanks(tel->text()));
}

// Takes the rows of lv in their displayed order, selected or not, so sorting the list also changes
// the order handed to printing.
QList<LabelRow> print_customer_label::chosenRows() const
{
    QList<LabelRow> rows;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lv->topLevelItem(i);
        rows.append({item->data(0, kKeyRole).toString(), item->text(0), item->text(1), item->text(2),
                     item->data(0, kTelRole).toString()});
    }
    return rows;
}

QString print_customer_label::layoutName() const
{
    // Only id 2 gives the horizontal layout; anything else, including no choice, gives the
    // vertical one.
    return print_dir->checkedId() == 2 ? QStringLiteral("客戶標籤(橫)") : QStringLiteral("客戶標籤(直)");
}

base::Status print_customer_label::report(const QString &word)
{
    // An edit may still stand only in the fields; chosenRows() reads the list items, so it has to
    // be stored first.
    storeEdits();
    const QString name = layoutName();
    const base::Result<db::Table *> work = makeLabelWork(session(), chosenRows(), begin_label->value());
    if (!work.ok()) {
        common::Alert(work.error());
        return work.failure();
    }
    // The previous commands hold a pointer to the previous source, so they must go before m_source
    // is replaced.
    m_commands.reset();
    m_source = std::make_unique<report::TableDataSource>(session(), QStringLiteral("PrintWork"));
    common::PrintJob job;
    // The layout and the PDF share the base name: "客戶標籤(直)" leads to "客戶標籤(直).layout" in
    // ReportsDir and "客戶標籤(直).PDF".
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(name + QStringLiteral(".layout"));
    job.data = m_source.get();
    job.pdfFileName = name + QStringLiteral(".PDF");
    job.options.globals = &common::programGlobals();
    job.options.frm = this;
    job.parent = this;
    m_commands = std::make_unique<common::PrintCommands>(job);
    // An optional hook that can adjust the new commands before they run.
    if (prepareCommands)
        prepareCommands(*m_commands);
    const base::Status done = m_commands->run(word);
    // The work table is closed whether the run succeeded or not, and the caller gets the status of
    // the run.
    session().close(QStringLiteral("PrintWork"));
    return done;
}

void print_customer_label::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Escape goes through the cancel button, so both ways of leaving clear the updated mark
        // before closing. The key isn't passed on to the base class.
        Command_Cancel->click();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

bool print_customer_label::eventFilter(QObject *watched, QEvent *event)
{
    // When the found list gets the focus, its current row is scrolled into view. The event isn't
    // consumed here; the base class decides about it.
    if (watched == lv_cust && event->type() == QEvent::FocusIn && lv_cust->currentItem())
        lv_cust->scrollToItem(lv_cust->currentItem());
    return ui::Mirelform::eventFilter(watched, event);
}

} // namespace cases
