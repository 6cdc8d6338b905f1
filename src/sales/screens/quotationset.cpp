/*
 * Edits the widths and decimals of the estimate template's fields and the choice of which
 * quotations a new layout applies to. The first show fills the boxes from the template file and
 * the system table; leaving a box clamps its value; accept() collects all boxes and hands them to
 * applyFieldSizes together with a callback that stores the choice. The lists of width and decimals
 * boxes run parallel to estimateFields(), and that shared index ties the methods together.
 */
#include "sales/screens/quotationset.h"

#include "cases/datatable.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/statusline.h"
#include "db/session.h"
#include "db/table.h"
#include "sales/screens/dialogbuttons.h"
#include "sales/fieldsettings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace sales {

namespace {

// A null box gives 0, which lets accept() treat text fields, which have no decimals box, like the
// others. Empty or unreadable text gives 0 too.
int number(const QLineEdit *box)
{
    return box ? box->text().trimmed().toInt() : 0;
}

} // namespace

quotation_set::quotation_set(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("QUOTATION_SET"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("quotation_set"));
    setWindowTitle(QStringLiteral("報價單欄位設定"));
    toolbarcontrolstring = QStringLiteral("E");
    setMinMaxButtons(false);
    setSizable(false);
    auto *grid = new QGridLayout(body());
    const QList<EstimateField> &fields = estimateFields();
    for (int i = 0; i < fields.size(); ++i) {
        const EstimateField &f = fields.at(i);
        // Fields run down four rows, then continue in a second block of three columns. Field 5
        // lands in row 1, column 3, with its width in column 4 and its decimals in column 5. Eight
        // fields fill the grid.
        const int row = i % 4;
        const int col = i < 4 ? 0 : 3;
        grid->addWidget(new QLabel(f.caption, body()), row, col);
        auto *width = new QLineEdit(body());
        width->setObjectName(f.name.toLower());
        width->setValidator(new QIntValidator(0, 999, width));
        width->setMaximumWidth(60);
        grid->addWidget(width, row, col + 1);
        m_widths << width;
        connect(width, &QLineEdit::editingFinished, this, [this, i] { checkWidth(i); });
        QLineEdit *dec = nullptr;
        if (f.number) {
            dec = new QLineEdit(body());
            dec->setObjectName(f.name.toLower() + QStringLiteral("_dec"));
            dec->setValidator(new QIntValidator(0, 9, dec));
            dec->setMaxLength(1);
            dec->setMaximumWidth(30);
            grid->addWidget(dec, row, col + 2);
            connect(dec, &QLineEdit::editingFinished, this, [this, i] { checkDecimals(i); });
        }
        // Text fields add a null here, so that index i means the same field in both lists.
        m_decimals << dec;
    }
    m_newOnly = new QRadioButton(QStringLiteral("只套用在新的報價單"), body());
    m_all = new QRadioButton(QStringLiteral("套用在所有的報價單"), body());
    auto *group = new QButtonGroup(this);
    group->addButton(m_newOnly, 1);
    group->addButton(m_all, 2);
    grid->addWidget(m_newOnly, 4, 0, 1, 3);
    grid->addWidget(m_all, 5, 0, 1, 3);
    m_note = new QLabel(QStringLiteral("更動價格及折扣欄位之精\n確位數會影響計算金額。"), body());
    m_note->setObjectName(QStringLiteral("note"));
    grid->addWidget(m_note, 4, 3, 2, 3);
    // Creates the two buttons and sets m_ok and m_cancel, so the connects have to come after it.
    grid->addLayout(okCancelRow(body(), QStringLiteral("確定"), QStringLiteral("取消"), m_ok, m_cancel), 6, 0, 1, 6);
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
}

QString quotation_set::templatePath() const
{
    return common::dataTableFile(m_dataFolder, QStringLiteral("bom"));
}

void quotation_set::showEvent(QShowEvent *event)
{
    // Later shows skip the loading and keep what stands in the boxes.
    if (!m_ready)
        setUp();
    ui::Mirelform::showEvent(event);
}

