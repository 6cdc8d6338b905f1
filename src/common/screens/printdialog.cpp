#include "common/screens/printdialog.h"

#include "common/pdffolders.h"
#include "common/pdfmaker.h"
#include "common/messages.h"
#include "common/screens/designmenu.h"
#include "common/tablehelpers.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/modal.h"
#include "frame/screens/screenregistry.h"
#include "report/layout.h"
#include "reportview/previewwidget.h"
#include "ui/screenhost.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

static void initPrintResources() { Q_INIT_RESOURCE(common_screens_images); }

namespace common {

namespace {

class RightPress final : public QObject
{
public:
    RightPress(QWidget *button, std::function<void()> action) : QObject(button), m_button(button), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button && event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            if (m_button->isEnabled())
                m_action();
            return true;
        }
        return false;
    }

private:
    QWidget *m_button;
    std::function<void()> m_action;
};

} // namespace

void onRightPress(QWidget *button, std::function<void()> action)
{
    if (button)
        button->installEventFilter(new RightPress(button, std::move(action)));
}

namespace {

QIcon printerIcon()
{
    initPrintResources();
    static const QIcon icon(QStringLiteral(":/common/images/printer.svg"));
    return icon;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
    return b;
}

} // namespace

bool previewRefusedFor(const QString &title)
{
    return title.startsWith(QStringLiteral("台電及建設廳試驗表"));
}

// ---- the dialog -----------------------------------------------------------------------------------

PrintScreen::PrintScreen(PrintOpener *opener, const QString &title, QWidget *parent)
    : ui::Mirelform(QStringLiteral("print"), parent), m_opener(opener), m_title(title)
{
    setObjectName(QStringLiteral("print"));
    setWindowTitle(title + QStringLiteral(" 列印"));
    setWindowIcon(printerIcon());
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setSizable(false);

    auto *layout = new QHBoxLayout(body());
    m_print = button(body(), "Command_Print", QStringLiteral("列印(&P)"));
    m_abort = button(body(), "BtnAbort", QStringLiteral("取消列印(&X)"));
    m_preview = button(body(), "Command_Preivew", QStringLiteral("預覽(&V)"));
    m_pdf = button(body(), "Command_PDF", QStringLiteral("產生 PDF(&D)"));
    for (QPushButton *b : {m_print, m_abort, m_preview, m_pdf})
        layout->addWidget(b);
    m_preview->setDefault(true);
    m_preview->setEnabled(!previewRefusedFor(title));
    onRightPress(m_preview, [this] { send(kModifyWord); });
    (m_preview->isEnabled() ? m_preview : m_print)->setFocus();

    connect(m_print, &QPushButton::clicked, this, [this] { send(kPrintWord); });
    connect(m_preview, &QPushButton::clicked, this, [this] { send(kPreviewWord); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { send(kPdfWord); });
    connect(m_abort, &QPushButton::clicked, this, &PrintScreen::closeDialog);
    // The client area holds the row of buttons and nothing more.
    resize(layout->sizeHint() + QSize(24, 16));
    refresh();
}

void PrintScreen::refresh()
{
    ui::Mirelform::refresh();
    m_pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
}

void PrintScreen::send(const char *word)
{
    const QPointer<PrintScreen> self(this);
    if (m_opener)
        m_opener->report_x(QString::fromLatin1(word));
    if (self)
        refresh();
}

void PrintScreen::closeDialog()
{
    if (QMdiSubWindow *w = subWindow())
        w->close();
    else
        close();
}

void PrintScreen::formKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        closeDialog();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (m_preview->isEnabled())
            m_preview->click();
        return;
    default:
        ui::Mirelform::formKeyPress(event);
    }
}


void PrintScreen::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    if (QMdiSubWindow *sub = subWindow())
        sub->setWindowIcon(windowIcon());
}

void PrintScreen::changeEvent(QEvent *event)
{
    ui::Mirelform::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh();
}

void openPrintDialog(PrintOpener &opener, const QString &title, QWidget *parent)
{
    auto *dialog = new PrintScreen(&opener, title, parent);
    const QPointer<PrintScreen> guard(dialog);
    dialog->exec();
    delete guard.data();
}

void registerPrintScreens()
{
    frame::ScreenRegistry::instance().add(
        QStringLiteral("print"),
        [](QWidget *parent) -> QWidget * {
            return new PrintScreen(dynamic_cast<PrintOpener *>(parent), QString(), parent);
        },
        QStringLiteral("列印"));
}

// ---- the usual opener's commands -----------------------------------------------------------------------

PrintCommands::PrintCommands(PrintJob job) : m_job(std::move(job))
{
    m_choosePrinter = [](QWidget *parent) -> std::unique_ptr<QPrinter> {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
        return printer;
    };
}

PrintCommands::~PrintCommands()
{
    delete m_previewWindow.data();
}

reportview::PreviewWidget *PrintCommands::previewWidget() const
{
    return m_previewWindow ? m_previewWidget : nullptr;
}

