#pragma once

#include "ui/boundcontrol.h"

#include <QCheckBox>

namespace ui {

// Bit n (0 the lowest) of an integer value.
bool bitSet(qint64 value, int bit);
// value with bit n set or cleared.
qint64 withBit(qint64 value, int bit, bool on);

// A check box over one bit of the integer field `field` of the open table `alias`: ticking or
// clearing it writes that bit alone into the current row and marks the screen changed.
class Mirelcheckbox : public ScreenControl<QCheckBox>, public BoundControl
{
    Q_OBJECT
public:
    explicit Mirelcheckbox(QWidget *parent = nullptr);

    int bit = 0;
    QString alias;
    QString field;

    int bit_value() const { return m_bitValue; }
    // Stores v, ticks the box for 1 (clears it for 0) and writes the bit at once.
    void setBit_value(int v);

    // Ticked exactly when the bit is set; clear while the table is not open.
    void refresh() override;
    // Writes the box's state into the bit and marks the screen changed.
    void validate();

private:
    int m_bitValue = 0;
};

// A check box over one bit: of the field of the screen's current table (alias empty), of the
// screen's numeric property `field` (alias thisformAlias()), or of the table `alias`. With
// bit below 0 it is inactive and never reads nor writes.
class Mirelcheckboxbit : public ScreenControl<QCheckBox>, public BoundControl
{
    Q_OBJECT
public:
    explicit Mirelcheckboxbit(QWidget *parent = nullptr);

    // The alias that stands for the screen itself.
    static QString thisformAlias() { return QStringLiteral("THISFORM"); }

    int bit = -1;
    QString alias;
    QString field;

    void refresh() override;
    void validate();

private:
    std::optional<qint64> readBits() const;
    void writeBits(qint64 value);
};

// The plain check box: ticked for a true (or non-zero) field; writes it when clicked.
class b_checkbox : public ScreenControl<QCheckBox>, public BoundControl
{
    Q_OBJECT
public:
    explicit b_checkbox(QWidget *parent = nullptr);
    void refresh() override;
};

} // namespace ui
