/*
 * Describes the pages of the test-data screen through constant tables and switches. A test type is
 * first turned into a page, an inner page and a title; the same page, inner number and type then
 * select the boxes of the common header. No state is kept between calls, so each result depends on
 * the arguments alone. Captions and object names come from one table indexed by the page's enum
 * value.
 */
#include "editor/testpages.h"

namespace editor {

namespace {

using P = SheetPage;

struct PageInfo
{
    P page;
    const char *caption;
    const char *name;
};

// The rows must stay in the order of SheetPage, because info() finds them by position and does not
// compare the page member. A new page needs its enum value, its row and a higher kSheetPageCount
// together.
constexpr PageInfo kPages[kSheetPageCount] = {
    {P::Bk, "BK", "Page_bk"},         {P::Ry, "RY", "Page_Ry"},         {P::Tr, "TR", "Page_Tr"},
    {P::Rx, "RX", "Page_rx"},         {P::DcoRy, "DCO_RY", "Page_dco_ry"}, {P::DfRy, "DF_RY", "Page_df_ry"},
    {P::MtrRy, "MTR_RY", "Page_MTR_RY"}, {P::Trx, "TRX", "Page_TRX"},   {P::Lc, "LC", "Page_LC"},
    {P::Oil, "OIL", "Page_oil"},      {P::HzRy, "HZ_RY", "Page_hz_ry"}, {P::Gr, "GR", "Page_Gr"},
    {P::Empty, "", "Page_Empty"},     {P::Hi, "HI", "Page_HI"},         {P::Other, "OTHER", "Page_other"},
};

const PageInfo &info(P page)
{
    // The enum starts at 1, so Bk reads row 0 and Other, value 15, reads row 14. The argument must
    // be one of the named pages, as there is no range check.
    return kPages[int(page) - 1];
}

bool oneOf(P page, std::initializer_list<P> pages)
{
    for (P p : pages)
        if (p == page)
            return true;
    return false;
}

// The word list of the test-instrument box and whether its entries carry the type's prefix.
struct InstrumentList
{
    const char *list;
    bool typePrefix;
};

// A null list tells headerBoxes to use a plain text box. Of the pages that get that far, Oil and
// the second thermal sheet end in the default branch.
InstrumentList instrumentList(P page)
{
    switch (page) {
    case P::Bk: return {"bk_eq_test", false};
    case P::Ry: return {"pr_eq_test", true};
    case P::Tr: return {"tr_eq_test", true};
    case P::DcoRy: return {"dc_eq_test", true};
    case P::DfRy: return {"df_eq_test", true};
    case P::MtrRy: return {"mt_eq_test", true};
    case P::Trx: return {"tx_eq_test", true};
    case P::HzRy: return {"hz_eq_test", true};
    case P::Gr: return {"gr_eq_test", true};
    default: return {nullptr, false};
    }
}

} // namespace

// Types without a case, such as 0 or 13, get the empty page and an empty title. Only type 23 looks
// at selRepHi.
PageChoice pageForType(int tType, int selRepHi)
{
    switch (tType) {
    case 1: return {P::Bk, 0, QStringLiteral("B1.斷路器檢測記錄")};
    // These three types share a page and title, but headerBoxes still tells them apart by the
    // prefix made from the type.
    case 2: case 3: case 4: return {P::Ry, 0, QStringLiteral("D1.保護電驛檢測記錄")};
    case 7: return {P::Tr, 1, QStringLiteral("C1.【變壓器】檢測記錄")};
    case 8: return {P::Tr, 1, QStringLiteral("C1.【比壓器】檢測記錄")};
    case 9: return {P::Tr, 1, QStringLiteral("C1.【比流器】檢測記錄")};
    case 10: return {P::Tr, 1, QStringLiteral("C1.【避雷器】檢測記錄")};
    case 15: return {P::Tr, 1, QStringLiteral("C1.【電容器】檢測記錄")};
    case 16: return {P::Tr, 1, QStringLiteral("C1.【電感器】檢測記錄")};
    case 11: return {P::Tr, 2, QStringLiteral("A1.直流耐壓、絕緣電阻檢測記錄表")};
    case 21: return {P::Tr, 2, QStringLiteral("A2.交流耐壓、絕緣電阻檢測記錄表")};
    case 14: return {P::Rx, 0, QStringLiteral("E1.低壓用電設備檢測")};
    case 5: return {P::DcoRy, 0, QStringLiteral("D2.方向性過電流電驛")};
    case 6: return {P::DfRy, 0, QStringLiteral("D3.差動電驛檢測記錄")};
    case 17: return {P::MtrRy, 0, QStringLiteral("H1.馬達保護電驛檢測")};
    case 19: return {P::Trx, 0, QStringLiteral("C2.變壓器匝比,線圈電阻檢測記錄")};
    case 22: return {P::Lc, 0, QStringLiteral("I1.大電流注入試驗記錄")};
    case 12: return {P::Oil, 0, QStringLiteral("F1.絕緣油檢測")};
    case 20: return {P::HzRy, 0, QStringLiteral("F2.頻率電驛")};
    case 18: return {P::Gr, 0, QStringLiteral("G1.接地電阻檢測")};
    // Any value but 2, including the default 0, selects inner page 1.
    case 23: return {P::Hi, selRepHi == 2 ? 2 : 1, QStringLiteral("J1.熱影像試驗記錄")};
    case 24: return {P::Other, 0, QStringLiteral("O.其它測試項目")};
    default: return {P::Empty, 0, QString()};
    }
}

QString testDataCaption(const QString &title)
{
    return QStringLiteral("測試資料編輯 ( ") + title + QStringLiteral(" )");
}

QString pageCaption(SheetPage page)
{
    return QLatin1String(info(page).caption);
}

QString pageName(SheetPage page)
{
    return QLatin1String(info(page).name);
}

int innerPageCount(SheetPage page)
{
    return page == P::Tr || page == P::Hi ? 2 : 0;
}

// Boxes are appended in layout order, so moving a block moves its box on the page. The
// page-specific conditions drop or alter single boxes.
QList<HeaderBox> headerBoxes(SheetPage page, int inner, int tType)
{
    QList<HeaderBox> out;
    if (page == P::Empty)
        return out;
    // Every inner number but 2 counts as the first thermal sheet, so a 0 is handled like 1.
    const bool hi1 = page == P::Hi && inner != 2;
    const bool hi2 = page == P::Hi && inner == 2;

    out.append({QStringLiteral("eq_no"), QStringLiteral("盤面名稱"), HeaderKind::Text, 50,
                !oneOf(page, {P::Trx, P::Other}), {}, {}, true});
    if (page != P::Other)
        out.append({QStringLiteral("t_date"), QStringLiteral("檢驗日期"), HeaderKind::Date, 0, false, {}, {}, true});
    // The second thermal sheet takes free text here and keeps it editable in mode 2; the other
    // pages use the location list.
    out.append({QStringLiteral("location"), QStringLiteral("檢測地點"), hi2 ? HeaderKind::Text : HeaderKind::Location,
                60, hi2, {}, {}, true});
    if (!oneOf(page, {P::Lc, P::Other}))
        out.append({QStringLiteral("weather"), QStringLiteral("天氣"), HeaderKind::Word, 8, false,
                    QStringLiteral("weather"), {}, false});
    if (!oneOf(page, {P::Lc, P::Other}) && !hi1) {
        out.append({QStringLiteral("temp"), QStringLiteral("氣溫"), HeaderKind::Number, 0, false, {}, {}, false});
        out.append({QStringLiteral("wet"), QStringLiteral("溼度"), HeaderKind::Number, 0, false, {}, {}, false});
    }
    // The first thermal sheet has no instrument box, nor do the Rx, Lc and Other pages, so their
    // missing entries in instrumentList are not reached.
    if (!oneOf(page, {P::Rx, P::Lc, P::Other}) && !hi1) {
        HeaderBox b{QStringLiteral("eq_test"), QStringLiteral("測試儀器"), HeaderKind::Word, 200,
                    oneOf(page, {P::Ry, P::Gr}) || hi2, {}, {}, false};
        const InstrumentList list = instrumentList(page);
        if (!list.list) {
            b.kind = HeaderKind::Text;   // the oil page and the detailed thermal sheet
        } else {
            b.wordList = QLatin1String(list.list);
            // Inner page 2 of Tr uses ";" whatever the type. Elsewhere the prefix is the character
            // with code 48 + type: type 2 gives "2", type 10 gives ":" and type 17 gives "A". The
            // breaker list has no prefix.
            if (page == P::Tr && inner == 2)
                b.prefix = QStringLiteral(";");
            else if (list.typePrefix)
                b.prefix = QChar(48 + tType);
        }
        out.append(b);
    }
    // Rx, Oil, Gr, Hi and Other have no remark box in this header.
    if (oneOf(page, {P::Bk, P::Ry, P::Tr, P::DcoRy, P::DfRy, P::MtrRy, P::Trx, P::Lc, P::HzRy}))
        out.append({QStringLiteral("remark"), QStringLiteral("備註"), HeaderKind::Memo, 0, true, {}, {}, false});
    return out;
}

} // namespace editor
