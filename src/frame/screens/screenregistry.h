#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace frame {

// Screens by name, so that a screen can open one of a later part without including it. A name
// without a factory gets a placeholder window that says which screen it stands for.
class ScreenRegistry final
{
public:
    using Factory = std::function<QWidget *(QWidget *parent)>;
    using Command = std::function<void()>;

    // The program's registry, with placeholders for the screens start-up opens.
    static ScreenRegistry &instance();

    // Registers (or replaces) the factory of name; names compare without regard to case.
    void add(const QString &name, Factory factory, const QString &title = QString());
    // Registers a placeholder standing for the screen name with its caption title.
    void addPlaceholder(const QString &name, const QString &title);
    // Registers a procedure under name (replacing what was there): opening the name runs it,
    // and no window is made.
    void addCommand(const QString &name, Command command, const QString &title = QString());
    bool isCommand(const QString &name) const;
    bool contains(const QString &name) const;
    bool isPlaceholder(const QString &name) const;
    QString title(const QString &name) const;
    // Every registered screen name (in lower case, placeholders included, commands not), sorted.
    QStringList names() const;

    // A new window of the screen name with objectName() == name in lower case: the factory's
    // window, or a placeholder for an unknown or placeholder screen. The caller owns it.
    // For a command: runs it and gives null.
    QWidget *create(const QString &name, QWidget *parent = nullptr) const;

private:
    struct Entry
    {
        Factory factory;    // empty for a placeholder
        QString title;
        Command command;    // set for a command
    };
    QHash<QString, Entry> m_entries;
};

// A window that stands for a screen not built yet.
QWidget *makePlaceholderScreen(const QString &name, const QString &title, QWidget *parent);

} // namespace frame
