#pragma once

#include <QString>

// The PDF folders: every PDF the program writes goes below the configured PDF folder.
namespace common {

// The PDF folder below which GetPdfDir makes its folders (PdfDir of the folder settings); set by
// the program at start and by the folder settings.
void setPdfRoot(const QString &pdfDir);
QString pdfRoot();

// pdfRoot() followed by subdir (a relative folder ending with "\" or "/", or empty), made when
// it does not exist, ending with a separator. Each component of subdir passes through VFN; one
// that names nothing ("..", ".") or would leave the PDF folder is refused. Empty, after the
// message "無法建立PDF存放路徑<folder>，請檢查目錄名稱及是否有寫入的權限!", when the folder
// cannot be made.
QString GetPdfDir(const QString &subdir = QString());

// "客戶\" + the customer number + "." + the place + "\": each trimmed, passed through VFN,
// "_" when empty. For GetPdfDir.
QString PDF_CP_DIR(const QString &custNo, const QString &place);

} // namespace common
