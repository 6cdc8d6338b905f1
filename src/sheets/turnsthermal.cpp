/*
 * Formats a load ratio and seconds for display, clears a picture's temporary copies and checks a
 * chosen picture file before its bytes are used. The functions keep no state between calls; those
 * that touch the disk return a failure whose message ends with the path.
 */
#include "sheets/turnsthermal.h"

#include "common/images.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <cmath>

namespace sheets {

QString hiLoadRatio(double rating, double load)
{
    if (rating == 0 || load == 0)
        return QString();
    // Rounds in tenths of a per cent before formatting: load 126 on rating 300 gives 420, then
    // 42.0.
    const double ratio = std::round(load / rating * 1000.0) / 10.0;
    return QStringLiteral("%1").arg(ratio, 5, 'f', 1);
}

QString hiSecondsText(int seconds, bool detailed)
{
    if (detailed)
        return QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    return QString::number(seconds);
}

HiPictureKinds hiPictureKinds(bool thermal)
{
    return thermal ? HiPictureKinds{"A", "AX"} : HiPictureKinds{"B", "BX"};
}

base::Status removeHiCopies(const QString &key, bool thermal, const QString &sourceName)
{
    const HiPictureKinds kinds = hiPictureKinds(thermal);
    for (const char *kind : {kinds.shown, kinds.plain}) {
        const common::HiImgFiles files = common::hiImgFiles(key, QLatin1String(kind), sourceName);
        // The first file that cannot be removed ends the loop, so later copies may still stand
        // after a failure.
        for (const QString &f : {files.picture, files.boxed})
            if (!f.isEmpty() && QFile::exists(f) && !QFile::remove(f))
                return base::fail(QStringLiteral("無法刪除暫存圖檔: ") + QDir::toNativeSeparators(f));
    }
    return base::ok();
}

base::Result<QByteArray> readPictureFile(const QString &path)
{
    QFile f(path);
    // Checked before opening, so an oversized file is not read into memory; a missing file has
    // size 0 and fails at the open instead.
    if (f.size() > common::kMaxPictureBytes)
        return base::fail(QStringLiteral("圖檔太大，無法載入: ") + QDir::toNativeSeparators(path));
    if (!f.open(QIODevice::ReadOnly))
        return base::fail(QStringLiteral("無法讀取圖檔: ") + QDir::toNativeSeparators(path));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return base::fail(QStringLiteral("無法讀取圖檔: ") + QDir::toNativeSeparators(path));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Asked for before decoding, so oversized dimensions are refused first; a format that reports
    // no size goes on to the decode.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > common::kMaxPictureSide || size.height() > common::kMaxPictureSide))
        return base::fail(QStringLiteral("圖檔太大，無法載入: ") + QDir::toNativeSeparators(path));
    // The decoded image is dropped: it only proves the bytes are a picture, and the caller gets
    // the file's own bytes.
    if (reader.read().isNull())
        return base::fail(QStringLiteral("無法載入圖檔: ") + QDir::toNativeSeparators(path));
    return data;
}

QString hiPictureFailure(const QString &eqId, const QString &eqs, const QString &sourceName)
{
    return eqId + QStringLiteral(" 項目的熱影像圖檔有無法處理!\n") + eqs.trimmed() + QLatin1Char('\n') + sourceName.trimmed();
}

} // namespace sheets