void quotation_set::setUp()
{
    m_ready = true;
    // If the template cannot be read, the alert is shown and each box gets the values of a default
    // FieldSize. The same default fills in when the list is shorter than the boxes.
    const base::Result<QList<FieldSize>> sizes = templateFieldSizes(templatePath());
    if (!sizes.ok())
        common::Alert(sizes.error());
    for (int i = 0; i < m_widths.size(); ++i) {
        const FieldSize sz = sizes.ok() ? sizes.value().value(i) : FieldSize{};
        m_widths.at(i)->setText(QString::number(sz.width));
        if (m_decimals.at(i))
            m_decimals.at(i)->setText(QString::number(sz.decimals));
    }
    QString err;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *system = cases::openDataTable(session(), m_dataFolder, QStringLiteral("system"), QString(), ro, &err);
    // A missing table or record counts as 0, which leaves both radio buttons unchecked below.
    const int applyType = system && system->goTop() ? int(system->value(QStringLiteral("se_apply_t")).toDouble()) : 0;
    (void)session().close(QStringLiteral("system"));
    m_newOnly->setChecked(applyType == 1);
    m_all->setChecked(applyType == 2);
}

// Uses the number rule or the text rule depending on whether the field has a decimals box. The
// clamped value is written back even when nothing changed, so the text ends up as a plain number.
void quotation_set::checkWidth(int i)
{
    const bool isNumber = m_decimals.value(i) != nullptr;
    const Clamped w = isNumber ? clampNumberWidth(number(m_widths.at(i))) : clampTextWidth(number(m_widths.at(i)));
    if (!w.status.isEmpty())
        common::showStatus(w.status);
    m_widths.at(i)->setText(QString::number(w.value));
    // Decimals may take at most the width less two, and never less than 0. With a width of 8, 7
    // decimals become 6; with a width of 1 the limit would be -1, so 0 is used.
    if (isNumber)
        m_decimals.at(i)->setText(
            QString::number(std::max(0, std::min(w.value - 2, number(m_decimals.at(i))))));
}

void quotation_set::checkDecimals(int i)
{
    if (!m_decimals.value(i))
        return;
    // Judged against the width now in the box, so a later change of width has to check the
    // decimals again, as checkWidth does.
    const Clamped d = clampDecimals(number(m_decimals.at(i)), number(m_widths.at(i)));
    if (!d.status.isEmpty())
        common::showStatus(d.status);
    m_decimals.at(i)->setText(QString::number(d.value));
}

void quotation_set::accept()
{
    QList<FieldSize> sizes;
    // Built in the order of estimateFields(), the same order in which setUp read the sizes.
    for (int i = 0; i < m_widths.size(); ++i)
        sizes << FieldSize{number(m_widths.at(i)), number(m_decimals.at(i))};
    // With neither button checked 0 is passed on, the same value setUp reads as no choice.
    const int applyType = m_all->isChecked() ? 2 : m_newOnly->isChecked() ? 1 : 0;
    // Stores the choice in the system table. It runs when applyFieldSizes calls it, and its status
    // goes back there, so a failed write can be reported like any other failure. This time the
    // table is opened with default options instead of read-only.
    const base::Status applied = applyFieldSizes(templatePath(), sizes, applyType, [this](int type) -> base::Status {
        QString err;
        db::Table *system = cases::openDataTable(session(), m_dataFolder, QStringLiteral("system"), QString(), {}, &err);
        if (!system)
            return base::fail(QStringLiteral("無法開啟系統設定: ") + err);
        base::Status result = base::ok();
        // An empty system table counts as a write failure as well, since there is no record to
        // hold the value. The table is closed in both cases.
        if (!system->goTop() || !system->setValue(QStringLiteral("se_apply_t"), db::Value(type)))
            result = base::fail(QStringLiteral("無法寫入系統設定: ") + system->lastError());
        (void)session().close(QStringLiteral("system"));
        return result;
    });
    // The dialog stays open on failure, so the entries are kept for another try.
    if (!applied.ok()) {
        common::Alert(applied.error());
        return;
    }
    close();
}

void quotation_set::cancel()
{
    close();
}

void quotation_set::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace sales
