/*
 * Shows the employee register as a list beside a detail panel and drives an EmployeeBook, which
 * holds the record being edited. The panel is built from kFields, and its controls are bound by
 * name to the fields of the `employee` table. Switching status, picking another line and adding an
 * employee all go through saveIfChanged first and stop if the save does not succeed. m_filling is
 * set while code changes the list, so that the click handler stays quiet. The register is opened
 * on first show, and refresh brings the controls and their enabled state back in line with the
 * book.
 */
#include "personnel/screens/employee.h"

#include "cases/screens/prjmgr.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "report/tabledatasource.h"
#include "ui/boundcontrols.h"
#include "ui/mirelcombobox.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireloptiongroup.h"
#include "ui/mireltextbox.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace personnel {

namespace {

using Kind = ui::BoundKind;

// Upper is a Text box that turns typing into capitals, and Word is an editable combo box whose
// entries come from choices. Sex and Marry are option groups that differ only in their captions.
enum class Control { Text, Upper, Date, Memo, Word, Sex, Marry };

struct FieldRow
{
    // UTF-8, and therefore decoded with fromUtf8 in build.
    const char *caption;
    // The table field to bind to. It also becomes the control's object name, by which fieldControl
    // finds it again.
    const char *field;
    Control control;
};

// The detail panel, in screen order (two caption and control pairs a line; memo alone).
const FieldRow kFields[] = {
    {"員工代碼", "emp_no", Control::Text},        {"員工姓名", "emp_name", Control::Text},
    {"身分證字號", "identity", Control::Upper},   {"性別", "sex", Control::Sex},
    {"婚姻", "marry", Control::Marry},            {"血型", "blood", Control::Text},
    {"教育程度", "education", Control::Text},     {"出生日期", "birthday", Control::Date},
    {"部門", "department", Control::Word},        {"職稱", "position", Control::Word},
    {"到職日", "arriv_date", Control::Date},      {"離職日", "leave_date", Control::Date},
    {"電話", "tel", Control::Text},               {"行動電話", "mobile", Control::Text},
    {"E-mail", "mail", Control::Text},            {"戶籍地址", "addr", Control::Text},
    {"連絡地址", "addr1", Control::Text},         {"轉帳銀行名稱", "bank_name", Control::Text},
    {"銀行帳號", "bank_accno", Control::Text},    {"戶名", "acc_name", Control::Text},
    {"備　　註", "notes", Control::Memo},
};

// Put before a field name to form a control source such as employee.emp_no.
const QString kSource = QStringLiteral("employee.");

QString deleteQuestion()
{
    return QStringLiteral("刪除後所有的聯結此員工之資料將中斷，確定要刪除此員工嗎 ?");
}

QString conflictQuestion()
{
    return QStringLiteral("此員工資料已被其他使用者修改, 是否仍要存檔覆蓋?");
}

} // namespace

employee::employee(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("EMPLOYEE"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("employee"));
    setWindowTitle(QStringLiteral("員工資料登錄"));
    toolbarcontrolstring = QStringLiteral("DP");
    // fillList and report_x both take the day from this function, so the list and the print work
    // judge employment by the same source.
    today = [] { return QDate::currentDate(); };
    screenOpener = [this](const QString &name, const QVariantMap &args) {
        return cases::openHubScreen(name, args, this, true);
    };
    // The book must exist before build, whose handlers call into it; its tables are opened later,
    // in openRegister.
    m_book = std::make_unique<EmployeeBook>(session(), dataFolder, frame::globals().emp_user != 0);
    build();
}

employee::~employee()
{
    // The print commands go first because their job holds a plain pointer to the data source.
    m_print.reset();
    m_printData.reset();
}

