#include "designer/pagesetupdialog.h"

#include "designer/layoutedit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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

PageSetupDialog::PageSetupDialog(const report::PageSetup &p, QWidget *parent) : QDialog(parent)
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
    paperChanged();
}

void PageSetupDialog::paperChanged()
{
    const bool custom = m_paper->currentIndex() == int(report::Paper::Custom);
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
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
    if (!checkPageSetup(pageSetup(), &error)) {
        m_message->setText(error);
        return;
    }
    QDialog::accept();
}

} // namespace designer
