#include "frame/datafolderswap.h"

#include "db/lockscheme.h"
#include "frame/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace frame {

namespace {

const QByteArray kHeader = "RE50 table swap 1";
const QByteArray kEnd = "end";
// The byte of the journal its writer keeps locked while the swap runs (past any content).
constexpr qint64 kLockByte = 0x7FFFFFF0;

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QByteArray journalText(const SwapPlan &plan)
{
    QByteArray out = kHeader + '\n';
    out += "backup\t" + plan.backup.toUtf8() + '\n';
    out += "staging\t" + plan.staging.toUtf8() + '\n';
    for (const SwapMove &m : plan.moves)
        out += "move\t" + m.from.toUtf8() + '\t' + m.to.toUtf8() + '\n';
    out += kEnd + '\n';
    return out;
}

// The plan of a journal; false when the text is not a whole journal (its writer ended before
// the end line was on disk, so no rename was made).
bool parseJournal(const QByteArray &text, SwapPlan &plan)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.value(0) != kHeader)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).split('\t');
        if (f.value(0) == kEnd)
            return true;
        if (f.value(0) == "backup" && f.size() == 2)
            plan.backup = QString::fromUtf8(f.at(1));
        else if (f.value(0) == "staging" && f.size() == 2)
            plan.staging = QString::fromUtf8(f.at(1));
        else if (f.value(0) == "move" && f.size() == 3)
            plan.moves.append({QString::fromUtf8(f.at(1)), QString::fromUtf8(f.at(2))});
        else
            return false;
    }
    return false;
}

bool exists(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// Puts one move back: the file at `to` returns to `from`. A move never made (or already put
// back) still has its file at `from` and is left alone; moves are undone last first, so `from`
// is free again when its move was made. Empty text, or the reason it could not be put back.
QString undoMove(const QString &dir, const SwapMove &m)
{
    const QString from = dir + m.from;
    const QString to = dir + m.to;
    if (exists(from))
        return {};
    if (!exists(to))
        return QStringLiteral("找不到 [ %1 ]，也找不到 [ %2 ]").arg(native(from), native(to));
    QDir().mkpath(QFileInfo(from).path());
    if (!QFile::rename(to, from))
        return QStringLiteral("無法將 [ %1 ] 移回 [ %2 ]").arg(native(to), native(from));
    return {};
}

// Undoes moves (last first); the reasons of those that could not be put back.
QStringList undoMoves(const QString &dir, const QList<SwapMove> &moves)
{
    QStringList failed;
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        if (QString why = undoMove(dir, moves.at(i)); !why.isEmpty())
            failed.append(why);
    }
    return failed;
}

// The journal, open and locked by this program; false when someone else holds it.
bool lockJournal(QFile &journal)
{
    return db::tryLockRange(journal.handle(), kLockByte, 1, db::LockKind::Write);
}

// Removes the journal while it is still locked, so that no one can take it for a dead swap.
bool dropJournal(QFile &journal)
{
    const bool removed = journal.remove();
    journal.close();
    return removed;
}

} // namespace

QString swapJournalPath(const QString &dir)
{
    return dir + QStringLiteral("~qx_swap.jnl");
}

bool syncToDisk(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.flush() && ::fsync(f.handle()) == 0;
}

base::Result<SwapEnd> runSwap(const QString &dir, const SwapPlan &plan, const SwapStepHook &step)
{
    const QString path = swapJournalPath(dir);
    QFile journal(path);
    if (!journal.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return base::fail(QStringLiteral("無法建立資料表替換記錄檔 [ %1 ]：%2").arg(native(path), journal.errorString()));
    const QByteArray text = journalText(plan);
    if (!lockJournal(journal) || journal.write(text) != text.size() || !journal.flush()
        || ::fsync(journal.handle()) != 0) {
        const QString why = journal.errorString();
        dropJournal(journal);
        return base::fail(QStringLiteral("無法寫入資料表替換記錄檔 [ %1 ]：%2").arg(native(path), why));
    }
    auto stopped = [&](int n) {
        if (!step || step(n))
            return false;
        journal.close(); // the lock goes with the handle, as when the program ends
        return true;
    };

    if (!QDir().mkpath(dir + plan.backup)) {
        dropJournal(journal);
        return base::fail(QStringLiteral("無法建立備份資料夾 [ %1 ]").arg(native(dir + plan.backup)));
    }
    if (stopped(0))
        return SwapEnd::Stopped;
    for (qsizetype i = 0; i < plan.moves.size(); ++i) {
        const SwapMove &m = plan.moves.at(i);
        const bool moved = !exists(dir + m.to) && QFile::rename(dir + m.from, dir + m.to);
        if (!moved) {
            QString message = QStringLiteral("無法將 [ %1 ] 移至 [ %2 ]").arg(native(dir + m.from), native(dir + m.to));
            const QStringList left = undoMoves(dir, plan.moves.mid(0, i));
            if (!left.isEmpty()) {
                journal.close(); // kept: the next start finishes putting the files back
                return base::fail(message + QStringLiteral("\n且下列檔案未能還原，下次啟動時將再還原：\n")
                                  + left.join(QLatin1Char('\n')));
            }
            QDir().rmdir(dir + plan.backup);
            if (!dropJournal(journal))
                return base::fail(message + QStringLiteral("\n原有資料表已還原，但無法刪除替換記錄檔 [ %1 ]").arg(native(path)));
            return base::fail(message + QStringLiteral("\n原有資料表已還原。"));
        }
        if (stopped(int(i) + 1))
            return SwapEnd::Stopped;
    }
    if (!dropJournal(journal))
        return base::fail(QStringLiteral("資料表已替換，但無法刪除替換記錄檔 [ %1 ]").arg(native(path)));
    return SwapEnd::Done;
}

base::Result<bool> recoverSwap(const QString &dir)
{
    const QString path = swapJournalPath(dir);
    if (!exists(path))
        return false;
    QFile journal(path);
    if (!journal.open(QIODevice::ReadWrite))
        return base::fail(QStringLiteral("無法開啟資料表替換記錄檔 [ %1 ]：%2").arg(native(path), journal.errorString()));
    if (!lockJournal(journal))
        return base::fail(QStringLiteral("資料夾 [ %1 ] 正由其他程式或工作站更新中，請稍後再試一次。").arg(native(dir)));
    SwapPlan plan;
    const bool whole = parseJournal(journal.readAll(), plan);
    if (whole) {
        const QStringList left = undoMoves(dir, plan.moves);
        if (!left.isEmpty())
            return base::fail(QStringLiteral("上次中斷的資料表替換無法還原，資料夾暫不能使用：\n") + left.join(QLatin1Char('\n')));
        if (!plan.staging.isEmpty() && !removeTree(dir + plan.staging))
            return base::fail(QStringLiteral("無法刪除暫存資料夾 [ %1 ]").arg(native(dir + plan.staging)));
        if (!plan.backup.isEmpty())
            QDir().rmdir(dir + plan.backup); // only when empty: a backup of the settings table stays
    }
    if (!dropJournal(journal))
        return base::fail(QStringLiteral("無法刪除資料表替換記錄檔 [ %1 ]").arg(native(path)));
    return true;
}

} // namespace frame
