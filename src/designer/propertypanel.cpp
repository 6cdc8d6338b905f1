#include "designer/propertypanel.h"

#include "designer/designdocument.h"
#include "designer/expressionedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace designer {

using report::ObjectType;
using report::ReportObject;

namespace {

const QStringList kFamilies{QStringLiteral("新細明體"), QStringLiteral("細明體"), QStringLiteral("標楷體"),
                            QStringLiteral("微軟正黑體"), QStringLiteral("Arial"),
                            QStringLiteral("Times New Roman"), QStringLiteral("Courier New")};

QString typeCaption(ObjectType t)
{
    switch (t) {
    case ObjectType::Label: return QStringLiteral("標籤");
    case ObjectType::Field: return QStringLiteral("欄位");
    case ObjectType::Line: return QStringLiteral("線條");
    case ObjectType::Rectangle: return QStringLiteral("矩形");
    case ObjectType::Picture: return QStringLiteral("圖片");
    }
    return QString();
}

QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *box = new QHBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    for (QWidget *c : widgets) box->addWidget(c);
    box->addStretch();
    return w;
}

} // namespace

PropertyPanel::PropertyPanel(DesignDocument *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    m_pages = new QStackedWidget(this);
    m_none = new QLabel(QStringLiteral("請選取一個物件或區段"), this);
    m_none->setAlignment(Qt::AlignCenter);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #b00000"));

    // ---- object page ----
    auto *objectPage = new QWidget;
    m_objectForm = new QFormLayout(objectPage);
    m_type = new QLabel;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("name"));
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("text"));
    m_expression = new ExpressionEdit;
    m_expression->setObjectName(QStringLiteral("expression"));
    m_format = new QLineEdit;
    m_format->setObjectName(QStringLiteral("format"));
    m_family = combo("fontFamily", kFamilies);
    m_family->setEditable(true);
    m_size = spin("fontSize", 1, 200);
    m_size->setDecimals(1);
    m_bold = check("bold", QStringLiteral("粗體"));
    m_italic = check("italic", QStringLiteral("斜體"));
    m_underline = check("underline", QStringLiteral("底線"));
    m_fontRow = row({m_family, m_size});
    m_align = combo("align", {QStringLiteral("靠左"), QStringLiteral("置中"), QStringLiteral("靠右"),
                              QStringLiteral("左右對齊")});
    m_valign = combo("valign", {QStringLiteral("靠上"), QStringLiteral("置中"), QStringLiteral("靠下")});
    m_printWhen = new ExpressionEdit;
    m_printWhen->setObjectName(QStringLiteral("printWhen"));
    m_stretch = check("stretch", QStringLiteral("伸展"));
    m_wordWrap = check("wordWrap", QStringLiteral("自動換行"));
    m_title = check("title", QStringLiteral("標題物件"));
    m_bLeft = check("borderLeft", QStringLiteral("左"));
    m_bTop = check("borderTop", QStringLiteral("上"));
    m_bRight = check("borderRight", QStringLiteral("右"));
    m_bBottom = check("borderBottom", QStringLiteral("下"));
    m_borderRow = row({m_bLeft, m_bTop, m_bRight, m_bBottom});
    m_source = combo("pictureSource", {QStringLiteral("檔案"), QStringLiteral("路徑運算式"),
                                       QStringLiteral("備註欄位")});
    m_file = new QLineEdit;
    m_file->setObjectName(QStringLiteral("file"));
    m_mode = combo("pictureMode", {QStringLiteral("裁切"), QStringLiteral("延展"), QStringLiteral("保持比例")});
    m_x = spin("x", 0, 2000);
    m_y = spin("y", 0, 2000);
    m_w = spin("width", -2000, 2000);
    m_h = spin("height", -2000, 2000);
    m_lineWidth = spin("lineWidth", 0, 20);
    m_radius = spin("radius", 0, 100);
    m_filled = check("filled", QStringLiteral("填滿"));

    m_objectForm->addRow(QStringLiteral("類型"), m_type);
    m_objectForm->addRow(QStringLiteral("名稱"), m_name);
    m_objectForm->addRow(QStringLiteral("文字"), m_text);
    m_objectForm->addRow(QStringLiteral("運算式"), m_expression);
    m_objectForm->addRow(QStringLiteral("格式"), m_format);
    m_objectForm->addRow(QStringLiteral("字型"), m_fontRow);
    m_objectForm->addRow(QString(), row({m_bold, m_italic, m_underline}));
    m_objectForm->addRow(QStringLiteral("水平對齊"), m_align);
    m_objectForm->addRow(QStringLiteral("垂直對齊"), m_valign);
    m_objectForm->addRow(QStringLiteral("框線"), m_borderRow);
    m_objectForm->addRow(QString(), row({m_stretch, m_wordWrap}));
    m_objectForm->addRow(QString(), m_title);
    m_objectForm->addRow(QStringLiteral("圖片來源"), m_source);
    m_objectForm->addRow(QStringLiteral("圖檔"), m_file);
    m_objectForm->addRow(QStringLiteral("圖片模式"), m_mode);
    m_objectForm->addRow(QStringLiteral("線寬 (mm)"), m_lineWidth);
    m_objectForm->addRow(QStringLiteral("圓角 (mm)"), m_radius);
    m_objectForm->addRow(QString(), m_filled);
    m_objectForm->addRow(QStringLiteral("列印條件"), m_printWhen);
    m_objectForm->addRow(QStringLiteral("X (mm)"), m_x);
    m_objectForm->addRow(QStringLiteral("Y (mm)"), m_y);
    m_objectForm->addRow(QStringLiteral("寬 (mm)"), m_w);
    m_objectForm->addRow(QStringLiteral("高 (mm)"), m_h);

    // ---- band page ----
    auto *bandPage = new QWidget;
    m_bandForm = new QFormLayout(bandPage);
    m_bandCaption = new QLabel;
    m_bandHeight = spin("bandHeight", 0, 2000);
    m_bandPrintWhen = new ExpressionEdit;
    m_bandPrintWhen->setObjectName(QStringLiteral("bandPrintWhen"));
    m_groupExpression = new ExpressionEdit;
    m_groupExpression->setObjectName(QStringLiteral("groupExpression"));
    m_newPage = check("newPage", QStringLiteral("每組換頁"));
    m_reprintHeader = check("reprintHeader", QStringLiteral("每頁重印群組首"));
    m_bandForm->addRow(QStringLiteral("區段"), m_bandCaption);
    m_bandForm->addRow(QStringLiteral("高度 (mm)"), m_bandHeight);
    m_bandForm->addRow(QStringLiteral("列印條件"), m_bandPrintWhen);
    m_bandForm->addRow(QStringLiteral("群組運算式"), m_groupExpression);
    m_bandForm->addRow(QString(), m_newPage);
    m_bandForm->addRow(QString(), m_reprintHeader);

    m_pages->addWidget(m_none);
    m_pages->addWidget(objectPage);
    m_pages->addWidget(bandPage);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_pages);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(scroll, 1);
    box->addWidget(m_message);

    // ---- object edits ----
    auto text = [this](QLineEdit *e, QString ReportObject::*member) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, member] {
            changeObject([&](ReportObject &o) { o.*member = e->text(); });
        });
    };
    text(m_name, &ReportObject::name);
    text(m_text, &ReportObject::text);
    text(m_format, &ReportObject::format);
    text(m_file, &ReportObject::file);
    connect(m_expression, &ExpressionEdit::accepted, this, [this](const QString &t) {
        changeObject([&](ReportObject &o) { o.expression = t; }, m_expression);
    });
    connect(m_printWhen, &ExpressionEdit::accepted, this, [this](const QString &t) {
        changeObject([&](ReportObject &o) { o.printWhen = t; }, m_printWhen);
    });
    auto flag = [this](QCheckBox *c, std::function<bool &(ReportObject &)> member) {
        connect(c, &QCheckBox::toggled, this, [this, member](bool on) {
            changeObject([&](ReportObject &o) { member(o) = on; });
        });
    };
    flag(m_bold, [](ReportObject &o) -> bool & { return o.font.bold; });
    flag(m_italic, [](ReportObject &o) -> bool & { return o.font.italic; });
    flag(m_underline, [](ReportObject &o) -> bool & { return o.font.underline; });
    flag(m_stretch, [](ReportObject &o) -> bool & { return o.stretch; });
    flag(m_wordWrap, [](ReportObject &o) -> bool & { return o.wordWrap; });
    flag(m_title, [](ReportObject &o) -> bool & { return o.title; });
    flag(m_filled, [](ReportObject &o) -> bool & { return o.filled; });
    flag(m_bLeft, [](ReportObject &o) -> bool & { return o.borders.left; });
    flag(m_bTop, [](ReportObject &o) -> bool & { return o.borders.top; });
    flag(m_bRight, [](ReportObject &o) -> bool & { return o.borders.right; });
    flag(m_bBottom, [](ReportObject &o) -> bool & { return o.borders.bottom; });
    auto number = [this](QDoubleSpinBox *s, std::function<void(ReportObject &, double)> set) {
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, set](double v) {
            changeObject([&](ReportObject &o) { set(o, v); });
        });
    };
    number(m_size, [](ReportObject &o, double v) { o.font.size = v; });
    number(m_x, [](ReportObject &o, double v) { o.rect.moveLeft(v); });
    number(m_y, [](ReportObject &o, double v) { o.rect.moveTop(v); });
    number(m_w, [](ReportObject &o, double v) { o.rect.setWidth(v); });
    number(m_h, [](ReportObject &o, double v) { o.rect.setHeight(v); });
    number(m_lineWidth, [](ReportObject &o, double v) { o.lineWidth = v; });
    number(m_radius, [](ReportObject &o, double v) { o.radius = v; });
    auto choice = [this](QComboBox *c, std::function<void(ReportObject &, int)> set) {
        connect(c, &QComboBox::activated, this, [this, set](int i) {
            changeObject([&](ReportObject &o) { set(o, i); });
        });
    };
    choice(m_align, [](ReportObject &o, int i) { o.align = report::HAlign(i); });
    choice(m_valign, [](ReportObject &o, int i) { o.valign = report::VAlign(i); });
    choice(m_source, [](ReportObject &o, int i) { o.pictureSource = report::PictureSource(i); });
    choice(m_mode, [](ReportObject &o, int i) { o.pictureMode = report::PictureMode(i); });
    auto family = [this] {
        const QString f = m_family->currentText().trimmed();
        if (!f.isEmpty()) changeObject([&](ReportObject &o) { o.font.family = f; });
    };
    connect(m_family, &QComboBox::activated, this, family);
    connect(m_family->lineEdit(), &QLineEdit::editingFinished, this, family);

    // ---- band edits ----
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!m_loading && m_doc->setBandHeight(m_doc->currentBand(), v)) accepted();
    });
    connect(m_bandPrintWhen, &ExpressionEdit::accepted, this, [this](const QString &t) {
        Problem p;
        if (m_loading) return;
        if (m_doc->setBandPrintWhen(m_doc->currentBand(), t, &p)) accepted();
        else if (!p.error.message.isEmpty()) refused(p, m_bandPrintWhen);
    });
    auto group = [this] {
        const BandKey k = m_doc->currentBand();
        if (m_loading || !k.isGroupBand()) return;
        Problem p;
        if (m_doc->setGroup(k.group, m_groupExpression->text(), m_newPage->isChecked(),
                            m_reprintHeader->isChecked(), &p))
            accepted();
        else if (!p.error.message.isEmpty())
            refused(p, m_groupExpression);
    };
    connect(m_groupExpression, &ExpressionEdit::accepted, this, group);
    connect(m_newPage, &QCheckBox::toggled, this, group);
    connect(m_reprintHeader, &QCheckBox::toggled, this, group);

    connect(doc, &DesignDocument::selectionChanged, this, &PropertyPanel::reload);
    connect(doc, &DesignDocument::layoutChanged, this, &PropertyPanel::reload);
    reload();
}