base::Status PrintCommands::run(const QString &word)
{
    base::Status st = base::ok();
    if (word == QLatin1String(kPreviewWord))
        st = preview();
    else if (word == QLatin1String(kPrintWord))
        st = print();
    else if (word == QLatin1String(kPdfWord))
        st = pdf();
    else if (word == QLatin1String(kModifyWord)) {
        frame::MainWindow *main = ui::screenWindow();
        base::Result<bool> saved = designLayout(m_job.layoutPath, m_job.data, main ? main->menuBar() : nullptr,
                                                m_job.parent, m_job.options);
        return saved.ok() ? base::ok() : base::Status(saved.failure());
    } else
        return base::fail(QStringLiteral("不明的列印指令：") + word);
    return st;
}

base::Result<report::Document> PrintCommands::renderFromFirstRow()
{
    QString path = m_job.layoutPath;
    if (!QFileInfo(path).isFile() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".layout");
    report::Layout layout;
    QString error;
    if (!report::Layout::load(path, &layout, &error))
        return base::fail(error);
    report::MemoryDataSource empty(QStringLiteral("PrintWork"), {});
    report::DataSource &data = m_job.data ? *m_job.data : empty;
    data.first();
    report::RenderOptions o = m_job.options;
    if (o.baseDir.isEmpty())
        o.baseDir = QFileInfo(path).absolutePath();
    report::RenderResult r = report::render(layout, data, o);
    if (!r.ok())
        return base::fail(r.message);
    return std::move(r.document);
}

base::Status PrintCommands::preview()
{
    base::Result<report::Document> doc = renderFromFirstRow();
    if (!doc.ok()) {
        Alert(doc.error());
        return doc.failure();
    }
    m_previewed = *doc;
    if (!m_previewWindow) {
        auto *window = new QDialog(m_job.parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("預覽"));
        window->setWindowIcon(printerIcon());
        auto *box = new QVBoxLayout(window);
        box->setContentsMargins(0, 0, 0, 0);
        m_previewWidget = new reportview::PreviewWidget(window);
        box->addWidget(m_previewWidget);
        window->resize(900, 680);
        m_previewWindow = window;
    }
    m_previewWidget->setDocument(*doc);
    m_previewWindow->show();
    m_previewWindow->raise();
    m_previewWindow->activateWindow();
    return base::ok();
}

report::Document pagesToPrint(const report::Document &doc, QPrinter &printer)
{
    report::Document out;
    out.pageSize = doc.pageSize;
    out.images = doc.images;
    const QPageRanges ranges = printer.pageRanges();
    QList<report::Page> chosen;
    for (int i = 0; i < doc.pages.size(); ++i)
        if (ranges.isEmpty() || ranges.contains(i + 1))
            chosen.append(doc.pages.at(i));
    const int copies = std::max(1, printer.copyCount());
    const bool ourCopies = copies > 1 && !printer.supportsMultipleCopies();
    if (!ourCopies) {
        out.pages = chosen;
        return out;
    }
    printer.setCopyCount(1);
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            out.pages.append(chosen);
    } else {
        for (const report::Page &p : chosen)
            for (int c = 0; c < copies; ++c)
                out.pages.append(p);
    }
    return out;
}

base::Status PrintCommands::print()
{
    base::Result<report::Document> doc = renderFromFirstRow();
    if (!doc.ok()) {
        Alert(doc.error());
        return doc.failure();
    }
    std::unique_ptr<QPrinter> printer = m_choosePrinter ? m_choosePrinter(m_job.parent) : nullptr;
    if (!printer)
        return base::ok();
    m_printed = pagesToPrint(*doc, *printer);
    const base::Status printed = reportview::printDocument(m_printed, *printer);
    if (!printed.ok()) {
        Alert(printed.error());
        return printed;
    }
    return base::ok();
}

base::Status PrintCommands::pdf()
{
    const QString folder = GetPdfDir(m_job.pdfSubfolder);
    if (folder.isEmpty())
        return base::ok();   // GetPdfDir said why
    QString cerror;
    std::unique_ptr<PdfMaker> maker = PdfMaker::create(frame::properties().GhostScriptExe, &cerror);
    if (!maker) {
        if (!cerror.isEmpty())
            Alert(cerror);
        return base::fail(cerror.isEmpty() ? QStringLiteral("無 PDF 轉換程式") : cerror);
    }
    const QString target = folder + VFN(m_job.pdfFileName);
    if (m_job.data)
        m_job.data->first();
    report::MemoryDataSource empty(QStringLiteral("PrintWork"), {});
    if (!maker->FrxToPdf(m_job.layoutPath, target, m_job.data ? *m_job.data : empty, m_job.options)) {
        Alert(maker->cerror);
        return base::fail(maker->cerror);
    }
    Alert(QDir::toNativeSeparators(target) + QStringLiteral(" 產生完成!"));
    return base::ok();
}

} // namespace common
