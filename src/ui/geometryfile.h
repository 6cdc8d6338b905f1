#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The window-geometry file (re50.ini): records ":" + screen name + ":" followed by left, top,
// width and height, each right-aligned in four characters, and a carriage return. A record is
// the first occurrence of ":" + name + ":" (case-sensitive); its 16 characters follow it.
namespace ui {

struct WindowGeometry
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry &) const = default;
};

// v right-aligned in four characters; "****" when it does not fit (below -999, above 9999).
QByteArray geometryNumber(int v);
// The whole number at the start of four characters (blanks first); 0 when there is none, as
// for "****".
int readGeometryNumber(QByteArrayView four);

// The record of name in file, or nullopt when there is none.
std::optional<WindowGeometry> findGeometry(const QByteArray &file, const QString &name);
// file with the record of name set to g: its 16 number characters overwritten in place when
// it exists (everything else byte for byte as it was), otherwise a new record appended with
// its carriage return.
QByteArray storeGeometry(QByteArray file, const QString &name, const WindowGeometry &g);

// The whole file, or an empty text when it is missing or unreadable.
QByteArray readGeometryFile(const QString &path);
// Replaces the file with content, written whole before it takes the old one's place.
[[nodiscard]] bool writeGeometryFile(const QString &path, const QByteArray &content);

} // namespace ui
