#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <functional>

// The support mail: the open case's file handed to the user's own mail client, addressed to the
// support mailbox, for the user to describe a problem and send (or cancel) there.
namespace common {

// The company lines of the message: product number, company name, contact and telephone, then
// the question line, each beginning with an ideographic space (U+3000) and ended by CR LF,
// with an empty line after the telephone and at the end. name and contact are trimmed of
// blanks, tel1 of trailing blanks.
QString supportMailText(const QString &name, const QString &contact, const QString &tel1);

// supportMailText() of the first row of tb_co in dataFolder (rows marked deleted skipped; the
// company lines empty when the table has no row). Fails when tb_co cannot be read.
[[nodiscard]] base::Result<QString> supportMailTextIn(const QString &dataFolder);

// A program and its arguments.
struct ComposerCommand
{
    QString program;
    QStringList arguments;
    friend bool operator==(const ComposerCommand &, const ComposerCommand &) = default;
};

// The desktop's mail composer with a new message: on Linux `xdg-email --utf8 --subject S
// --body B --attach F [to]`; no recipient when to is empty (the user fills it in).
ComposerCommand mailComposerCommand(const QString &to, const QString &subject, const QString &body,
                                    const QString &attachment);

// Starts a composer without waiting for it. The program-wide launcher starts the program
// detached; tests replace it to record the command.
using ComposerLauncher = std::function<base::Status(const ComposerCommand &)>;
ComposerLauncher &composerLauncher();

// The subject "RE50 請求支援".
QString supportMailSubject();

// The support mail of one case (datahelp): asks through Confirm whether to go on; reports a
// missing caseFile ("找不到專案資料檔 " and its path) before any composer is started; builds the
// message from tb_co of dataFolder and hands it, with caseFile as its one attachment, to the
// composer through composerLauncher(), addressed to supportAddress (none when empty). A failure
// is shown through Alert. The current folder is the same afterwards.
void datahelp(const QString &caseFile, const QString &dataFolder, const QString &supportAddress);

} // namespace common
