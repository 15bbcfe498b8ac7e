# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings for every target of ours; QUILLBOX_WERROR (which .ci/run turns on) makes them errors.
option(QUILLBOX_WERROR "Treat compiler warnings as errors" OFF)
add_library(quillbox_warnings INTERFACE)
if(MSVC)
  target_compile_options(quillbox_warnings INTERFACE /W4 /permissive-)
  if(QUILLBOX_WERROR)
    target_compile_options(quillbox_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(quillbox_warnings INTERFACE
    -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor)
  if(QUILLBOX_WERROR)
    target_compile_options(quillbox_warnings INTERFACE -Werror)
  endif()
endif()
# Strings are explicit in this code base: no silent ASCII casts.
target_compile_definitions(quillbox_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
  QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
