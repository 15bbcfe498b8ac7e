// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What assistive technology reads of the app's controls, where Qt Quick 6.4's own answer falls
// short:
// - A password field has no name (Qt drops it while the field hides its text) and hands its
//   text out in the clear through the text interface and in the events that tell of a change
//   (text-changed). Here it is named by its label, and reads and changes as one bullet per
//   character, as a hidden text shows; showing or hiding its text tells of the change.
// - A button's "Press" action does nothing (the controls do not answer it). Here it clicks the
//   button, and rows of a list offer it too.
// - A scroll bar has no name. Here it is named by its direction.
// - A scroll indicator reads as an item of unknown role. Here it says it is not shown.
namespace Accessibility {

// A text field's own name for assistive technology, read while it hides its text: the QML
// property that holds it (Qt ignores Accessible.name for such a field).
inline constexpr char kSecretFieldName[] = "secretFieldName";

// Installs the interfaces above for every item made from then on, and the masking of the
// events. Call once, before any QML loads; calling it again changes nothing.
void install();

} // namespace Accessibility
