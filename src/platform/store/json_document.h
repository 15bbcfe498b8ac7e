#pragma once

// The fields of a document as one JSON object: texts as strings, integers as JSON integers,
// null as null. Anything else in stored JSON is refused rather than guessed at.

#include "platform/store/value_map.h"

#include <QByteArray>
#include <QByteArrayView>

namespace JsonDocument {

QByteArray toJson(const ValueMap &fields);
// Throws StoreError for text that is not a JSON object or holds a value of another kind.
ValueMap fromJson(QByteArrayView json);

} // namespace JsonDocument
