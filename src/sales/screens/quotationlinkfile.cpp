/*
 * Connects a document panel to the files and links of one quotation. The constructor builds the
 * panel and a default storeDocs; the documents wait for the first show, when setUp() reads quo_id
 * and docs from the form's properties and hands the panel its list. A changed links memo goes back
 * from that list through storeDocs. The properties must therefore be set before the first show, as
 * later changes to them are not picked up.
 */
#include "sales/screens/quotationlinkfile.h"

#include "common/doclist.h"
#include "common/screens/documentpanel.h"
#include "db/storedtext.h"
#include "frame/globals.h"
#include "sales/quotations.h"
#include "sales/screens/quotation.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace sales {

quotation_link_file::quotation_link_file(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("QUOTATION_LINK_FILE"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("quotation_link_file"));
    setWindowTitle(QStringLiteral("連結其它報價檔"));
    toolbarcontrolstring = QStringLiteral("D");
    setAutoCenter(false);
    setMinimumSize(279, 177);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    m_panel = new common::DocumentPanel(QStringLiteral("新增報價文件(&I)"), QStringLiteral("選取文件範本"),
                                        QStringLiteral("選取合約文件"), body());
    layout->addWidget(m_panel, 1);
    storeDocs = [this](const QString &quoId, const QString &docs) -> base::Status {
        auto *opener = qobject_cast<quotation *>(mainform.data());
        if (!opener)
            return base::fail(QStringLiteral("報價單資料表未開啟"));
        return setQuotationValues(opener->session(), quoId, {{QStringLiteral("docs"), db::Value(docs)}});
    };
}

QString quotation_link_file::quotationFolder(const QString &dataFolder, const QString &quoId)
{
    // Blanks around the id are dropped, so " Q12 " and "Q12" both give the folder ending in
    // Quotations/Q12/.
    return db::withTrailingSeparator(dataFolder) + QStringLiteral("Quotations/") + quoId.trimmed() + QLatin1Char('/');
}

void quotation_link_file::setUp()
{
    m_ready = true;
    const QString quoId = property("quo_id").toString();
    const common::DocMode mode = common::documentMode(session());
    // The callback looks at storeDocs when a change arrives, so a replacement set after the show
    // still counts; an emptied one reports ok and stores nothing.
    auto list = std::make_unique<common::DocumentList>(
        mode, quotationFolder(m_dataFolder, quoId), property("docs").toString(),
        [this, quoId](const QString &docs) { return storeDocs ? storeDocs(quoId, docs) : base::ok(); });
    m_panel->setDocuments(std::move(list), frame::properties().TemplateDir);
    const auto *opener = qobject_cast<quotation *>(mainform.data());
    m_panel->setReadOnly(opener ? opener->readOnly() : property("read_only").toBool());
}

void quotation_link_file::showEvent(QShowEvent *event)
{
    if (!m_ready)
        setUp();
    ui::Mirelform::showEvent(event);
}

void quotation_link_file::DeleteData()
{
    m_panel->deleteSelected();
}

} // namespace sales
