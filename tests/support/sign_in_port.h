#pragma once

// The sign-in server's fixed port (56584) lies in Linux's range of ephemeral ports, so a
// connection another test made (to the emulators, say) may have used it as its local port and
// still hold it for a while after that test ended (FIN_WAIT_2 lasts up to a minute). Tests that
// start the server wait for the port to be free first, instead of failing on the machine's
// timing. (The app itself reports a taken port, as it must.)

#include "services/local_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

namespace SignInPort {

inline bool waitUntilFree()
{
    return QTest::qWaitFor(
        [] {
            QTcpServer probe;
            return probe.listen(QHostAddress::LocalHost, LocalServer::kPort);
        },
        90000);
}

} // namespace SignInPort
