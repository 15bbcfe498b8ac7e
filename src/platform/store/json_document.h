// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The fields of a document as one JSON object: texts as strings, integers as JSON integers,
// null as null. Other kinds in stored JSON (booleans, fractions, arrays, objects) read as
// OtherValue, so that whoever does not need them can ignore them; a whole number such as 12.0
// reads as the integer.

#include "records/value_map.h"

#include <QByteArray>
#include <QByteArrayView>

namespace JsonDocument {

// Throws a Failure for an OtherValue (never written).
QByteArray toJson(const ValueMap &fields);
// Throws a Failure for text that is not a JSON object.
ValueMap fromJson(QByteArrayView json);

// Whether fromJson tries its reader of flat objects before Qt's parser (both read alike); off,
// for the benchmark that weighs that reader, every text goes to Qt's parser.
bool &fastReaderEnabled();

} // namespace JsonDocument
