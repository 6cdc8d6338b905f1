/*
 * Splits an item's location for a two-line layout and decides whether a linked document may be
 * opened. The missing-file message doubles as the mark by which isMissingDocument recognises that
 * failure, so its opening words must stay the same in both places.
 */
#include "editor/previewrules.h"

#include "common/format.h"

#include <QFileInfo>

namespace editor {

namespace {

constexpr int kLocationLine = 30;

QString missingText(const QString &path)
{
    return QStringLiteral("檔案不存在 [ ") + path + QStringLiteral(" ] !");
}

} // namespace

LocationLines locationLines(const QString &location)
{
    QString rest = location.trimmed();
    LocationLines out;
    // CutLine takes the first line off rest, so what remains there is the second.
    out.first = common::CutLine(rest, kLocationLine);
    out.rest = rest;
    return out;
}

base::Status documentOpenable(const QString &typed)
{
    const QString path = typed.trimmed();
    const QFileInfo f(path);
    if (path.isEmpty() || !f.exists())
        return base::fail(missingText(path));
    static const QStringList kinds{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"),
                                   QStringLiteral("xlsx"), QStringLiteral("txt"), QStringLiteral("pdf")};
    // Only the last suffix counts: "A.PDF" passes, "a.pdf.exe" does not.
    if (!f.isFile() || !kinds.contains(f.suffix().toLower()))
        return base::fail(QStringLiteral("無法開啟") + path);
    return base::ok();
}

bool isMissingDocument(const base::Status &st)
{
    return !st.ok() && st.error().startsWith(QStringLiteral("檔案不存在 [ "));
}

} // namespace editor
