#include "report/fonts.h"

#include <QHash>
#include <QtMath>

namespace report {

namespace {

const QString kSerif = QStringLiteral("Noto Serif CJK TC");
const QString kSans = QStringLiteral("Noto Sans CJK TC");

struct Substitution { const char16_t *from; bool serif; };

// Serif faces for the Ming and Kai styles (no Kai face is installed), sans for the Hei styles.
constexpr Substitution kSubstitutions[] = {
    {u"細明體", true}, {u"新細明體", true}, {u"明體", true}, {u"PMingLiU", true},
    {u"MingLiU", true}, {u"PMingLiU-ExtB", true}, {u"MingLiU_HKSCS", true},
    {u"標楷體", true}, {u"DFKai-SB", true}, {u"KaiTi", true}, {u"BiauKai", true},
    {u"AR PL UMing TW", true}, {u"AR PL UKai TW", true},
    {u"微軟正黑體", false}, {u"Microsoft JhengHei", false}, {u"黑體", false},
    {u"SimHei", false}, {u"Noto Sans CJK TC", false}, {u"Noto Serif CJK TC", true},
};

} // namespace

QString substituteFamily(const QString &family)
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const auto &s : kSubstitutions)
            t.insert(QString::fromUtf16(s.from).toCaseFolded(), s.serif ? kSerif : kSans);
        return t;
    }();
    const QString f = family.trimmed();
    if (f.isEmpty()) return kSerif;
    return table.value(f.toCaseFolded(), f);
}

QFont makeFont(const TextFont &textFont)
{
    QFont f(substituteFamily(textFont.family));
    f.setPixelSize(qMax(1, qRound(textFont.size * 25.4 / 72.0 * kUnitsPerMm)));
    f.setBold(textFont.bold);
    f.setItalic(textFont.italic);
    f.setUnderline(textFont.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // Without shaping a character prints its own glyph from the font's character map: the
    // contextual digit forms the CJK faces give digits after Latin letters have no entry in a
    // PDF's text layer, so those digits would not read back. Scripts that need shaping keep it.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace report
