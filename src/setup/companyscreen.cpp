#include "setup/companyscreen.h"

#include "common/prompt.h"

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"
#include "common/messages.h"
#include "db/big5.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/datafolder.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "setup/company.h"
#include "setup/fieldbinder.h"
#include "ui/boundcontrol.h"
#include "ui/wordlist.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace setup {

namespace {

const QSize kPictureSize(240, 180);
constexpr int kRecnoRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;   // the entry's key: "_" and the row number

QString defaultImageChooser(QWidget *, const QString &title)
{
    common::FileChoice choice;
    choice.caption = title;
    choice.acceptLabel = QStringLiteral("選取");
    choice.filter = QStringLiteral("圖檔 (*.bmp *.jpg *.jpeg *.gif *.png);;所有檔案 (*)");
    return common::chooseFile(choice);
}

// A date typed as y/m/d (any of / - . as separator) in the stored form yyyy/MM/dd; other
// text is left for the table to judge.
QString storedDate(const QString &typed)
{
    const QString t = typed.trimmed();
    for (const char *fmt : {"yyyy/M/d", "yyyy-M-d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(fmt));
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy/MM/dd"));
    }
    return t;
}

QButtonGroup *optionGroup(QWidget *parent, QHBoxLayout *row, const QStringList &captions, const QString &name)
{
    auto *group = new QButtonGroup(parent);
    group->setObjectName(name);
    int id = 1;
    for (const QString &c : captions) {
        auto *b = new QRadioButton(c, parent);
        b->setObjectName(name + QString::number(id));
        group->addButton(b, id++);
        row->addWidget(b);
    }
    row->addStretch();
    return group;
}

// A list entry that sorts by the Big5 bytes of its name, as the firm's lists always have.
class CompanyItem final : public QTreeWidgetItem
{
public:
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return db::toBig5(text(column)) < db::toBig5(other.text(column));
    }
};

} // namespace

CompanyScreen::CompanyScreen(const QString &tablesDir, QWidget *parent)
    : ui::Mirelform(QStringLiteral("company"), parent), m_tablesDir(tablesDir)
{
    setWindowTitle(QStringLiteral("公司基本資料"));
    setSizable(false);
    toolbarcontrolstring = QStringLiteral("D|P");
    chooseImageFile = [this](const QString &title) { return defaultImageChooser(this, title); };

    const QString path = frame::tableFile(tablesDir, QStringLiteral("tb_co"));
    QString err = QStringLiteral("找不到資料檔 tb_co");
    if (!path.isEmpty()) {
        const catalog::TableDef *def = catalog::Catalog::instance().table(QStringLiteral("tb_co"));
        m_table = session().open(path, QStringLiteral("tb_co"), &err, {},
                                 def ? catalog::indexTags(*def) : QList<db::IndexTag>());
    }
    if (!m_table)
        common::Alert(err);
    build();
    fillList();
}

CompanyScreen::~CompanyScreen() = default;

