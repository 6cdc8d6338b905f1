#pragma once

#include "estimating/productstore.h"
#include "estimating/screens/mirel.h"
#include "estimating/screens/unitbox.h"

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace frame {
class ScreenRegistry;
}

namespace estimating {

// The product entry dialog "編輯資料庫": a new product or the main fields of an existing one.
// Centred; its Tag (the modal result) is the record number stored, "0" when nothing was.
// Only a changed unit makes the close box ask "是否存檔".
class se_addtable : public Mirelform
{
    Q_OBJECT
public:
    explicit se_addtable(QWidget *parent = nullptr);

    // recno 0: a new product starting with kind, sub-kind and the four texts; otherwise the
    // product of that record number, every box from the record.
    void setArguments(int recno, const QString &kind, const QString &subKind, const QString &desc1,
                      const QString &desc2, const QString &spec1, const QString &spec2);

    // The checks of the kind and the code, then one append or overwrite; true when stored
    // (the Tag is then the record number). A refusal has been shown; nothing was written.
    bool storeEntry();
    // 確定: stores and closes. 取消: closes with result 0.
    void accept();
    void reject();
    void refillSubKinds();

    bool FileSave() override;
    void FileRevert() override;

    // The kind test: not empty and its first Big5 byte not below "A" (65).
    static bool validKind(const QString &kind);
    static QString invalidKindMessage();

    int recno = 0;
    bool isnew = true;
    QComboBox *kind = nullptr, *sub_kind = nullptr;
    QLineEdit *mat_no = nullptr, *desc1 = nullptr, *desc2 = nullptr, *spec1 = nullptr, *spec2 = nullptr, *mf = nullptr;
    estimating::unit *unitBox = nullptr;
    QLineEdit *nprice = nullptr, *discount = nullptr;
    QPushButton *ok = nullptr, *cancel = nullptr;
    ProductStore *store() { return m_store ? &*m_store : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    std::optional<ProductStore> m_store;
};

void registerEntryScreen(frame::ScreenRegistry &registry);

} // namespace estimating