void employee::build()
{
    auto *outer = new QHBoxLayout(body());
    auto *left = new QVBoxLayout;
    auto *status = new QHBoxLayout;
    m_employed = new QRadioButton(QStringLiteral("在職"), body());
    m_employed->setObjectName(QStringLiteral("opt_in"));
    m_left = new QRadioButton(QStringLiteral("離職"), body());
    m_left->setObjectName(QStringLiteral("opt_out"));
    m_employed->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->addButton(m_employed);
    group->addButton(m_left);
    // clicked is used because setChecked in chooseStatus does not emit it; the list is therefore
    // filled once per choice and the handlers do not call themselves.
    connect(m_employed, &QRadioButton::clicked, this, [this] { chooseStatus(true); });
    connect(m_left, &QRadioButton::clicked, this, [this] { chooseStatus(false); });
    status->addWidget(m_employed);
    status->addWidget(m_left);
    status->addStretch(1);
    left->addLayout(status);

    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("員工代碼"), QStringLiteral("員工姓名")});
    m_list->setMinimumWidth(220);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    QFont f = m_list->font();
    f.setPointSizeF(frame::properties().OleFontSize);
    m_list->setFont(f);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        QHeaderView *h = m_list->header();
        // The first click on a heading sorts ascending, a second on the same heading descending,
        // and a click on the other heading starts ascending again. showLines clears "sorted", so a
        // refilled list also starts ascending.
        const Qt::SortOrder order = h->sortIndicatorSection() == column && h->sortIndicatorOrder() == Qt::AscendingOrder
                                        && m_list->property("sorted").toBool()
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        m_list->setProperty("sorted", true);
        h->setSortIndicator(column, order);
        m_list->sortItems(column, order);
    });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!m_filling && item)
            selectEmployee(item->data(0, Qt::UserRole).toString());
    });
    left->addWidget(m_list, 1);
    outer->addLayout(left);

    m_panel = new QWidget(body());
    auto *grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int slot = 0;
    // slot counts half lines: slot / 2 is the grid row, and an odd slot goes to the right-hand
    // pair. The twenty paired fields fill slots 0 to 19, so the memo lands on slot 20, which is
    // row 10, and spans the rest of that line.
    for (const FieldRow &r : kFields) {
        const QString field = QLatin1String(r.field);
        QWidget *control = nullptr;
        switch (r.control) {
        case Control::Text:
        case Control::Upper: {
            auto *box = static_cast<ui::Mireltextbox *>(ui::makeBoundControl(Kind::Text, kSource + field, m_panel));
            if (r.control == Control::Upper)
                connect(box, &QLineEdit::textEdited, box, [box](const QString &t) {
                    // textEdited reports only the user's typing, so the setText here does not
                    // trigger it again. setText moves the cursor to the end, hence the saved
                    // position; without it, typing in the middle of the number would jump.
                    if (t != t.toUpper()) {
                        const int at = box->cursorPosition();
                        box->setText(t.toUpper());
                        box->setCursorPosition(at);
                    }
                });
            // These two fields are also the columns of the list, so the line has to follow once a
            // value is entered.
            if (field == QLatin1String("emp_no") || field == QLatin1String("emp_name"))
                box->onUservalid = [this, field] {
                    afterCodeOrName(field);
                    return true;
                };
            control = box;
            break;
        }
        case Control::Date:
            control = ui::makeBoundControl(Kind::Date, kSource + field, m_panel);
            break;
        case Control::Memo:
            control = ui::makeBoundControl(Kind::Memo, kSource + field, m_panel);
            control->setMinimumHeight(60);
            break;
        case Control::Word: {
            auto *combo = new ui::Mirelcombobox(m_panel);
            combo->setEditable(true);
            combo->setControlSource(kSource + field);
            combo->onSetitems = [this, combo, field] {
                // The same entries stay as they are: a list filled again while its popup
                // hands over a choice would lose the choice.
                const QStringList wanted = choices(field);
                QStringList have;
                for (int i = 0; i < combo->count(); ++i)
                    have.append(combo->itemText(i));
                if (have == wanted)
                    return;
                // clear would lose what the box shows, so the text is kept and put back. The
                // blocker keeps the refill from looking like a choice made by the user.
                const QString shown = combo->shownText();
                const QSignalBlocker quiet(combo);
                combo->clear();
                combo->addItems(wanted);
                combo->setShownText(shown);
            };
            combo->onUservalid = [this, field] { afterWord(field); };
            // A choice from the list is stored even when the focus came back first (which
            // takes the chosen text as the value the box was entered with).
            connect(combo, &QComboBox::activated, this, [this, combo, field] {
                db::Table *t = m_book->table();
                const QString chosen = ui::cleanText(combo->shownText());
                // When the record already holds the chosen text there is nothing to store, and the
                // form is not marked as changed.
                if (!t || t->eof() || t->value(field).toString().trimmed() == chosen)
                    return;
                if (const base::Status s = m_book->set(field, chosen); !s.ok()) {
                    common::Alert(s.error());
                    return;
                }
                afterWord(field);
                setUpdated(true);
            });
            control = combo;
            break;
        }
        case Control::Sex:
        case Control::Marry: {
            // The order of the captions matters: enterText addresses the options by number,
            // counting from 1.
            const QStringList captions = r.control == Control::Sex
                                             ? QStringList{QStringLiteral("男"), QStringLiteral("女")}
                                             : QStringList{QStringLiteral("已婚"), QStringLiteral("未婚")};
            auto *options = new ui::Mireloptiongroup(m_panel, captions);
            options->setControlSource(kSource + field);
            control = options;
            break;
        }
        }
        control->setObjectName(field);
        const bool wide = r.control == Control::Memo;
        // A wide control needs a line of its own, so a half-filled line is left as it is and the
        // next one is used.
        if (wide && slot % 2)
            ++slot;
        const int row = slot / 2;
        const int col = (slot % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(r.caption), m_panel), row, col);
        grid->addWidget(control, row, col + 1, 1, wide ? 3 : 1);
        slot += wide ? 2 : 1;
    }
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("新增(&A)"), m_panel);
    m_add->setObjectName(QStringLiteral("Cmd_add"));
    m_past = new QPushButton(QStringLiteral("重要經歷(&B)"), m_panel);
    m_past->setObjectName(QStringLiteral("Cmd_past"));
    m_foster = new QPushButton(QStringLiteral("員工眷屬(&C)"), m_panel);
    m_foster->setObjectName(QStringLiteral("Cmd_foster"));
    m_excel = new QPushButton(QStringLiteral("Excel"), m_panel);
    m_excel->setObjectName(QStringLiteral("Cmd_excel"));
    m_excel->setToolTip(QStringLiteral("轉成 Excel 檔"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_past);
    buttons->addWidget(m_foster);
    buttons->addStretch(1);
    buttons->addWidget(m_excel);
    // With slot at 22 after the memo, the buttons go to row 12, and row 13 below them takes the
    // spare height.
    grid->addLayout(buttons, (slot + 1) / 2 + 1, 0, 1, 4);
    grid->setRowStretch((slot + 1) / 2 + 2, 1);
    connect(m_add, &QPushButton::clicked, this, &employee::addEmployee);
    connect(m_past, &QPushButton::clicked, this, [this] { editMemo(MemoList::Past); });
    connect(m_foster, &QPushButton::clicked, this, [this] { editMemo(MemoList::Foster); });
    connect(m_excel, &QPushButton::clicked, this, &employee::exportToExcel);
    outer->addWidget(m_panel, 1);
}

