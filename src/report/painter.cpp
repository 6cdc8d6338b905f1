#include "report/painter.h"

#include "report/fonts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

namespace report {

namespace {

int textFlags(const Primitive &p)
{
    int f = 0;
    switch (p.align) {
    case HAlign::Left: f |= Qt::AlignLeft; break;
    case HAlign::Center: f |= Qt::AlignHCenter; break;
    case HAlign::Right: f |= Qt::AlignRight; break;
    case HAlign::Justify: f |= Qt::AlignJustify; break;
    }
    switch (p.valign) {
    case VAlign::Top: f |= Qt::AlignTop; break;
    case VAlign::Middle: f |= Qt::AlignVCenter; break;
    case VAlign::Bottom: f |= Qt::AlignBottom; break;
    }
    if (p.wordWrap) f |= Qt::TextWrapAnywhere | Qt::TextWordWrap;
    return f;
}

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

QString fontKey(const TextFont &f)
{
    return f.family + QLatin1Char('|') + QString::number(f.size) + QLatin1Char('|')
           + QLatin1Char(f.bold ? 'b' : '-') + QLatin1Char(f.italic ? 'i' : '-')
           + QLatin1Char(f.underline ? 'u' : '-');
}

void drawImage(QPainter &painter, const QRectF &box, const QImage &img, PictureMode mode)
{
    if (mode == PictureMode::Stretch) {
        painter.drawImage(box, img);
        return;
    }
    QSizeF natural;
    if (mode == PictureMode::KeepAspect) {
        natural = QSizeF(img.size()).scaled(box.size(), Qt::KeepAspectRatio);
    } else {
        // Clip: the picture at its own resolution (96 dpi when it records none), cut to the box.
        const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 96 / 0.0254;
        natural = QSizeF(img.width() / dpmX * 1000 * kUnitsPerMm, img.height() / dpmY * 1000 * kUnitsPerMm);
    }
    QRectF target(box.topLeft(), natural);
    if (mode == PictureMode::KeepAspect)
        target.moveCenter(box.center());
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawImage(target, img);
    painter.restore();
}

// The code point a text layer should give for a glyph the PDF writer named by c. The writer
// names each glyph by the lowest code point the font maps to it, so a glyph an ideograph
// shares with a radical (一 and ⼀) reads back as the radical and the space glyph, which a
// tab shares, as a tab. c itself when it is not such a stand-in.
char16_t readableCodePoint(char16_t c)
{
    if (c == u'\t')
        return u' ';
    if (c >= 0x2E80 && c <= 0x2FDF) {
        const QString n = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
        if (n.size() == 1)
            return n.at(0).unicode();
    }
    return c;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Rewrites, in place, the destination "<XXXX>" of every line of one CMap section between
// begin and end ("beginbfchar"/"endbfchar" with `sources` 1, "beginbfrange"/"endbfrange"
// with 2): each replacement has the length of what it replaces.
void fixSection(QByteArray &pdf, qsizetype from, qsizetype to, int sources)
{
    qsizetype i = from;
    while (i < to) {
        qsizetype eol = pdf.indexOf('\n', i);
        if (eol < 0 || eol > to) eol = to;
        int token = 0;
        for (qsizetype k = i; k < eol; ++k) {
            if (pdf.at(k) != '<') continue;
            const qsizetype close = pdf.indexOf('>', k);
            if (close < 0 || close > eol) break;
            if (token++ >= sources && close - k == 5) {
                int v = 0;
                bool hex = true;
                for (qsizetype h = k + 1; h < close; ++h) {
                    const int d = hexValue(pdf.at(h));
                    hex = hex && d >= 0;
                    v = v * 16 + std::max(d, 0);
                }
                const char16_t r = hex ? readableCodePoint(char16_t(v)) : char16_t(v);
                if (hex && r != v) {
                    const QByteArray digits = QByteArray::number(uint(r), 16).toUpper().rightJustified(4, '0');
                    pdf.replace(k + 1, 4, digits);
                }
            }
            k = close;
        }
        i = eol + 1;
    }
}

// Corrects the glyph-to-text maps (ToUnicode CMaps, which the PDF writer stores uncompressed)
// of a PDF the writer made; the file keeps its length, so its cross-reference stays valid.
void fixTextLayer(QByteArray &pdf)
{
    static const struct { QByteArray begin, end; int sources; } kSections[] = {
        {QByteArrayLiteral("beginbfchar"), QByteArrayLiteral("endbfchar"), 1},
        {QByteArrayLiteral("beginbfrange"), QByteArrayLiteral("endbfrange"), 2},
    };
    for (const auto &section : kSections) {
        qsizetype at = 0;
        while ((at = pdf.indexOf(section.begin, at)) >= 0) {
            const qsizetype start = at + section.begin.size();
            const qsizetype stop = pdf.indexOf(section.end, start);
            if (stop < 0) break;
            fixSection(pdf, start, stop, section.sources);
            at = stop + section.end.size();
        }
    }
}

} // namespace

void paintPage(QPainter &painter, const Document &doc, int index, double pixelsPerMm)
{
    if (index < 0 || index >= doc.pages.size()) return;
    QHash<QString, QFont> fonts;
    painter.save();
    painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Primitive &p : doc.pages[index].items) {
        const QRectF r = units(p.rect);
        switch (p.kind) {
        case Primitive::Kind::Text: {
            if (p.text.isEmpty()) break;
            const QString key = fontKey(p.font);
            auto it = fonts.find(key);
            if (it == fonts.end()) it = fonts.insert(key, makeFont(p.font));
            painter.setFont(*it);
            painter.setPen(Qt::black);
            painter.drawText(r, textFlags(p), p.text);
            break;
        }
        case Primitive::Kind::Line:
            painter.setPen(QPen(Qt::black, p.lineWidth * kUnitsPerMm, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case Primitive::Kind::Rectangle:
            painter.setPen(p.lineWidth > 0 ? QPen(Qt::black, p.lineWidth * kUnitsPerMm) : QPen(Qt::NoPen));
            painter.setBrush(p.filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
            if (p.radius > 0)
                painter.drawRoundedRect(r, p.radius * kUnitsPerMm, p.radius * kUnitsPerMm);
            else
                painter.drawRect(r);
            painter.setBrush(Qt::NoBrush);
            break;
        case Primitive::Kind::Image:
            if (p.image >= 0 && p.image < doc.images.size())
                drawImage(painter, r, doc.images[p.image], p.mode);
            break;
        }
    }
    painter.restore();
}

base::Status paintDocument(QPagedPaintDevice &device, const Document &doc)
{
    const QSizeF sz = doc.pageSize;
    const bool landscape = sz.width() > sz.height();
    const QPageSize pageSize(landscape ? sz.transposed() : sz, QPageSize::Millimeter);
    device.setPageLayout(QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        return base::fail(QStringLiteral("無法開始列印"));
    const double pxPerMm = device.logicalDpiX() / 25.4;
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            return base::fail(QStringLiteral("無法開始新頁"));
        paintPage(painter, doc, i, pxPerMm);
    }
    if (!painter.end())
        return base::fail(QStringLiteral("無法完成列印"));
    return base::ok();
}

base::Status writePdf(const Document &doc, const QString &path, const QString &title)
{
    const QString failed = QStringLiteral("無法寫入檔案 ") + path;
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        if (!buffer.open(QIODevice::WriteOnly))
            return base::fail(failed);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("RE50"));
        if (!title.isEmpty()) writer.setTitle(title);
        if (!paintDocument(writer, doc).ok())
            return base::fail(failed);
    }
    fixTextLayer(pdf);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return base::fail(failed);
    return base::ok();
}

} // namespace report