QDoubleSpinBox *PropertyPanel::spin(const char *name, double min, double max)
{
    auto *s = new QDoubleSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSingleStep(0.5);
    s->setKeyboardTracking(false);
    return s;
}

QCheckBox *PropertyPanel::check(const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QComboBox *PropertyPanel::combo(const char *name, const QStringList &items)
{
    auto *c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

PropertyPanel::Showing PropertyPanel::showing() const
{
    return Showing(m_pages->currentIndex());
}

QString PropertyPanel::message() const { return m_message->text(); }

void PropertyPanel::reload()
{
    m_loading = true;
    const Selection &s = m_doc->selection();
    if (s.size() == 1 && objectAt(m_doc->layout(), s.first())) {
        loadObject(*objectAt(m_doc->layout(), s.first()));
        m_pages->setCurrentIndex(int(Showing::Object));
    } else if (s.isEmpty() && bandAt(m_doc->layout(), m_doc->currentBand())) {
        loadBand();
        m_pages->setCurrentIndex(int(Showing::Band));
    } else {
        m_none->setText(s.size() > 1 ? QStringLiteral("已選取 %1 個物件").arg(s.size())
                                     : QStringLiteral("請選取一個物件或區段"));
        m_pages->setCurrentIndex(int(Showing::Nothing));
    }
    m_loading = false;
}

void PropertyPanel::loadObject(const ReportObject &o)
{
    const bool text = o.type == ObjectType::Label || o.type == ObjectType::Field;
    const bool picture = o.type == ObjectType::Picture;
    const bool shape = o.type == ObjectType::Line || o.type == ObjectType::Rectangle;
    const bool usesExpression = o.type == ObjectType::Field
        || (picture && o.pictureSource != report::PictureSource::File);
    m_type->setText(typeCaption(o.type));
    m_name->setText(o.name);
    m_text->setText(o.text);
    m_expression->setText(o.expression);
    m_format->setText(o.format);
    m_family->setCurrentText(o.font.family);
    m_size->setValue(o.font.size);
    m_bold->setChecked(o.font.bold);
    m_italic->setChecked(o.font.italic);
    m_underline->setChecked(o.font.underline);
    m_align->setCurrentIndex(int(o.align));
    m_valign->setCurrentIndex(int(o.valign));
    m_printWhen->setText(o.printWhen);
    m_stretch->setChecked(o.stretch);
    m_wordWrap->setChecked(o.wordWrap);
    m_title->setChecked(o.title);
    m_bLeft->setChecked(o.borders.left);
    m_bTop->setChecked(o.borders.top);
    m_bRight->setChecked(o.borders.right);
    m_bBottom->setChecked(o.borders.bottom);
    m_source->setCurrentIndex(int(o.pictureSource));
    m_file->setText(o.file);
    m_mode->setCurrentIndex(int(o.pictureMode));
    const double minSize = o.type == ObjectType::Line ? -2000 : kMinSize;
    m_w->setMinimum(minSize);
    m_h->setMinimum(minSize);
    m_x->setValue(o.rect.x());
    m_y->setValue(o.rect.y());
    m_w->setValue(o.rect.width());
    m_h->setValue(o.rect.height());
    m_lineWidth->setValue(o.lineWidth);
    m_radius->setValue(o.radius);
    m_filled->setChecked(o.filled);

    m_objectForm->setRowVisible(m_text, o.type == ObjectType::Label);
    m_objectForm->setRowVisible(m_expression, usesExpression);
    m_objectForm->setRowVisible(m_format, o.type == ObjectType::Field);
    m_objectForm->setRowVisible(m_fontRow, text);
    m_objectForm->setRowVisible(m_bold->parentWidget(), text);
    m_objectForm->setRowVisible(m_align, text);
    m_objectForm->setRowVisible(m_valign, text);
    m_objectForm->setRowVisible(m_borderRow, text);
    m_objectForm->setRowVisible(m_stretch->parentWidget(), text);
    m_objectForm->setRowVisible(m_title, text);
    m_objectForm->setRowVisible(m_source, picture);
    m_objectForm->setRowVisible(m_file, picture && o.pictureSource == report::PictureSource::File);
    m_objectForm->setRowVisible(m_mode, picture);
    m_objectForm->setRowVisible(m_lineWidth, shape);
    m_objectForm->setRowVisible(m_radius, o.type == ObjectType::Rectangle);
    m_objectForm->setRowVisible(m_filled, o.type == ObjectType::Rectangle);
}

void PropertyPanel::loadBand()
{
    const BandKey k = m_doc->currentBand();
    const report::Band *b = bandAt(m_doc->layout(), k);
    m_bandCaption->setText(bandCaption(m_doc->layout(), k));
    m_bandHeight->setValue(b->height);
    m_bandPrintWhen->setText(b->printWhen);
    const bool group = k.isGroupBand();
    if (group) {
        const report::Group &g = m_doc->layout().groups[k.group];
        m_groupExpression->setText(g.expression);
        m_newPage->setChecked(g.newPage);
        m_reprintHeader->setChecked(g.reprintHeader);
    }
    m_bandForm->setRowVisible(m_groupExpression, group);
    m_bandForm->setRowVisible(m_newPage, group);
    m_bandForm->setRowVisible(m_reprintHeader, group);
}

void PropertyPanel::changeObject(const std::function<void(ReportObject &)> &change, ExpressionEdit *source)
{
    if (m_loading || m_doc->selection().size() != 1) return;
    const ObjectRef r = m_doc->selection().first();
    const ReportObject *current = objectAt(m_doc->layout(), r);
    if (!current) return;
    ReportObject o = *current;
    change(o);
    if (o == *current) return;
    Problem p;
    if (m_doc->setObject(r, o, &p)) accepted();
    else refused(p, source);
}

void PropertyPanel::refused(const Problem &p, ExpressionEdit *source)
{
    m_message->setText(p.message());
    if (source) source->showError(p.error.message, p.error.position);
}

void PropertyPanel::accepted() { m_message->clear(); }

} // namespace designer