void CompanyScreen::build()
{
    auto *outer = new QHBoxLayout(body());

    auto *left = new QVBoxLayout;
    auto *listLabel = new QLabel(QStringLiteral("公司列表(&B)"), body());
    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv_co"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("公司名稱")});
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::DescendingOrder);
    listLabel->setBuddy(m_list);
    m_add = new QPushButton(QStringLiteral("新增(&A)"), body());
    m_add->setObjectName(QStringLiteral("cmd_add"));
    left->addWidget(listLabel);
    left->addWidget(m_list, 1);
    left->addWidget(m_add);
    outer->addLayout(left, 1);

    m_page = new QWidget(body());
    m_page->setObjectName(QStringLiteral("page"));
    auto *grid = new QGridLayout(m_page);
    outer->addWidget(m_page, 3);
    m_binder = new FieldBinder(m_table, this);

    auto addBox = [this](const char *field) {
        auto *edit = new QLineEdit(m_page);
        const QString name = QString::fromLatin1(field);
        edit->setObjectName(name);
        auto *big5 = new ui::Big5Validator(edit);
        if (m_table) {
            const int i = m_table->fieldIndex(name);
            if (i >= 0 && m_table->structure().field(i).type == 'C')
                big5->setWidth(m_table->structure().field(i).width);
        }
        big5->setUpperCase(name == QLatin1String("co_alias"));
        edit->setValidator(big5);
        connect(edit, &QLineEdit::inputRejected, edit, [big5] {
            const QString refused = big5->takeRefused();
            if (!refused.isEmpty())
                ui::refuseNonBig5(refused);
        });
        m_boxes.insert(name, edit);
        return edit;
    };
    auto caption = [this, grid](const QString &text, int row, int col, QWidget *buddy) {
        auto *l = new QLabel(text, m_page);
        l->setBuddy(buddy);
        grid->addWidget(l, row, col);
    };

    struct Line
    {
        const char *field;
        const char *caption;
        const char *field2;   // a second box on the same line, or null
    };
    static const Line lines[] = {
        {"name", "公司名稱(&M)", nullptr},     {"p_no2", "團體執照號碼:", nullptr},
        {"no", "統一編號:", nullptr},          {"co_alias", "公司簡稱:", nullptr},
        {"address", "公司地址:", nullptr},     {"tel_1", "電話:", "tel_2"},
        {"tel_3", "緊急連絡電話:", nullptr},   {"fax", "傳真:", nullptr},
        {"email", "電子信箱:", nullptr},       {"contact", "負責人:", nullptr},
        {"birthday", "生日:", nullptr},        {"master_id", "身分證字號:", nullptr},
        {"amount", "資本額:", nullptr},        {"work_area", "限維護區域:", nullptr},
    };
    int row = 0;
    for (const Line &line : lines) {
        QLineEdit *edit = addBox(line.field);
        caption(QString::fromUtf8(line.caption), row, 0, edit);
        if (line.field2) {
            auto *pair = new QHBoxLayout;
            pair->addWidget(edit);
            pair->addWidget(addBox(line.field2));
            grid->addLayout(pair, row, 1);
        } else if (QLatin1String(line.field) == QLatin1String("amount")) {
            auto *pair = new QHBoxLayout;
            pair->addWidget(edit);
            pair->addWidget(new QLabel(QStringLiteral("元整"), m_page));
            grid->addLayout(pair, row, 1);
        } else {
            grid->addWidget(edit, row, 1);
        }
        ++row;
        if (QLatin1String(line.field) == QLatin1String("contact")) {
            auto *options = new QHBoxLayout;
            m_sex = optionGroup(m_page, options, {QStringLiteral("男"), QStringLiteral("女")}, QStringLiteral("sex"));
            grid->addWidget(new QLabel(QStringLiteral("性別:"), m_page), row, 0);
            grid->addLayout(options, row++, 1);
        }
    }
    auto *types = new QHBoxLayout;
    m_type = optionGroup(m_page, types,
                         {QStringLiteral("獨資"), QStringLiteral("合夥"), QStringLiteral("公司"), QStringLiteral("其他")},
                         QStringLiteral("type"));
    grid->addWidget(new QLabel(QStringLiteral("組織型態:"), m_page), row, 0);
    grid->addLayout(types, row++, 1);
    // The plain edit box refuses at entry what Big5 cannot hold; the screen writes it itself.
    m_remark = new ui::b_editbox(m_page);
    m_remark->setObjectName(QStringLiteral("remark"));
    m_remark->installEventFilter(this);
    caption(QStringLiteral("備註:"), row, 0, m_remark);
    grid->addWidget(m_remark, row++, 1);

    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        const QString &field = it.key();
        if (field == QLatin1String("p_no2"))
            continue;
        if (field == QLatin1String("name")) {
            m_binder->bindText(it.value(), field, {}, [this](const QString &stored) {
                if (QTreeWidgetItem *item = m_list->currentItem())
                    item->setText(0, stored.trimmed());
            });
        } else if (field == QLatin1String("birthday")) {
            m_binder->bindText(it.value(), field, storedDate);
        } else {
            m_binder->bindText(it.value(), field);
        }
    }
    m_pno2 = m_boxes.value(QStringLiteral("p_no2"));
    m_pno2->installEventFilter(this);
    m_binder->bindOptions(m_sex, QStringLiteral("sex"));
    m_binder->bindOptions(m_type, QStringLiteral("type"));
    connect(m_boxes.value(QStringLiteral("name")), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (QTreeWidgetItem *item = m_list->currentItem())
            item->setText(0, text.trimmed());
    });
    m_boxes.value(QStringLiteral("co_alias"))->installEventFilter(this);

    // The images: one kind at a time.
    auto *images = new QVBoxLayout;
    m_imageKind = new QComboBox(body());
    m_imageKind->setObjectName(QStringLiteral("cb_image"));
    for (const CompanyImageKind &k : companyImageKinds())
        m_imageKind->addItem(QString::fromUtf8(k.caption), QString::fromLatin1(k.field));
    images->addWidget(m_imageKind);
    for (const CompanyImageKind &k : companyImageKinds()) {
        auto *pic = new QLabel(body());
        pic->setObjectName(QStringLiteral("img_") + QString::fromLatin1(k.field));
        pic->setFixedSize(kPictureSize);
        pic->setAlignment(Qt::AlignCenter);
        pic->setFrameShape(QFrame::Box);
        m_pictures.insert(QString::fromLatin1(k.field), pic);
        images->addWidget(pic);
    }
    m_choose = new QPushButton(QStringLiteral("選擇圖檔(&L)"), body());
    m_choose->setObjectName(QStringLiteral("cmd_choose"));
    m_removeImage = new QPushButton(QStringLiteral("移除圖檔(&C)"), body());
    m_removeImage->setObjectName(QStringLiteral("cmd_remove"));
    images->addWidget(m_choose);
    images->addWidget(m_removeImage);
    images->addStretch();
    outer->addLayout(images, 1);

    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { showCurrent(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addCompany(); });
    connect(m_imageKind, &QComboBox::currentIndexChanged, this, [this] { showRow(m_shownRow); });
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseImage(); });
    connect(m_removeImage, &QPushButton::clicked, this, [this] { removeImage(); });
}

