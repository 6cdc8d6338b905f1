/*
 * Runs the print dialog of an estimate: it edits the print settings kept in the first WorkBase
 * record, turns WorkBom into the page rows of WorkPrint, and sends those to a preview, a printer,
 * a file or the layout designer. User edits go straight from the controls into the header record,
 * and those that affect the rows also raise needreset. Preview, output and modify pass through
 * withVariables, which fills the report globals, lets dataprepare rebuild WorkPrint when needed,
 * and then runs the step it was given. The tables live in the editor's session, or in a private
 * one when the dialog has no editor. The closing function registers the screen and installs the
 * previewer used by SeReport.
 */
#include "estimating/screens/seprint.h"

#include "catalog/catalog.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/pdffolders.h"
#include "common/pdfmaker.h"
#include "common/screens/designmenu.h"
#include "common/statusline.h"
#include "db/plaindbf.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/decimal.h"
#include "estimating/entry.h"
#include "estimating/estimate.h"
#include "estimating/estimateprint.h"
#include "estimating/printrows.h"
#include "estimating/printtexts.h"
#include "estimating/sereport.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "platform/xlswriter.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "report/textoutput.h"
#include "ui/screenhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace estimating {

namespace {

// The order is part of the stored data: the header keeps the index plus one, so 緊跟 at index 1 is
// stored as 2. Reordering would change the meaning of saved estimates.
const QStringList kPlacements = {QStringLiteral("頁尾"), QStringLiteral("緊跟"), QStringLiteral("不印")};
// Stored as index plus one like the placements, so 換頁 at index 3 is saved as 4.
const QStringList kSpacings = {QStringLiteral("沒間隔"), QStringLiteral("空一行"), QStringLiteral("空二行"),
                               QStringLiteral("換頁")};
const QStringList kOutputs = {QStringLiteral("印表機"), QStringLiteral("文字檔"), QStringLiteral("PDF 檔"),
                              QStringLiteral("Excel 檔"), QStringLiteral("Dbase 檔")};
// Must stay in the order of kOutputs, because the box's current index is compared with these
// values and switched on in output.
enum Output { ToPrinter, ToText, ToPdf, ToWorkbook, ToDbf };

const QString kMissingFile = QStringLiteral("找不到該檔案!");

// Surrounding blanks are ignored, and a folder of that name does not count as a layout.
bool layoutExists(const QString &path)
{
    return !path.trimmed().isEmpty() && QFileInfo(path.trimmed()).isFile();
}

// An empty folder stays empty, so that "" joined with "a.TXT" remains a relative name instead of
// becoming "/a.TXT".
QString ensureSeparator(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

// A number of WorkPrint read from its stored text (0 for blanks).
Decimal numOf(db::Table &t, int field)
{
    // fieldIndex gives a negative index for a field the table lacks; such a column reads as zero.
    if (field < 0)
        return 0;
    // Parsing the stored text avoids a detour through double and its rounding. Text that does not
    // parse counts as zero.
    base::Result<Decimal> d = Decimal::parse(t.rawField(field));
    return d.ok() ? d.value() : Decimal();
}

// Right-aligned in width characters with places decimals; blank when zero or blankWhenZero.
QString column(const Decimal &v, int width, int places, bool blank)
{
    if (blank || v.isZero())
        return QString();
    // Padding only widens: a number longer than width is kept whole, not cut. For example 1234.5
    // with width 12 and 2 places becomes five blanks followed by 1234.50.
    return v.toString(places).rightJustified(width, QLatin1Char(' '));
}

} // namespace

// The order of steps matters: the session must exist before the header is corrected, the corrected
// p_cols is needed to create WorkPrint, and the controls must exist before showHeader fills them.
se_print::se_print(SePrintEditor *editor, QWidget *parent)
    : ui::Mirelform(QStringLiteral("se_print"), parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("列印"));
    setMinMaxButtons(false);
    setSizable(false);
    setAutoCenter(true);
    setKeyPreview(true);
    if (!m_editor) {
        // An empty estimate of its own: the item and header cursors of the catalogue.
        m_own = std::make_unique<db::DataSession>();
        const catalog::Catalog &cat = catalog::Catalog::instance();
        (void)m_own->createCursor(QStringLiteral("WorkBom"), cat.table(QStringLiteral("bom"))->structure());
        // The blank record is needed because header() returns null for an empty table, and without
        // a header no setting could be read or stored.
        db::Table *h = m_own->createCursor(QStringLiteral("WorkBase"), cat.table(QStringLiteral("prj"))->structure());
        if (h && !h->appendBlank())
            common::Alert(h->lastError());
    }
    // The opening corrections, written into the header.
    if (db::Table *h = header()) {
        // These corrections replace unset or too small settings, for instance p_cols 0 by 40 and
        // p_level 0 by 3. They go directly to the record and do not mark the estimate as changed.
        if (headerInt("p_cols") < 10)
            writeHeader("p_cols", db::Value(40));
        if (headerInt("p_b_page") < 1)
            writeHeader("p_b_page", db::Value(1));
        if (headerInt("p_level") < 1)
            writeHeader("p_level", db::Value(3));
        // The value 4 lies beyond the three entries of the placement box, so the box shows no
        // selection until the user picks one. refreshLevelControls treats it as a placement
        // greater than 1 and leaves the spacing free.
        if (headerInt("p_sum_loc") == 0)
            writeHeader("p_sum_loc", db::Value(4));
        if (headerInt("p_sum_loc2") == 0)
            writeHeader("p_sum_loc2", db::Value(4));
        (void)h;
    }
    if (db::Table *bom = ws().table(QStringLiteral("WorkBom")))
        bom->setFilter({});
    if (db::Table *bom = ws().table(QStringLiteral("WorkBom"))) {
        base::Result<db::Table *> wp = createWorkPrint(ws(), *bom, headerInt("p_cols"), 20);
        if (!wp.ok())
            common::Alert(wp.error());
        // Makes WorkBom the current table again, whichever one was left selected by creating
        // WorkPrint.
        ws().select(QStringLiteral("WorkBom"));
    }
    buildControls();
    showHeader();
    OutType->setCurrentIndex(ToPrinter);
    // An estimate without a layout gets the default one from the settings table: folder SeDir, the
    // stored name and the suffix, so "quote" becomes "quote.layout" in that folder. This is the
    // counterpart of saveAsDefault, which stores the bare name. layoutChanged then writes the path
    // into the header and reports a missing file.
    if (ReportForm->text().trimmed().isEmpty()) {
        QString name;
        if (db::Table *se = ws().table(QStringLiteral("se")); se && se->goTop())
            name = se->value(QStringLiteral("reportform")).toString().trimmed();
        ReportForm->setText(ensureSeparator(frame::properties().SeDir) + name + QStringLiteral(".layout"));
        layoutChanged();
    }
    refreshLevelControls();
    refreshButtons();
    // layoutChanged above may have marked the dialog as changed, so the flag is cleared last. Only
    // the dialog's own flag is reset here, not the editor's.
    setUpdated(false);
}

