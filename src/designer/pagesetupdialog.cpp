#include "designer/pagesetupdialog.h"

#include "designer/layoutedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace designer {

namespace {

QDoubleSpinBox *mmSpin(QWidget *parent, const char *name, double value)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 2000);
    s->setDecimals(1);
    s->setSuffix(QStringLiteral(" mm"));
    s->setValue(value);
    return s;
}

} // namespace

PageSetupDialog::PageSetupDialog(const report::PageSetup &p, QWidget *parent)
    : PageSetupDialog(p, report::LabelSheet{}, parent)
{
}

PageSetupDialog::PageSetupDialog(const report::PageSetup &p, const report::LabelSheet &labels, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("版面設定"));
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    m_paper->addItems({QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("B4"),
                       QStringLiteral("Letter"), QStringLiteral("自訂")});
    m_paper->setCurrentIndex(int(p.paper));
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItems({QStringLiteral("直印"), QStringLiteral("橫印")});
    m_orientation->setCurrentIndex(int(p.orientation));
    m_width = mmSpin(this, "paperWidth", p.customSize.width());
    m_height = mmSpin(this, "paperHeight", p.customSize.height());
    m_left = mmSpin(this, "left", p.margins.left());
    m_top = mmSpin(this, "top", p.margins.top());
    m_right = mmSpin(this, "right", p.margins.right());
    m_bottom = mmSpin(this, "bottom", p.margins.bottom());
    m_labels = new QCheckBox(QStringLiteral("標籤格式"), this);
    m_labels->setObjectName(QStringLiteral("labels"));
    m_labels->setChecked(labels.enabled());
    const auto count = [this](const char *name, int value) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(1, 99);
        s->setValue(std::max(1, value));
        return s;
    };
    m_columns = count("labelColumns", labels.columns);
    m_rows = count("labelRows", labels.rows);
    m_labelWidth = mmSpin(this, "labelWidth", labels.size.width() > 0 ? labels.size.width() : 90);
    m_labelHeight = mmSpin(this, "labelHeight", labels.size.height() > 0 ? labels.size.height() : 40);
    m_across = mmSpin(this, "labelAcross", labels.across);
    m_down = mmSpin(this, "labelDown", labels.down);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("紙張"), m_paper);
    form->addRow(QStringLiteral("紙張寬度"), m_width);
    form->addRow(QStringLiteral("紙張高度"), m_height);
    form->addRow(QStringLiteral("方向"), m_orientation);
    form->addRow(QStringLiteral("左邊界"), m_left);
    form->addRow(QStringLiteral("上邊界"), m_top);
    form->addRow(QStringLiteral("右邊界"), m_right);
    form->addRow(QStringLiteral("下邊界"), m_bottom);
    form->addRow(m_labels);
    form->addRow(QStringLiteral("每列標籤數"), m_columns);
    form->addRow(QStringLiteral("每頁列數"), m_rows);
    form->addRow(QStringLiteral("標籤寬度"), m_labelWidth);
    form->addRow(QStringLiteral("標籤高度"), m_labelHeight);
    form->addRow(QStringLiteral("左右間距"), m_across);
    form->addRow(QStringLiteral("上下間距"), m_down);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(m_message);
    box->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PageSetupDialog::reject);
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChanged);
    connect(m_labels, &QCheckBox::toggled, this, &PageSetupDialog::paperChanged);
    paperChanged();
}

void PageSetupDialog::paperChanged()
{
    const bool custom = m_paper->currentIndex() == int(report::Paper::Custom);
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
    for (QWidget *w : std::initializer_list<QWidget *>{m_columns, m_rows, m_labelWidth, m_labelHeight, m_across, m_down})
        w->setEnabled(m_labels->isChecked());
}

report::LabelSheet PageSetupDialog::labelSheet() const
{
    if (!m_labels->isChecked()) return {};
    return report::LabelSheet{m_columns->value(), m_rows->value(),
                              QSizeF(m_labelWidth->value(), m_labelHeight->value()), m_across->value(),
                              m_down->value()};
}

report::PageSetup PageSetupDialog::pageSetup() const
{
    report::PageSetup p;
    p.paper = report::Paper(m_paper->currentIndex());
    p.orientation = report::Orientation(m_orientation->currentIndex());
    if (p.paper == report::Paper::Custom) p.customSize = QSizeF(m_width->value(), m_height->value());
    p.margins = QMarginsF(m_left->value(), m_top->value(), m_right->value(), m_bottom->value());
    return p;
}

QString PageSetupDialog::message() const { return m_message->text(); }

void PageSetupDialog::accept()
{
    QString error;
    if (!checkPageSetup(pageSetup(), &error) || !checkLabelSheet(pageSetup(), labelSheet(), &error)) {
        m_message->setText(error);
        return;
    }
    QDialog::accept();
}

} // namespace designer