QLineEdit *CompanyScreen::box(const QString &field) const
{
    return m_boxes.value(field.toLower());
}

QTreeWidgetItem *CompanyScreen::addEntry(int recno)
{
    auto *item = new CompanyItem;
    item->setText(0, m_table->value(QStringLiteral("name")).toString().trimmed());
    item->setData(0, kRecnoRole, recno);
    item->setData(0, kKeyRole, QStringLiteral("_") + QString::number(recno));
    m_list->addTopLevelItem(item);
    return item;
}

void CompanyScreen::fillList()
{
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    if (m_table) {
        (void)m_table->setOrder(QString());  // record order: cannot fail
        for (bool more = m_table->goTop(); more; more = m_table->skip())
            addEntry(m_table->recno());
    }
    m_list->setCurrentItem(nullptr);
    showRow(0);
}

void CompanyScreen::showCurrent()
{
    QTreeWidgetItem *item = m_list->currentItem();
    showRow(item ? item->data(0, kRecnoRole).toInt() : 0);
}

void CompanyScreen::showRow(int recno)
{
    if (m_shownRow != recno)
        commitPage();
    m_shownRow = 0;
    if (m_table) {
        if (recno > 0 && m_table->goTo(recno) && !m_table->isDeleted())
            m_shownRow = recno;
        else
            m_table->goTo(0);
    }
    m_binder->load();
    m_remark->setText(m_shownRow ? db::rightTrimmed(m_table->value(QStringLiteral("remark")).toString()) : QString());
    m_pno2->setText(m_shownRow ? db::rightTrimmed(m_table->value(QStringLiteral("p_no2")).toString()) : QString());
    m_pno2AtEntry = m_pno2->text();
    if (!m_shownRow) {
        // No row: no option chosen either.
        for (QButtonGroup *g : {m_sex, m_type}) {
            g->setExclusive(false);
            for (QAbstractButton *b : g->buttons())
                b->setChecked(false);
            g->setExclusive(true);
        }
    }
    m_page->setEnabled(m_shownRow > 0);
    m_choose->setEnabled(m_shownRow > 0);
    m_removeImage->setEnabled(m_shownRow > 0);
    showPictures();
}

QString CompanyScreen::imageField() const
{
    return m_imageKind->currentData().toString();
}

