// Timings of the table engine over a generated table of 100,000 rows, each set beside a
// floor: the same bytes handled without the engine. The table is written once per run
// through the engine into a temporary folder. RE50_BENCH_ROWS sets a smaller row count
// (for profiling runs).

#include "db/codec.h"
#include "db/dbffile.h"
#include "db/keptorders.h"
#include "db/order.h"
#include "db/session.h"
#include "db/table.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kOps = 10000; // seeks, appends and memo reads per iteration

using Clock = std::chrono::steady_clock;

struct BenchData
{
    QTemporaryDir dir;
    int rows = 100000;
    QString table;               // the generated table
    QString appendTable;         // a copy that the append runs grow
    std::vector<QByteArray> ids; // RECID of each row, by record number - 1
};
BenchData *g = nullptr;

// The fastest iteration of each benchmark in seconds, for the ratios: on a busy machine the
// best of several iterations is the steadiest figure.
std::map<std::string, double> g_seconds;

db::FieldDef column(const char *name, char type, int width, int decimals = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

db::Structure benchLayout()
{
    return db::Structure({
        column("RECID", 'C', 10),
        column("NAME", 'C', 40),
        column("ADDR", 'C', 30),
        column("INSPECTOR", 'C', 8),
        column("CODE", 'C', 4),
        column("VOLTAGE", 'N', 6),
        column("CURRENT", 'N', 10, 2),
        column("RESIST", 'N', 10, 2),
        column("AMOUNT", 'N', 10, 2),
        column("POINTS", 'N', 6),
        column("TESTDATE", 'D', 8),
        column("DUEDATE", 'D', 8),
        column("PASSED", 'L', 1),
        column("ROUNDS", 'I', 4),
        column("NOTE", 'M', 4),
    });
}

db::IndexTag idTag()
{
    db::IndexTag t;
    t.name = QStringLiteral("RECID");
    t.key = db::keys::field(QStringLiteral("RECID"));
    return t;
}

QString chineseText(std::mt19937 &rng, int minChars, int maxChars)
{
    static const QString pool = QString::fromUtf8(
        "電機檢驗工程有限公司台北新竹高雄台中桃園股份科技大樓廠房住宅配電盤變壓器絕緣接地測試合格"
        "商業中心醫院學校國際精密工業社區管理委員會第一二三四五六七八九十號路街段巷弄樓");
    const int n = minChars + int(rng() % unsigned(maxChars - minChars + 1));
    QString out;
    for (int i = 0; i < n; ++i)
        out += pool.at(int(rng() % unsigned(pool.size())));
    return out;
}

QByteArray recordId(int n)
{
    return "E" + QByteArray::number(n).rightJustified(9, '0');
}

QList<std::pair<QString, db::Value>> rowValues(std::mt19937 &rng, const QByteArray &id)
{
    const QDate base(2015, 1, 1);
    const QDate tested = base.addDays(int(rng() % 3650));
    return {
        {QStringLiteral("RECID"), db::Value(QString::fromLatin1(id))},
        {QStringLiteral("NAME"), db::Value(chineseText(rng, 6, 18))},
        {QStringLiteral("ADDR"), db::Value(chineseText(rng, 5, 14) + QString::number(rng() % 300) + QStringLiteral("號"))},
        {QStringLiteral("INSPECTOR"), db::Value(QStringLiteral("I%1").arg(rng() % 500, 4, 10, QLatin1Char('0')))},
        {QStringLiteral("CODE"), db::Value(QString::number(rng() % 9000 + 1000))},
        {QStringLiteral("VOLTAGE"), db::Value(int(rng() % 2) ? 220 : 380)},
        {QStringLiteral("CURRENT"), db::Value(double(rng() % 100000) / 100.0)},
        {QStringLiteral("RESIST"), db::Value(double(rng() % 1000000) / 100.0)},
        {QStringLiteral("AMOUNT"), db::Value(double(rng() % 10000000) / 100.0)},
        {QStringLiteral("POINTS"), db::Value(int(rng() % 999))},
        {QStringLiteral("TESTDATE"), db::Value(tested)},
        {QStringLiteral("DUEDATE"), db::Value(tested.addYears(1))},
        {QStringLiteral("PASSED"), db::Value(rng() % 10 != 0)},
        {QStringLiteral("ROUNDS"), db::Value(int(rng() % 20))},
        {QStringLiteral("NOTE"), db::Value(QStringLiteral("檢驗結果: ") + chineseText(rng, 4, 20))},
    };
}

bool makeData(BenchData &d)
{
    if (const char *env = std::getenv("RE50_BENCH_ROWS"))
        d.rows = std::max(100, std::atoi(env));
    if (!d.dir.isValid())
        return false;
    d.table = d.dir.filePath(QStringLiteral("bench.dbf"));
    QString err;
    if (!db::DbfFile::create(d.table, benchLayout(), false, &err)) {
        std::fprintf(stderr, "create: %s\n", qPrintable(err));
        return false;
    }
    std::mt19937 rng(20240601);
    std::vector<int> numbers(d.rows);
    for (int i = 0; i < d.rows; ++i)
        numbers[i] = i * 7 + 1;
    std::shuffle(numbers.begin(), numbers.end(), rng);
    {
        auto file = db::DbfFile::open(d.table, db::OpenMode::Exclusive, false, &err);
        if (!file) {
            std::fprintf(stderr, "open: %s\n", qPrintable(err));
            return false;
        }
        db::Table t(std::move(file), QStringLiteral("GEN"));
        for (int i = 0; i < d.rows; ++i) {
            d.ids.push_back(recordId(numbers[i]));
            if (!t.appendValues(rowValues(rng, d.ids.back()))) {
                std::fprintf(stderr, "append: %s\n", qPrintable(t.lastError()));
                return false;
            }
        }
    }
    d.appendTable = d.dir.filePath(QStringLiteral("grow.dbf"));
    return QFile::copy(d.table, d.appendTable)
           && QFile::copy(db::DbfFile::memoPathFor(d.table), d.dir.filePath(QStringLiteral("grow.fpt")));
}

db::Table *openTable(db::DataSession &s, const QString &path, bool exclusive, const QList<db::IndexTag> &tags,
                     benchmark::State &state)
{
    QString err;
    db::OpenOptions o;
    o.exclusive = exclusive;
    db::Table *t = s.open(path, QStringLiteral("T"), &err, o, tags);
    if (!t)
        state.SkipWithError(qPrintable(err));
    return t;
}

// Times one iteration by hand (the benchmarks use manual time) and keeps the mean per
// iteration of the run for the ratios.
class IterationTimer
{
public:
    IterationTimer(benchmark::State &state, const char *key) : m_state(state), m_key(key) {}
    ~IterationTimer()
    {
        if (m_n == 0)
            return;
        const auto it = g_seconds.find(m_key);
        if (it == g_seconds.end() || m_best < it->second)
            g_seconds[m_key] = m_best;
    }
    void start() { m_t0 = Clock::now(); }
    void stop()
    {
        const double s = std::chrono::duration<double>(Clock::now() - m_t0).count();
        m_state.SetIterationTime(s);
        m_best = m_n == 0 ? s : std::min(m_best, s);
        ++m_n;
    }
    double best() const { return m_best; }

private:
    benchmark::State &m_state;
    const char *m_key;
    Clock::time_point m_t0;
    double m_best = 0.0;
    int m_n = 0;
};

void setRatio(benchmark::State &state, const IterationTimer &timer, const char *floorName)
{
    const auto it = g_seconds.find(floorName);
    if (it != g_seconds.end() && it->second > 0)
        state.counters["x_floor"] = timer.best() / it->second;
}

// ---------------------------------------------------------------- 1. open and first rows

// Opens the table with its tag, sets the order and reads the first 50 rows of it. How the
// order is had: built (no order kept), kept and checked against the rows (the file changed
// within the last seconds), kept and trusted (the file unchanged since it was checked).
enum class Kept { Built, Checked, Trusted };

void openBody(benchmark::State &state, Kept kept, const char *key)
{
    if (kept != Kept::Built) {
        db::DataSession s;
        openTable(s, g->table, false, {idTag()}, state);
    }
    const int settle = db::KeptOrders::instance().settleTime();
    if (kept == Kept::Trusted) // the file's stamp has to be seen for the settle time first
        std::this_thread::sleep_for(std::chrono::milliseconds(settle + 100));
    if (kept == Kept::Checked) // every open within the settle time
        db::KeptOrders::instance().setSettleTime(std::numeric_limits<int>::max());
    IterationTimer timer(state, key);
    for (auto _ : state) {
        if (kept == Kept::Built)
            db::KeptOrders::instance().clear();
        timer.start();
        {
            db::DataSession s;
            db::Table *t = openTable(s, g->table, false, {idTag()}, state);
            if (!t)
                return;
            if (!t->setOrder(QStringLiteral("RECID")))
        std::abort();
            int n = 0;
            for (bool more = t->goTop(); more && n < 50; more = t->skip(), ++n)
                for (int i = 0; i < t->structure().count(); ++i)
                    benchmark::DoNotOptimize(t->value(i));
            if (n != 50)
                state.SkipWithError("fewer than 50 rows");
        }
        timer.stop();
        const db::KeptOrders::Use use = db::KeptOrders::instance().lastUse();
        if (kept != Kept::Built && use != db::KeptOrders::Use::Kept)
            state.SkipWithError("the order was not kept");
    }
    db::KeptOrders::instance().setSettleTime(settle);
}

void BM_OpenOrderFirst50Built(benchmark::State &state) { openBody(state, Kept::Built, "open_built"); }
void BM_OpenOrderFirst50(benchmark::State &state) { openBody(state, Kept::Checked, "open"); }
void BM_OpenOrderFirst50Trusted(benchmark::State &state) { openBody(state, Kept::Trusted, "open_trusted"); }

// ---------------------------------------------------------------- 2. scan

// The file read whole with the system's calls.
QByteArray wholeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes;
    bytes.resize(qsizetype(::lseek(fd, 0, SEEK_END)));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), done);
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return bytes;
}

