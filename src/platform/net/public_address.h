// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which network addresses a request on behalf of outside input (a web page, a stored address)
// may reach: the public internet only, never this machine, the user's own network, or a
// cloud machine's metadata service.

#include <QHostAddress>
#include <QUrl>

namespace PublicAddress {

// Whether the address is on the public internet. Not: unspecified and "this network" (0/8, ::),
// loopback (127/8, ::1), private (10/8, 172.16/12, 192.168/16, fc00::/7), shared (100.64/10),
// link-local with the metadata service (169.254/16, fe80::/10), protocol assignments
// (192.0.0/24), documentation and benchmarking, multicast, reserved and broadcast (224/3), and
// IPv6 forms that carry an IPv4 address (mapped, NAT64, 6to4) when that address is not public.
bool isPublic(const QHostAddress &address);

// Whether the address is plain http to this machine ("localhost" or a loopback address): where
// tests and tools run stand-ins of hosted services, which alone may go without https.
bool isLoopbackHttp(const QUrl &url);

} // namespace PublicAddress
