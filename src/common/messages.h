#pragma once

#include <QList>
#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

// The two standard message boxes of every screen. They go through a replaceable sink: the
// default one shows a modal QMessageBox; tests install a ScriptedMessageSink and answer
// headless. Use from the GUI thread only.
namespace common {

enum class MessageKind {
    Information,  // information icon, one OK button
    Question,     // question icon, OK (the default) and Cancel
};

struct MessageRequest
{
    MessageKind kind = MessageKind::Information;
    QString text;
    QString title;  // always empty for Alert and Confirm
};

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // Shows the box and waits; true only when it was closed with OK.
    virtual bool show(const MessageRequest &request) = 0;
};

// Shows the modal boxes over the active window. Without a widget application, or on the
// headless "offscreen" platform, it shows nothing and answers as if the box was dismissed:
// true for an information box (its only answer), false for a question.
class DialogMessageSink final : public MessageSink
{
public:
    bool show(const MessageRequest &request) override;
};

// The box DialogMessageSink shows for request (icon, buttons, default and escape button), and
// the answer a closed box gives: true only when its OK button was chosen.
std::unique_ptr<QMessageBox> createMessageBox(const MessageRequest &request, QWidget *parent = nullptr);
bool messageBoxAnswer(const QMessageBox &box);

// The sink in use; never null (the dialog sink unless one was installed).
MessageSink &messageSink();
// Installs sink (not owned; nullptr restores the dialog sink) and returns the previous one.
MessageSink *setMessageSink(MessageSink *sink);

// Records every request and answers from a script of answers given in order; when the
// script is used up, information boxes answer true and questions answer unanswered.
// Installs itself for its lifetime and restores the previous sink when destroyed.
class ScriptedMessageSink final : public MessageSink
{
public:
    explicit ScriptedMessageSink(QList<bool> answers = {}, bool unanswered = false);
    ~ScriptedMessageSink() override;
    ScriptedMessageSink(const ScriptedMessageSink &) = delete;
    ScriptedMessageSink &operator=(const ScriptedMessageSink &) = delete;

    bool show(const MessageRequest &request) override;
    void addAnswer(bool answer) { m_answers.append(answer); }
    const QList<MessageRequest> &requests() const { return m_requests; }
    QStringList texts() const;

private:
    QList<bool> m_answers;
    bool m_unanswered;
    QList<MessageRequest> m_requests;
    MessageSink *m_previous;
};

// The standard message: information box, OK only, empty title. True when closed with OK.
bool Alert(const QString &prompt);
// The standard question: OK/Cancel with OK the default, empty title. True only for OK;
// Cancel, Esc or closing the box give false.
bool Confirm(const QString &prompt);

} // namespace common
