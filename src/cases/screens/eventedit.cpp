#include "cases/screens/eventedit.h"

#include "cases/accidents.h"
#include "cases/commitrow.h"
#include "cases/datatable.h"
#include "cases/records.h"
#include "cases/screens/eventlist.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "db/table.h"
#include "ui/boundcontrols.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireltextbox.h"
#include "ui/tcombo.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace cases {

namespace {

// The bound kinds, and the time box of this screen (a masked line edit).
enum class Kind { Text = int(ui::BoundKind::Text), Word = int(ui::BoundKind::Word), Date = int(ui::BoundKind::Date),
                  Memo = int(ui::BoundKind::Memo), Time };

struct FieldRow
{
    const char *field;
    const char *caption;
    Kind kind;
};

// In screen order, two fields a line; a memo takes a whole line.
const FieldRow kFields[] = {
    {"fill_date", "填表日期(&M)", Kind::Date},
    {"place", "事故發生地點", Kind::Text},
    {"date", "事故發生日期", Kind::Date},
    {"time", "時間", Kind::Time},
    {"weather", "氣候", Kind::Word},
    {"equipment", "發生事故之工作物種類", Kind::Text},
    {"status", "事故情況", Kind::Text},
    {"resion", "事故原因", Kind::Text},
    {"bf_status", "事故發生前各有\n關工作物之情況", Kind::Text},
    {"pt_ind", "事故發生時各有關保\n護裝置之指示及情況", Kind::Text},
    {"em_repair", "事故發生工作物\n之應急修理情況", Kind::Text},
    {"result", "事故之結果", Kind::Text},
    {"rp_date", "預定修復日期", Kind::Date},
    {"rp_time", "時間", Kind::Time},
    {"other_type", "所引起之其他障礙或災害 種類", Kind::Text},
    {"other_sta", "情況", Kind::Text},
    {"other_do", "應急處理", Kind::Text},
    {"eff_range", "影響用電情況 停電範圍", Kind::Text},
    {"eff_stime", "停電時間", Kind::Text},
    {"eff_kw", "停電量(KW)", Kind::Text},
    {"eff_do", "應急處理", Kind::Text},
    {"remark", "備註", Kind::Memo},
};

} // namespace

event_edit::event_edit(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("EVENT_EDIT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("event_edit"));
    setWindowTitle(QStringLiteral("電氣事故報告 編輯"));
    toolbarcontrolstring = QStringLiteral("D|P");
    build();
}

void event_edit::build()
{
    auto *grid = new QGridLayout(body());
    int row = 0, col = 0;
    for (const FieldRow &f : kFields) {
        const QString field = QLatin1String(f.field);
        const QString source = QStringLiteral("events.") + field;
        QWidget *control = nullptr;
        if (f.kind == Kind::Time) {
            auto *box = new QLineEdit(body());
            box->setInputMask(QStringLiteral("99:99"));
            connect(box, &QLineEdit::editingFinished, this, [this] { storeTimes(); });
            (field == QLatin1String("time") ? m_time : m_rpTime) = box;
            control = box;
        } else {
            control = ui::makeBoundControl(ui::BoundKind(f.kind), source, body(), QStringLiteral("weather"));
            if (f.kind == Kind::Memo)
                control->setMinimumHeight(60);
        }
        control->setObjectName(field);
        auto *label = new QLabel(QString::fromUtf8(f.caption), body());
        label->setBuddy(control);
        if (f.kind == Kind::Memo && col != 0) {
            ++row;
            col = 0;
        }
        grid->addWidget(label, row, col * 2);
        grid->addWidget(control, row, col * 2 + 1, 1, f.kind == Kind::Memo ? 3 : 1);
        if (f.kind == Kind::Memo || ++col == 2) {
            col = 0;
            ++row;
        }
    }
    m_save = new QPushButton(QStringLiteral("存檔(&V)"), body());
    m_save->setObjectName(QStringLiteral("Command_save"));
    m_save->setToolTip(QStringLiteral("存檔結束"));
    grid->addWidget(m_save, row + 1, 3, Qt::AlignRight);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (FileSave())
            closeLater();
    });
}

