#pragma once

#include "designer/layoutedit.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace designer {

class DesignDocument;
class ExpressionEdit;

// The properties of the one selected object, or of the current band when no object is
// selected. Each change is one edit of the document; an expression that does not compile
// stays in its line with the error and is not stored. Editors carry object names
// ("expression", "printWhen", "format", "bandHeight" …) so that they can be found.
class PropertyPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit PropertyPanel(DesignDocument *doc, QWidget *parent = nullptr);

    enum class Showing { Nothing, Object, Band };
    Showing showing() const;
    // The message of the last refused change ("" after a change that was stored).
    QString message() const;

private:
    void reload();
    void loadObject(const report::ReportObject &o);
    void loadBand();
    // Changes a copy of the selected object and hands it to the document.
    void changeObject(const std::function<void(report::ReportObject &)> &change,
                      ExpressionEdit *source = nullptr);
    void refused(const Problem &p, ExpressionEdit *source);
    void accepted();
    QDoubleSpinBox *spin(const char *name, double min, double max);
    QCheckBox *check(const char *name, const QString &caption);
    QComboBox *combo(const char *name, const QStringList &items);

    DesignDocument *m_doc;
    bool m_loading = false;
    QStackedWidget *m_pages;
    QLabel *m_none, *m_message;
    QFormLayout *m_objectForm, *m_bandForm;

    QLabel *m_type;
    QLineEdit *m_name, *m_text, *m_format, *m_file;
    ExpressionEdit *m_expression, *m_printWhen;
    QComboBox *m_family, *m_align, *m_valign, *m_source, *m_mode;
    QDoubleSpinBox *m_size, *m_x, *m_y, *m_w, *m_h, *m_lineWidth, *m_radius;
    QCheckBox *m_bold, *m_italic, *m_underline, *m_stretch, *m_wordWrap, *m_title, *m_filled;
    QCheckBox *m_bLeft, *m_bTop, *m_bRight, *m_bBottom;
    QWidget *m_fontRow, *m_borderRow;

    QLabel *m_bandCaption;
    QDoubleSpinBox *m_bandHeight;
    ExpressionEdit *m_bandPrintWhen, *m_groupExpression;
    QCheckBox *m_newPage, *m_reprintHeader;
};

} // namespace designer
