#include "frame/screens/splash.h"
#include "frame/screens/modal.h"

#include "frame/screens/mainwindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace frame {

namespace {

const QSize pictureSize(480, 280);

QPixmap baseSplashPicture()
{
    QPixmap pm = QIcon(QStringLiteral(":/frame/images/qx_splash.svg")).pixmap(pictureSize);
    if (pm.isNull() || pm.size() != pictureSize) {
        // Without the picture format plug-in: a plain drawing of our own.
        pm = QPixmap(pictureSize);
        QPainter p(&pm);
        QLinearGradient g(0, 0, pictureSize.width(), pictureSize.height());
        g.setColorAt(0, QColor(0x1d, 0x4f, 0x8c));
        g.setColorAt(1, QColor(0x0c, 0x22, 0x40));
        p.fillRect(pm.rect(), g);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(44);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 60, pictureSize.width(), 60), Qt::AlignCenter, QStringLiteral("roredi RE50"));
    }
    return pm;
}

void centreOnScreen(QWidget *w)
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        w->move(r.topLeft());
    }
}

} // namespace

QPixmap splashPicture()
{
    QPixmap pm = baseSplashPicture();
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = p.font();
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xff, 0xff, 0xff));
    p.drawText(pm.rect().adjusted(0, 0, -24, -20), Qt::AlignRight | Qt::AlignBottom,
               QString::fromLatin1(programVersion));
    return pm;
}

Splash::Splash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(splashPicture()), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("splash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_picture.size());
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
}

void Splash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

Splash *splash()
{
    auto *w = new Splash;
    centreOnScreen(w);
    w->show();
    w->closeTimer()->start();
    return w;
}

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("關於 roredi"));
    setWindowIcon(programIcon());
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(splashPicture());
    layout->addWidget(picture);

    auto *version = new QLabel(QString::fromLatin1(programVersion), this);
    version->setObjectName(QStringLiteral("version"));
    auto *dateRow = new QHBoxLayout;
    auto *dateLabel = new QLabel(QStringLiteral("版本日期"), this);
    auto *date = new QLabel(QString::fromLatin1(programVersionDate), this);
    date->setObjectName(QStringLiteral("versionDate"));
    dateRow->addWidget(version);
    dateRow->addStretch();
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(date);
    layout->addLayout(dateRow);

    auto *ok = new QPushButton(QStringLiteral("確 定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void about(QWidget *parent)
{
    runModal(new AboutBox(parent));
}

} // namespace frame
