#include "common/prompt.h"

#include <QTextStream>

#include <cstdio>

namespace common {

namespace {

// Stands in while no prompter is installed: nothing is shown and nothing waits.
class SilentPrompter final : public Prompter
{
public:
    Answer ask(const Prompt &prompt) override
    {
        QTextStream(stderr) << prompt.text << Qt::endl;
        return prompt.kind == PromptKind::Information || prompt.kind == PromptKind::Warning ? Answer::Ok
                                                                                              : Answer::Cancel;
    }
    QStringList choose(const FileChoice &) override { return {}; }
    std::pair<bool, QString> typeText(const QString &, const QString &, const QString &) override
    {
        return {false, QString()};
    }
};

Prompter *g_prompter = nullptr;

// Scripted prompters alive now, so that one ended out of order unlinks itself cleanly.
QList<ScriptedPrompter *> &liveScripted()
{
    static QList<ScriptedPrompter *> live;
    return live;
}

} // namespace

Prompter &prompter()
{
    static SilentPrompter silent;
    return g_prompter ? *g_prompter : silent;
}

Prompter *setPrompter(Prompter *p)
{
    Prompter *previous = g_prompter;
    g_prompter = p;
    return previous;
}

ScriptedPrompter::ScriptedPrompter(QList<Answer> answers)
    : m_answers(std::move(answers)), m_previous(setPrompter(this))
{
    liveScripted().append(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    liveScripted().removeAll(this);
    if (g_prompter == this) {
        setPrompter(m_previous);
        return;
    }
    // Another one was installed after this one and is still there: it must fall back to what
    // this one fell back to, never to this one.
    for (ScriptedPrompter *s : liveScripted())
        if (s->m_previous == this)
            s->m_previous = m_previous;
}

Answer ScriptedPrompter::ask(const Prompt &prompt)
{
    m_prompts.append(prompt);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return prompt.kind == PromptKind::Information || prompt.kind == PromptKind::Warning ? Answer::Ok
                                                                                          : Answer::Cancel;
}

QStringList ScriptedPrompter::choose(const FileChoice &choice)
{
    m_asked.append(choice);
    return m_choices.isEmpty() ? QStringList() : m_choices.takeFirst();
}

std::pair<bool, QString> ScriptedPrompter::typeText(const QString &caption, const QString &label,
                                                    const QString &preset)
{
    m_prompts.append({PromptKind::Question, label, caption});
    if (m_texts.isEmpty())
        return {false, QString()};
    const QString t = m_texts.takeFirst();
    return {!t.isNull(), t};
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Prompt &p : m_prompts)
        out.append(p.text);
    return out;
}

QStringList ScriptedPrompter::titles() const
{
    QStringList out;
    for (const Prompt &p : m_prompts)
        out.append(p.title);
    return out;
}

Answer askSaveQuestion(const QString &title)
{
    const Answer a = prompter().ask({PromptKind::YesNoCancel, QStringLiteral("是否存檔"), title});
    return a == Answer::Yes || a == Answer::No ? a : Answer::Cancel;
}

QString chooseFolder(const QString &caption, const QString &start)
{
    FileChoice c;
    c.mode = FileChoice::Mode::Folder;
    c.caption = caption;
    c.start = start;
    const QStringList paths = prompter().choose(c);
    return paths.isEmpty() ? QString() : paths.first();
}

QString chooseFile(const FileChoice &choice)
{
    const QStringList paths = prompter().choose(choice);
    return paths.isEmpty() ? QString() : paths.first();
}

QStringList chooseFiles(const FileChoice &choice)
{
    FileChoice c = choice;
    c.mode = FileChoice::Mode::OpenFiles;
    return prompter().choose(c);
}

} // namespace common
