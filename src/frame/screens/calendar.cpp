#include "frame/screens/calendar.h"
#include "frame/screens/modal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace frame {

namespace {

constexpr int rocOffset = 1911;

QString twoPlaces(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char(' '));
}

// The picker's icon: a small sheet of a wall calendar, drawn here.
QIcon calendarIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 5, 26, 24), 3, 3);
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(3, 5, 26, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.drawRect(QRectF(6 + c * 6, 15 + r * 4.5, 3, 3));
    return QIcon(pm);
}

} // namespace

QString calendarResult(int rocYear, int month, int day)
{
    return QStringLiteral("%1").arg(rocYear + rocOffset, 4, 10, QLatin1Char('0')) + twoPlaces(month)
        + twoPlaces(day);
}

QDate calendarResultDate(const QString &result)
{
    if (result.size() < 8)
        return {};
    bool okY = false, okM = false, okD = false;
    const int y = result.mid(0, 4).trimmed().toInt(&okY);
    const int m = result.mid(4, 2).trimmed().toInt(&okM);
    const int d = result.mid(6, 2).trimmed().toInt(&okD);
    if (!okY || !okM || !okD)
        return {};
    return QDate(y, m, d); // invalid (empty) when the day does not exist
}

QList<CalendarDay> calendarDays(int rocYear, int month, const QDate &defaultDate)
{
    QList<CalendarDay> days(Calendar::dayCount);
    const QDate first(rocYear + rocOffset, month, 1);
    if (!first.isValid())
        return days;
    const int w = first.dayOfWeek() % 7 + 1; // 1 Sunday … 7 Saturday
    const int last = first.daysInMonth();
    for (int day = 1; day <= last; ++day) {
        CalendarDay &b = days[w - 2 + day];
        b.caption = twoPlaces(day);
        b.enabled = true;
        b.highlighted = first.addDays(day - 1) == defaultDate;
    }
    return days;
}

Calendar::Calendar(const QDate &date, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_default(date.isValid() ? date : QDate::currentDate())
{
    setObjectName(QStringLiteral("calendar"));
    setWindowTitle(QStringLiteral("選取日期"));
    setWindowIcon(calendarIcon());
    setModal(true);

    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("year"));
    m_year->setRange(minYear, maxYear);
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("month"));
    m_month->setEditable(false);
    m_month->addItems({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
                       QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
                       QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
                       QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")});

    auto *top = new QHBoxLayout;
    top->addWidget(m_year);
    top->addWidget(new QLabel(QStringLiteral("年"), this));
    top->addStretch();
    top->addWidget(m_month);

    auto *dayGroup = new QWidget(this);
    dayGroup->setObjectName(QStringLiteral("day"));
    auto *grid = new QGridLayout(dayGroup);
    grid->setContentsMargins(0, 0, 0, 0);
    const char *heads[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int c = 0; c < 7; ++c) {
        auto *h = new QLabel(QString::fromUtf8(heads[c]), dayGroup);
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, 0, c);
    }
    for (int i = 0; i < dayCount; ++i) {
        auto *b = new QPushButton(dayGroup);
        b->setObjectName(QStringLiteral("day%1").arg(i + 1));
        b->setAutoDefault(false);
        b->setMinimumWidth(32);
        connect(b, &QPushButton::clicked, this, [this, i] { dayClicked(i); });
        grid->addWidget(b, 1 + i / 7, i % 7);
        m_days.append(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dayGroup);

    const QSignalBlocker by(m_year), bm(m_month);
    m_year->setValue(qBound(minYear, m_default.year() - rocOffset, maxYear));
    m_month->setCurrentIndex(m_default.month() - 1);
    connect(m_year, &QSpinBox::valueChanged, this, [this] { setdays(); });
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { setdays(); });
    setdays();
}

void Calendar::setdays()
{
    const QList<CalendarDay> days = calendarDays(m_year->value(), m_month->currentIndex() + 1, m_default);
    for (int i = 0; i < dayCount; ++i) {
        QPushButton *b = m_days[i];
        const CalendarDay &d = days[i];
        b->setText(d.caption);
        b->setEnabled(d.enabled);
        QFont f = b->font();
        f.setBold(d.highlighted);
        b->setFont(f);
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, d.highlighted ? QColor(Qt::blue) : QColor(Qt::black));
        b->setPalette(pal);
        if (d.highlighted)
            b->setFocus();
    }
}

void Calendar::dayClicked(int i)
{
    const QString caption = m_days[i]->text();
    if (caption.trimmed().isEmpty())
        return;
    m_tag = calendarResult(m_year->value(), m_month->currentIndex() + 1, caption.trimmed().toInt());
    accept();
}

QString Calendar::pick(const QDate &date, QWidget *parent)
{
    QString tag;
    runModal(new Calendar(date, parent), [&](Calendar &c) { tag = c.tag(); });
    return tag;
}

} // namespace frame
