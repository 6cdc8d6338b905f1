#include "common/supportmail.h"

#include "common/lookups.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace common {

namespace {

const QChar kIdeographicSpace(0x3000);

QString line(const QString &text)
{
    return kIdeographicSpace + text + QStringLiteral("\r\n");
}

// Puts the current folder back when it goes.
class CurrentFolderGuard
{
public:
    CurrentFolderGuard() : m_folder(QDir::currentPath()) {}
    ~CurrentFolderGuard() { QDir::setCurrent(m_folder); }
    CurrentFolderGuard(const CurrentFolderGuard &) = delete;
    CurrentFolderGuard &operator=(const CurrentFolderGuard &) = delete;

private:
    QString m_folder;
};

} // namespace

QString supportMailText(const QString &name, const QString &contact, const QString &tel1)
{
    return line(QStringLiteral("產品編號：RE50")) + line(QStringLiteral("公司名稱：") + db::blankTrimmed(name))
           + line(QStringLiteral("聯_絡_人：") + db::blankTrimmed(contact))
           + line(QStringLiteral("電") + kIdeographicSpace + kIdeographicSpace + QStringLiteral("話：")
                  + db::rightTrimmed(tel1))
           + QStringLiteral("\r\n")
           + line(QStringLiteral("問") + kIdeographicSpace + kIdeographicSpace
                  + QStringLiteral("題： 請於下列位置描述問題!"))
           + QStringLiteral("\r\n");
}

base::Result<QString> supportMailTextIn(const QString &dataFolder)
{
    const QString path = dataTableFile(dataFolder, QStringLiteral("tb_co"));
    if (path.isEmpty())
        return base::fail(QStringLiteral("找不到資料表 tb_co: ") + QDir::toNativeSeparators(dataFolder));
    db::DataSession session;
    session.settings().deletedHidden = true;
    db::OpenOptions options;
    options.readOnly = true;
    QString error;
    db::Table *t = session.open(path, QStringLiteral("tb_co"), &error, options);
    if (!t)
        return base::fail(error);
    if (!t->goTop())
        return supportMailText(QString(), QString(), QString());
    const auto text = [t](const char *field) {
        return t->fieldIndex(QLatin1String(field)) >= 0 ? t->value(QLatin1String(field)).toString() : QString();
    };
    return supportMailText(text("name"), text("contact"), text("tel_1"));
}

ComposerCommand mailComposerCommand(const QString &to, const QString &subject, const QString &body,
                                    const QString &attachment)
{
    ComposerCommand c;
    c.program = QStringLiteral("xdg-email");
    c.arguments = {QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"), body};
    if (!attachment.isEmpty())
        c.arguments << QStringLiteral("--attach") << attachment;
    if (!to.trimmed().isEmpty())
        c.arguments << to.trimmed();
    return c;
}

ComposerLauncher &composerLauncher()
{
    static ComposerLauncher launcher = [](const ComposerCommand &c) -> base::Status {
        if (!QProcess::startDetached(c.program, c.arguments))
            return base::fail(QStringLiteral("無法開啟郵件程式 ") + c.program);
        return base::ok();
    };
    return launcher;
}

QString supportMailSubject()
{
    return QStringLiteral("RE50 請求支援");
}

void datahelp(const QString &caseFile, const QString &dataFolder, const QString &supportAddress)
{
    if (!Confirm(QStringLiteral("客戶資料或專案資料若有修正過，請先您進入編輯檢測內容存檔後，再執行此功能。\r\n\r\n"
                                "確定要執行此功能嗎？")))
        return;
    if (caseFile.isEmpty() || !QFileInfo(caseFile).isFile()) {
        Alert(QStringLiteral("找不到專案資料檔 ") + QDir::toNativeSeparators(caseFile));
        return;
    }
    const base::Result<QString> text = supportMailTextIn(dataFolder);
    if (!text.ok()) {
        Alert(text.error());
        return;
    }
    const CurrentFolderGuard folder;
    const ComposerLauncher &launch = composerLauncher();
    const base::Status started =
        launch ? launch(mailComposerCommand(supportAddress, supportMailSubject(), text.value(),
                                            QFileInfo(caseFile).absoluteFilePath()))
               : base::Status(base::fail(QStringLiteral("無法開啟郵件程式")));
    if (!started.ok())
        Alert(started.error());
}

} // namespace common
