#include "setup/dirset.h"

#include "common/messages.h"
#include "common/prompt.h"
#include "db/storedtext.h"
#include "frame/environment.h"
#include "setup/sysset.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <QVBoxLayout>

namespace setup {

const QList<DirSetRow> &dirSetRows()
{
    static const QList<DirSetRow> rows = {
        {QStringLiteral("資料檔存放路徑"), QLatin1Char('1'), QStringLiteral("TablesDir")},
        {QStringLiteral("報表格式檔存放路徑"), QLatin1Char('2'), QStringLiteral("ReportsDir")},
        {QStringLiteral("報價單格式檔存放路徑"), QLatin1Char('3'), QStringLiteral("SeDir")},
        {QStringLiteral("PDF 輸出檔存放路徑"), QLatin1Char('4'), QStringLiteral("PdfDir")},
        {QStringLiteral("XLS 輸出檔存放路徑"), QLatin1Char('5'), QStringLiteral("XlsDir")},
        {QStringLiteral("合約書範本檔存放路徑"), QLatin1Char('6'), QStringLiteral("TemplateDir")},
        {QStringLiteral("收集器資料存放路徑"), QLatin1Char('7'), QStringLiteral("CollectorDir")},
        {QStringLiteral("附加程式資料檔存放路徑"), QLatin1Char('8'), QStringLiteral("TablesDir2")},
        {QStringLiteral("附加程式報表格式檔存放路徑"), QLatin1Char('9'), QStringLiteral("ReportsDir2")},
    };
    return rows;
}

const QStringList &dirSetWriteOrder()
{
    static const QStringList order = {
        QStringLiteral("SeDir"),       QStringLiteral("XlsDir"),       QStringLiteral("PdfDir"),
        QStringLiteral("ReportsDir"),  QStringLiteral("TablesDir"),    QStringLiteral("TemplateDir"),
        QStringLiteral("CollectorDir"), QStringLiteral("TablesDir2"),  QStringLiteral("ReportsDir2"),
    };
    return order;
}

QString dirSetButtonCaption(const DirSetRow &row)
{
    return row.caption + QLatin1Char(' ') + QLatin1Char('&') + row.key + QStringLiteral("...");
}

QString dirSetPrompt(const DirSetRow &row)
{
    return QStringLiteral("請選取 ") + row.caption + QLatin1Char(' ');
}

QString pickFolder(QWidget *, const QString &prompt, const QString &start)
{
    return common::chooseFolder(prompt, start);
}

DirSet::DirSet(const FolderEnvironment &env, QWidget *parent)
    : ui::Mirelform(QStringLiteral("dir_set"), parent), m_env(resolved(env))
{
    setWindowTitle(QStringLiteral("檔案存放路徑設定..."));
    toolbarcontrolstring = QStringLiteral("|DSP");
    setSizable(false);
    setMinMaxButtons(false);
    auto *outer = new QVBoxLayout(body());
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    const QList<DirSetRow> &rows = dirSetRows();
    for (int i = 0; i < rows.size(); ++i) {
        auto *b = new QPushButton(dirSetButtonCaption(rows[i]), body());
        b->setObjectName(QStringLiteral("btn_") + rows[i].folderValue);
        b->setAutoDefault(false);
        auto *box = new QLineEdit(body());
        box->setObjectName(rows[i].folderValue);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setMinimumWidth(360);
        if (const FolderValue *v = folderValue(rows[i].folderValue))
            box->setText(m_env.properties->*v->property);
        grid->addWidget(b, i, 0);
        grid->addWidget(box, i, 1);
        m_buttons << b;
        m_boxes << box;
        connect(b, &QPushButton::clicked, this, [this, i] { choose(i); });
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("&O 確定"), body());
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&X 取消"), body());
    m_cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, &DirSet::cancel);
}

void DirSet::choose(int row)
{
    QLineEdit *b = box(row);
    if (!b || !m_picker)
        return;
    const QString current = QDir::currentPath();
    const QString chosen = m_picker(this, dirSetPrompt(dirSetRows()[row]), b->text().trimmed());
    QDir::setCurrent(current);
    if (!chosen.isEmpty())
        b->setText(db::withTrailingSeparator(QDir::toNativeSeparators(chosen)));
}

bool DirSet::accept()
{
    QStringList unstored;
    for (const QString &name : dirSetWriteOrder()) {
        int row = 0;
        while (row < dirSetRows().size() && dirSetRows()[row].folderValue != name)
            ++row;
        const FolderValue *v = folderValue(name);
        if (!v || !box(row))
            continue;
        const QString text = box(row)->text().trimmed();
        m_env.properties->*v->property = text;
        if (!m_env.store->setValue(name, text))
            unstored << name;
    }
    bool ok = true;
    if (!unstored.isEmpty()) {
        common::Alert(QStringLiteral("無法儲存目錄設定: ") + unstored.join(QStringLiteral(", ")) + QLatin1Char('\n')
                      + m_env.store->lastError());
        ok = false;
    }
    ok = CheckDir(m_env) && ok;
    if (m_env.checkDir2) {
        // The add-on's own procedure: what goes wrong in it is recorded, and this screen goes on.
        try {
            m_env.checkDir2();
        } catch (const std::exception &e) {
            frame::recordFailure(QStringLiteral("附加程式的目錄檢查失敗: ") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            frame::recordFailure(QStringLiteral("附加程式的目錄檢查失敗"));
        }
    }
    close();
    return ok;
}

void DirSet::cancel()
{
    close();
}

void DirSet::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

void dir_set(QWidget *parent)
{
    runModal(new DirSet(folderEnvironment(), parent));
}

} // namespace setup
