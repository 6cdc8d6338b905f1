#pragma once

#include <QList>
#include <QString>

// The pages of the test-data screen as data: which page and inner page shows a test type,
// the title its caption carries, and the common header each sheet page lays out (boxes,
// widths, word lists and their prefixes, what stays editable in report input mode 2).
namespace editor {

// The fifteen pages in frame order (1 …).
enum class SheetPage {
    Bk = 1, Ry, Tr, Rx, DcoRy, DfRy, MtrRy, Trx, Lc, Oil, HzRy, Gr, Empty, Hi, Other
};
inline constexpr int kSheetPageCount = 15;

// The page, its inner page (0: the page has none) and the caption title of a test type.
struct PageChoice
{
    SheetPage page = SheetPage::Empty;
    int inner = 0;
    QString title;
};
// The transformer page has inner page 2 for types 11 and 21, 1 for the rest of its types; the
// thermal page has inner page 2 (the detailed sheet) when selRepHi is 2, else 1.
PageChoice pageForType(int tType, int selRepHi = 0);
// "測試資料編輯 ( " + title + " )".
QString testDataCaption(const QString &title);
// The frame caption ("BK" …, empty for the empty page) and the object name ("Page_bk" …).
QString pageCaption(SheetPage page);
QString pageName(SheetPage page);
// The number of inner pages of a page (2 for the transformer and thermal pages, else 0).
int innerPageCount(SheetPage page);

enum class HeaderKind {
    Text,       // a text box
    Date,       // the date box with its calendar
    Location,   // the location list
    Word,       // a word list
    Number,     // a number box
    Memo,       // a plain edit box (no report-input rule)
};

// One box of the common header.
struct HeaderBox
{
    QString field;        // T_MAIN field: eq_no, t_date, location, weather, temp, wet, eq_test, remark
    QString label;        // "盤面名稱" …
    HeaderKind kind = HeaderKind::Text;
    int bytes = 0;        // the field's Big5 width; 0 for dates, numbers and memos
    bool editableInMode2 = false;
    QString wordList;     // the list of a Word box
    QString prefix;       // the prefix of its entries
    bool refreshesLine = false;   // a change redraws the editor's line of the item
};

// The header boxes of a sheet page (inner page 1 or 2 where it has them) for the item's type,
// in layout order; none for the empty page.
QList<HeaderBox> headerBoxes(SheetPage page, int inner, int tType);

} // namespace editor
