#pragma once

#include "base/result.h"
#include "report/document.h"

#include <QWidget>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

namespace reportview {

class PageView;

// Prints doc on an already chosen printer, full page, one sheet per page.
base::Status printDocument(const report::Document &doc, QPrinter &printer);
// Asks for a printer (the system's printer-choice dialog), then prints: true when printed,
// false when the choice was cancelled, a failure when printing failed.
base::Result<bool> printWithDialog(const report::Document &doc, QWidget *parent = nullptr);

// The preview of a rendered report: one page at a time, zoom, page navigation and print.
class PreviewWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget *parent = nullptr);
    ~PreviewWidget() override;

    // Shows doc from its first page.
    void setDocument(report::Document doc);
    const report::Document &document() const { return m_doc; }
    int currentPage() const { return m_page; }          // 0-based
    int pageCount() const { return int(m_doc.pages.size()); }
    double zoom() const { return m_zoom; }              // 1.0: the paper at 96 dpi
    PageView *pageView() const { return m_view; }
    QString pageText() const;                           // "第 n / N 頁"

public slots:
    void setPage(int page);
    void nextPage() { setPage(m_page + 1); }
    void previousPage() { setPage(m_page - 1); }
    void firstPage() { setPage(0); }
    void lastPage() { setPage(pageCount() - 1); }
    void setZoom(double zoom);                          // bounded to 10 % … 800 %
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }
    void fitWidth();
    // printWithDialog on the shown document; false at once when it has no page. The toolbar's
    // print button hands a failure to printFailed.
    base::Result<bool> print();

signals:
    void pageChanged(int page);
    void printFailed(const QString &message);
    void zoomChanged(double zoom);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void refresh();

    report::Document m_doc;
    int m_page = 0;
    double m_zoom = 1.0;
    PageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
    QAction *m_prev = nullptr, *m_next = nullptr, *m_first = nullptr, *m_last = nullptr;
};

// Paints one page of a document at a scale (pixels per millimetre).
class PageView final : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr) : QWidget(parent) {}
    void display(const report::Document *doc, int page, double pixelsPerMm);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    const report::Document *m_doc = nullptr;
    int m_page = -1;
    double m_pxPerMm = 1;
};

} // namespace reportview
