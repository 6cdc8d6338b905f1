#pragma once

#include <QDialog>
#include <QPixmap>
#include <QWidget>

class QTimer;

namespace frame {

// The program's version as the splash window and the About box show it.
inline constexpr const char *programVersion = "V5.0";
inline constexpr const char *programVersionDate = "2019.03.14";

// Our splash picture with the version drawn on it.
QPixmap splashPicture();

// The splash window: frameless, on top, centred on the screen; a single-shot timer of 1000 ms
// closes (and deletes) it at its first tick. Nothing waits for it.
class Splash final : public QWidget
{
    Q_OBJECT
public:
    explicit Splash(QWidget *parent = nullptr);
    QTimer *closeTimer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QTimer *m_timer = nullptr;
};

// Opens the splash window and returns at once; the window deletes itself when it closes.
Splash *splash();

// The About box: modal, caption "關於 roredi", the version, "版本日期" and its date, one button
// "確 定" (default, and Esc closes it).
class AboutBox final : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
};

// Shows the About box and returns when it is closed.
void about(QWidget *parent = nullptr);

} // namespace frame
