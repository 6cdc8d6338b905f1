#pragma once

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

namespace sales {

// The "確定" and "取消" row of a dialog, right-aligned, neither button the default; the
// buttons are made in parent as Command_ok and Command_cancel.
inline QHBoxLayout *okCancelRow(QWidget *parent, const QString &okCaption, const QString &cancelCaption,
                                QPushButton *&ok, QPushButton *&cancel)
{
    ok = new QPushButton(okCaption, parent);
    ok->setObjectName(QStringLiteral("Command_ok"));
    ok->setAutoDefault(false);
    cancel = new QPushButton(cancelCaption, parent);
    cancel->setObjectName(QStringLiteral("Command_cancel"));
    cancel->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace sales
