#include "common/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace common {

namespace {

MessageSink *g_sink = nullptr;

bool canShowDialogs()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QGuiApplication::platformName() != u"offscreen";
}

} // namespace

std::unique_ptr<QMessageBox> createMessageBox(const MessageRequest &request, QWidget *parent)
{
    const bool question = request.kind == MessageKind::Question;
    auto box = std::make_unique<QMessageBox>(question ? QMessageBox::Question : QMessageBox::Information,
                                             request.title, request.text, QMessageBox::NoButton, parent);
    QPushButton *ok = box->addButton(QMessageBox::Ok);
    if (question)
        box->setEscapeButton(box->addButton(QMessageBox::Cancel));
    box->setDefaultButton(ok);
    return box;
}

bool messageBoxAnswer(const QMessageBox &box)
{
    const QAbstractButton *clicked = box.clickedButton();
    return clicked && clicked == box.button(QMessageBox::Ok);
}

bool DialogMessageSink::show(const MessageRequest &request)
{
    if (!canShowDialogs()) {
        qWarning("message not shown (no display): %s", qUtf8Printable(request.text));
        return request.kind != MessageKind::Question;
    }
    const std::unique_ptr<QMessageBox> box = createMessageBox(request, QApplication::activeWindow());
    box->exec();
    return messageBoxAnswer(*box);
}

MessageSink &messageSink()
{
    static DialogMessageSink dialogs;
    return g_sink ? *g_sink : dialogs;
}

MessageSink *setMessageSink(MessageSink *sink)
{
    MessageSink *previous = g_sink;
    g_sink = sink;
    return previous;
}

namespace {
// Scripted sinks alive now, so that one ended out of order unlinks itself cleanly.
QList<ScriptedMessageSink *> &liveScriptedSinks()
{
    static QList<ScriptedMessageSink *> live;
    return live;
}
} // namespace

ScriptedMessageSink::ScriptedMessageSink(QList<bool> answers, bool unanswered)
    : m_answers(std::move(answers)), m_unanswered(unanswered), m_previous(setMessageSink(this))
{
    liveScriptedSinks().append(this);
}

ScriptedMessageSink::~ScriptedMessageSink()
{
    liveScriptedSinks().removeAll(this);
    if (&messageSink() == this) {
        setMessageSink(m_previous);
        return;
    }
    // Another sink was installed after this one and is still there: it must fall back to
    // what this one fell back to, never to this one.
    for (ScriptedMessageSink *s : liveScriptedSinks())
        if (s->m_previous == this)
            s->m_previous = m_previous;
}

bool ScriptedMessageSink::show(const MessageRequest &request)
{
    m_requests.append(request);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return request.kind == MessageKind::Question ? m_unanswered : true;
}

QStringList ScriptedMessageSink::texts() const
{
    QStringList out;
    for (const MessageRequest &r : m_requests)
        out.append(r.text);
    return out;
}

bool Alert(const QString &prompt)
{
    return messageSink().show({MessageKind::Information, prompt, QString()});
}

bool Confirm(const QString &prompt)
{
    return messageSink().show({MessageKind::Question, prompt, QString()});
}

} // namespace common