void employee::showEvent(QShowEvent *event)
{
    // The register is opened here and not in the constructor, so that a failure is reported when
    // the form is shown; the form still appears.
    if (!m_opened) {
        const base::Status s = openRegister();
        if (!s.ok())
            common::Alert(s.error());
    }
    ui::Mirelform::showEvent(event);
}

base::Status employee::openRegister()
{
    if (m_opened)
        return base::ok();
    // Set before the work starts, so a failed opening is not tried again each time the form is
    // shown.
    m_opened = true;
    ui::applyEnvironment(session());
    // If the book does not open, applySelection still runs, leaving the fields disabled.
    if (const base::Status s = m_book->open(); !s.ok()) {
        applySelection();
        return s;
    }
    // The words are read before the list is filled so that choices has them by the first refresh.
    // If reading fails, the list stays empty.
    for (const QString &field : {QStringLiteral("department"), QStringLiteral("position")}) {
        const base::Result<QStringList> words = distinctValues(m_dataFolder, field);
        if (!words.ok())
            return words.failure();
        m_words.insert(field, *words);
    }
    fillList();
    return base::ok();
}

bool employee::showsEmployed() const
{
    return m_employed->isChecked();
}

bool employee::saveIfChanged()
{
    // True means the caller may move to another record. Both sides are asked, because changes can
    // be noted by the form or still be pending in the book.
    if (!updated() && !m_book->hasPending())
        return true;
    return FileSave();
}

void employee::chooseStatus(bool employed)
{
    (employed ? m_employed : m_left)->setChecked(true);
    fillList();
}