void BM_ScanFloor(benchmark::State &state)
{
    IterationTimer timer(state, "scan_floor");
    const QByteArray path = QFile::encodeName(g->table);
    quint64 total = 0;
    for (auto _ : state) {
        timer.start();
        const QByteArray bytes = wholeFile(path);
        const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
        const int headerLen = qFromLittleEndian<quint16>(p + 8);
        const int recLen = qFromLittleEndian<quint16>(p + 10);
        const int count = int(qFromLittleEndian<quint32>(p + 4));
        for (int r = 0; r < count; ++r) {
            const uchar *rec = p + headerLen + qint64(r) * recLen;
            unsigned sum = 0;
            for (int k = 0; k < recLen; ++k)
                sum += rec[k];
            total += sum;
            benchmark::DoNotOptimize(sum);
        }
        timer.stop();
    }
    benchmark::DoNotOptimize(total);
}

// The floor's read with the three fields of each row decoded by the codec, as the scans
// below ask the work area for them: what is left over it is the work area's own cost.
void BM_ScanDecodeFloor(benchmark::State &state)
{
    QString err;
    const auto file = db::DbfFile::open(g->table, db::OpenMode::Shared, true, &err);
    if (!file) {
        state.SkipWithError(qPrintable(err));
        return;
    }
    const db::Structure &s = file->structure();
    const int fields[] = {s.indexOf(QStringLiteral("NAME")), s.indexOf(QStringLiteral("AMOUNT")),
                          s.indexOf(QStringLiteral("TESTDATE"))};
    const QByteArray path = QFile::encodeName(g->table);
    IterationTimer timer(state, "scan_decode_floor");
    for (auto _ : state) {
        timer.start();
        const QByteArray bytes = wholeFile(path);
        const int count = file->recordCount();
        const int recLen = s.recordLength();
        for (int r = 0; r < count; ++r) {
            const QByteArray row = QByteArray::fromRawData(bytes.constData() + file->headerLength() + qint64(r) * recLen,
                                                           recLen);
            for (int f : fields) {
                db::Value v;
                if (!db::decodeField(s, f, row, nullptr, v, &err))
                    state.SkipWithError(qPrintable(err));
                benchmark::DoNotOptimize(v);
            }
        }
        timer.stop();
    }
}

