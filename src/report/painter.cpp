#include "report/painter.h"

#include "report/fonts.h"

#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return base::fail(failed);
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("RE50"));
        if (!title.isEmpty()) writer.setTitle(title);
        if (!paintDocument(writer, doc).ok())
            return base::fail(failed);
    }
    if (!file.commit())
        return base::fail(failed);
    return base::ok();
}

} // namespace report
