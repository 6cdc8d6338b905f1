#pragma once

#include "sheets/breakersheet.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

namespace editor { class edit_data; class edit; }
namespace ui { class Mireloptiongroup; class Mireltextbox; class t_combo; }

namespace sheets {

// The breaker page's own block below the common header: the rest of the header (kind,
// ratings, maker, model, DC/AC), the insulation block with the fill basis, the refill and
// recompute buttons, the power-factor block, contact resistance and operating times with their
// averages, and the earth resistances with the custom-layout choice. Its boxes are named by
// their fields; it computes nothing itself but calls the case editor's rules on entries.
class BreakerBlock final : public QScrollArea
{
public:
    BreakerBlock(editor::edit_data &screen, QWidget *parent);

    // Reads the settings and redraws: visibility, which boxes take entries, the source column,
    // the refill button, every box's value and the averages.
    void redraw();
    // The recompute button: every row's insulation again.
    void recompute();
    // The refill button: every reading from its source by the fill basis, then the recompute.
    void refill();

    const BkSettings &settings() const { return m_settings; }
    QGroupBox *insulation() const { return m_insulation; }
    QGroupBox *powerFactor() const { return m_powerFactor; }
    QGroupBox *contacts() const { return m_contacts; }
    QGroupBox *remarks() const { return m_remarks; }

private:
    QWidget *buildHeader(QWidget *parent);
    QGroupBox *buildInsulation(QWidget *parent);
    QGroupBox *buildPowerFactor(QWidget *parent);
    QGroupBox *buildContacts(QWidget *parent);
    QGroupBox *buildRemarks(QWidget *parent);
    editor::edit *caseEditor() const;
    // Shows st of a rule of the case editor; true when it went well.
    bool shown(const base::Status &st) const;
    void updateAverages();
    void updateTypeList();
    void writeMain(const QString &field, int value);
    int mainNumber(const QString &field) const;

    QPointer<editor::edit_data> m_screen;
    BkSettings m_settings;
    QGroupBox *m_insulation = nullptr;
    QGroupBox *m_powerFactor = nullptr;
    QGroupBox *m_contacts = nullptr;
    QGroupBox *m_remarks = nullptr;
    ui::Mireloptiongroup *m_fillBasis = nullptr;
    QToolButton *m_refill = nullptr;
    QToolButton *m_recompute = nullptr;
    ui::t_combo *m_typeList = nullptr;
    QComboBox *m_ac = nullptr;
    QCheckBox *m_useCustom = nullptr;
    QComboBox *m_customNo = nullptr;
    bool m_drawing = false;
};

// Registers the breaker block on its page of the test-data screen.
void registerBreakerSheet();

} // namespace sheets