void employee::fillList()
{
    // Pending changes are saved first, as the select below takes the book off the current
    // employee.
    if (!saveIfChanged())
        return;
    const base::Result<QList<EmployeeLine>> lines = registerLines(m_dataFolder, showsEmployed(), today());
    if (!lines.ok()) {
        common::Alert(lines.error());
        return;
    }
    showLines(*lines);
    // showLines leaves no line selected, so the book normally gets an empty id here, and refresh
    // then blanks the combo boxes and disables the fields.
    QTreeWidgetItem *chosen = m_list->selectedItems().value(0);
    const base::Status s = m_book->select(chosen ? chosen->data(0, Qt::UserRole).toString() : QString());
    if (!s.ok())
        common::Alert(s.error());
    refresh();
}

void employee::showLines(const QList<EmployeeLine> &lines)
{
    m_filling = true;
    m_list->clear();
    // The lines come in the order registerLines gave them, so the old sort mark would be wrong and
    // is removed.
    m_list->setProperty("sorted", false);
    m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    for (const EmployeeLine &l : lines) {
        auto *item = new QTreeWidgetItem(m_list, {l.code, l.name});
        // The id is stored with the first column and is what ties a line to its employee; sorting
        // or editing the captions does not affect it.
        item->setData(0, Qt::UserRole, l.id);
    }
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
    m_filling = false;
}

QTreeWidgetItem *employee::lineOf(const QString &id) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toString() == id)
            return m_list->topLevelItem(i);
    // Null when the list has no such line. setCurrentItem accepts that and then marks nothing.
    return nullptr;
}

bool employee::selectEmployee(const QString &id)
{
    // Choosing the current employee again neither saves nor reloads, so unsaved input stays in
    // place.
    if (id == m_book->currentId()) {
        if (QTreeWidgetItem *item = lineOf(id))
            m_list->setCurrentItem(item);
        return true;
    }
    if (!saveIfChanged()) {
        // The selection stays on the employee whose changes are still pending.
        m_filling = true;
        m_list->setCurrentItem(lineOf(m_book->currentId()));
        m_filling = false;
        return false;
    }
    if (const base::Status s = m_book->select(id); !s.ok()) {
        common::Alert(s.error());
        return false;
    }
    m_filling = true;
    // The line is looked up by the id the book now holds, not the one asked for, so list and panel
    // show the same employee.
    m_list->setCurrentItem(lineOf(m_book->currentId()));
    m_filling = false;
    refresh();
    return true;
}

void employee::addEmployee()
{
    if (!saveIfChanged())
        return;
    const base::Result<QString> id = m_book->add();
    if (!id.ok()) {
        common::Alert(id.error());
        refresh();
        return;
    }
    m_filling = true;
    // The line starts without code or name; afterCodeOrName fills them in as they are entered.
    auto *item = new QTreeWidgetItem({QString(), QString()});
    item->setData(0, Qt::UserRole, *id);
    m_list->insertTopLevelItem(0, item);
    m_list->setCurrentItem(item);
    m_filling = false;
    // Marking the form changed sends even an untouched new employee through saveIfChanged before
    // another one is chosen.
    setUpdated(true);
    refresh();
    if (QWidget *no = fieldControl(QStringLiteral("emp_no")))
        no->setFocus(Qt::OtherFocusReason);
}

void employee::afterCodeOrName(const QString &field)
{
    QTreeWidgetItem *item = lineOf(m_book->currentId());
    db::Table *t = m_book->table();
    if (!item || !t)
        return;
    const QString value = t->value(field).toString().trimmed();
    // Column 0 shows the code and column 1 the name. The text comes from the record, so the list
    // shows the new value before it is saved.
    item->setText(field == QLatin1String("emp_no") ? 0 : 1, value);
}

QStringList employee::choices(const QString &field) const
{
    db::Table *t = m_book->table();
    // With no record the current value is empty; otherwise it is handed over so that the box can
    // offer it even if it is not among the collected words.
    const QString current = t && !t->eof() ? t->value(field).toString() : QString();
    return choicesWithCurrent(m_words.value(field), current);
}

void employee::afterWord(const QString &field)
{
    db::Table *t = m_book->table();
    if (!t || t->eof())
        return;
    const QString value = t->value(field).toString().trimmed();
    QStringList &words = m_words[field];
    // A new word goes to the front and is offered for the other employees too, for as long as this
    // form lives. Blank and known words are not added.
    if (!value.isEmpty() && !words.contains(value))
        words.prepend(value);
}

