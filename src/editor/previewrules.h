#pragma once

#include "base/result.h"

#include <QString>

// What the case editor prepares for an item's report: the two location lines a layout reads,
// and which linked documents of an other-tests item may be opened.
namespace editor {

// The first line of a location (surrounding blanks removed), at most 30 bytes without splitting
// a double-byte character, and the rest.
struct LocationLines
{
    QString first;
    QString rest;
};
LocationLines locationLines(const QString &location);

// The linked document of an other-tests item may be opened: an existing local file of a
// document kind (doc, docx, xls, xlsx, txt, pdf). A missing file fails with
// "檔案不存在 [ <path> ] !", any other file (a program, a script, a folder) with "無法開啟" and
// the path. Surrounding blanks of path are ignored.
[[nodiscard]] base::Status documentOpenable(const QString &path);
// Whether the failure of documentOpenable is the missing file's.
bool isMissingDocument(const base::Status &st);

} // namespace editor
