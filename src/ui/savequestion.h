#pragma once

#include <QList>
#include <QString>

// The save question of a changed screen ("是否存檔", Yes, No and Cancel). It goes through a
// replaceable sink like the standard messages: the default one shows a modal box; tests install
// a ScriptedSaveQuestion and answer headless. GUI thread only.
namespace ui {

enum class SaveAnswer { Yes, No, Cancel };

class SaveQuestionSink
{
public:
    virtual ~SaveQuestionSink() = default;
    virtual SaveAnswer ask(const QString &text, const QString &title) = 0;
};

// A question box with a question icon, Yes, No and Cancel, Yes preselected. Without a widget
// application or on the headless "offscreen" platform it shows nothing and answers Cancel, so
// that nothing is lost and nothing waits.
class DialogSaveQuestion final : public SaveQuestionSink
{
public:
    SaveAnswer ask(const QString &text, const QString &title) override;
};

// Answers from a script in order (Cancel once it is used up) and records every question.
// Installs itself for its lifetime and restores the previous sink when destroyed.
class ScriptedSaveQuestion final : public SaveQuestionSink
{
public:
    explicit ScriptedSaveQuestion(QList<SaveAnswer> answers = {});
    ~ScriptedSaveQuestion() override;
    ScriptedSaveQuestion(const ScriptedSaveQuestion &) = delete;
    ScriptedSaveQuestion &operator=(const ScriptedSaveQuestion &) = delete;

    SaveAnswer ask(const QString &text, const QString &title) override;
    void addAnswer(SaveAnswer a) { m_answers.append(a); }
    const QStringList &texts() const { return m_texts; }
    const QStringList &titles() const { return m_titles; }

private:
    QList<SaveAnswer> m_answers;
    QStringList m_texts;
    QStringList m_titles;
    SaveQuestionSink *m_previous;
};

// The sink in use; never null.
SaveQuestionSink &saveQuestionSink();
// Installs sink (not owned; nullptr restores the dialog) and returns the previous one.
SaveQuestionSink *setSaveQuestionSink(SaveQuestionSink *sink);

// Asks "是否存檔" with title as the box's caption.
SaveAnswer askSaveQuestion(const QString &title);

} // namespace ui