// Releases in reverse order of dependence: the print commands were given a pointer to m_data, and
// m_data reads WorkPrint. The table has to be closed explicitly because an editor's session does
// not end with this dialog.
se_print::~se_print()
{
    m_commands.reset();
    m_data.reset();
    ws().close(QStringLiteral("WorkPrint"));
}

// Without an editor m_own must already be set, which the constructor does before anything else
// asks for the session.
db::DataSession &se_print::ws()
{
    return m_editor ? m_editor->workArea() : *m_own;
}

// Puts WorkBase on its first record, since other code sharing the session may have moved it.
// Returns null when the table is not open or has no record, so callers have to check.
db::Table *se_print::header()
{
    db::Table *h = ws().table(QStringLiteral("WorkBase"));
    if (h && (h->eof() || h->recno() != 1))
        h->goTop();
    return h && !h->eof() ? h : nullptr;
}

// A missing header reads as 0, the same as an unset field. Fractions are cut off by the conversion
// to int.
int se_print::headerInt(const char *field)
{
    db::Table *h = header();
    return h ? int(h->value(QLatin1String(field)).toDouble()) : 0;
}

// A field that the header table lacks is skipped silently, while a refused write is alerted. The
// change flag is left alone, so handlers of user edits call markChanged themselves.
void se_print::writeHeader(const char *field, const db::Value &value)
{
    db::Table *h = header();
    if (!h || h->fieldIndex(QLatin1String(field)) < 0)
        return;
    if (!h->setValue(QLatin1String(field), value))
        common::Alert(h->lastError());
}

// Ignored while showHeader fills the controls, since displaying stored values is not an edit. The
// editor is marked too because the settings are written into its own header record.
void se_print::markChanged()
{
    if (m_showing)
        return;
    setUpdated(true);
    if (m_editor)
        m_editor->setUpdated(true);
}

