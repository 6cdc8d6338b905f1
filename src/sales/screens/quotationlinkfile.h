#pragma once

#include "ui/mirelform.h"

#include "base/result.h"

#include <functional>

namespace common { class DocumentPanel; }

namespace sales {

// The modal dialog `quotation_link_file` ("連結其它報價檔"): the documents of the quotation
// quo_id (a property, with docs, the quotation's links memo), copies in the data folder's
// "Quotations/<quo_id>/" or links stored in `docs` by the setting ct_doc_at. The opener
// (mainform) is the quotation screen: its read-only state and its tables are used. The
// toolbar's delete removes the selected document.
class quotation_link_file final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit quotation_link_file(const QString &dataFolder, QWidget *parent = nullptr);

    // Stores a changed links memo of the quotation; by default in the opener's tables.
    std::function<base::Status(const QString &quoId, const QString &docs)> storeDocs;

    common::DocumentPanel *panel() const { return m_panel; }
    void DeleteData() override;
    // The copy folder of a quotation.
    static QString quotationFolder(const QString &dataFolder, const QString &quoId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUp();

    QString m_dataFolder;
    bool m_ready = false;
    common::DocumentPanel *m_panel = nullptr;
};

} // namespace sales
