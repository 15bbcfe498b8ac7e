# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers: the Qt, QCoro and standard headers nearly every unit includes, parsed once
# per target instead of once per file. QUICK adds Qt Quick's and QML's, TEST adds Qt Test's;
# REUSE_FROM takes another target's instead.
# (QUILLBOX_PCH=OFF builds without them, to check that every file includes what it uses.)
option(QUILLBOX_PCH "Use precompiled headers" ON)

function(quillbox_precompile_headers target)
  if(NOT QUILLBOX_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "QUICK;TEST" "REUSE_FROM" "" ${ARGN})
  if(ARG_REUSE_FROM)
    # The same headers, compiled once for a target built with the same options.
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
    return()
  endif()
  set(headers
    <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QList> <QNetworkAccessManager> <QNetworkReply> <QObject> <QPointer> <QString> <QStringList>
    <QUrl> <QVariant> <QCoroTask>
    <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <vector>)
  if(ARG_QUICK)
    list(APPEND headers <QQmlEngine> <QQuickItem> <QQuickWindow> <QtQml/qqmlregistration.h>)
  endif()
  if(ARG_TEST)
    list(APPEND headers <QTest> <QSignalSpy> <QTemporaryDir>)
  endif()
  # (CMake adds -Winvalid-pch: a header that cannot be used is said, not silently parsed again.)
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
