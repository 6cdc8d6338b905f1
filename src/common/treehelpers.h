#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace db { class DataSession; }
namespace expr {
class CallArgs;
class Registry;
}

// Helpers of the one-line tree and the test types. The tree functions read the working
// cursors ONELINE and T_MAIN (and the detail cursors) of a data session by their names and
// give the caller back its selected table. A node id that is not in the tree gives the empty
// or default answer of each function; none of them shows a message.
namespace common {

// The id of the root node of every one-line tree.
inline constexpr char kRootId[] = "_000000000";

// Node kinds of ONELINE.id_type.
enum NodeKind { RootNode = 0, TransformerNode = 1, PanelNode = 2, LoadNode = 3 };

// ---- connection codes ------------------------------------------------------------------
// The secondary side of a connection is named by its last byte: 'D', 'U', '-', 'Y' or the
// single byte 186, which is not a whole Big5 character. The tables keep that byte as stored;
// as text it is the sign U+00BA (what chr(186) gives in layouts).
inline constexpr unsigned char kSplitPhaseByte = 186;
inline constexpr QChar kSplitPhaseSign = QChar(0x00BA);

// The code byte of a connection text: its last character, U+00BA (or the replacement
// character a decoder leaves for the lone byte) as 186; 0 for an empty text or another
// character outside ASCII.
unsigned char connectionCode(QStringView connection);
// The code byte of stored con_type bytes: their last byte.
unsigned char connectionCode(const QByteArray &stored);
// Stored con_type bytes as text: Big5, a trailing lone byte 186 as U+00BA.
QString connectionText(const QByteArray &stored);
// The bytes to store for a connection text (db::toStoredBytes: U+00BA as the byte 186, the
// rest Big5); empty when it cannot be stored.
QByteArray connectionBytes(const QString &connection);

// ---- test types --------------------------------------------------------------------------

// The detail table of a test type in lower case ("t_bk" for 1 …); "" for 13 and unknown types.
QString GetDataAlias(int tType);
// The detail tables of a type as cursor names: T_BK and T_BK2 for 1, else the one table of
// GetDataAlias in upper case; empty when the type has none. Copying, deleting and renaming an
// item's rows goes through this list.
QStringList detailTablesOf(int tType);

// ---- phase/wire choices ---------------------------------------------------------------------

// The phase/wire code the last byte of a connection gives: "3f3w", "3f4w", "1f2w", "1f3w", "".
QString ChkPhWire(QStringView connection);
// The choices of a child of a node of this kind, phase/wire code and connection code byte,
// first the default ("" when the parent's code has no list).
QString phWiresUnder(int parentKind, const QString &parentPhWire, unsigned char parentCode);

// ---- voltages and ratings -----------------------------------------------------------------

// The line voltage of a phase voltage (220 → 380, 6600 → 11400).
double V173(double v);
// The voltage in kV as text ("11.4", "0.4"); with ceiling, the rated class (11400 → "12").
QString TrKVs(double v, bool ceiling = false);
// A transformer's voltage text ("11.4KV/220-380V").
QString TrVdesc(double primary, double secondary, QStringView connection);
// The secondary voltage a connection makes of v: D 0, U V173(v), - v, 186 2v, other 0.
double GetLv(double v, QStringView connection);
// "3P-600A-23KV" when a > 0, else "3P-100AF-75AT-25KA".
QString GetBkDesc(double poles, double af, double at, double ka, double a, double kv);
// "3P 100AF 75AT 25KA", each part left out when 0. The argument order is AT before AF.
QString bk_desc(double poles, double at, double af, double ka);
// A resistance for print: -1 "*", -2 "SP", 0 "", else two decimals ("12.50").
QString Prt_r(double r);
// The step of a chart axis for values up to m; d receives the decimals to print it with
// (unchanged above 1000).
double GetScaleDec(double m, int &d);

// ---- the tree of a session --------------------------------------------------------------------
// These keep the tree's record unless said otherwise.

// The phase/wire choices of node id: by its parent's kind, code and connection.
QString GetPhWires(db::DataSession &s, const QString &id);
// The connection that feeds the node: the con_type of the transformer reached by climbing
// past panels, else from the phase/wire code of the node reached ("D-D", "D-U", "---",
// "--" + U+00BA).
QString GetConType(db::DataSession &s, const QString &id);
// Place (1), name (2) or place + " " + name (3), trimmed; "" for another part. Leaves the
// tree on the node.
QString GetIdName(db::DataSession &s, const QString &id, int part);
// The node's place padded to 60 bytes (60 blanks when the node is missing). Leaves the tree
// on the node.
QString GetOlPlace(db::DataSession &s, const QString &id);
// Where the node's feed comes from and goes to, joined by " -> ". Leaves the tree on the node.
QString GetFromTo(db::DataSession &s, const QString &id);
// The voltage the node works at (0 when the climb runs off the tree).
double IdVoltage(db::DataSession &s, const QString &id);
// The voltage of the nearest transformer ancestor with a voltage above 0, else def.
double IdVa(db::DataSession &s, const QString &id, double def);

// Numbers the items of T_MAIN in depth-first tree order (order1) and gives each its node's
// place (order2); items on the root are not numbered. Keeps T_MAIN's order and record and
// leaves the tree on the root. False when the cursors are not open.
bool SetOrder1(db::DataSession &s);

// Gives every T_MAIN row (deleted ones too, in record order) a new id from makeId and renames
// the old id in every row of the other tables of testTables. False when T_MAIN is not open.
[[nodiscard]] bool renew_eq_id(db::DataSession &s, const QStringList &testTables,
                 const std::function<QString()> &makeId);

// Converts the load nodes of old data into rows of low-voltage items of the cases in the
// session's `projects` table, then deletes the load nodes and their items. Nothing happens
// (true) without load nodes; false when a cursor or `projects` is not open.
[[nodiscard]] bool TransRX(db::DataSession &s, const std::function<QString()> &makeId);

// ---- layouts --------------------------------------------------------------------------------

// A context that tells the tree functions of the layouts which data session holds the
// working cursors (the contexts bound to a data session implement it beside expr::Context).
class TreeSessionSource
{
public:
    virtual ~TreeSessionSource() = default;
    virtual db::DataSession *treeSession() = 0;
};
// The session used when the context is not a TreeSessionSource (the screen that prints
// installs it; null: such calls fail).
void setTreeSession(db::DataSession *session);
// The session of the working cursors for a layout function: the context's, else the one
// installed by setTreeSession; null (and the call failed) when there is none.
db::DataSession *layoutSession(expr::CallArgs &args);
// The same without failing the call: null when there is no session.
db::DataSession *layoutSessionIfAny(expr::CallArgs &args);

// Adds the helpers that layouts call by name: GetDataAlias, GetPhWires, ChkPhWire, GetConType,
// GetIdName, GetOlPlace, GetFromTo, V173, TrKVs, TrVdesc, IdVoltage, IdVa, GetLv, GetBkDesc,
// bk_desc, Prt_r, GetScaleDec (d by reference) and SetOrder1.
void registerTreeFunctions(expr::Registry &registry);

} // namespace common
