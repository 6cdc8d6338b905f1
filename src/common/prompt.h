#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The one way the program asks the user anything: messages, questions, the save question and
// the choice of files and folders. Logic and screens call the functions below; what answers
// them is the prompter installed for the run: the dialogs of the widget library in the
// program, a ScriptedPrompter in the tests. GUI thread only.
namespace common {

enum class Answer { Ok, Cancel, Yes, No };

enum class PromptKind {
    Information,  // information icon, one OK button
    Warning,      // warning icon, one OK button
    Question,     // question icon, OK (the default) and Cancel
    YesNoCancel,  // question icon, Yes (the default), No and Cancel
};

struct Prompt
{
    PromptKind kind = PromptKind::Information;
    QString text;
    QString title;  // empty for the standard message and question
    QStringList captions = {};  // the buttons' captions in the kind's order; empty: the standard ones
};

struct FileChoice
{
    enum class Mode { OpenFile, OpenFiles, SaveFile, Folder };
    Mode mode = Mode::OpenFile;
    QString caption;
    QString start;        // folder or file the dialog opens at
    QString filter;       // "圖檔 (*.jpg *.bmp)"; empty: every file
    QString acceptLabel;  // caption of the accept button; empty: the dialog's own
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    // Shows the prompt and waits for its answer.
    virtual Answer ask(const Prompt &prompt) = 0;
    // The chosen paths (one for every mode but OpenFiles); empty when cancelled.
    virtual QStringList choose(const FileChoice &choice) = 0;
    // A line of text typed by the user (label, preset); the bool is false when cancelled.
    virtual std::pair<bool, QString> typeText(const QString &caption, const QString &label,
                                              const QString &preset) = 0;
};

// The prompter in use; never null. Until one is installed it is one that shows nothing,
// writes each text on the standard error and answers the harmless way: OK for a message,
// Cancel for every question, nothing chosen.
Prompter &prompter();
// Installs p (not owned; nullptr restores the one above) and returns the previous one.
Prompter *setPrompter(Prompter *p);

// Answers from a script in order and records every prompt and every file choice. When the
// script is used up a message answers OK and a question Cancel. Installs itself for its
// lifetime and puts the previous prompter back when destroyed (also out of order).
class ScriptedPrompter final : public Prompter
{
public:
    explicit ScriptedPrompter(QList<Answer> answers = {});
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter &) = delete;
    ScriptedPrompter &operator=(const ScriptedPrompter &) = delete;

    Answer ask(const Prompt &prompt) override;
    QStringList choose(const FileChoice &choice) override;
    std::pair<bool, QString> typeText(const QString &caption, const QString &label,
                                      const QString &preset) override;

    void addAnswer(Answer a) { m_answers.append(a); }
    // The next file choice answers paths (empty: cancelled).
    void addChoice(QStringList paths) { m_choices.append(std::move(paths)); }
    // The next text request answers text (a null QString: cancelled).
    void addText(QString text) { m_texts.append(std::move(text)); }

    const QList<Prompt> &prompts() const { return m_prompts; }
    const QList<FileChoice> &choices() const { return m_asked; }
    QStringList texts() const;
    QStringList titles() const;

private:
    QList<Answer> m_answers;
    QList<QStringList> m_choices;
    QStringList m_texts;
    QList<Prompt> m_prompts;
    QList<FileChoice> m_asked;
    Prompter *m_previous;
};

// The save question "是否存檔" of a changed screen, with title as the box's caption:
// Yes, No or Cancel.
Answer askSaveQuestion(const QString &title = QString());

// The chosen folder or file; empty when cancelled.
QString chooseFolder(const QString &caption, const QString &start);
QString chooseFile(const FileChoice &choice);
QStringList chooseFiles(const FileChoice &choice);

} // namespace common
