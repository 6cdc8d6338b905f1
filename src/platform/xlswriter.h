#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace platform {

// An Excel 5 (BIFF5) workbook written from scratch: text cells in Big5 (code page 950), numbers,
// dates shown as yyyy/mm/dd, a bold heading style and column widths. Rows 0–16383, columns 0–255.
class XlsWriter final
{
public:
    enum class Style { Normal, Bold };

    // Adds a sheet and returns its index. The name loses the characters Excel forbids (: \ / ? * [ ]),
    // is cut to 31 bytes and made unique; an empty name becomes "Sheet" and the sheet's number.
    [[nodiscard]] int addSheet(const QString &name);
    [[nodiscard]] int sheetCount() const { return int(m_sheets.size()); }
    [[nodiscard]] QString sheetName(int sheet) const;

    // Set one cell (replacing what it held). False when sheet, row or column is out of range.
    // Text that Big5 cannot hold is written with "?" in place of each such character (counted by
    // replacedCharacters()); text longer than a cell record can carry is cut without splitting a
    // character.
    [[nodiscard]] bool setText(int sheet, int row, int col, const QString &text, Style style = Style::Normal);
    // False also for a number that is not finite.
    [[nodiscard]] bool setNumber(int sheet, int row, int col, double value, Style style = Style::Normal);
    // An invalid date leaves the cell empty.
    [[nodiscard]] bool setDate(int sheet, int row, int col, const QDate &date);
    // Width in characters of the default font.
    [[nodiscard]] bool setColumnWidth(int sheet, int col, double characters);

    [[nodiscard]] int replacedCharacters() const { return m_replaced; }

    // The workbook ("Book") stream.
    [[nodiscard]] QByteArray bookStream() const;
    // Writes the workbook as an OLE2 compound file, replacing path only when complete.
    [[nodiscard]] bool save(const QString &path, QString *error = nullptr) const;

    static constexpr int kMaxRows = 16384;
    static constexpr int kMaxColumns = 256;
    // Excel 5 holds at most 255 characters in a text cell; longer text is cut (never inside a
    // two-byte character) rather than left for the reader to refuse.
    static constexpr int kMaxTextBytes = 255;

private:
    enum class Kind { Text, Number };
    struct Cell
    {
        Kind kind = Kind::Text;
        quint16 xf = 15;
        QByteArray text;
        double number = 0;
    };
    struct Sheet
    {
        QByteArray name; // Big5
        std::map<std::pair<int, int>, Cell> cells;
        std::map<int, quint16> widths; // column -> 1/256 character
    };
    [[nodiscard]] bool inRange(int sheet, int row, int col) const;
    [[nodiscard]] QByteArray sheetStream(const Sheet &sheet, bool first) const;

    std::vector<Sheet> m_sheets;
    int m_replaced = 0;
};

// An OLE2 compound file (version 3, 512-byte sectors) holding one stream under streamName.
// Streams shorter than 4096 bytes are padded with zeros so no mini-stream is needed.
[[nodiscard]] QByteArray compoundFile(const QByteArray &stream, const QString &streamName = QStringLiteral("Book"));

// Excel's serial day number (1900 date system) of date.
[[nodiscard]] double excelSerial(const QDate &date);

} // namespace platform
