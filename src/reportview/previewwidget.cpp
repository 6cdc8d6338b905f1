#include "reportview/previewwidget.h"

#include "report/painter.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace reportview {

namespace {
constexpr double kScreenPxPerMm = 96 / 25.4;
}

base::Status printDocument(const report::Document &doc, QPrinter &printer)
{
    printer.setFullPage(true);
    return report::paintDocument(printer, doc);
}

base::Result<bool> printWithDialog(const report::Document &doc, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // On the heap and watched: closing the parent while the dialog runs deletes it once.
    const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    if (!chosen) return false;
    const base::Status printed = printDocument(doc, printer);
    if (!printed.ok()) return printed.failure();
    return true;
}

// ---- PageView -----------------------------------------------------------------------

void PageView::display(const report::Document *doc, int page, double pixelsPerMm)
{
    m_doc = doc;
    m_page = page;
    m_pxPerMm = pixelsPerMm;
    setFixedSize(sizeHint());
    update();
}

QSize PageView::sizeHint() const
{
    if (!m_doc) return QSize(1, 1);
    return QSize(std::max(1, int(m_doc->pageSize.width() * m_pxPerMm + 0.5)),
                 std::max(1, int(m_doc->pageSize.height() * m_pxPerMm + 0.5)));
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (m_doc) report::paintPage(p, *m_doc, m_page, m_pxPerMm);
}

// ---- PreviewWidget ------------------------------------------------------------------

PreviewWidget::PreviewWidget(QWidget *parent) : QWidget(parent)
{
    auto *bar = new QToolBar(this);
    m_first = bar->addAction(QStringLiteral("第一頁"), this, &PreviewWidget::firstPage);
    m_prev = bar->addAction(QStringLiteral("上一頁"), this, &PreviewWidget::previousPage);
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    m_next = bar->addAction(QStringLiteral("下一頁"), this, &PreviewWidget::nextPage);
    m_last = bar->addAction(QStringLiteral("最後頁"), this, &PreviewWidget::lastPage);
    bar->addSeparator();
    bar->addAction(QStringLiteral("放大"), this, &PreviewWidget::zoomIn);
    bar->addAction(QStringLiteral("縮小"), this, &PreviewWidget::zoomOut);
    bar->addAction(QStringLiteral("頁寬"), this, &PreviewWidget::fitWidth);
    bar->addSeparator();
    bar->addAction(QStringLiteral("列印"), this, [this] {
        const base::Result<bool> printed = print();
        if (!printed.ok()) emit printFailed(printed.error());
    });

    m_view = new PageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    setFocusPolicy(Qt::StrongFocus);
    refresh();
}

PreviewWidget::~PreviewWidget() = default;

void PreviewWidget::setDocument(report::Document doc)
{
    m_doc = std::move(doc);
    m_page = 0;
    refresh();
    emit pageChanged(m_page);
}

QString PreviewWidget::pageText() const
{
    return QStringLiteral("第 %1 / %2 頁").arg(pageCount() ? m_page + 1 : 0).arg(pageCount());
}

void PreviewWidget::setPage(int page)
{
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page) return;
    m_page = page;
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
    emit pageChanged(m_page);
}

void PreviewWidget::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.1, 8.0);
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    refresh();
    emit zoomChanged(m_zoom);
}

void PreviewWidget::fitWidth()
{
    const double avail = m_scroll->viewport()->width() - 2;
    if (m_doc.pageSize.width() > 0 && avail > 0)
        setZoom(avail / (m_doc.pageSize.width() * kScreenPxPerMm));
}

base::Result<bool> PreviewWidget::print()
{
    if (pageCount() == 0) return false;
    return printWithDialog(m_doc, this);
}

void PreviewWidget::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_PageDown: nextPage(); break;
    case Qt::Key_PageUp: previousPage(); break;
    case Qt::Key_Home: firstPage(); break;
    case Qt::Key_End: lastPage(); break;
    case Qt::Key_Plus: zoomIn(); break;
    case Qt::Key_Minus: zoomOut(); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void PreviewWidget::refresh()
{
    m_view->display(pageCount() ? &m_doc : nullptr, m_page, m_zoom * kScreenPxPerMm);
    m_pageLabel->setText(pageText());
    m_first->setEnabled(m_page > 0);
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
    m_last->setEnabled(m_page + 1 < pageCount());
}

} // namespace reportview
