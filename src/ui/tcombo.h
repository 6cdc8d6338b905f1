#pragma once

#include "ui/mirelcombobox.h"

#include <QString>

#include <optional>

namespace db {
class Table;
}

namespace ui {

// The word-list combo: offers the words of the list tmp_field stored in the word table
// (WordTable over the alias tmp_alias of the screen's set of tables, opened from the data
// folder when the screen has not opened it) under the prefix filterword. A box that accepts
// typing learns a new word when it is left and forgets the old one when it is blanked. The
// list is loaded once for the life of the box.
class t_combo : public Mirelcombobox
{
    Q_OBJECT
public:
    explicit t_combo(QWidget *parent = nullptr);

    QString tmp_alias = QStringLiteral("tb_dic");
    QString tmp_field;        // the list name (stored in capitals)
    QString filterword;       // the prefix; screens set it in setfilterword
    bool setitemed = false;   // the list has been loaded
    bool noupdate = false;    // a change does not mark the opener changed

    // Records (add) or forgets word under the current prefix; the screen's current table is
    // kept. False (after a message) when the table refused it or is not to be had.
    bool upd_t_field(const QString &word, bool add);
    // An entry of the list is exactly item (case and blanks count).
    bool inlist(const QString &item) const;

    // Loads the list once: records the word shown, then an empty first entry and the words of
    // the table under the prefix, in stored order (a repeated word once).
    void setitems() override;
    // The base refresh (the word shown is recorded at the first load), then the bound word
    // joins the list when missing (without being recorded), and the filter hook runs again.
    void refresh() override;
    // Loads the list; a bound word missing from it joins it and is recorded; then the
    // screen's own hook.
    void usergotfocus() override;
    // The validation of the box: cleans the text; when it differs from oldvalue calls
    // uservalid and, in a box that accepts typing, forgets oldvalue when the text is empty or
    // learns the text when it is new; writes the field; marks the opener changed (the screen
    // itself when it has no opener) unless noupdate. Runs when the box is left or an entry is
    // chosen. A text Big5 cannot hold is refused with a message and the old text comes back.
    void validateWord();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    db::Table *wordTable();
    std::optional<QString> boundText() const;
    void writeBound(const QString &text);
    void markOpener();
};

// The phase/wire box of a one-line node: a list that does not accept typing, whose entries
// are the codes allowed for the node `id` (the shared GetPhWires over the working cursor
// ONELINE), filled again each time the box gets the focus.
class ph_wire : public Mirelcombobox
{
    Q_OBJECT
public:
    explicit ph_wire(QWidget *parent = nullptr);

    // The comma-separated codes allowed for node id; the cursor's row and the screen's current
    // table stay as they were. Empty without a screen or a cursor.
    QString getphwires(const QString &nodeId);
    // Makes the list the codes of `id`, keeping the value shown when it is one of them.
    void fillList();

protected:
    void focusInEvent(QFocusEvent *e) override;
};

// The test-location box of the test pages, bound to T_MAIN.location: its list is the case's
// test place first (even when empty), then every other distinct location of the case's items,
// sorted; a page that lists the items' locations only drops the place. A location typed in
// joins the list for the rest of the screen's life.
class t_location : public Mirelcombobox
{
    Q_OBJECT
public:
    explicit t_location(QWidget *parent = nullptr);

    // Fills the list from testPlace and the locations of items (may be null). Done once.
    void fillLocations(const QString &testPlace, db::Table *items);
    // Fills it from the screen: t_place of the current projects row and the cursor T_MAIN.
    void fillFromScreen();
    bool isFilled() const { return m_filled; }
    // Whether the case's test place heads the list (the default); takes effect at the fill.
    void setPlaceFirst(bool first) { m_placeFirst = first; }
    bool placeFirst() const { return m_placeFirst; }

    void refresh() override;
    // Cuts the text to the width of location, adds it to the list when missing, makes it the
    // value and asks the opener to redraw its selected test item (its invokable
    // set_lv_item_selected(), when it has one); then the screen's own hook.
    void uservalid() override;

private:
    bool m_filled = false;
    bool m_placeFirst = true;
};

} // namespace ui
