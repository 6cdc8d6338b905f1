#pragma once

#include <QString>

namespace expr { class Registry; }

// Suggestion texts kept per station: on a site of several stations the text is a run of
// sections "<Snn>suggestion</Snn>", nn the station number; on a site of one station the text
// is plain. SuggestAdd and SuggestGet trim the station and find tags without regard to case;
// CutFirstSuggest finds its end tag exactly. A begin tag without its end tag owns the rest of
// the text.
namespace common {

// text with the station's section set to suggestion: an empty station gives suggestion alone;
// a text without the station's begin tag gets a new section at its end; a section without
// its end tag is closed with one.
QString SuggestAdd(const QString &text, const QString &station, const QString &suggestion);

// The station's suggestion: the whole text for an empty station, "" when the text holds no
// begin tag of the station, the rest of the text when the section has no end tag.
QString SuggestGet(const QString &text, const QString &station);

// Cuts the first section off text: gives its station number, a carriage return and its
// suggestion, and leaves the text after the section's end tag in text. A text whose first
// tag has no end tag gives a carriage return and the whole text, and leaves "".
QString CutFirstSuggest(QString &text);

// Adds SuggestGet, SuggestAdd and CutFirstSuggest (its argument by reference, @var) to registry.
void registerSuggestFunctions(expr::Registry &registry);

} // namespace common