void scanBody(benchmark::State &state, bool exclusive)
{
    db::DataSession s;
    db::Table *t = openTable(s, g->table, exclusive, {}, state);
    if (!t)
        return;
    const int name = t->fieldIndex(QStringLiteral("NAME"));
    const int amount = t->fieldIndex(QStringLiteral("AMOUNT"));
    const int date = t->fieldIndex(QStringLiteral("TESTDATE"));
    IterationTimer timer(state, exclusive ? "scan_exclusive" : "scan_shared");
    for (auto _ : state) {
        timer.start();
        int rows = 0;
        for (bool more = t->goTop(); more; more = t->skip()) {
            benchmark::DoNotOptimize(t->value(name));
            benchmark::DoNotOptimize(t->value(amount));
            benchmark::DoNotOptimize(t->value(date));
            ++rows;
        }
        timer.stop();
        if (rows != g->rows)
            state.SkipWithError("scan missed rows");
    }
    setRatio(state, timer, "scan_floor");
}

void BM_ScanShared(benchmark::State &state) { scanBody(state, false); }
void BM_ScanExclusive(benchmark::State &state) { scanBody(state, true); }

// ---------------------------------------------------------------- 3. seeks

void seekBody(benchmark::State &state, bool exclusive)
{
    db::DataSession s;
    db::Table *t = openTable(s, g->table, exclusive, {idTag()}, state);
    if (!t)
        return;
    if (!t->setOrder(QStringLiteral("RECID")))
        std::abort();
    std::mt19937 rng(7);
    std::vector<QByteArray> keys;
    for (int i = 0; i < kOps; ++i)
        keys.push_back(g->ids[rng() % g->ids.size()]);
    IterationTimer timer(state, exclusive ? "seek_exclusive" : "seek");
    for (auto _ : state) {
        timer.start();
        int found = 0;
        for (const QByteArray &k : keys)
            found += t->seek(k) ? 1 : 0;
        timer.stop();
        if (found != kOps)
            state.SkipWithError("a seek missed");
    }
    state.counters["us_per_seek"] = timer.best() * 1e6 / kOps;
}

