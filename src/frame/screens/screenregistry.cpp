#include "frame/screens/screenregistry.h"

#include <QLabel>
#include <QVBoxLayout>

namespace frame {

ScreenRegistry &ScreenRegistry::instance()
{
    static ScreenRegistry registry = [] {
        ScreenRegistry r;
        r.addPlaceholder(QStringLiteral("prjmgr"), QStringLiteral("客戶及案件管理"));
        return r;
    }();
    return registry;
}

void ScreenRegistry::add(const QString &name, Factory factory, const QString &title)
{
    Entry &e = m_entries[name.toLower()];
    e.factory = std::move(factory);
    if (!title.isEmpty())
        e.title = title;
}

void ScreenRegistry::addPlaceholder(const QString &name, const QString &title)
{
    m_entries[name.toLower()] = Entry{Factory(), title, Command()};
}

void ScreenRegistry::addCommand(const QString &name, Command command, const QString &title)
{
    m_entries[name.toLower()] = Entry{Factory(), title, std::move(command)};
}

bool ScreenRegistry::isCommand(const QString &name) const
{
    const auto it = m_entries.constFind(name.toLower());
    return it != m_entries.cend() && it->command;
}

bool ScreenRegistry::contains(const QString &name) const
{
    return m_entries.contains(name.toLower());
}

bool ScreenRegistry::isPlaceholder(const QString &name) const
{
    const auto it = m_entries.constFind(name.toLower());
    return it == m_entries.cend() || (!it->factory && !it->command);
}

QString ScreenRegistry::title(const QString &name) const
{
    return m_entries.value(name.toLower()).title;
}

QStringList ScreenRegistry::names() const
{
    QStringList out;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (!it->command)
            out << it.key();
    out.sort();
    return out;
}

QWidget *ScreenRegistry::create(const QString &name, QWidget *parent) const
{
    const QString key = name.toLower();
    const auto it = m_entries.constFind(key);
    if (it != m_entries.cend() && it->command) {
        const Command command = it->command;   // the command may register names meanwhile
        command();
        return nullptr;
    }
    QWidget *w = nullptr;
    if (it != m_entries.cend() && it->factory)
        w = it->factory(parent);
    if (!w)
        w = makePlaceholderScreen(key, it != m_entries.cend() ? it->title : QString(), parent);
    w->setObjectName(key);
    return w;
}

QWidget *makePlaceholderScreen(const QString &name, const QString &title, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setWindowTitle(title.isEmpty() ? name : title);
    auto *layout = new QVBoxLayout(w);
    const QString who = title.isEmpty() ? name : title + QStringLiteral(" (") + name + QLatin1Char(')');
    auto *label = new QLabel(QStringLiteral("此畫面尚未完成：") + who, w);
    label->setObjectName(QStringLiteral("placeholderText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);   // whole in a window narrower than the text
    layout->addWidget(label);
    w->resize(480, 240);
    return w;
}

} // namespace frame
