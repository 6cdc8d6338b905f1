/*
 * Runs the dialog that searches for the best contract capacity of a bill and prints the result.
 * Input comes from the bill screen behind mainform; search() leaves its comparison in work2 in the
 * dialog's own session, the grid mirrors that table, and ticks in the grid are written back to it.
 * For a printout, report() opens a separate run session, prepare() fills it with work tables and
 * report variables, and the print commands read both. Summary, detail and capacity chart need a
 * search first, which m_searched records. m_method, taken over in openDialog(), selects columns,
 * layouts and work tables.
 */
#include "tariff/screens/contprint.h"

#include "cases/datatable.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/rocdate.h"
#include "common/statusline.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "report/layout.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "tariff/billsource.h"
#include "tariff/screens/chartimage.h"
#include "tariff/screens/contm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tariff {

namespace {

// The comparison grid's columns in order: caption and work2 field.
struct GridColumn
{
    const char *caption;
    const char *field;
};
// Must stay in the order of GridColumnIndex: the headers are set by position here, while the cells
// are filled and hidden through the enum. The empty caption leaves the header over y_type blank.
const GridColumn kGridColumns[] = {{"列印", "y_printer"}, {"契約容量", "y_c_kw"},   {"基本電費", "y_base"},
                                   {"超約附加電費", "y_over"}, {"", "y_type"},      {"流動電費", "y_ch"},
                                   {"總計電費", "y_addpf"},  {"功率附加費", "y_pfamt"}};
enum GridColumnIndex { cTick, cKw, cBase, cOver, cType, cEnergy, cTotal, cPf };

// Rounds to a whole number and groups it with commas whatever the locale of the machine, so
// 12345.4 reads "12,345". A value that does not convert to an integer reads "0".
QString grouped(const Decimal &v)
{
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    return c.toString(v.rounded(0).toInt().value_or(0));
}

// A field that cannot be read as a number counts as zero, so one bad value does not stop the grid
// from filling.
Decimal numberOf(const db::Table &t, const char *field)
{
    base::Result<Decimal> v = readNumber(t, QLatin1String(field));
    return v.ok() ? v.value() : Decimal();
}

// A copy of src's current row under alias in run: its structure, every field but memos copied
// as stored, memos by value.
base::Status copyRows(db::DataSession &run, const QString &alias, db::Table &src, const QList<int> &recnos)
{
    QString err;
    // The cursor takes the source's structure unchanged, which is what lets the loop below use one
    // field index for both tables.
    db::Table *t = run.createCursor(alias, src.structure(), {}, &err);
    if (!t)
        return base::fail(err);
    // The loop moves the source's record pointer, and the source may be the table an open screen
    // is standing on, so the guard is taken before the first move.
    db::RecordGuard guard(src);
    for (int recno : recnos) {
        // A record number that cannot be reached is passed over, so the copy may hold fewer rows
        // than recnos. A failed append or write, in contrast, ends the copy with an error.
        if (!src.goTo(recno))
            continue;
        if (!t->appendBlank())
            return base::fail(t->lastError());
        // Two lists because the two kinds of field are written differently: stored bytes by field
        // index, memos as values by name. System fields go into neither and stay as appendBlank
        // left them.
        QList<std::pair<int, QByteArray>> raw;
        QList<std::pair<QString, db::Value>> memos;
        for (int i = 0; i < src.structure().count(); ++i) {
            const db::FieldDef &f = src.structure().field(i);
            if (f.system)
                continue;
            if (f.isMemo())
                memos.append({f.name, src.value(i)});
            else
                raw.append({i, src.rawField(i)});
        }
        if (!t->setRawFields(raw) || (!memos.isEmpty() && !t->setValues(memos)))
            return base::fail(t->lastError());
    }
    // Leaves the copy on its first row, since the appends have moved it to the last one.
    t->goTop();
    return base::ok();
}

// The picture object "chart" of a layout: its size in pixels at 150 dots per inch.
QSize chartPixels(const QString &layoutPath)
{
    // Dividing by 25.4 turns millimetres into inches, and int() cuts the fraction: a picture 100
    // mm wide gives 590 pixels (590.55). The first picture named "chart" decides. A layout that
    // does not load, or has no such picture, gives 1200 × 700.
    report::Layout layout;
    QString err;
    if (!report::Layout::load(layoutPath, &layout, &err))
        return QSize(1200, 700);
    for (const report::Band &b : layout.bands)
        for (const report::ReportObject &o : b.objects)
            if (o.type == report::ObjectType::Picture && o.name == QLatin1String("chart"))
                return QSize(int(o.rect.width() / 25.4 * 150), int(o.rect.height() / 25.4 * 150));
    return QSize(1200, 700);
}

} // namespace