void BM_Seek(benchmark::State &state) { seekBody(state, false); }
void BM_SeekExclusive(benchmark::State &state) { seekBody(state, true); }

// ---------------------------------------------------------------- 4. shared appends

// Appends to a work area without tags, or with one on the Chinese name (rows land all
// over the order).
void appendBody(benchmark::State &state, bool tagged)
{
    db::IndexTag byName;
    byName.name = QStringLiteral("NAME");
    byName.key = db::keys::field(QStringLiteral("NAME"));
    db::DataSession s;
    db::Table *t = openTable(s, g->appendTable, false, tagged ? QList<db::IndexTag>{byName} : QList<db::IndexTag>{},
                             state);
    if (!t)
        return;
    std::mt19937 rng(11);
    std::vector<QList<std::pair<QString, db::Value>>> rows;
    for (int i = 0; i < 64; ++i) {
        auto v = rowValues(rng, recordId(900000000 + i));
        v.removeLast(); // no memo: the row itself
        rows.push_back(v);
    }
    IterationTimer timer(state, tagged ? "append_tagged" : "append");
    for (auto _ : state) {
        timer.start();
        for (int i = 0; i < kOps; ++i)
            if (!t->appendValues(rows[i % rows.size()])) {
                state.SkipWithError(qPrintable(t->lastError()));
                break;
            }
        timer.stop();
    }
    state.counters["us_per_row"] = timer.best() * 1e6 / kOps;
}

