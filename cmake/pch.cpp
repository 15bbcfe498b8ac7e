// SPDX-License-Identifier: GPL-3.0-or-later
// The unit the shared precompiled header is made with (see Precompile.cmake).
