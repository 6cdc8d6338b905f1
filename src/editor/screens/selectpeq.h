#pragma once

#include "ui/mirelform.h"

#include <QList>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace editor {

// One option of the add dialog: access key, caption, tool tip, test type.
struct TestOption
{
    QChar key;
    QString caption;
    QString tip;
    int type = 0;
};
// The 21 options in dialog order.
const QList<TestOption> &testOptions();
// The position (1 …) of type among the options; 0 when it is not offered.
int optionOfType(int type);

// The add dialog `select_peq` ("新增檢測項目"), on top of the other windows, working in its
// opener's set of open tables. Its properties, set by the opener: t_type (0 lets the user
// choose), order, name, parent, location and isnew (false disables the parent box). The reply
// (its Tag) is the five values of joinNewItemReply on 確定, the empty text on 取消. Picking an
// option writes its position into projects.def_type at once.
class select_peq final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit select_peq(QWidget *parent = nullptr);

    QToolButton *option(int position) const;   // 1 … 21
    int chosenType() const;
    QLineEdit *orderBox() const { return m_order; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *parentBox() const { return m_parent; }
    QLabel *parentLabel() const { return m_parentLabel; }
    QComboBox *locationBox() const { return m_location; }
    // Sets the boxes from the properties; runs at the first show (tests may call it).
    void Init();
    void choose(int position);
    void confirm();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void answer(const QString &tag);
    void relabel();
    QButtonGroup *m_group = nullptr;
    QList<QToolButton *> m_options;
    QLineEdit *m_order = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_parent = nullptr;
    QLabel *m_parentLabel = nullptr;
    QComboBox *m_location = nullptr;
    bool m_inited = false;
};

} // namespace editor
