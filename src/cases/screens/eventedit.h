#pragma once

#include "ui/mirelform.h"

#include "base/result.h"

#include <QString>

class QLineEdit;
class QPushButton;

namespace db { class Table; }

namespace cases {

// The modal screen `event_edit` ("電氣事故報告 編輯"): one row of `events` under row
// buffering in the screen's own session. Its properties are `mainform` (the list screen, which
// gives a new report's customer and deletes) and `event_id` (empty: a new report). Its Tag is
// the report id after a save.
class event_edit final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit event_edit(const QString &dataFolder, QWidget *parent = nullptr);

    // Opens the table and stands on (or adds) the report; runs once, at the first show unless
    // called earlier. custId names a new report's customer when no list screen opened it.
    [[nodiscard]] base::Status openReport(const QString &custId = QString());

    // Writes the buffered row; when another user changed it meanwhile, asks before overwriting
    // (a refusal keeps the changes and gives false).
    bool FileSave() override;
    // Drops the buffered changes; a new report's row goes and the screen closes.
    void FileRevert() override;
    // A new report never saved: dropped, and the screen closes. A saved one: the list's delete;
    // the screen closes only when the report was deleted.
    void DeleteData() override;

    QString eventId() const { return m_id; }
    bool isNewReport() const { return m_new; }
    db::Table *eventsTable();
    // The control of field, or null.
    QWidget *fieldControl(const QString &field) const;
    QLineEdit *timeBox() const { return m_time; }
    QLineEdit *repairTimeBox() const { return m_rpTime; }
    QPushButton *saveButton() const { return m_save; }
    // Stores the typed text of a time box in its field's form.
    void storeTimes();
    void refresh() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void closeLater();

    QString m_dataFolder;
    QString m_id;
    bool m_opened = false;
    bool m_new = false;
    QLineEdit *m_time = nullptr;
    QLineEdit *m_rpTime = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace cases
