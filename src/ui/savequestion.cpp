#include "ui/savequestion.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace ui {

namespace {

DialogSaveQuestion &dialogSink()
{
    static DialogSaveQuestion sink;
    return sink;
}

SaveQuestionSink *&currentSink()
{
    static SaveQuestionSink *sink = nullptr;
    return sink;
}

} // namespace

SaveAnswer DialogSaveQuestion::ask(const QString &text, const QString &title)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())
        || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        return SaveAnswer::Cancel;
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return SaveAnswer::Yes;
    case QMessageBox::No: return SaveAnswer::No;
    default: return SaveAnswer::Cancel;
    }
}

ScriptedSaveQuestion::ScriptedSaveQuestion(QList<SaveAnswer> answers)
    : m_answers(std::move(answers)), m_previous(setSaveQuestionSink(this))
{
}

ScriptedSaveQuestion::~ScriptedSaveQuestion()
{
    setSaveQuestionSink(m_previous == &dialogSink() ? nullptr : m_previous);
}

SaveAnswer ScriptedSaveQuestion::ask(const QString &text, const QString &title)
{
    m_texts << text;
    m_titles << title;
    return m_answers.isEmpty() ? SaveAnswer::Cancel : m_answers.takeFirst();
}

SaveQuestionSink &saveQuestionSink()
{
    return currentSink() ? *currentSink() : dialogSink();
}

SaveQuestionSink *setSaveQuestionSink(SaveQuestionSink *sink)
{
    SaveQuestionSink *previous = &saveQuestionSink();
    currentSink() = sink;
    return previous;
}

SaveAnswer askSaveQuestion(const QString &title)
{
    return saveQuestionSink().ask(QStringLiteral("是否存檔"), title);
}

} // namespace ui
