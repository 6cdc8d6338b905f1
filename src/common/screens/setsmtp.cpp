#include "common/screens/setsmtp.h"

#include "common/mail.h"
#include "common/messages.h"
#include "common/supportmail.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "platform/protectedtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace common {

namespace {

constexpr int kBoxLength = 40;

} // namespace

set_smtp::set_smtp(QWidget *parent) : ui::Mirelform(QStringLiteral("set_smtp"), parent)
{
    setObjectName(QStringLiteral("set_smtp"));
    setWindowTitle(QStringLiteral("郵件伺服器設定"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setAutoCenter(true);
    setSizable(false);
    setMinMaxButtons(false);

    auto *outer = new QVBoxLayout(body());
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    const auto box = [this](const char *name) {
        auto *e = new QLineEdit(body());
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(kBoxLength);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
        return e;
    };
    const auto caption = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, body());
        l->setBuddy(buddy);
        return l;
    };

    m_server = box("txt_server");
    m_auth = new QCheckBox(QStringLiteral("是否需要認證"), body());
    m_auth->setObjectName(QStringLiteral("chk_auth"));
    m_account = box("txt_account");
    m_password = box("txt_password");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_port = new QSpinBox(body());
    m_port->setObjectName(QStringLiteral("spn_port"));
    m_port->setRange(1, 65535);
    m_port->setValue(25);
    m_security = new QComboBox(body());
    m_security->setObjectName(QStringLiteral("cbo_security"));
    m_security->addItems({QStringLiteral("不加密"), QStringLiteral("STARTTLS"), QStringLiteral("TLS")});

    grid->addWidget(caption(QStringLiteral("郵件伺服器："), m_server), 0, 0);
    grid->addWidget(m_server, 0, 1);
    grid->addWidget(m_auth, 1, 1);
    grid->addWidget(caption(QStringLiteral("帳號："), m_account), 2, 0);
    grid->addWidget(m_account, 2, 1);
    grid->addWidget(caption(QStringLiteral("密碼："), m_password), 3, 0);
    grid->addWidget(m_password, 3, 1);
    grid->addWidget(caption(QStringLiteral("連接埠："), m_port), 4, 0);
    grid->addWidget(m_port, 4, 1, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("加密方式："), m_security), 5, 0);
    grid->addWidget(m_security, 5, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("&O 確定"), body());
    m_ok->setObjectName(QStringLiteral("cmd_ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&X 取消"), body());
    m_cancel->setObjectName(QStringLiteral("cmd_cancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    connect(m_auth, &QCheckBox::toggled, this, &set_smtp::authToggled);
    connect(m_ok, &QPushButton::clicked, this, [this] { (void)accept(); });
    connect(m_cancel, &QPushButton::clicked, this, &set_smtp::cancel);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);

    fill();
}

void set_smtp::fill()
{
    const base::Result<std::optional<SmtpSettings>> read = readSmtpIni(smtpIniPath(), mailProtector());
    if (!read.ok())
        Alert(read.error());
    const SmtpSettings s = read.ok() && read.value() ? *read.value() : SmtpSettings();
    m_server->setText(s.server);
    m_auth->setChecked(s.authenticate);
    m_account->setText(s.account);
    m_password->setText(s.password);
    m_port->setValue(s.port);
    m_security->setCurrentIndex(s.security);
    authToggled(s.authenticate);
}

void set_smtp::authToggled(bool on)
{
    m_account->setEnabled(on);
    m_password->setEnabled(on);
}

bool set_smtp::accept()
{
    if (m_server->text().trimmed().isEmpty()) {
        m_server->setFocus();
        Alert(QStringLiteral("郵件伺服器不可空白."));
        return false;
    }
    if (m_auth->isChecked() && m_account->text().trimmed().isEmpty()) {
        m_account->setFocus();
        Alert(QStringLiteral("認證帳號不可空白."));
        return false;
    }
    SmtpSettings s;
    s.server = m_server->text().trimmed();
    s.authenticate = m_auth->isChecked();
    s.account = m_account->text().trimmed();
    s.password = m_password->text().trimmed();
    s.port = m_port->value();
    s.security = m_security->currentIndex();
    const base::Status written = writeSmtpIni(smtpIniPath(), s, mailProtector());
    if (!written.ok()) {
        Alert(written.error());
        return false;
    }
    leave();
    return true;
}

void set_smtp::cancel()
{
    leave();
}

void set_smtp::leave()
{
    if (QWidget *w = subWindow())
        w->close();
    else
        close();
}

void registerMailScreens(frame::ScreenRegistry &registry, SupportMailSource source)
{
    registry.add(
        QStringLiteral("set_smtp"), [](QWidget *parent) -> QWidget * { return new set_smtp(parent); },
        QStringLiteral("郵件伺服器設定"));
    registry.addCommand(
        QStringLiteral("datahelp"),
        [source = std::move(source)] {
            datahelp(source.caseFile ? source.caseFile() : QString(), frame::properties().TablesDir,
                     source.supportAddress ? source.supportAddress() : QString());
        },
        QStringLiteral("案件傳送求助"));
}

} // namespace common
