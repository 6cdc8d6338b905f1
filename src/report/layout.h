#pragma once

#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

// A report layout: page set-up, bands of objects, groups and report variables.
// Every length is in millimetres (double); object rectangles are relative to the top-left
// corner of their band, which starts at the left page margin.

enum class Paper { A4, A3, B4, Letter, Custom };
enum class Orientation { Portrait, Landscape };

struct PageSetup
{
    Paper paper = Paper::A4;
    QSizeF customSize;                 // portrait width x height, used for Paper::Custom
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // left, top, right, bottom

    // Page size in mm, orientation applied.
    QSizeF size() const;
    // Width between the left and right margins.
    double printableWidth() const { return size().width() - margins.left() - margins.right(); }
    bool operator==(const PageSetup &) const = default;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };

// The font a text object prints in: family, size in points and style.
struct TextFont
{
    QString family = QStringLiteral("新細明體");
    double size = 10;                  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const TextFont &) const = default;
};

struct Borders
{
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2;                // mm
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Borders &) const = default;
};

enum class ObjectType { Label, Field, Line, Rectangle, Picture };
enum class PictureSource { File, PathExpression, MemoField };
enum class PictureMode { Clip, Stretch, KeepAspect };

struct ReportObject
{
    ObjectType type = ObjectType::Label;
    QString name;
    QRectF rect;                       // a line runs from rect.topLeft() to rect.bottomRight()
    bool title = false;                // the layout's title object (see Layout::titleObject)
    QString comment;

    QString text;                      // label text
    QString expression;                // field value; picture path or memo expression
    QString format;                    // picture such as "999,999.99", "@Z", "@!"
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    TextFont font;
    QString printWhen;                 // empty: always printed
    bool stretch = false;              // text grows the band downwards
    bool wordWrap = false;
    Borders borders;

    double lineWidth = 0.2;            // line, rectangle outline
    double radius = 0;                 // rounded rectangle corners
    bool filled = false;               // rectangle filled black (shading bars)

    PictureSource pictureSource = PictureSource::File;
    QString file;                      // fixed picture; relative to the layout's folder
    PictureMode pictureMode = PictureMode::KeepAspect;

    bool operator==(const ReportObject &) const = default;
};

enum class BandType {
    Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, ColumnFooter,
    PageFooter, Summary
};

struct Band
{
    BandType type = BandType::Detail;
    double height = 0;
    QString printWhen;
    QList<ReportObject> objects;
    bool operator==(const Band &) const = default;
};

struct Group
{
    QString name;
    QString expression;                // a new group starts when its value changes
    bool newPage = false;              // each group starts on a new page
    bool reprintHeader = false;        // the header repeats at the top of each page
    Band header{BandType::GroupHeader, 0, {}, {}};
    Band footer{BandType::GroupFooter, 0, {}, {}};
    bool operator==(const Group &) const = default;
};

enum class Calculation { Value, Count, Sum, Average, Min, Max };
enum class ResetAt { Report, Page, Group };

struct Variable
{
    QString name;
    QString expression;
    Calculation calculation = Calculation::Value;
    ResetAt reset = ResetAt::Report;
    QString resetGroup;                // the group name for ResetAt::Group
    QString initial;                   // expression of the value after a reset; empty: 0
    bool operator==(const Variable &) const = default;
};

// The sheet of a label layout: the detail band is one label, repeated in a grid of columns x
// rows from the page's top-left margin corner, left to right and then down; one row of the
// data takes one position, and a full sheet continues on the next page.
struct LabelSheet
{
    int columns = 0;                   // 0: not a label layout
    int rows = 0;
    QSizeF size;                       // one label, mm
    double across = 0;                 // gap between two labels side by side, mm
    double down = 0;                   // gap between two labels one above the other, mm

    bool enabled() const { return columns > 0 && rows > 0; }
    int perSheet() const { return enabled() ? columns * rows : 0; }
    // The top-left corner of position (0-based, within one sheet), relative to the margins.
    QPointF origin(int position) const;
    bool operator==(const LabelSheet &) const = default;
};

struct Layout
{
    QString name;
    PageSetup page;
    LabelSheet labels;                 // not enabled for an ordinary report
    QList<Band> bands;                 // every band but the group headers/footers, any order
    QList<Group> groups;               // outermost first
    QList<Variable> variables;

    bool operator==(const Layout &) const = default;

    // The band of that type, or nullptr (group bands live in groups).
    const Band *band(BandType t) const;
    Band *band(BandType t);
    // The title object, or nullptr when the layout has none.
    ReportObject *titleObject();
    const ReportObject *titleObject() const;
    // Every field and picture whose expression equals expr, ignoring case and blanks around.
    QList<ReportObject *> findByExpression(const QString &expr);
    // True when some expression of the layout reads the total page count.
    bool usesPageTotal() const;

    // Rewrites the title of a user copy: the old text (quotes removed) upper-cased, "－" and
    // number; the width scales by new byte length / old byte length. False without a title.
    bool retitleForCopy(int number);

    // XML text of the layout (UTF-8).
    QByteArray toXml() const;
    // Parses XML text; on failure returns false and *error names source, line and column.
    [[nodiscard]] static bool fromXml(const QByteArray &xml, Layout *out, QString *error,
                        const QString &source = QString());
    [[nodiscard]] static bool load(const QString &path, Layout *out, QString *error);
    [[nodiscard]] bool save(const QString &path, QString *error) const;
};

// Bytes the text takes when stored (db::big5Len).
int big5Width(const QString &s);

} // namespace report