void employee::editMemo(MemoList list)
{
    db::Table *t = m_book->table();
    if (!t || t->eof())
        return;
    const QString field = memoListAlias(list);
    const QString stored = t->value(field).toString();
    const std::optional<QString> result = screenOpener(field, {{QStringLiteral("memo"), stored}});
    // The toolbar acts on the active sub-window again, this one.
    if (QMdiSubWindow *sub = subWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    // No result and an unchanged text both end here, so just looking at a list does not mark the
    // employee as changed.
    if (!result || *result == stored)
        return;
    QList<std::pair<QString, db::Value>> values = {{field, *result}};
    // The count is stored along with the memo it comes from, so the two stay in step: three
    // dependants of whom two carry the flag 1 give foster_g 2.
    if (list == MemoList::Foster)
        values.append({QStringLiteral("foster_g"), db::Value(insuredCount(*result))});
    for (const auto &[name, v] : values)
        if (const base::Status s = m_book->set(name, v); !s.ok()) {
            common::Alert(s.error());
            return;
        }
    setUpdated(true);
}

void employee::exportToExcel()
{
    common::FileChoice choice;
    choice.mode = common::FileChoice::Mode::SaveFile;
    choice.caption = QStringLiteral("員工資料檔名");
    choice.start = QDir(frame::properties().XlsDir).filePath(QStringLiteral("員工資料.XLS"));
    choice.filter = QStringLiteral("XLS (*.xls)");
    const QString current = QDir::currentPath();
    const QString path = common::chooseFile(choice);
    // The working directory belongs to the whole process, and a file dialog may change it; putting
    // it back keeps relative paths valid elsewhere.
    QDir::setCurrent(current);
    if (path.isEmpty())
        return;
    const base::Status s = exportEmployees(m_dataFolder, path);
    if (!s.ok()) {
        common::Alert(s.error());
        return;
    }
    common::Alert(QDir::toNativeSeparators(path) + QStringLiteral(" 轉檔完成!"));
}

bool employee::FileSave()
{
    // The question is passed in as a callback, so the user is asked only when the book finds a
    // conflict. Declined is returned without a message, since the user has just answered; Failed
    // shows the book's reason if it has one.
    const EmployeeBook::Saved saved = m_book->save([] { return common::Confirm(conflictQuestion()); });
    if (saved == EmployeeBook::Saved::Declined)
        return false;
    if (saved == EmployeeBook::Saved::Failed) {
        const QString why = m_book->lastError();
        common::Alert(why.isEmpty() ? QStringLiteral("無法存檔!") : QStringLiteral("無法存檔!\n") + why);
        return false;
    }
    // The base class runs last, so after a declined or failed save the form still counts as
    // changed.
    return ui::Mirelform::FileSave();
}

void employee::FileRevert()
{
    // Read before the revert, because an employee that was only added has no record afterwards and
    // its line could no longer be found.
    const QString id = m_book->currentId();
    if (const base::Status s = m_book->revert(); !s.ok())
        common::Alert(s.error());
    ui::Mirelform::FileRevert();
    db::Table *t = m_book->table();
    if (!id.isEmpty() && t && (t->eof() || t->isDeleted() || m_book->currentId() != id)) {
        // An added employee is gone with the revert.
        m_filling = true;
        // Deleting the item also takes it out of the tree. The book is then set to no employee, to
        // match the cleared selection.
        delete lineOf(id);
        m_list->setCurrentItem(nullptr);
        m_filling = false;
        (void)m_book->select(QString());
    } else if (QTreeWidgetItem *item = lineOf(id)) {
        // The line shows the stored code and name again.
        item->setText(0, t->value(QStringLiteral("emp_no")).toString().trimmed());
        item->setText(1, t->value(QStringLiteral("emp_name")).toString().trimmed());
    }
    refresh();
}

void employee::DeleteData()
{
    if (m_book->currentId().isEmpty()) {
        common::Alert(QStringLiteral("請先選取要刪除的員工"));
        return;
    }
    if (!common::Confirm(deleteQuestion()))
        return;
    // Kept from before the removal, since the line is looked up after the book has dropped the
    // record.
    const QString id = m_book->currentId();
    if (const base::Status s = m_book->remove(); !s.ok()) {
        common::Alert(s.error());
        refresh();
        return;
    }
    // The base version is called directly: the record is gone, so the override's save through the
    // book would have nothing to store.
    ui::Mirelform::FileSave();
    m_filling = true;
    QTreeWidgetItem *gone = lineOf(id);
    const int at = gone ? m_list->indexOfTopLevelItem(gone) : -1;
    delete gone;
    // The line that moves up into the gap is chosen, or the one above if the last was deleted. In
    // A, B, C, deleting B selects C and deleting C selects B; deleting the only line leaves none,
    // as topLevelItem(-1) is null.
    QTreeWidgetItem *next = at >= 0 ? (m_list->topLevelItem(at) ? m_list->topLevelItem(at) : m_list->topLevelItem(at - 1)) : nullptr;
    m_list->setCurrentItem(next);
    m_filling = false;
    if (next)
        (void)m_book->select(next->data(0, Qt::UserRole).toString());
    refresh();
}

void employee::Report()
{
    // Saving first lets the print screen work from the stored data, including the latest input.
    if (!saveIfChanged())
        return;
    (void)cases::openHubScreen(QStringLiteral("employee_print"), {}, this, false);
}

void employee::report_x(const QString &word)
{
    // The first of the known layouts is the default, so employeeLayoutStems must not be empty. The
    // extension is added only to be cut off again by the other overload.
    report_x(word, employeeLayoutStems().first() + QStringLiteral(".frx"), nullptr);
}

void employee::report_x(const QString &word, const QString &layoutFile, QWidget *dialog)
{
    const QString stem = QFileInfo(layoutFile).completeBaseName();
    db::SelectGuard back(session());
    // The previous job is dropped before its PrintWork data is built anew: first the commands,
    // then the source they point to.
    m_print.reset();
    m_printData.reset();
    const base::Result<db::Table *> work = buildPrintWork(session(), m_dataFolder, stem, showsEmployed(), today());
    if (!work.ok()) {
        common::Alert(work.error());
        return;
    }
    // Kept in a member, like m_print, because the job stores only a plain pointer to it and both
    // must outlive this call.
    m_printData = std::make_unique<report::TableDataSource>(session(), QStringLiteral("PrintWork"));
    common::PrintJob job;
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(stem);
    job.data = m_printData.get();
    job.pdfFileName = stem + QStringLiteral(".PDF");
    // Messages and windows of the job belong to the print dialog if there is one, otherwise to
    // this form.
    job.parent = dialog ? dialog : this;
    m_print = std::make_unique<common::PrintCommands>(job);
    if (printerChoice)
        m_print->setPrinterChoice(printerChoice);
    (void)m_print->run(word);   // failures have been shown
}

void employee::applySelection()
{
    const bool chosen = !m_book->currentId().isEmpty();
    // Only direct children are switched, as the inner parts of a control follow their parent.
    // Labels stay readable, and adding and exporting need no chosen employee.
    for (QWidget *w : m_panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != m_add && w != m_excel && !qobject_cast<QLabel *>(w))
            w->setEnabled(chosen);
    // Adding needs an open table, so the button stays disabled if the register could not be
    // opened.
    m_add->setEnabled(m_book->table() != nullptr);
}

void employee::refresh()
{
    ui::Mirelform::refresh();
    // An editable combo box can keep the previous employee's text when there is no record to show,
    // so it is blanked explicitly.
    if (m_book->currentId().isEmpty())
        for (auto *combo : m_panel->findChildren<ui::Mirelcombobox *>())
            combo->setShownText(QString());
    applySelection();
}

QWidget *employee::fieldControl(const QString &field) const
{
    // The name alone is not enough: the child must also be a bound control. An unknown field gives
    // null.
    for (QWidget *w : m_panel->findChildren<QWidget *>(field, Qt::FindDirectChildrenOnly))
        if (dynamic_cast<ui::BoundControl *>(w))
            return w;
    return nullptr;
}

void employee::enterText(const QString &field, const QString &text)
{
    QWidget *w = fieldControl(field);
    if (auto *options = qobject_cast<ui::Mireloptiongroup *>(w)) {
        // Options are given by number from 1. Text that is not a number reads as 0 and, like a
        // number past the last option, changes nothing. click sends the choice down the same path
        // as the mouse.
        const int n = text.toInt();
        if (n >= 1 && n <= options->buttonCount())
            options->button(n - 1)->click();
        return;
    }
    ui::enterBoundText(w, text);
}

} // namespace personnel
