#include "ui/dialogprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ui {

using common::Answer;
using common::PromptKind;

std::unique_ptr<QMessageBox> createMessageBox(const common::Prompt &prompt, QWidget *parent)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (prompt.kind == PromptKind::Warning)
        icon = QMessageBox::Warning;
    else if (prompt.kind == PromptKind::Question || prompt.kind == PromptKind::YesNoCancel)
        icon = QMessageBox::Question;
    auto box = std::make_unique<QMessageBox>(icon, prompt.title, prompt.text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    const auto add = [&](QMessageBox::StandardButton b) {
        QPushButton *button = box->addButton(b);
        added << button;
        return button;
    };
    switch (prompt.kind) {
    case PromptKind::Information:
    case PromptKind::Warning:
        box->setDefaultButton(add(QMessageBox::Ok));
        break;
    case PromptKind::Question:
        box->setDefaultButton(add(QMessageBox::Ok));
        box->setEscapeButton(add(QMessageBox::Cancel));
        break;
    case PromptKind::YesNoCancel:
        box->setDefaultButton(add(QMessageBox::Yes));
        add(QMessageBox::No);
        box->setEscapeButton(add(QMessageBox::Cancel));
        break;
    }
    for (qsizetype i = 0; i < prompt.captions.size() && i < added.size(); ++i)
        added.at(i)->setText(prompt.captions.at(i));
    return box;
}

Answer messageBoxAnswer(const QMessageBox &box, PromptKind kind)
{
    if (kind == PromptKind::Information || kind == PromptKind::Warning)
        return Answer::Ok;
    const QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return Answer::Cancel;
    if (clicked == box.button(QMessageBox::Ok))
        return Answer::Ok;
    if (clicked == box.button(QMessageBox::Yes))
        return Answer::Yes;
    if (clicked == box.button(QMessageBox::No))
        return Answer::No;
    return Answer::Cancel;
}

Answer DialogPrompter::ask(const common::Prompt &prompt)
{
    // A heap box guarded by QPointer: whatever closes the parent while the box waits cannot
    // delete it twice.
    QPointer<QMessageBox> box = createMessageBox(prompt, QApplication::activeWindow()).release();
    box->exec();
    if (!box)
        return prompt.kind == PromptKind::Information || prompt.kind == PromptKind::Warning ? Answer::Ok
                                                                                              : Answer::Cancel;
    const Answer a = messageBoxAnswer(*box, prompt.kind);
    delete box.data();
    return a;
}

QStringList DialogPrompter::choose(const common::FileChoice &choice)
{
    using Mode = common::FileChoice::Mode;
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), choice.caption, choice.start);
    switch (choice.mode) {
    case Mode::OpenFile: dialog->setFileMode(QFileDialog::ExistingFile); break;
    case Mode::OpenFiles: dialog->setFileMode(QFileDialog::ExistingFiles); break;
    case Mode::SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case Mode::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!choice.filter.isEmpty())
        dialog->setNameFilters(choice.filter.split(QStringLiteral(";;")));
    if (!choice.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, choice.acceptLabel);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog.data();
    return files;
}

std::pair<bool, QString> DialogPrompter::typeText(const QString &caption, const QString &label,
                                                  const QString &preset)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, label, QLineEdit::Normal,
                                               preset, &ok);
    return {ok, text};
}

} // namespace ui
