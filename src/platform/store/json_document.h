#pragma once

// The fields of a document as one JSON object: texts as strings, integers as JSON integers,
// null as null. Other kinds in stored JSON (booleans, fractions, arrays, objects) read as
// OtherValue, so that whoever does not need them can ignore them; a whole number such as 12.0
// reads as the integer.

#include "platform/store/value_map.h"

#include <QByteArray>
#include <QByteArrayView>

namespace JsonDocument {

// Throws StoreError for an OtherValue (never written).
QByteArray toJson(const ValueMap &fields);
// Throws StoreError for text that is not a JSON object.
ValueMap fromJson(QByteArrayView json);

} // namespace JsonDocument
