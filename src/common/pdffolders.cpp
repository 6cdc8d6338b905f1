#include "common/pdffolders.h"

#include "common/messages.h"
#include "common/tablehelpers.h"
#include "db/storedtext.h"

#include <QDir>
#include <QFileInfo>

namespace common {

namespace {

QString &rootSetting()
{
    static QString root;
    return root;
}

} // namespace

void setPdfRoot(const QString &pdfDir)
{
    rootSetting() = db::withTrailingSeparator(QString(pdfDir).replace(u'\\', u'/'));
}

QString pdfRoot()
{
    return rootSetting();
}

QString GetPdfDir(const QString &subdir)
{
    QString folder = pdfRoot();
    bool refused = folder.isEmpty();
    QString relative = subdir;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString name = VFN(part);
        if (name.isEmpty()) {
            refused = true;
            folder += part + QLatin1Char('/');
            continue;
        }
        folder += name + QLatin1Char('/');
    }
    if (!refused && !QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    if (refused || !QFileInfo(folder).isDir()) {
        Alert(QStringLiteral("無法建立PDF存放路徑") + QDir::toNativeSeparators(folder)
              + QStringLiteral("，請檢查目錄名稱及是否有寫入的權限!"));
        return QString();
    }
    return folder;
}

QString PDF_CP_DIR(const QString &custNo, const QString &place)
{
    const auto part = [](const QString &text) {
        const QString name = VFN(text.trimmed());
        return name.isEmpty() ? QStringLiteral("_") : name;
    };
    return QStringLiteral("客戶\\") + part(custNo) + QLatin1Char('.') + part(place) + QLatin1Char('\\');
}

} // namespace common