void BM_SharedAppend(benchmark::State &state) { appendBody(state, false); }
void BM_SharedAppendTagged(benchmark::State &state) { appendBody(state, true); }

// ---------------------------------------------------------------- 5. memo reads

struct MemoSample
{
    QString memoPath;
    std::vector<QByteArray> records;            // raw rows holding the memo pointers
    std::vector<std::pair<qint64, int>> blocks; // offset and length (header included)
};

// The rows of kOps random record numbers with where their memos lie; made once.
const MemoSample &memoSample()
{
    static const MemoSample m = [] {
        MemoSample m;
        QString err;
        auto file = db::DbfFile::open(g->table, db::OpenMode::Shared, true, &err);
        const db::FieldDef &f = file->structure().field(file->structure().indexOf(QStringLiteral("NOTE")));
        m.memoPath = file->memoPath();
        const int fd = ::open(QFile::encodeName(m.memoPath).constData(), O_RDONLY | O_CLOEXEC);
        std::mt19937 rng(13);
        for (int i = 0; i < kOps; ++i) {
            QByteArray raw;
            if (!file->read(int(rng() % unsigned(g->rows)) + 1, raw, &err))
                std::abort();
            const qint64 off = qint64(qFromLittleEndian<quint32>(raw.constData() + f.offset)) * file->memoBlockSize();
            uchar h[8];
            if (::pread(fd, h, 8, off) != 8)
                break;
            m.records.push_back(raw);
            m.blocks.emplace_back(off, 8 + int(qFromBigEndian<quint32>(h + 4)));
        }
        ::close(fd);
        return m;
    }();
    return m;
}

void BM_MemoReadFloor(benchmark::State &state)
{
    const MemoSample &m = memoSample();
    const int fd = ::open(QFile::encodeName(m.memoPath).constData(), O_RDONLY | O_CLOEXEC);
    char buf[4096];
    IterationTimer timer(state, "memo_floor");
    for (auto _ : state) {
        timer.start();
        for (const auto &[off, len] : m.blocks)
            benchmark::DoNotOptimize(::pread(fd, buf, size_t(std::min(len, 4096)), off));
        timer.stop();
    }
    ::close(fd);
}

// The floor with the memo file's read lock taken and dropped around each read, as shared
// readers must.
void BM_MemoReadLockedFloor(benchmark::State &state)
{
    const MemoSample &m = memoSample();
    const int fd = ::open(QFile::encodeName(m.memoPath).constData(), O_RDONLY | O_CLOEXEC);
    char buf[4096];
    IterationTimer timer(state, "memo_locked_floor");
    for (auto _ : state) {
        timer.start();
        for (const auto &[off, len] : m.blocks) {
            if (!db::tryLockRange(fd, 0, 1, db::LockKind::Read))
                state.SkipWithError("memo lock refused");
            benchmark::DoNotOptimize(::pread(fd, buf, size_t(std::min(len, 4096)), off));
            db::unlockRange(fd, 0, 1);
        }
        timer.stop();
    }
    ::close(fd);
}

void BM_MemoRead(benchmark::State &state)
{
    db::DataSession s;
    db::Table *t = openTable(s, g->table, false, {}, state);
    if (!t)
        return;
    const MemoSample &m = memoSample();
    const int note = t->fieldIndex(QStringLiteral("NOTE"));
    IterationTimer timer(state, "memo");
    for (auto _ : state) {
        timer.start();
        for (const QByteArray &raw : m.records) {
            db::Value v;
            QString err;
            if (!db::decodeField(t->structure(), note, raw, &t->store(), v, &err))
                state.SkipWithError(qPrintable(err));
            benchmark::DoNotOptimize(v);
        }
        timer.stop();
    }
    setRatio(state, timer, "memo_floor");
}

// ---------------------------------------------------------------- 6. index build

