#pragma once

#include "estimating/screens/mirel.h"

class QPushButton;

namespace frame {
class ScreenRegistry;
}

namespace estimating {

// The replacement dialog of the product editor: which field and the text to write. Its Tag
// (the result of the modal run) is the field name, ":" and the text; empty when cancelled.
class se_replace : public Mirelform
{
    Q_OBJECT
public:
    explicit se_replace(QWidget *parent = nullptr);

    // The choices in list order: caption and field name.
    static const QList<std::pair<QString, QString>> &choices();

    Mirelcombobox *field = nullptr;
    Mireltextbox *text = nullptr;
    QPushButton *ok = nullptr, *cancel = nullptr;

    void accept();
    void reject();

protected:
    void formKeyPress(QKeyEvent *event) override;
};

void registerReplaceScreen(frame::ScreenRegistry &registry);

} // namespace estimating