cont_print::cont_print(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CONT_PRINT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("cont_print"));
    setWindowTitle(QStringLiteral("列印"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    build();
}

cont_print::~cont_print()
{
    // Released from user to used: the commands hold a plain pointer to the data source, and the
    // data source was built on the run session.
    m_commands.reset();
    m_runData.reset();
    m_runSession.reset();
}

void cont_print::build()
{
    auto *layout = new QVBoxLayout(body());
    auto *searchBox = new QGroupBox(QStringLiteral("最佳契約容量"), body());
    auto *top = new QHBoxLayout(searchBox);
    auto *stepLabel = new QLabel(QStringLiteral("計算區間(&D)"), searchBox);
    m_step = new QSpinBox(searchBox);
    m_step->setObjectName(QStringLiteral("last_range"));
    // 0 can be entered and stands for "no step yet"; search() refuses it.
    m_step->setRange(0, 999);
    m_step->setButtonSymbols(QAbstractSpinBox::NoButtons);
    stepLabel->setBuddy(m_step);
    top->addWidget(stepLabel);
    top->addWidget(m_step);
    top->addWidget(new QLabel(QStringLiteral("KW"), searchBox));
    m_search = new QPushButton(QStringLiteral("計算最佳契約容量(&C)"), searchBox);
    m_search->setObjectName(QStringLiteral("Command_calc"));
    top->addWidget(m_search);
    top->addWidget(new QLabel(QStringLiteral("最佳契約容量"), searchBox));
    m_best = new QLineEdit(searchBox);
    m_best->setObjectName(QStringLiteral("best_c_kw"));
    top->addWidget(m_best);
    top->addWidget(new QLabel(QStringLiteral("KW"), searchBox));
    top->addWidget(new QLabel(QStringLiteral("節省電費"), searchBox));
    m_saving = new QLineEdit(searchBox);
    m_saving->setObjectName(QStringLiteral("save_amt"));
    top->addWidget(m_saving);
    top->addWidget(new QLabel(QStringLiteral("元"), searchBox));
    // These boxes are more than display: saveResult() parses their text back into numbers, so what
    // is written into them must stay plain digits without grouping.
    for (QLineEdit *box : {m_best, m_saving}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setMaximumWidth(110);
    }
    m_save = new QPushButton(searchBox);
    m_save->setObjectName(QStringLiteral("Command_save"));
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_save->setToolTip(QStringLiteral("儲存 最佳契約容量 及 節省電費"));
    // Stays disabled until a search in this dialog succeeds, although the boxes may already show
    // the stored result of the selected record.
    m_save->setEnabled(false);
    top->addWidget(m_save);
    top->addStretch();
    layout->addWidget(searchBox);

    m_grid = new QTableWidget(0, int(std::size(kGridColumns)), body());
    m_grid->setObjectName(QStringLiteral("Grid1"));
    QStringList captions;
    for (const GridColumn &c : kGridColumns)
        captions.append(QString::fromUtf8(c.caption));
    m_grid->setHorizontalHeaderLabels(captions);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Typing into cells is off. The check box in the first column still works, because its item
    // carries the user-checkable flag, and its changes arrive through itemChanged.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);

    auto *printBox = new QGroupBox(QStringLiteral("列印"), body());
    auto *printLayout = new QGridLayout(printBox);
    m_options = new QButtonGroup(this);
    const Printout order[] = {Printout::Cover, Printout::Bills, Printout::BillChart, Printout::Summary,
                              Printout::CapacityChart, Printout::Detail};
    int i = 0;
    // The button ids are the Printout values, not the positions in this list, so the list can be
    // reordered without changing what printout() returns.
    for (Printout p : order) {
        QString caption = printoutCaption(p);
        // The ampersand makes the first character of the caption the button's keyboard shortcut.
        caption.insert(0, QLatin1Char('&'));
        auto *b = new QRadioButton(caption, printBox);
        b->setObjectName(QStringLiteral("Option%1").arg(int(p)));
        m_options->addButton(b, int(p));
        // Fills downwards, three to a column: the fifth entry, i = 4, lands in row 1 of column 1.
        // The advice check box then goes below the second column, and the command buttons span all
        // four rows in column 3.
        printLayout->addWidget(b, i % 3, i / 3);
        ++i;
    }
    m_noAdvice = new QCheckBox(QStringLiteral("不列印建議說明"), printBox);
    m_noAdvice->setObjectName(QStringLiteral("no_rmk"));
    printLayout->addWidget(m_noAdvice, 3, 1);
    auto *buttons = new QVBoxLayout;
    m_preview = new QPushButton(QStringLiteral("預覽(&V)"), printBox);
    m_preview->setObjectName(QStringLiteral("Command_preview"));
    m_preview->setDefault(true);
    m_print = new QPushButton(QStringLiteral("列印(&P)"), printBox);
    m_print->setObjectName(QStringLiteral("Command_print"));
    m_pdf = new QPushButton(QStringLiteral("產生 PDF(&D)"), printBox);
    m_pdf->setObjectName(QStringLiteral("Command_pdf"));
    m_cancel = new QPushButton(QStringLiteral("取消列印(&X)"), printBox);
    m_cancel->setObjectName(QStringLiteral("Command_abort"));
    for (QPushButton *b : {m_preview, m_print, m_pdf, m_cancel})
        buttons->addWidget(b);
    printLayout->addLayout(buttons, 0, 3, 4, 1);
    printLayout->setColumnStretch(2, 1);
    layout->addWidget(printBox);

    // Checked before idToggled is connected, so refresh() does not run while the dialog is still
    // being built; openDialog() calls it later.
    m_options->button(int(Printout::Bills))->setChecked(true);
    // A change of option toggles two buttons, the one left and the one chosen. Reacting to the
    // checked one gives a single refresh.
    connect(m_options, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            refresh();
    });
    // Each change goes straight to the bill screen, from which openDialog() of the next dialog
    // takes its starting step.
    connect(m_step, &QSpinBox::valueChanged, this, [this](int v) {
        if (BillSource *b = billScreen())
            b->setLastRange(v);
    });
    connect(m_search, &QPushButton::clicked, this, [this] {
        if (const base::Status s = search(); !s.ok())
            common::Alert(s.error());
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (const base::Status s = saveResult(); !s.ok())
            common::Alert(s.error());
    });
    // itemChanged also fires when the program sets items, so m_filling keeps fillGrid() from
    // writing every row back to work2.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == cTick)
            tickChanged(item->row());
    });
    connect(m_preview, &QPushButton::clicked, this, [this] { run(common::kPreviewWord); });
    // The preview button has two commands: a click previews, a press of the right button sends the
    // modify word.
    common::onRightPress(m_preview, [this] { run(common::kModifyWord); });
    connect(m_print, &QPushButton::clicked, this, [this] { run(common::kPrintWord); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { run(common::kPdfWord); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
}

// Null when mainform is empty or holds something that is no BillSource, so callers test the result
// before using it.
BillSource *cont_print::billScreen() const
{
    return dynamic_cast<BillSource *>(mainform.data());
}

// Goes two openers up, from this dialog to the bill screen and from there to its own mainform.
// Null if either step finds nothing or a different kind of form.
cont_m *cont_print::recordsScreen() const
{
    auto *bill = qobject_cast<ui::Mirelform *>(mainform.data());
    return bill ? qobject_cast<cont_m *>(bill->mainform.data()) : nullptr;
}

void cont_print::openDialog()
{
    // A widget can receive several show events. Without this flag a later one would replace the
    // result of a search with the stored figures.
    if (m_opened)
        return;
    m_opened = true;
    const QString name = property("calc_name").toString().trimmed();
    setWindowTitle(name + QStringLiteral(" 列印"));
    if (BillSource *b = billScreen()) {
        m_method = b->bill().method;
        m_classLetter = b->bill().classLetter().toUpper();
        // Without the blocker, setting the step would fire valueChanged and write it back to the
        // bill screen it has just come from.
        const QSignalBlocker block(m_step);
        m_step->setValue(b->lastRange());
    }
    double best = 0, saving = 0;
    if (cont_m *m = recordsScreen()) {
        // The stored capacity and saving are read from the text of columns 4 and 5 of the first
        // selected record. With no selection, or with blank text, both are 0.
        const QList<QTreeWidgetItem *> selected = m->records()->selectedItems();
        if (!selected.isEmpty()) {
            best = selected.first()->text(4).trimmed().toDouble();
            saving = selected.first()->text(5).trimmed().toDouble();
        }
    }
    m_best->setText(QString::number(best, 'f', 2));
    // The conversion cuts the fraction, so a stored 1234.7 shows as 1234.
    m_saving->setText(QString::number(qint64(saving)));
    // Must come after m_method has been taken from the bill screen, because the method decides
    // which columns are hidden.
    setColumns();
    refresh();
}

void cont_print::showEvent(QShowEvent *event)
{
    // Runs before the base class handles the event, so the title, boxes and columns are set when
    // the dialog first appears.
    openDialog();
    ui::Mirelform::showEvent(event);
}

void cont_print::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

bool cont_print::queryClose()
{
    if (!ui::Mirelform::queryClose())
        return false;
    // The rows carry record numbers of work2, so they go before the table is closed.
    m_grid->setRowCount(0);
    for (const char *alias : {kWork2, kWorkBest, kWorkAll})
        session().close(QLatin1String(alias));
    // Makes prepare() refuse the printouts that need a comparison until search() has run again.
    m_searched = false;
    return true;
}

int cont_print::printout() const
{
    // The id is a Printout value and can be cast to one. It would be -1 with no button checked,
    // but build() checks one and the group is exclusive.
    return m_options->checkedId();
}

void cont_print::choosePrintout(int value)
{
    // An unknown value or a disabled option leaves the present choice in place. A real change
    // triggers refresh() through idToggled.
    if (QAbstractButton *b = m_options->button(value); b && b->isEnabled())
        b->setChecked(true);
}

QRadioButton *cont_print::option(int value) const
{
    return qobject_cast<QRadioButton *>(m_options->button(value));
}

void cont_print::refresh()
{
    // Rows in the grid are the sign that there is a comparison, so callers must fill or clear the
    // grid before calling refresh().
    const bool compared = m_grid->rowCount() > 0;
    for (Printout p : {Printout::Summary, Printout::Detail, Printout::CapacityChart})
        m_options->button(int(p))->setEnabled(compared);
    m_noAdvice->setEnabled(printout() == int(Printout::Summary));
    const Printout p = Printout(printout());
    const bool analysis = p == Printout::Summary || p == Printout::Detail || p == Printout::CapacityChart;
    // Disabling a radio button does not uncheck it, so an analysis printout can still be the
    // chosen one without a comparison; the preview is then switched off.
    m_preview->setEnabled(!analysis || compared);
    // Creating a PDF depends on the configured Ghostscript program.
    m_pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
}

// Methods 3 and 4 are the ones with an energy charge. The power factor surcharge needs such a
// method and also a bill that counts the factor, so with methods 1 and 2 both columns are hidden.
void cont_print::setColumns()
{
    const bool timeOfUse = m_method == 3 || m_method == 4;
    const bool pf = billScreen() && billScreen()->bill().powerFactor;
    m_grid->setColumnHidden(cEnergy, !timeOfUse);
    m_grid->setColumnHidden(cPf, !timeOfUse || !pf);
}

base::Status cont_print::search()
{
    BillSource *b = billScreen();
    if (!b || !b->list())
        return base::fail(QStringLiteral("沒有可計算的電費資料"));
    // Returns success although nothing was searched: the message has been shown here, and a
    // failure would make the button's handler show a second one.
    if (m_step->value() == 0) {
        common::Alert(QStringLiteral("請先輸入計算區間"));
        m_step->setFocus();
        return base::ok();
    }
    base::Result<Totals> present = b->presentTotals();
    if (!present.ok())
        return present.failure();
    db::Table *customer = b->customerRow();
    SearchRequest req;
    // The request borrows the bill and the list by pointer; both belong to the bill screen and
    // must outlive the call.
    req.bill = &b->bill();
    req.list = b->list();
    req.step = m_step->value();
    req.presentKw = b->bill().capacity;
    req.present = present.value();
    req.custId = customer ? customer->value(QStringLiteral("cust_id")).toString().trimmed() : QString();
    // Processing events lets the status text repaint during the long search. User input is held
    // back, so the search cannot be started again, nor the dialog closed by a click, halfway
    // through.
    req.status = [this](const QString &text) {
        common::showStatus(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    common::showStatus(QStringLiteral("計算最佳契約容量......"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    base::Result<SearchResult> r = searchBest(session(), req);
    // Restored before the result is checked; otherwise a failed search would leave the wait cursor
    // on the whole application.
    QApplication::restoreOverrideCursor();
    common::showStatus(QString());
    if (!r.ok())
        return r.failure();
    m_best->setText(r.value().best.toString(2));
    m_saving->setText(r.value().saving.rounded(0).toString(0));
    m_searched = true;
    // The grid must be filled before refresh() below, which enables the analysis options by the
    // number of rows.
    fillGrid();
    m_save->setEnabled(true);
    refresh();
    return base::ok();
}

// Rebuilds the grid from work2, one row per record in table order. If the table does not exist the
// grid ends up empty, which refresh() takes as "no comparison".
void cont_print::fillGrid()
{
    db::Table *work2 = session().table(QLatin1String(kWork2));
    m_filling = true;
    m_grid->setRowCount(0);
    if (work2) {
        const bool pf = billScreen() && billScreen()->bill().powerFactor;
        db::RecordGuard guard(work2);
        int row = 0;
        // Ends at the end of the table or when a skip fails, whichever comes first; the row
        // counter moves on together with the record.
        for (bool more = work2->goTop(); more && !work2->eof(); more = work2->skip(), ++row) {
            m_grid->insertRow(row);
            auto *tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            tick->setCheckState(work2->value(QStringLiteral("y_printer")).toDouble() == 1 ? Qt::Checked : Qt::Unchecked);
            // Keeps the record number with the tick, so tickChanged() can find the record without
            // relying on the row's position.
            tick->setData(Qt::UserRole, work2->recno());
            m_grid->setItem(row, cTick, tick);
            // y_addpf contains the surcharge in y_pfamt. A bill that does not count the power
            // factor has it taken out again: 10,500 with a surcharge of 500 shows as 10,000.
            const Decimal total = pf ? numberOf(*work2, "y_addpf") : numberOf(*work2, "y_addpf") - numberOf(*work2, "y_pfamt");
            const std::pair<int, QString> cells[] = {
                {cKw, numberOf(*work2, "y_c_kw").toString()},
                {cBase, grouped(numberOf(*work2, "y_base"))},
                {cOver, grouped(numberOf(*work2, "y_over"))},
                {cType, work2->value(QStringLiteral("y_type")).toString().trimmed()},
                {cEnergy, grouped(numberOf(*work2, "y_ch"))},
                {cTotal, grouped(total)},
                {cPf, grouped(numberOf(*work2, "y_pfamt"))}};
            for (const auto &[column, text] : cells) {
                auto *item = new QTableWidgetItem(text);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setTextAlignment(column == cType ? Qt::Alignment(Qt::AlignCenter) : (Qt::AlignRight | Qt::AlignVCenter));
                m_grid->setItem(row, column, item);
            }
        }
    }
    m_filling = false;
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, cTick);
}

// Carries a tick from the grid into y_printer of the matching work2 record, as 1 or 0. The record
// is found through the number stored in the item.
void cont_print::tickChanged(int row)
{
    db::Table *work2 = session().table(QLatin1String(kWork2));
    QTableWidgetItem *tick = m_grid->item(row, cTick);
    if (!work2 || !tick)
        return;
    // The present capacity's row stays ticked.
    if (row == 0 && tick->checkState() != Qt::Checked) {
        // Setting the tick back would fire itemChanged and enter this method a second time, so the
        // grid's signals are blocked meanwhile.
        const QSignalBlocker block(m_grid);
        tick->setCheckState(Qt::Checked);
    }
    db::RecordGuard guard(work2);
    // The write depends on the move: if goTo fails, setValue is not tried and no other record is
    // changed.
    if (!work2->goTo(tick->data(Qt::UserRole).toInt())
        || !work2->setValue(QStringLiteral("y_printer"), tick->checkState() == Qt::Checked ? 1 : 0))
        common::Alert(QStringLiteral("無法寫入 work2：") + work2->lastError());
}

base::Status cont_print::saveResult()
{
    cont_m *m = recordsScreen();
    if (!m)
        return base::fail(QStringLiteral("找不到電價計算紀錄畫面"));
    // Saves what the boxes show, so the capacity is stored with the two decimals displayed and the
    // saving as a whole number.
    return m->save_calc_result(m_best->text().toDouble(), m_saving->text().toDouble());
}

// Fills the run session with the tables and g with the variables for one printout. On success it
// returns the alias of the main table and the layout path, joined by a newline; report() splits
// them again. On failure the session may be partly filled, and the next report() replaces it.
base::Result<QString> cont_print::prepare(Printout p, db::DataSession &run, report::Globals &g)
{
    BillSource *b = billScreen();
    if (!b || !b->list() || !b->customerRow())
        return base::fail(QStringLiteral("沒有可列印的電費資料"));
    db::Table &list = *b->list();
    db::Table &customer = *b->customerRow();
    const Bill &bill = b->bill();

    // Copies just the row the customer table stands on, so moving in the copy does not move the
    // bill screen's record.
    if (base::Status s = copyRows(run, QStringLiteral("tmp_customer"), customer, {customer.recno()}); !s.ok())
        return s.failure();
    QString err;
    db::OpenOptions ro;
    // Printing takes rows from tb_co and changes nothing in it. The table is opened in the run
    // session and not in the dialog's own.
    ro.readOnly = true;
    db::Table *tbCo = cases::openDataTable(run, m_dataFolder, QStringLiteral("tb_co"), QString(), ro, &err);
    if (!tbCo)
        return base::fail(err);
    const QString coName =
        common::GetCoNameByPno2(run, customer.value(QStringLiteral("p_no2")).toString().trimmed()).toString();
    if (base::Status s = copyRows(run, QStringLiteral("q_co"), *tbCo, companyRows(*tbCo, coName)); !s.ok())
        return s.failure();

    const Period period = b->period();
    g.set(QStringLiteral("e_type"), bill.voltageClass);
    g.set(QStringLiteral("area_con"), recordsScreen() ? recordsScreen()->contactNames() : QString());
    g.set(QStringLiteral("e_name"), b->voltageCaption());
    g.set(QStringLiteral("date"), common::TrDateRange(period.start.year, period.start.month, period.end.year, period.end.month));
    g.set(QStringLiteral("form_type"), formType(m_method, bill.powerFactor));
    // The advice lines are set empty for every printout, so the variables exist even where no
    // advice is printed; the summary case overwrites them.
    for (const char *name : {"rmk_line1", "rmk_line2", "rmk_line3"})
        g.set(QLatin1String(name), QString());

    const QString layout = printoutLayout(p, m_method);
    const QString layoutPath = QDir(frame::properties().ReportsDir).filePath(layout + QStringLiteral(".layout"));
    g.set(QStringLiteral("rpt_file"), layoutPath);
    // The default main table. The two chart cases replace it with their own alias.
    QString alias = QStringLiteral("PrintWork");
    db::Table *work2 = session().table(QLatin1String(kWork2));
    // Used by the printouts that read the comparison. It also covers the pointer: work2 is
    // dereferenced after this check has passed.
    const auto needSearch = [&]() -> base::Status {
        if (!work2 || !m_searched)
            return base::fail(QStringLiteral("請先計算最佳契約容量"));
        return base::ok();
    };
    switch (p) {
    case Printout::Bills: {
        g.set(QStringLiteral("rep"), 1);
        base::Result<db::Table *> w = buildBillsWork(run, list, m_method, bill.powerFactor);
        if (!w.ok())
            return w.failure();
        break;
    }
    case Printout::Detail: {
        if (base::Status s = needSearch(); !s.ok())
            return s.failure();
        g.set(QStringLiteral("rep"), 4);
        // The sources stay in the screen's and the dialog's sessions, while the work table is
        // built in the run session.
        const DetailSources from{&list, work2, session().table(QLatin1String(kWorkBest)),
                                 session().table(QLatin1String(kWorkAll)), bill.capacity};
        base::Result<db::Table *> w = buildDetailWork(run, from, m_method, bill.powerFactor);
        if (!w.ok())
            return w.failure();
        break;
    }
    case Printout::Summary: {
        if (base::Status s = needSearch(); !s.ok())
            return s.failure();
        g.set(QStringLiteral("rep"), 2);
        base::Result<Totals> present = b->presentTotals();
        if (!present.ok())
            return present.failure();
        // The figures of the present contract go out under cus_ names, those of the best candidate
        // under best_ names, so the layout can set them side by side.
        g.set(QStringLiteral("cus_c_kw"), bill.capacity.toString().toDouble());
        g.set(QStringLiteral("cus_tol"), present.value().total.toString().toDouble());
        g.set(QStringLiteral("cus_base"), present.value().base.toString().toDouble());
        g.set(QStringLiteral("cus_over"), present.value().over.toString().toDouble());
        g.set(QStringLiteral("cus_addpf"), present.value().withPf.toString().toDouble());
        base::Result<SummaryBest> best = buildSummaryWork(run, *work2, m_method);
        if (!best.ok())
            return best.failure();
        g.set(QStringLiteral("best_c_kw"), best.value().kw.toString().toDouble());
        g.set(QStringLiteral("best_tol"), best.value().total.toString().toDouble());
        g.set(QStringLiteral("best_base"), best.value().base.toString().toDouble());
        g.set(QStringLiteral("best_over"), best.value().over.toString().toDouble());
        base::Result<Decimal> rate = lineSubsidy(bill, m_classLetter, bill.capacity);
        if (!rate.ok())
            return rate.failure();
        if (!m_noAdvice->isChecked()) {
            // QStringList::value returns an empty string past the end, so a recommendation of two
            // lines leaves the third one blank.
            const QStringList lines = recommendation(bill.capacity, best.value().kw, rate.value());
            for (int i = 0; i < 3; ++i)
                g.set(QStringLiteral("rmk_line%1").arg(i + 1), lines.value(i));
        }
        break;
    }
    case Printout::BillChart:
    case Printout::CapacityChart: {
        const bool bills = p == Printout::BillChart;
        // The monthly chart is drawn from the bill list alone; the capacity chart reads work2 and
        // therefore needs a search.
        if (!bills) {
            if (base::Status s = needSearch(); !s.ok())
                return s.failure();
            g.set(QStringLiteral("rep"), 2);
        }
        base::Result<QString> text = bills ? billChartText(list, m_method) : capacityChartText(*work2);
        if (!text.ok())
            return text.failure();
        alias = bills ? QStringLiteral("price_pic") : QStringLiteral("kw_pic");
        base::Result<db::Table *> w = buildChartWork(run, alias, alias, text.value());
        if (!w.ok())
            return w.failure();
        // The configured temporary folder is used if there is one, else the system's. The process
        // id keeps two running programs apart, as in kw_pic_4711.png, while a repeated chart in
        // the same program reuses the name.
        m_chartFile = QDir(frame::properties().TempDir.isEmpty() ? QDir::tempPath() : frame::properties().TempDir)
                          .filePath(QStringLiteral("%1_%2.png").arg(alias).arg(QCoreApplication::applicationPid()));
        // Drawn at the size of the layout's picture object, so the proportions of the image match
        // its frame.
        if (base::Status s = drawChart(bills ? ChartKind::MonthlyBills : ChartKind::TotalsByCapacity, text.value(),
                                       chartPixels(layoutPath), m_chartFile);
            !s.ok())
            return s.failure();
        g.set(QStringLiteral("chart_file"), m_chartFile);
        break;
    }
    case Printout::Cover: {
        db::Table &qCo = *run.table(QStringLiteral("q_co"));
        // q_co was created by copyRows above, so the pointer can be used directly. Record numbers
        // start at 1.
        QList<int> all;
        for (int i = 1; i <= qCo.recordCount(); ++i)
            all.append(i);
        if (base::Status s = copyRows(run, QStringLiteral("PrintWork"), qCo, all); !s.ok())
            return s.failure();
        break;
    }
    }
    g.set(QStringLiteral("mf_ct_y1"), QString::number(period.start.year));
    g.set(QStringLiteral("mf_ct_m1"), QString::number(period.start.month));
    g.set(QStringLiteral("mf_ct_y2"), QString::number(period.end.year));
    g.set(QStringLiteral("mf_ct_m2"), QString::number(period.end.month));
    g.set(QStringLiteral("mf_ct_c_kw"), bill.capacity.toString().toDouble());
    g.set(QStringLiteral("mf_pf_type"), bill.powerFactor ? 1 : 0);
    // The newline separates the two parts because neither an alias nor a normal path contains one.
    return alias + QLatin1Char('\n') + layoutPath;
}

base::Status cont_print::report(const QString &word)
{
    const Printout p = Printout(printout());
    // The old commands go before the data, session and globals they point to are replaced.
    // Clearing them also tells run() whether this attempt got past prepare().
    m_commands.reset();
    m_runData.reset();
    m_chartFile.clear();
    m_runSession = std::make_unique<db::DataSession>();
    m_runSession->settings().deletedHidden = true;
    // The printout gets its own set, started from the program's globals, so variables set for one
    // report do not reach the program's own.
    m_runGlobals = std::make_unique<report::Globals>(common::programGlobals());
    base::Result<QString> prepared = prepare(p, *m_runSession, *m_runGlobals);
    if (!prepared.ok())
        return prepared.failure();
    const QStringList parts = prepared.value().split(QLatin1Char('\n'));
    m_runData = std::make_unique<report::TableDataSource>(*m_runSession, parts.value(0));

    BillSource *b = billScreen();
    const QString custNo = b && b->customerRow() ? b->customerRow()->value(QStringLiteral("cust_no")).toString() : QString();
    common::PrintJob job;
    job.layoutPath = parts.value(1);
    // The job takes plain pointers to the data source and the globals. The dialog owns both and
    // keeps them after the run, until the next report or its destruction.
    job.data = m_runData.get();
    job.pdfFileName = printoutPdfName(custNo, m_method, b && b->bill().powerFactor, p);
    job.parent = this;
    job.options.frm = this;
    job.options.globals = m_runGlobals.get();
    m_commands = std::make_unique<common::PrintCommands>(job);
    if (m_printerChoice)
        m_commands->setPrinterChoice(m_printerChoice);
    // The commands may run windows of their own, and this dialog can be destroyed meanwhile. The
    // guarded pointer shows that afterwards, and report() then returns without touching a member.
    const QPointer<cont_print> self(this);
    // The tree helpers use the run session just for the duration of the command. The pointer is
    // taken back before the check on self, because that step needs no member.
    common::setTreeSession(m_runSession.get());
    const base::Status s = m_commands->run(word);
    common::setTreeSession(nullptr);
    if (!self)
        return s;
    m_commands->releaseData();
    return s;
}

void cont_print::run(const char *word)
{
    // The commands show their own failures; what fails before them is shown here.
    const base::Status s = report(QString::fromLatin1(word));
    // m_commands is created after prepare() has succeeded, so a null pointer here means the
    // failure has not been shown yet.
    if (!s.ok() && !m_commands)
        common::Alert(s.error());
}

} // namespace tariff
