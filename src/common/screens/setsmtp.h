#pragma once

#include "ui/mirelform.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace frame { class ScreenRegistry; }

namespace common {

// The dialog `set_smtp` ("郵件伺服器設定"), opened modally (ui::doModal) by the screens that
// mail: the mail server, whether it requires authentication, the account and password (only
// enabled while it does), the port and the security. On opening the boxes show smtp.ini when
// there is one (a file that cannot be read is told and the boxes start empty). "確定" checks
// the boxes, writes every line of smtp.ini anew and closes; "取消" and Esc close without writing.
class set_smtp final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit set_smtp(QWidget *parent = nullptr);

    QLineEdit *serverBox() const { return m_server; }
    QCheckBox *authBox() const { return m_auth; }
    QLineEdit *accountBox() const { return m_account; }
    QLineEdit *passwordBox() const { return m_password; }
    QSpinBox *portBox() const { return m_port; }
    QComboBox *securityBox() const { return m_security; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // "確定": false, with the focus in the offending box and its message shown, when the server
    // is empty or, with authentication, the account is; false when the file could not be
    // written (told). True once smtp.ini is written; the screen then closes.
    bool accept();
    // "取消": closes without writing.
    void cancel();

private:
    void fill();
    void authToggled(bool on);
    void leave();

    QLineEdit *m_server = nullptr;
    QCheckBox *m_auth = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QSpinBox *m_port = nullptr;
    QComboBox *m_security = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Where the support mail finds its case and its mailbox.
struct SupportMailSource
{
    std::function<QString()> caseFile;         // the case file of the manager's current case
    std::function<QString()> supportAddress;   // the configured support mailbox; empty: none
};

// Registers set_smtp and the command datahelp (the support mail of the current case, with the
// data folder's company row) with the screen registry.
void registerMailScreens(frame::ScreenRegistry &registry, SupportMailSource source);

} // namespace common
