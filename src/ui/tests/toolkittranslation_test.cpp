#include "ui/toolkittranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

bool hasHan(const QString &s)
{
    for (const QChar c : s)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// The toolkit's buttons and dialog texts, once its translation is installed, read in Chinese.
TEST(ToolkitTranslation, StandardButtonsAndFileDialogsSpeakChinese)
{
    if (!QFileInfo::exists(ui::toolkitTranslationFile()))
        GTEST_SKIP() << "no toolkit translation at " << ui::toolkitTranslationFile().toStdString();
    QTranslator *translator = ui::installToolkitTranslation(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr);

    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("確定?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const QMessageBox::StandardButton buttons[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok,
                                                   QMessageBox::Cancel};
    for (const QMessageBox::StandardButton b : buttons) {
        QAbstractButton *button = box.button(b);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(hasHan(button->text())) << int(b) << ": " << button->text().toStdString();
    }
    const char *dialogTexts[][2] = {{"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"},
                                    {"QFileDialog", "Files of type:"}, {"QFileDialog", "Directory:"}};
    for (const auto &t : dialogTexts)
        EXPECT_TRUE(hasHan(QCoreApplication::translate(t[0], t[1]))) << t[1];

    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
