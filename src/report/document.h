#pragma once

#include "report/layout.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

// One drawing primitive of a rendered page. Positions are in millimetres from the top-left
// corner of the paper. A line runs from rect.topLeft() to rect.bottomRight().
struct Primitive
{
    enum class Kind { Text, Line, Rectangle, Image };
    Kind kind = Kind::Text;
    QRectF rect;
    // text
    QString text;
    TextFont font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = false;
    // line, rectangle
    double lineWidth = 0.2;
    double radius = 0;
    bool filled = false;
    // image: index into Document::images
    int image = -1;
    PictureMode mode = PictureMode::KeepAspect;
};

struct Page
{
    QList<Primitive> items;            // in painting order
};

// The rendered report: pages of primitives. Pictures are decoded once and shared by every
// page that shows them.
struct Document
{
    QSizeF pageSize{210, 297};         // mm
    QList<Page> pages;
    QList<QImage> images;
};

} // namespace report
