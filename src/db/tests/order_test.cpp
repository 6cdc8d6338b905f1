#include "db/order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Keys of up to 23 bytes over a small alphabet, so that many share long heads, some are prefixes of others
// and some hold NUL or high bytes (which must sort above ASCII).
QByteArray randomKey(std::mt19937 &rng)
{
    static const char alphabet[] = {'A', 'B', '\0', '\xA4', 'a'};
    // A third share their first 16 bytes, so that ties past the head are compared too.
    QByteArray k = rng() % 3 == 0 ? QByteArray("AB\0\xA4" "AB\0\xA4" "AB\0\xA4" "ABAB", 16) : QByteArray();
    const int n = int(rng() % 24) - int(k.size()) / 2;
    for (int i = 0; i < n; ++i)
        k.append(alphabet[rng() % 5]);
    return k;
}

struct Expected
{
    std::vector<std::pair<QByteArray, int>> sorted; // by key bytes, then recno
    std::pair<int, int> range(const QByteArray &prefix, bool descending) const
    {
        int first = 0;
        while (first < int(sorted.size()) && sorted[first].first < prefix)
            ++first;
        int last = first;
        while (last < int(sorted.size()) && sorted[last].first.startsWith(prefix))
            ++last;
        const int n = int(sorted.size());
        return descending ? std::pair(n - last, n - first) : std::pair(first, last);
    }
};

void checkAgainst(const db::Order &o, const Expected &e, std::mt19937 &rng)
{
    ASSERT_EQ(o.size(), int(e.sorted.size()));
    for (int pos = 0; pos < o.size(); ++pos) {
        const int i = o.descending() ? o.size() - 1 - pos : pos;
        ASSERT_EQ(o.keyAt(pos), e.sorted[i].first) << pos;
        ASSERT_EQ(o.recnoAt(pos), e.sorted[i].second) << pos;
        ASSERT_EQ(o.positionOf(e.sorted[i].second), pos);
    }
    for (int k = 0; k < 300; ++k) {
        QByteArray prefix = randomKey(rng);
        prefix.truncate(int(rng() % 26));
        EXPECT_EQ(o.prefixRange(prefix), e.range(prefix, o.descending())) << prefix.toHex().constData();
    }
}

// Sorting, searching and keeping entries in place agree with a plain byte-order model,
// for keys that tie on their first 16 bytes as well as for those that do not, through
// enough changes to crowd one stretch of the order and to empty another.
TEST(Order, AgreesWithByteOrderAfterBuildAndChanges)
{
    for (const bool descending : {false, true}) {
        std::mt19937 rng(descending ? 2 : 1);
        db::IndexTag tag;
        tag.name = QStringLiteral("K");
        tag.descending = descending;
        db::Order o(tag);
        std::vector<std::pair<int, std::optional<QByteArray>>> rows;
        std::vector<std::optional<QByteArray>> model(1);
        for (int r = 1; r <= 3000; ++r) {
            std::optional<QByteArray> key;
            if (rng() % 10)
                key = randomKey(rng);
            rows.emplace_back(r, key);
            model.push_back(key);
        }
        o.build(rows);
        auto expected = [&] {
            Expected e;
            for (int r = 1; r < int(model.size()); ++r)
                if (model[r])
                    e.sorted.emplace_back(*model[r], r);
            std::sort(e.sorted.begin(), e.sorted.end());
            return e;
        };
        checkAgainst(o, expected(), rng);
        auto set = [&](int r, const std::optional<QByteArray> &key) {
            o.set(r, key);
            if (r >= int(model.size()))
                model.resize(r + 1);
            model[r] = key;
        };
        for (int k = 0; k < 1500; ++k) // random moves, removals and new rows
            set(1 + int(rng() % 3200), rng() % 4 ? std::optional(randomKey(rng)) : std::nullopt);
        for (int r = 3201; r <= 5200; ++r) // many rows into one narrow stretch
            set(r, QByteArray("B\xA4") + randomKey(rng));
        checkAgainst(o, expected(), rng);
        for (int r = 1; r < int(model.size()); ++r) // a wide stretch emptied
            if (model[r] && model[r]->startsWith('A'))
                set(r, std::nullopt);
        checkAgainst(o, expected(), rng);
    }
}

} // namespace