// Creates the controls first and connects them afterwards. The setting controls use signals that
// only user action raises (textEdited, activated, clicked), so filling them from code does not
// write back into the header.
void se_print::buildControls()
{
    auto *grid = new QGridLayout(body());
    int row = 0;
    auto label = [&](const QString &text, int r, int c) { grid->addWidget(new QLabel(text, body()), r, c); };
    // A maxLength of 0 keeps the line edit's default limit, as wanted for the layout path.
    auto line = [&](const char *name, int maxLength) {
        auto *e = new QLineEdit(body());
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    auto combo = [&](const char *name, const QStringList &entries) {
        auto *c = new QComboBox(body());
        c->setObjectName(QLatin1String(name));
        c->addItems(entries);
        return c;
    };

    label(QStringLiteral("選用表格"), row, 0);
    ReportForm = line("ReportForm", 0);
    ReportForm->setAttribute(Qt::WA_InputMethodEnabled, false);
    ReportForm->setMinimumWidth(360);
    grid->addWidget(ReportForm, row, 1, 1, 3);
    btnChoose = new QPushButton(QStringLiteral("..."), body());
    btnChoose->setObjectName(QStringLiteral("btnChoose"));
    grid->addWidget(btnChoose, row++, 4);

    label(QStringLiteral("報表日期"), row, 0);
    p_date = line("p_date", 16);
    p_date->setAttribute(Qt::WA_InputMethodEnabled, false);
    grid->addWidget(p_date, row, 1);
    label(QStringLiteral("報表編號"), row, 2);
    p_no = line("p_no", 16);
    grid->addWidget(p_no, row++, 3);
    label(QStringLiteral("校對"), row, 0);
    p_checker = line("p_checker", 16);
    grid->addWidget(p_checker, row, 1);
    label(QStringLiteral("編製"), row, 2);
    p_maker = line("p_maker", 12);
    grid->addWidget(p_maker, row++, 3);
    label(QStringLiteral("開始頁次"), row, 0);
    p_b_page = line("p_b_page", 4);
    p_b_page->setInputMask(QStringLiteral("9999"));
    grid->addWidget(p_b_page, row, 1);
    label(QStringLiteral("共幾頁"), row, 2);
    p_pages = line("p_pages", 4);
    p_pages->setInputMask(QStringLiteral("9999"));
    grid->addWidget(p_pages, row++, 3);
    label(QStringLiteral("實際頁數"), row, 0);
    realpages = line("realpages", 4);
    realpages->setReadOnly(true);
    realpages->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(realpages, row++, 1);

    // The level box holds a blank entry, the titles from the comma separated notitle, and another
    // blank entry. With "A,B" the stored p_level is 1 for the first blank, 2 for A, 3 for B and 4
    // for the last blank. Empty parts are dropped, so "A,,B" gives the same numbers.
    QStringList levels{QString()};
    if (db::Table *h = header())
        for (const QString &s : h->value(QStringLiteral("notitle")).toString().trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts))
            levels << s.trimmed();
    levels << QString();
    label(QStringLiteral("另頁加總層為"), row, 0);
    p_level = combo("p_level", levels);
    grid->addWidget(p_level, row++, 1);
    label(QStringLiteral("總計項目的列印位置"), row, 0);
    p_sum_loc = combo("p_sum_loc", kPlacements);
    p_tot_loc = combo("p_tot_loc", kPlacements);
    // Both boxes share one grid cell and one header field, p_sum_loc. refreshLevelControls shows
    // the second at level 1 and the first at higher levels, so they never appear together.
    grid->addWidget(p_sum_loc, row, 1);
    grid->addWidget(p_tot_loc, row, 1);
    label(QStringLiteral("加總頁與下個項目間隔"), row, 2);
    p_NoSpRow = combo("p_NoSpRow", kSpacings);
    grid->addWidget(p_NoSpRow, row++, 3);
    label(QStringLiteral("明細頁合計的列印位置"), row, 0);
    p_sum_loc2 = combo("p_sum_loc2", kPlacements);
    grid->addWidget(p_sum_loc2, row, 1);
    label(QStringLiteral("明細頁與上個項目間隔"), row, 2);
    p_NoSpRow2 = combo("p_NoSpRow2", kSpacings);
    grid->addWidget(p_NoSpRow2, row++, 3);
    // Kept hidden and outside the grid; its checked state still follows p_od_type in the header.
    p_od_type = new QCheckBox(QStringLiteral("列印另頁加總後緊接列印明細"), body());
    p_od_type->setObjectName(QStringLiteral("p_od_type"));
    p_od_type->setVisible(false);

    OutType = combo("OutType", kOutputs);
    grid->addWidget(OutType, row, 0);
    auto button = [&](const char *name, const QString &text, int col) {
        auto *b = new QPushButton(text, body());
        b->setObjectName(QLatin1String(name));
        grid->addWidget(b, row, col);
        return b;
    };
    BtnPreview = button("BtnPreview", QStringLiteral("預覽"), 1);
    BtnPrint = button("BtnPrint", QStringLiteral("輸出"), 2);
    BtnModify = button("BtnModify", QStringLiteral("報表修改"), 3);
    ++row;
    CommandSaveAsDefault = button("CommandSaveAsDefault", QStringLiteral("存成預設值"), 2);
    BtnExit = button("BtnExit", QStringLiteral("結束"), 3);

    // editingFinished also comes when the focus merely leaves the box. The modified flag limits
    // the work to typed changes, and as setText clears that flag, a path set from code is not
    // processed a second time.
    connect(ReportForm, &QLineEdit::editingFinished, this, [this] {
        if (ReportForm->isModified()) {
            ReportForm->setModified(false);
            layoutChanged();
        }
    });
    connect(btnChoose, &QPushButton::clicked, this, [this] {
        common::FileChoice choice;
        choice.caption = QStringLiteral("套用報表檔");
        choice.start = frame::properties().SeDir;
        choice.filter = QStringLiteral("報表檔 (*.layout)");
        const QString path = common::chooseFile(choice);
        // An empty path means no file was chosen; the current layout then stays.
        if (path.isEmpty())
            return;
        ReportForm->setText(path);
        layoutChanged();
    });
    // The inner handlers run long after this function has returned, so they capture the control
    // and field name by value. The field pointer stays valid because the names are string
    // literals.
    auto text = [this](QLineEdit *e, const char *field, bool marks) {
        connect(e, &QLineEdit::textEdited, this, [this, e, field, marks] {
            writeHeader(field, db::Value(e->text()));
            if (marks)
                markChanged();
        });
    };
    text(p_no, "p_no", true);
    text(p_checker, "p_checker", true);
    text(p_maker, "p_maker", true);
    connect(p_date, &QLineEdit::textEdited, this, [this] {
        const QDate d = QDate::fromString(p_date->text().trimmed(), QStringLiteral("yyyy/MM/dd"));
        // Only a complete date or an emptied box reaches the header. While "2024/0" is being typed
        // the last valid date stays stored; clearing the box stores an invalid QDate, which
        // showHeader displays as blank.
        if (d.isValid() || p_date->text().trimmed().isEmpty()) {
            writeHeader("p_date", db::Value(d));
            markChanged();
        }
    });
    auto page = [this](QLineEdit *e, const char *field) {
        connect(e, &QLineEdit::textEdited, this, [this, e, field] {
            // An emptied page box converts to 0, and that 0 is stored.
            writeHeader(field, db::Value(e->text().trimmed().toInt()));
            markChanged();
        });
    };
    page(p_b_page, "p_b_page");
    page(p_pages, "p_pages");
    // Stores the index plus one and forces the rows to be rebuilt, since these settings are input
    // to buildPrintRows. With levels set, the whole header is shown again first, which brings the
    // two boxes for p_sum_loc into step.
    auto choice = [this](QComboBox *c, const char *field, bool levels) {
        connect(c, &QComboBox::activated, this, [this, c, field, levels](int index) {
            writeHeader(field, db::Value(index + 1));
            if (levels) {
                showHeader();
            }
            refreshLevelControls();
            needreset = true;
            markChanged();
        });
    };
    choice(p_level, "p_level", true);
    choice(p_sum_loc, "p_sum_loc", false);
    // Writes p_sum_loc, not a field of its own, because this box is the level 1 view of the same
    // setting.
    choice(p_tot_loc, "p_sum_loc", true);
    choice(p_NoSpRow, "p_nosprow", false);
    choice(p_sum_loc2, "p_sum_loc2", false);
    choice(p_NoSpRow2, "p_nosprow2", false);
    connect(p_od_type, &QCheckBox::clicked, this, [this](bool on) {
        writeHeader("p_od_type", db::Value(on ? 1 : 0));
        needreset = true;
        markChanged();
    });
    // The print button's state depends on the output kind, so it is worked out again on each
    // change, including those made from code.
    connect(OutType, &QComboBox::currentIndexChanged, this, [this] { refreshButtons(); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { (void)preview(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { (void)output(); });
    connect(BtnModify, &QPushButton::clicked, this, [this] { (void)modify(); });
    connect(CommandSaveAsDefault, &QPushButton::clicked, this, [this] { (void)saveAsDefault(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
}

// The header's values in the controls.
void se_print::showHeader()
{
    db::Table *h = header();
    if (!h)
        return;
    // Set for the whole fill, so that a markChanged call triggered on the way has no effect.
    m_showing = true;
    ReportForm->setText(h->value(QStringLiteral("reportform")).toString().trimmed());
    const QDate d = h->value(QStringLiteral("p_date")).toDate();
    p_date->setText(d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    p_no->setText(h->value(QStringLiteral("p_no")).toString().trimmed());
    p_checker->setText(h->value(QStringLiteral("p_checker")).toString().trimmed());
    p_maker->setText(h->value(QStringLiteral("p_maker")).toString().trimmed());
    p_b_page->setText(QString::number(headerInt("p_b_page")));
    p_pages->setText(QString::number(headerInt("p_pages")));
    realpages->setText(QString::number(m_realpages));
    // Converts a stored 1-based value to an index. Values outside the list clear the selection: in
    // a box of three entries 3 selects index 2, while 0 and 4 select nothing.
    auto pick = [](QComboBox *c, int v) { c->setCurrentIndex(v >= 1 && v <= c->count() ? v - 1 : -1); };
    pick(p_level, headerInt("p_level"));
    pick(p_sum_loc, headerInt("p_sum_loc"));
    pick(p_tot_loc, headerInt("p_sum_loc"));
    pick(p_NoSpRow, headerInt("p_nosprow"));
    pick(p_sum_loc2, headerInt("p_sum_loc2"));
    pick(p_NoSpRow2, headerInt("p_nosprow2"));
    p_od_type->setChecked(headerInt("p_od_type") != 0);
    m_showing = false;
}

// Applies the dependencies between the settings to both the controls and the header. It may
// therefore write fields although it is also run on opening, and it does not mark a change itself.
void se_print::refreshLevelControls()
{
    const int level = headerInt("p_level");
    p_sum_loc->setVisible(level > 1);
    p_NoSpRow->setVisible(level > 1);
    p_tot_loc->setVisible(level == 1);
    // A spacing follows its placement: free only after a placement other than 頁尾.
    auto spacing = [this](QComboBox *c, const char *placement, const char *field) {
        const bool free = headerInt(placement) > 1;
        c->setEnabled(free);
        int v = headerInt(field);
        // A placement at 頁尾 forces the spacing to NewPage and locks its box. Once freed, a spacing
        // of 0 becomes NoSpacing, but another value is kept, so a forced NewPage remains until the
        // user chooses differently.
        if (!free)
            v = NewPage;
        else if (v == 0)
            v = NoSpacing;
        // Writes only on a real difference, which leaves the record untouched when the stored
        // setting already fits.
        if (v != headerInt(field))
            writeHeader(field, db::Value(v));
        c->setCurrentIndex(v >= 1 && v <= c->count() ? v - 1 : -1);
    };
    spacing(p_NoSpRow, "p_sum_loc", "p_nosprow");
    spacing(p_NoSpRow2, "p_sum_loc2", "p_nosprow2");
    // At the two lowest levels p_od_type is not a choice: level 1 fixes it at 0 and level 2 at 1.
    // From level 3 on the stored value stands.
    if (level <= 2) {
        const int v = level <= 1 ? 0 : 1;
        if (headerInt("p_od_type") != v)
            writeHeader("p_od_type", db::Value(v));
        p_od_type->setChecked(v == 1);
        p_od_type->setEnabled(false);
    } else {
        p_od_type->setEnabled(true);
    }
}

// Preview and design need an existing layout. Output is blocked only for the printer, because the
// workbook and DBF are written from WorkPrint directly, and the text and PDF branches check the
// layout themselves.
void se_print::refreshButtons()
{
    const bool exists = layoutExists(ReportForm->text());
    BtnPreview->setEnabled(exists);
    BtnModify->setEnabled(exists);
    BtnPrint->setEnabled(exists || OutType->currentIndex() != ToPrinter);
}

// The path is stored even when the file is missing; the user is told by status line and beep. The
// rows must be rebuilt because column widths and rows per page are taken from the layout.
void se_print::layoutChanged()
{
    writeHeader("reportform", db::Value(ReportForm->text().trimmed()));
    if (!layoutExists(ReportForm->text())) {
        common::showStatus(kMissingFile);
        QApplication::beep();
    }
    markChanged();
    refreshButtons();
    needreset = true;
}

void se_print::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

void se_print::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    // Changing window flags hides a window in Qt, so the subwindow is shown again. The flag test
    // keeps this from repeating when that show arrives here once more.
    if (QMdiSubWindow *sub = subWindow(); sub && (sub->windowFlags() & Qt::WindowCloseButtonHint)) {
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowCloseButtonHint);
        sub->show();
    }
}

// Gives the base name of output files from the editor's caption without folder and last suffix, so
// "A.1.BOM" gives "A.1". Without a caption a fixed placeholder name is used.
QString se_print::stem() const
{
    const QString caption = m_editor ? m_editor->caption() : QString();
    return QFileInfo(caption.isEmpty() ? QStringLiteral("未命名.BOM") : caption).completeBaseName();
}

// Returns the status it was given, so a failure can be shown and passed on in a single return
// statement.
base::Status se_print::alerted(const base::Status &s)
{
    if (!s.ok())
        common::Alert(s.error());
    return s;
}

// Brings WorkPrint up to date in a fixed order: create the table with the layout's widths, measure
// how many rows fit a page, then build the rows with that number. The customer's contact data is
// refreshed even when the rows are reused.
base::Status se_print::dataprepare()
{
    db::Table *h = header();
    db::Table *bom = ws().table(QStringLiteral("WorkBom"));
    if (!h || !bom)
        return base::fail(QStringLiteral("報價檔遺失."));
    report::Globals &g = common::programGlobals();
    // The customer of the quotation, read at every output.
    base::Result<CustomerContact> c = customerContact(printTablesDir(), m_editor ? m_editor->customerId() : QString());
    if (!c.ok())
        return c.failure();
    g.set(QStringLiteral("p_cust_addr"), db::Value(c.value().address));
    g.set(QStringLiteral("p_attn"), db::Value(c.value().attn));
    g.set(QStringLiteral("p_attn_tel"), db::Value(c.value().tel));
    g.set(QStringLiteral("p_attn_fax"), db::Value(c.value().fax));
    // Existing rows are reused as long as needreset is false. A change that should reach the
    // printed rows must therefore raise the flag, or the old rows are output again.
    if (!needreset && ws().table(QStringLiteral("WorkPrint")))
        return base::ok();
    common::showStatus(QStringLiteral("整理中..."));
    // Clears the status message on whichever return path ends the function, failures included.
    struct ClearStatus
    {
        ~ClearStatus() { common::showStatus(QString()); }
    } clearStatus;
    const QString layout = ReportForm->text().trimmed();
    // The data source refers to the WorkPrint that is about to be created anew, so it is dropped
    // first.
    m_data.reset();
    const LayoutWidths widths = layoutWidths(layout);
    base::Result<db::Table *> wp = createWorkPrint(ws(), *bom, widths.desc, widths.remark);
    if (!wp.ok())
        return wp.failure();
    // A missing layout is passed as an empty path, which still lets the outputs that work without
    // a layout proceed to building rows.
    base::Result<int> rows = measurePageRows(ws(), *wp.value(), layoutExists(layout) ? layout : QString(), g, {});
    if (!rows.ok())
        return rows.failure();
    p_rows = rows.value();
    bom->setFilter({});
    base::Result<Estimate> e = Estimate::open(ws());
    if (!e.ok())
        return e.failure();
    PrintSettings s;
    s.level = std::max(1, headerInt("p_level"));
    s.sumLoc = headerInt("p_sum_loc");
    s.noSpRow = headerInt("p_nosprow");
    s.sumLoc2 = headerInt("p_sum_loc2");
    s.noSpRow2 = headerInt("p_nosprow2");
    s.addTax = headerInt("add_tax") != 0;
    s.rows = p_rows;
    base::Result<int> pages = buildPrintRows(e.value(), *wp.value(), s, PrintPolicy::dialog());
    if (!pages.ok())
        return pages.failure();
    // The last page number is derived again only when the page count changes, so a total typed by
    // the user survives while the count stays the same. Starting at page 3 with 5 pages gives 3 +
    // 5 - 1 = 7. The global is set as well because withVariables filled it from the box before
    // this point.
    if (pages.value() != m_realpages) {
        m_realpages = pages.value();
        realpages->setText(QString::number(m_realpages));
        const int last = headerInt("p_b_page") + m_realpages - 1;
        writeHeader("p_pages", db::Value(last));
        p_pages->setText(QString::number(last));
        g.set(QStringLiteral("p_pages"), db::Value(last));
    }
    QApplication::beep();
    // Reached only on success; after a failure the flag stays as it was, so a requested rebuild is
    // tried again next time.
    needreset = false;
    return base::ok();
}

// Common frame of preview, output and modify: it sets the variables, prepares WorkPrint, selects
// it at its first row and calls out with the trimmed layout path. Failures before out are alerted
// here; out reports its own. The path is not checked for existence, so out must do that where it
// matters.
base::Status se_print::withVariables(const std::function<base::Status(const QString &layoutPath)> &out)
{
    db::Table *bom = ws().table(QStringLiteral("WorkBom"));
    if (!bom || !header())
        return alerted(base::fail(QStringLiteral("報價檔遺失.")));
    db::SelectGuard keepSelected(ws());
    report::Globals &g = common::programGlobals();
    ReportVariables vars(g);
    vars.set(QStringLiteral("p_dec"), db::Value(hasFractionalPrice(*bom)));
    // Taken from the header, not from the box, since the box may hold a half typed date that was
    // never stored.
    vars.set(QStringLiteral("p_date"), header()->value(QStringLiteral("p_date")));
    vars.set(QStringLiteral("p_checker"), db::Value(p_checker->text()));
    vars.set(QStringLiteral("p_no"), db::Value(p_no->text()));
    vars.set(QStringLiteral("p_maker"), db::Value(p_maker->text()));
    vars.set(QStringLiteral("p_b_page"), db::Value(p_b_page->text().trimmed().toInt()));
    vars.set(QStringLiteral("p_pages"), db::Value(p_pages->text().trimmed().toInt()));
    // Entered blank through vars first; dataprepare then puts the customer's values into the same
    // globals, so it has to run after this loop.
    for (const char *n : {"p_cust_addr", "p_attn", "p_attn_tel", "p_attn_fax"})
        vars.set(QLatin1String(n), db::Value(QString()));
    base::Result<QString> mobile = get_maker_mobile(printTablesDir(), p_maker->text());
    if (!mobile.ok())
        return alerted(mobile.failure());
    vars.set(QStringLiteral("p_maker_mobile"), db::Value(mobile.value()));
    setFormatVariables(vars, *bom);
    if (base::Status s = dataprepare(); !s.ok())
        return alerted(s);
    ws().select(QStringLiteral("WorkPrint"));
    if (db::Table *wp = ws().table(QStringLiteral("WorkPrint")))
        wp->goTop();
    return out(ReportForm->text().trimmed());
}

base::Status se_print::preview()
{
    return withVariables([this](const QString &layout) -> base::Status {
        common::PrintJob job;
        job.layoutPath = layout;
        // The data source and the commands are members so that they outlive this call, unlike the
        // local ones in output.
        m_data = std::make_unique<report::TableDataSource>(ws(), QStringLiteral("WorkPrint"));
        job.data = m_data.get();
        job.options.globals = &common::programGlobals();
        job.parent = this;
        m_commands = std::make_unique<common::PrintCommands>(job);
        return m_commands->run(QLatin1String(common::kPreviewWord));
    });
}

base::Status se_print::output()
{
    // Read once before the preparation, so the kind chosen at the click decides what is produced.
    const int kind = OutType->currentIndex();
    return withVariables([this, kind](const QString &layout) -> base::Status {
        const QString xls = ensureSeparator(frame::properties().XlsDir);
        report::TableDataSource data(ws(), QStringLiteral("WorkPrint"));
        report::RenderOptions run;
        run.globals = &common::programGlobals();
        switch (kind) {
        case ToPrinter: {
            common::PrintJob job;
            job.layoutPath = layout;
            job.data = &data;
            job.options = run;
            job.parent = this;
            common::PrintCommands commands(job);
            // A printer choice is handed over only when one has been set; otherwise the commands
            // keep their default way of choosing.
            if (m_printerChoice)
                commands.setPrinterChoice(m_printerChoice);
            if (base::Status s = commands.run(QLatin1String(common::kPrintWord)); !s.ok())
                return s;
            common::Alert(QStringLiteral("列印完成 !"));
            return base::ok();
        }
        case ToText: {
            if (!layoutExists(layout))
                return alerted(base::fail(kMissingFile));
            report::Layout l;
            QString err;
            if (!report::Layout::load(layout, &l, &err))
                return alerted(base::fail(err));
            // The document is rendered in memory first, so a layout or render error ends the
            // branch before the text file is written.
            const report::RenderResult r = report::render(l, data, run);
            if (!r.ok())
                return alerted(base::fail(r.message));
            const QString path = xls + stem() + QStringLiteral(".TXT");
            if (base::Status s = report::writeDocumentText(r.document, path); !s.ok())
                return alerted(s);
            m_lastOutput = path;
            common::Alert(path + QStringLiteral(" 文字檔 產生完成 !"));
            return base::ok();
        }
        case ToPdf: {
            const QString gs = frame::properties().GhostScriptExe;
            if (gs.isEmpty())
                return alerted(base::fail(QStringLiteral("請先安裝 Ghost Script")));
            if (!layoutExists(layout))
                return alerted(base::fail(kMissingFile));
            // A file name from the entry values takes precedence. Otherwise the name is built from
            // the PDF folder and the caption's stem.
            QString pdf = entryValues().pdfile;
            if (pdf.isEmpty())
                pdf = ensureSeparator(common::GetPdfDir(QString())) + stem() + QStringLiteral(".PDF");
            QString cerror;
            std::unique_ptr<common::PdfMaker> maker = common::PdfMaker::create(gs, &cerror);
            if (!maker)
                return base::fail(cerror.isEmpty() ? QStringLiteral("無法建立 PDF") : cerror);
            if (!maker->FrxToPdf(layout, pdf, data, run))
                return alerted(base::fail(maker->cerror));
            m_lastOutput = pdf;
            common::Alert(pdf + QStringLiteral(" 產生完成!"));
            return base::ok();
        }
        case ToWorkbook: {
            const QString path = xls + stem() + QStringLiteral(".XLS");
            if (base::Status s = writeWorkbook(path); !s.ok())
                return alerted(s);
            m_lastOutput = path;
            common::Alert(path + QStringLiteral(" Excel 檔 產生完成 !"));
            return base::ok();
        }
        case ToDbf: {
            const QString path = xls + stem() + QStringLiteral(".DBF");
            db::Table *wp = ws().table(QStringLiteral("WorkPrint"));
            if (!wp)
                return alerted(base::fail(QStringLiteral("WorkPrint 未開啟")));
            // Writes the prepared rows themselves, so this branch needs no layout. As in the other
            // file branches, m_lastOutput is set only after success.
            if (base::Status s = db::writePlainDbf(*wp, path); !s.ok())
                return alerted(s);
            m_lastOutput = path;
            common::Alert(path + QStringLiteral(" Dbase 檔 產生完成 !"));
            return base::ok();
        }
        // Covers index -1, an output box without a selection: nothing is produced and the result
        // is ok.
        default:
            return base::ok();
        }
    });
}

// Goes through WorkPrint twice, first to count and then to write, so that a table too long for a
// sheet is refused before a workbook is begun.
base::Status se_print::writeWorkbook(const QString &path)
{
    db::Table *wp = ws().table(QStringLiteral("WorkPrint"));
    if (!wp)
        return base::fail(QStringLiteral("WorkPrint 未開啟"));
    int count = 0;
    for (bool on = wp->goTop(); on; on = wp->skip())
        ++count;
    // The extra 1 is the heading row, so at most kMaxRows - 1 data rows fit, the figure the
    // message names.
    if (count + 1 > platform::XlsWriter::kMaxRows)
        return base::fail(QStringLiteral("共 %1 行，超過 Excel 工作表可容納的 %2 列，未寫入。")
                              .arg(count)
                              .arg(platform::XlsWriter::kMaxRows - 1));
    platform::XlsWriter book;
    const int sheet = book.addSheet(stem());
    const QStringList heads = {QStringLiteral("項次"), QStringLiteral("說明"), QStringLiteral("單位"),
                               QStringLiteral("數量"), QStringLiteral("單價"), QStringLiteral("合計"),
                               QStringLiteral("成本"), QStringLiteral("成本合計"), QStringLiteral("備註")};
    bool ok = true;
    for (int c = 0; c < heads.size(); ++c)
        ok = book.setText(sheet, 0, c, heads.at(c)) && ok;
    const int fQty = wp->fieldIndex(QStringLiteral("qty")), fPrice = wp->fieldIndex(QStringLiteral("price")),
              fAmount = wp->fieldIndex(QStringLiteral("amount")), fCost = wp->fieldIndex(QStringLiteral("cost"));
    int row = 1;
    for (bool on = wp->goTop(); on; on = wp->skip(), ++row) {
        const Decimal qty = numOf(*wp, fQty), price = numOf(*wp, fPrice), amount = numOf(*wp, fAmount),
                      cost = numOf(*wp, fCost);
        const bool total = int(wp->value(QStringLiteral("type")).toDouble()) == PrintTotal;
        // A row without quantity shows its cost as the cost sum: quantity 0 and cost 500 give a
        // blank cost cell and 500 in the sum, while quantity 3 and cost 12.5 give 37.5. Both cost
        // cells stay blank in a total row.
        const Decimal costSum = qty.isZero() ? cost : qty * cost;
        const QStringList cells = {wp->value(QStringLiteral("itemno")).toString(),
                                   wp->value(QStringLiteral("desc")).toString(),
                                   wp->value(QStringLiteral("unit")).toString(),
                                   column(qty, 8, 2, false),
                                   column(price, 12, 2, false),
                                   column(amount, 12, 0, false),
                                   column(cost, 12, 2, qty.isZero() || total),
                                   column(costSum, 12, 0, total),
                                   wp->value(QStringLiteral("remark")).toString()};
        for (int c = 0; c < cells.size(); ++c)
            ok = book.setText(sheet, row, c, cells.at(c)) && ok;
    }
    // Returns to the first row before the result is checked, so the cursor does not stay at the
    // end on failure either.
    wp->goTop();
    if (!ok)
        return base::fail(QStringLiteral("無法寫入 Excel 檔的儲存格。"));
    QString err;
    if (!book.save(path, &err))
        return base::fail(QStringLiteral("無法寫入 %1：%2").arg(path, err));
    return base::ok();
}

// Opens the layout in the designer with the current rows as data. The file's time stamp from
// before and after tells whether the layout was altered, independently of what the designer
// reports.
base::Status se_print::modify()
{
    const QString layout = ReportForm->text().trimmed();
    const QString before = FileUpdateDT(layout);
    base::Status result = withVariables([this](const QString &path) -> base::Status {
        m_data = std::make_unique<report::TableDataSource>(ws(), QStringLiteral("WorkPrint"));
        report::RenderOptions run;
        run.globals = &common::programGlobals();
        frame::MainWindow *main = ui::screenWindow();
        QMenuBar *bar = main ? main->menuBar() : nullptr;
        // A designer set in m_designer takes the place of the standard one and receives the same
        // data, menu bar and options, but no parent widget.
        base::Result<bool> saved = m_designer ? m_designer(path, m_data.get(), bar, run)
                                              : common::designLayout(path, m_data.get(), bar, this, run);
        m_data.reset();
        // Whether the layout was saved is not passed on; only a failure of the designer counts as
        // a failure here.
        return saved.ok() ? base::ok() : base::Status(saved.failure());
    });
    if (FileUpdateDT(layout) != before)
        needreset = true;
    return result;
}

// Copies the current settings into the first record of the settings table, taking them from the
// header and not from the controls. Fields that table lacks are left out, and the collected values
// are written in one call.
base::Status se_print::saveAsDefault()
{
    db::Table *se = ws().table(QStringLiteral("se"));
    db::Table *h = header();
    if (!se || !h || !se->goTop())
        return alerted(base::fail(QStringLiteral("找不到估價設定檔 se.sys。")));
    QList<std::pair<QString, db::Value>> values;
    // Only the bare name is stored, "quote" for "forms/quote.layout". The constructor adds SeDir
    // and the suffix again, so a default layout is looked for in that folder wherever it was
    // picked.
    values.append({QStringLiteral("reportform"), db::Value(QFileInfo(ReportForm->text().trimmed()).completeBaseName())});
    for (const char *f : {"p_checker", "p_maker", "p_level", "p_od_type", "p_sum_loc", "p_sum_loc2", "p_nosprow",
                          "p_nosprow2"})
        if (se->fieldIndex(QLatin1String(f)) >= 0)
            values.append({QLatin1String(f), h->value(QLatin1String(f))});
    if (!se->setValues(values))
        return alerted(base::fail(se->lastError()));
    common::Alert(QStringLiteral("存為預設值完成!"));
    return base::ok();
}

void registerEstimatePrintScreens(frame::ScreenRegistry &registry)
{
    // The quotations' preview: the report object's layout in a preview window, which stays open
    // until the next preview (its pages are kept; the cursor is released).
    SeReport::setPreviewer([](const QString &layout, db::DataSession &session,
                              const report::RenderOptions &run) -> base::Status {
        // Static, so the preview window survives this call. The previous one is reset before the
        // data source is replaced, because it may be closed only in that order.
        static std::unique_ptr<common::PrintCommands> shown;
        static std::unique_ptr<report::TableDataSource> data;
        shown.reset();
        // Previews the session's current table, falling back to WorkPrint when none is selected.
        data = std::make_unique<report::TableDataSource>(session, session.current() ? session.current()->alias()
                                                                                    : QStringLiteral("WorkPrint"));
        common::PrintJob job;
        job.layoutPath = layout;
        job.data = data.get();
        job.options = run;
        job.parent = QApplication::activeWindow();
        shown = std::make_unique<common::PrintCommands>(job);
        const base::Status s = shown->run(QLatin1String(common::kPreviewWord));
        // The window gives up its data before the source is destroyed, and this also happens when
        // the run failed; the status was saved beforehand for that reason.
        shown->releaseData();
        data.reset();
        return s;
    });
    registry.add(QStringLiteral("se_print"),
                 [](QWidget *parent) -> QWidget * { return new se_print(dynamic_cast<SePrintEditor *>(parent), parent); },
                 QStringLiteral("列印"));
}

} // namespace estimating
