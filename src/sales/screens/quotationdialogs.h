#pragma once

#include "ui/mirelform.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui { class Mireldatex; }

namespace sales {

// The modal dialog `quotation_filter` ("報價單 過濾條件設定"): the period, the quoting
// employee, the number text and the name text of the quotation list. Its values come from
// start(), or from the properties b_date, e_date (yyyy/MM/dd), sales, quo_no and quo_desc set
// before the first show. "確定" leaves the five values joined by carriage returns as its Tag,
// "取消" and Esc an empty Tag.
class quotation_filter final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit quotation_filter(const QString &dataFolder, QWidget *parent = nullptr);
    void start(const QDate &bDate, const QDate &eDate, const QString &sales, const QString &quoNo,
               const QString &quoDesc);
    void accept();
    void cancel();

    ui::Mireldatex *fromBox() const { return m_from; }
    ui::Mireldatex *toBox() const { return m_to; }
    QComboBox *salesChoice() const { return m_sales; }
    QLineEdit *numberBox() const { return m_no; }
    QLineEdit *nameBox() const { return m_desc; }

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    QString m_dataFolder;
    bool m_started = false;
    ui::Mireldatex *m_from = nullptr;
    ui::Mireldatex *m_to = nullptr;
    QComboBox *m_sales = nullptr;
    QLineEdit *m_no = nullptr;
    QLineEdit *m_desc = nullptr;
};

// The modal dialog `quotation_prj_set` ("工程資料設定"): contact, site telephone and site
// address of one quotation, each stored when it is left (the address also in the estimate
// header file when that exists), and its service, sales and project staff chosen through
// sel_emps. The quotation comes from start(), or from the properties quo_id, quo_date and
// bom_dir set before the first show.
class quotation_prj_set final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit quotation_prj_set(const QString &dataFolder, QWidget *parent = nullptr);
    void start(const QString &quoId, const QDate &quoDate, const QString &bomDir);

    // Opens a screen modally; by default the registry's.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;
    // Opens sel_emps for the staff role "W", "S" or "M" and shows the new names.
    void chooseStaff(const QString &type);

    QLineEdit *contactBox() const { return m_contact; }
    QLineEdit *telBox() const { return m_tel; }
    QLineEdit *addressBox() const { return m_addr; }
    QLabel *staffLabel(const QString &type) const;
    QLabel *staffNames(const QString &type) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void storeField(QLineEdit *box, const QString &field);
    void showStaff();

    QString m_dataFolder;
    bool m_started = false;
    QString m_quoId;
    QDate m_quoDate;
    QString m_bomDir;
    QLineEdit *m_contact = nullptr;
    QLineEdit *m_tel = nullptr;
    QLineEdit *m_addr = nullptr;
    QList<QLabel *> m_labels;   // W, S, M
    QList<QLabel *> m_names;
};

} // namespace sales
