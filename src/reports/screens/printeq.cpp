/*
 * Runs the dialog that previews, prints, designs or makes a PDF of the equipment analysis tables,
 * either an overview of one equipment type or the detail table. The first show gathers the
 * analysis data of the editor's case, which sets the detail caption and enables the types that are
 * present. The buttons then all go through one report routine, differing only in the command word
 * they pass. That routine picks the layout and cursor from the radio buttons, wraps the cursor in
 * a data source and hands both to the print commands. Cursors live in the session shared with the
 * editor, so they are closed when the dialog unloads or is destroyed.
 */
#include "reports/screens/printeq.h"

#include "common/images.h"
#include "common/messages.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "common/screens/printdialog.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "frame/environment.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "report/tabledatasource.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports {

namespace {

const QString kTitle = QStringLiteral("設備分析表 列印");
const QString kOverviewAlias = QStringLiteral("PrintWork_sum");
const QString kDetailAlias = QStringLiteral("PrintWork_D");

// Gives an empty string for a null table, a table at its end or a field it lacks, so callers need
// no checks of their own. Trailing blanks are cut, which matters where the result is compared with
// an id.
QString fieldText(const db::Table *t, const char *field)
{
    const QString name = QLatin1String(field);
    return t && !t->eof() && t->fieldIndex(name) >= 0 ? db::rightTrimmed(t->value(name).toString()) : QString();
}

} // namespace

print_eq::print_eq(QWidget *parent) : ui::Mirelform(QStringLiteral("PRINT_EQ"), parent)
{
    setObjectName(QStringLiteral("print_eq"));
    setWindowTitle(kTitle);
    toolbarcontrolstring = QStringLiteral("|PDX");
    setMinMaxButtons(false);
    setSizable(false);
    setKeyPreview(true);
    build();
    // The order matters: the commands were given a raw pointer to the source, and the source reads
    // a cursor, so each is dropped before what it depends on.
    connect(this, &ui::Mirelform::unloaded, this, [this] {
        m_commands.reset();
        m_source.reset();
        closeAnalysisCursors(dataSession());
    });
}

// Repeats the release done on unload, for a dialog that is destroyed without having been unloaded.
print_eq::~print_eq()
{
    m_commands.reset();
    m_source.reset();
    closeAnalysisCursors(dataSession());
}

// Uses the session of the case document that opened the dialog, and falls back to the dialog's own
// session when the main form is missing or of another kind.
db::DataSession &print_eq::dataSession()
{
    if (auto *doc = dynamic_cast<editor::CaseDocument *>(mainform.data()))
        return doc->caseSession();
    return session();
}