db::Table *event_edit::eventsTable()
{
    return session().table(QStringLiteral("events"));
}

QWidget *event_edit::fieldControl(const QString &field) const
{
    return body()->findChild<QWidget *>(field);
}

void event_edit::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        const base::Status s = openReport();
        if (!s.ok())
            common::Alert(s.error());
    }
    ui::Mirelform::showEvent(event);
}

base::Status event_edit::openReport(const QString &custId)
{
    if (m_opened)
        return base::ok();
    m_opened = true;
    m_id = property("event_id").toString().trimmed();
    QString cust = custId;
    if (auto *list = qobject_cast<eventlist *>(mainform.data()))
        cust = list->custId();
    QString err;
    db::Table *t = openDataTable(session(), m_dataFolder, QStringLiteral("events"), QString(), {}, &err);
    if (!t)
        return base::fail(err);
    if (!t->setBuffering(db::Buffering::Row))
        return base::fail(t->lastError());
    bool found = false;
    if (!m_id.isEmpty())
        for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
            if (fieldText(*t, QStringLiteral("id")) == m_id) {
                found = true;
                break;
            }
    if (!found) {
        if (m_id.isEmpty())
            m_id = common::newId();
        if (!t->appendValues({{QStringLiteral("id"), db::Value(m_id)}, {QStringLiteral("cust_id"), db::Value(cust)}}))
            return base::fail(t->lastError());
        m_new = true;
    }
    setProperty("event_id", m_id);
    refresh();
    if (m_new)
        setUpdated(true);
    return base::ok();
}

void event_edit::refresh()
{
    ui::Mirelform::refresh();
    db::Table *t = eventsTable();
    if (!t)
        return;
    if (m_time)
        m_time->setText(timeMaskText(fieldText(*t, QStringLiteral("time"))));
    if (m_rpTime)
        m_rpTime->setText(timeMaskText(fieldText(*t, QStringLiteral("rp_time"))));
}

void event_edit::storeTimes()
{
    db::Table *t = eventsTable();
    if (!t)
        return;
    const QString time = accidentTimeStored(m_time->text());
    const QString rpTime = repairTimeStored(m_rpTime->text());
    if (time == fieldText(*t, QStringLiteral("time")) && rpTime == fieldText(*t, QStringLiteral("rp_time")))
        return;
    if (!t->setValues({{QStringLiteral("time"), db::Value(time)}, {QStringLiteral("rp_time"), db::Value(rpTime)}})) {
        common::Alert(t->lastError());
        return;
    }
    setUpdated(true);
}

bool event_edit::FileSave()
{
    db::Table *t = eventsTable();
    if (!t) {
        setUpdated(false);
        return true;
    }
    storeTimes();
    if (!commitRowAsking(*t, QStringLiteral("此電氣事故報告已被其他使用者修改, 是否仍要存檔覆蓋?")))
        return false;
    m_new = false;
    setTag(m_id);
    return ui::Mirelform::FileSave();
}

void event_edit::closeLater()
{
    QTimer::singleShot(0, this, [this] {
        if (QWidget *w = subWindow())
            w->close();
        else
            close();
    });
}

void event_edit::FileRevert()
{
    if (db::Table *t = eventsTable())
        t->revert();
    ui::Mirelform::FileRevert();
    if (!m_new) {
        refresh();
        return;
    }
    closeLater();
}

void event_edit::DeleteData()
{
    if (m_new) {
        FileRevert();
        return;
    }
    auto *list = qobject_cast<eventlist *>(mainform.data());
    if (!list || !list->deleteSelected())
        return;
    if (db::Table *t = eventsTable())
        t->revert();
    ui::Mirelform::FileRevert();
    closeLater();
}

} // namespace cases
