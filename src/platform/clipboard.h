#pragma once

// The system clipboard. A secret (a copied password) is marked so that clipboard managers and
// history tools leave it out: the KDE/Klipper hint on Linux, the exclusion formats on Windows.

#include <QString>

namespace Clipboard {

void setText(const QString &text, bool secret);

} // namespace Clipboard