void print_eq::build()
{
    auto *layout = new QVBoxLayout(body());

    auto *kindBox = new QGroupBox(body());
    auto *kindRows = new QVBoxLayout(kindBox);
    opt_kind = new QButtonGroup(this);
    opt_kind->setObjectName(QStringLiteral("opt_kind"));
    opt_overview = new QRadioButton(QStringLiteral("設備分析表(總覽)"), kindBox);
    opt_overview->setObjectName(QStringLiteral("opt_kind1"));
    opt_detail = new QRadioButton(detailCaption(0), kindBox);
    opt_detail->setObjectName(QStringLiteral("opt_kind2"));
    opt_kind->addButton(opt_overview, 1);
    opt_kind->addButton(opt_detail, 2);
    opt_overview->setChecked(true);

    auto *types = new QWidget(kindBox);
    auto *typeGrid = new QGridLayout(types);
    typeGrid->setContentsMargins(24, 0, 0, 0);
    opt_type = new QButtonGroup(this);
    opt_type->setObjectName(QStringLiteral("opt_type"));
    // Button ids count from 1 in the order of analysisTypes(); gather() and chosenType() rely on
    // the same numbering, so the three must change together.
    int id = 1;
    for (const AnalysisType &t : analysisTypes()) {
        auto *b = new QRadioButton(QString::fromUtf8(t.caption), types);
        b->setObjectName(QStringLiteral("opt_type%1").arg(id));
        // Stays disabled until gather() finds the type among those present in the case.
        b->setEnabled(false);
        opt_type->addButton(b, id);
        // Three types to a row: id 5 lands in row 1, column 1, both counted from 0.
        typeGrid->addWidget(b, (id - 1) / 3, (id - 1) % 3);
        ++id;
    }
    opt_type->button(1)->setChecked(true);

    lbl_mk_no = new QLabel(QStringLiteral("以製造編號作為各專案關聯之依據"), kindBox);
    lbl_mk_no->setObjectName(QStringLiteral("lbl_mk_no"));
    lbl_mk_no->setContentsMargins(24, 0, 0, 0);
    lbl_mk_no->installEventFilter(this);

    kindRows->addWidget(opt_overview);
    kindRows->addWidget(types);
    kindRows->addWidget(opt_detail);
    kindRows->addWidget(lbl_mk_no);
    layout->addWidget(kindBox);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, body());
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    Command_Preview = button("Command_Preview", QStringLiteral("預覽 &V"));
    Command_Print = button("Command_Print", QStringLiteral("列印 &P"));
    Command_Pdf = button("Command_Pdf", QStringLiteral("產生P&DF"));
    Command_Cancel = button("Command_Cancel", QStringLiteral("取消列印 &X"));
    // Without a configured Ghostscript program the PDF button cannot be used.
    Command_Pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
    layout->addLayout(buttons);

    // A type only applies to the overview, so clicking one also switches the kind to it. idClicked
    // is not emitted by setChecked, so the preset in the code above does not trigger this.
    connect(opt_type, &QButtonGroup::idClicked, this, [this](int) { opt_overview->setChecked(true); });
    connect(Command_Preview, &QPushButton::clicked, this, [this] { (void)report(QString::fromLatin1(common::kPreviewWord)); });
    connect(Command_Print, &QPushButton::clicked, this, [this] { (void)report(QString::fromLatin1(common::kPrintWord)); });
    connect(Command_Pdf, &QPushButton::clicked, this, [this] { (void)report(QString::fromLatin1(common::kPdfWord)); });
    connect(Command_Cancel, &QPushButton::clicked, this, [this] { close(); });
    // A right press on the preview button opens the layout for modification instead.
    common::onRightPress(Command_Preview, [this] { (void)report(QString::fromLatin1(common::kModifyWord)); });
}

base::Status print_eq::gather()
{
    if (m_gathered)
        return base::ok();
    // Set before the work starts, so a failed gathering is not repeated at a later show.
    m_gathered = true;
    auto *editor = qobject_cast<editor::edit *>(mainform.data());
    if (!editor)
        return base::ok();
    AnalysisCase c;
    c.custId = editor->cust_id;
    c.prjId = editor->prj_id;
    c.prjNo = editor->prj_no;
    c.eqId = editor->eq_id;
    c.tablesDir = editor->folders().tablesDir;
    c.tempDir = editor->folders().tempDir;
    const base::Result<AnalysisData> found = gatherEquipmentAnalysis(editor->caseSession(), c);
    if (!found.ok()) {
        common::Alert(found.error());
        return found.failure();
    }
    m_data = *found;
    // Cases that were passed over are only recorded; the analysis goes on with the rest.
    for (const QString &passed : m_data.passedOver)
        frame::recordFailure(QStringLiteral("設備分析表略過案件 ") + passed);
    opt_detail->setText(detailCaption(m_data.selectedType));
    int id = 1;
    for (const AnalysisType &t : analysisTypes())
        opt_type->button(id++)->setEnabled(m_data.presentTypes.contains(t.type));
    return base::ok();
}

// Turns the button id back into a type, id 1 being index 0. With nothing checked the id is -1 and
// the first type is taken.
int print_eq::chosenType() const
{
    const int id = opt_type->checkedId();
    const QList<AnalysisType> &types = analysisTypes();
    return id >= 1 && id <= types.size() ? types.at(id - 1).type : types.first().type;
}

