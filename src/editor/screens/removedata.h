#pragma once

#include "ui/mirelform.h"

namespace editor {

// The dialog `removedata` ("移除資料"): its Tag is "ONELINE" (the diagram and the test data),
// "TESTDATA" (the test data only) or empty (取消, Esc, or the window closed).
class removedata final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit removedata(QWidget *parent = nullptr);
    // Sets the Tag and unloads.
    void answer(const QString &tag);
};

} // namespace editor