void BM_IndexBuildFloor(benchmark::State &state)
{
    IterationTimer timer(state, "index_floor");
    for (auto _ : state) {
        std::vector<QByteArray> keys = g->ids; // shares the bytes; the sort moves handles
        timer.start();
        std::sort(keys.begin(), keys.end());
        timer.stop();
        benchmark::DoNotOptimize(keys.data());
    }
}

void BM_IndexBuild(benchmark::State &state)
{
    db::DataSession s;
    db::Table *t = openTable(s, g->table, false, {}, state);
    if (!t)
        return;
    IterationTimer timer(state, "index");
    for (auto _ : state) {
        db::KeptOrders::instance().clear(); // built, not copied
        timer.start();
        const bool ok = t->addTag(idTag());
        timer.stop();
        if (!ok)
            state.SkipWithError(qPrintable(t->lastError()));
    }
    setRatio(state, timer, "index_floor");
}

BENCHMARK(BM_OpenOrderFirst50Built)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOrderFirst50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOrderFirst50Trusted)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDecodeFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanShared)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanExclusive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekExclusive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedAppend)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SharedAppendTagged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoReadFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoReadLockedFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuildFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Pair
{
    const char *what;
    const char *engine;
    const char *floor; // nullptr: measured against an absolute aim
    double aim;        // ratio, or microseconds per operation
    double perOp;      // operations per iteration when the aim is absolute
};

void printSummary()
{
    const Pair pairs[] = {
        {"open, order built", "open_built", nullptr, 0, 1},
        {"open, order checked", "open", nullptr, 20000, 1},
        {"open, order trusted", "open_trusted", nullptr, 20000, 1},
        {"scan (shared)", "scan_shared", "scan_floor", 3, 0},
        {"scan (exclusive)", "scan_exclusive", "scan_floor", 4, 0},
        {"scan (shared), decoding", "scan_shared", "scan_decode_floor", 0, 0},
        {"scan decoding floor", "scan_decode_floor", "scan_floor", 0, 0},
        {"seek (shared)", "seek", nullptr, 3, kOps},
        {"seek (exclusive)", "seek_exclusive", nullptr, 3, kOps},
        {"shared append", "append", nullptr, 10, kOps},
        {"shared append, 1 tag", "append_tagged", nullptr, 10, kOps},
        {"memo read", "memo", "memo_floor", 3, 0},
        {"memo read, locked floor", "memo", "memo_locked_floor", 0, 0},
        {"index build", "index", "index_floor", 6, 0},
    };
    std::printf("\nsummary (%d rows, best iteration of each)\n", g->rows);
    for (const Pair &p : pairs) {
        const auto e = g_seconds.find(p.engine);
        if (e == g_seconds.end())
            continue;
        if (!p.floor) {
            const double us = e->second * 1e6 / p.perOp;
            if (p.aim > 0)
                std::printf("  %-24s %10.2f us per operation   aim <= %.0f us   %s\n", p.what, us, p.aim,
                            us <= p.aim ? "met" : "MISSED");
            else
                std::printf("  %-24s %10.2f ms\n", p.what, e->second * 1e3);
            continue;
        }
        const auto f = g_seconds.find(p.floor);
        if (f == g_seconds.end()) {
            std::printf("  %-24s %10.3f ms   (floor not run)\n", p.what, e->second * 1e3);
            continue;
        }
        const double ratio = e->second / f->second;
        std::printf("  %-24s %10.3f ms   floor %8.3f ms   ratio %6.2f", p.what, e->second * 1e3,
                    f->second * 1e3, ratio);
        if (p.aim > 0)
            std::printf("   aim <= %.0fx   %s", p.aim, ratio <= p.aim ? "met" : "MISSED");
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchData data;
    g = &data;
    const auto t0 = Clock::now();
    if (!makeData(data))
        return 1;
    std::printf("generated %d rows in %.1f s\n", data.rows,
                std::chrono::duration<double>(Clock::now() - t0).count());
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