bool print_eq::detailChosen() const
{
    return opt_kind->checkedId() == 2;
}

QString print_eq::layoutStem() const
{
    return analysisLayoutStem(detailChosen() ? AnalysisKind::Detail : AnalysisKind::Overview, chosenType(),
                              m_data.selectedType);
}

base::Status print_eq::report(const QString &word)
{
    db::DataSession &s = dataSession();
    db::SelectGuard keepSelected(s);
    const QString stem = layoutStem();
    QString alias = kDetailAlias;
    if (!detailChosen()) {
        const base::Result<db::Table *> sum = selectOverview(s, chosenType());
        // A failed selection stops the report only when PrintWork exists. Without that table the
        // run continues with no data source.
        if (!sum.ok() && s.table(QStringLiteral("PrintWork"))) {
            common::Alert(sum.error());
            return sum.failure();
        }
        alias = kOverviewAlias;
    }
    // The case's customer row stands for the layout and names the PDF folder.
    QString pdfFolder;
    if (auto *editor = qobject_cast<editor::edit *>(mainform.data())) {
        if (db::Table *customer = s.table(QStringLiteral("customer"))) {
            // Moves the customer cursor to the case's row unless it is already there. If the scan
            // reaches the end, fieldText() yields empty strings for the folder parts.
            if (fieldText(customer, "cust_id") != editor->cust_id)
                for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
                    if (fieldText(customer, "cust_id") == editor->cust_id)
                        break;
            pdfFolder = common::PDF_CP_DIR(fieldText(customer, "cust_no"), fieldText(customer, "place"));
        }
    } else {
        pdfFolder = common::PDF_CP_DIR(QString(), QString());
    }

    // Commands left from the previous run go first, since they were given a pointer to the old
    // source.
    m_commands.reset();
    m_source.reset();
    if (s.table(alias)) {
        m_source = std::make_unique<report::TableDataSource>(s, alias);
        (void)s.select(alias);
    }
    common::PrintJob job;
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(stem + QStringLiteral(".layout"));
    // A plain pointer, null when the cursor is not open; m_source keeps ownership and must outlive
    // the run.
    job.data = m_source.get();
    job.pdfSubfolder = pdfFolder;
    job.pdfFileName = stem + QStringLiteral(".PDF");
    job.options.globals = &common::programGlobals();
    job.options.frm = this;
    job.parent = this;
    m_commands = std::make_unique<common::PrintCommands>(job);
    // Optional hook that can adjust the commands just before they run.
    if (prepareCommands)
        prepareCommands(*m_commands);
    const base::Status done = m_commands->run(word);
    // The commands object outlives the run, so it has to give up the data before the source is
    // destroyed and the overview cursor closed.
    m_commands->releaseData();
    m_source.reset();
    s.close(kOverviewAlias);
    return done;
}

void print_eq::showEvent(QShowEvent *event)
{
    (void)gather();   // a failure was shown
    // Shown after gathering, so the caption and enabled types are already in place; a failed
    // gathering does not keep the dialog from appearing.
    ui::Mirelform::showEvent(event);
}

void print_eq::formKeyPress(QKeyEvent *event)
{
    // Escape takes the same path as the cancel button and is not passed on to the base form.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Command_Cancel->click();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

bool print_eq::eventFilter(QObject *watched, QEvent *event)
{
    // Releasing the left button on the explanatory label chooses the detail table, as if the label
    // belonged to that option.
    if (watched == lbl_mk_no && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        opt_detail->setChecked(true);
        return true;
    }
    return ui::Mirelform::eventFilter(watched, event);
}

void registerEquipmentAnalysisScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("print_eq"), [](QWidget *parent) -> QWidget * { return new print_eq(parent); }, kTitle);
}

} // namespace reports