void CompanyScreen::showPictures()
{
    const QString chosen = imageField();
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
        QLabel *pic = it.value();
        pic->setVisible(it.key() == chosen);
        const QString path = m_shownRow ? m_table->value(it.key()).toString().trimmed() : QString();
        const QPixmap image = path.isEmpty() ? QPixmap() : QPixmap(path);
        if (image.isNull())
            pic->clear();
        else
            pic->setPixmap(image.scaled(kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

bool CompanyScreen::writeField(const QString &field, const QString &text)
{
    if (!m_table || !m_shownRow || !m_table->goTo(m_shownRow))
        return false;
    if (db::rightTrimmed(m_table->value(field).toString()) == db::rightTrimmed(text))
        return true;
    if (!m_table->setValue(field, db::Value(text))) {
        common::Alert(m_table->lastError());
        return false;
    }
    return true;
}

void CompanyScreen::leaveCoNumber()
{
    if (!m_shownRow)
        return;
    const QString now = m_pno2->text();
    const QString before = m_pno2AtEntry;
    m_pno2AtEntry = now;
    if (isCoNumberChange(before, now)) {
        const CoNumberCascade done =
            cascadeCoNumber(session(), m_tablesDir, before, now, [](const QString &q) { return common::Confirm(q); });
        if (!done.error.isEmpty())
            common::Alert(done.error);
    }
    writeField(QStringLiteral("p_no2"), now);
}

void CompanyScreen::commitRemark()
{
    if (!m_shownRow)
        return;
    const QString stored = db::rightTrimmed(m_table->value(QStringLiteral("remark")).toString());
    if (m_remark->storedText() != stored)
        writeField(QStringLiteral("remark"), m_remark->storedText());
}

void CompanyScreen::commitPage()
{
    if (!m_shownRow || !m_table || !m_table->goTo(m_shownRow))
        return;
    m_binder->commitAll();
    commitRemark();
    if (m_pno2->text() != db::rightTrimmed(m_table->value(QStringLiteral("p_no2")).toString()))
        leaveCoNumber();
}

void CompanyScreen::addCompany()
{
    if (!m_table)
        return;
    commitPage();
    QString err;
    if (!appendCompany(*m_table, &err)) {
        common::Alert(err);
        return;
    }
    QTreeWidgetItem *item = addEntry(m_table->recno());
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
    showCurrent();
}

void CompanyScreen::deletedata()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !m_table)
        return;
    if (!common::Confirm(QStringLiteral("確定要刪除此公司嗎?")))
        return;
    const int recno = item->data(0, kRecnoRole).toInt();
    if (!m_table->goTo(recno) || !m_table->deleteRecord()) {
        common::Alert(m_table->lastError());
        return;
    }
    m_shownRow = 0;   // the deleted row is not written again
    delete item;      // the list moves its current entry on, which shows that row
    showCurrent();
}

void CompanyScreen::chooseImage()
{
    const QString field = imageField();
    if (!m_shownRow || field.isEmpty() || !chooseImageFile)
        return;
    const QString chosen = chooseImageFile(QStringLiteral("請選取") + m_imageKind->currentText() + QStringLiteral("圖檔"));
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    const int width = m_table->structure().field(m_table->fieldIndex(field)).width;
    if (db::big5Len(path) > width) {
        // A cut path would point nowhere: refuse it rather than store part of it.
        common::Alert(QStringLiteral("圖檔路徑過長(超過%1個字元)，無法存入:\n").arg(width) + path);
        return;
    }
    if (writeField(field, path))
        showPictures();
}

void CompanyScreen::removeImage()
{
    const QString field = imageField();
    if (!m_shownRow || field.isEmpty())
        return;
    if (writeField(field, QString()))
        showPictures();
}

bool CompanyScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pno2) {
        if (event->type() == QEvent::FocusIn)
            m_pno2AtEntry = m_pno2->text();
        else if (event->type() == QEvent::FocusOut)
            leaveCoNumber();
    } else if (watched == m_remark && event->type() == QEvent::FocusOut) {
        commitRemark();
    } else if (watched == box(QStringLiteral("co_alias")) && event->type() == QEvent::FocusIn) {
        QMetaObject::invokeMethod(box(QStringLiteral("co_alias")), &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return ui::Mirelform::eventFilter(watched, event);
}

void CompanyScreen::closeEvent(QCloseEvent *event)
{
    commitPage();
    ui::Mirelform::closeEvent(event);
}

void CompanyScreen::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    if (QMdiSubWindow *sub = subWindow())
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void registerCompanyScreen(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("company"),
        [](QWidget *parent) -> QWidget * { return new CompanyScreen(frame::properties().TablesDir, parent); },
        QStringLiteral("公司基本資料"));
}

} // namespace setup
