// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled translations are this library's resources (:/i18n/); it has no code of its own.
