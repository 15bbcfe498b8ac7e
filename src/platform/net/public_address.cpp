// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/net/public_address.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace PublicAddress {

namespace {

using Subnet = std::pair<const char *, int>;

constexpr std::array kNotPublicV4 = {
    Subnet {"0.0.0.0", 8}, // "this network"
    Subnet {"10.0.0.0", 8}, // private
    Subnet {"100.64.0.0", 10}, // shared (carrier-grade NAT)
    Subnet {"127.0.0.0", 8}, // loopback
    Subnet {"169.254.0.0", 16}, // link-local, and the metadata service at 169.254.169.254
    Subnet {"172.16.0.0", 12}, // private
    Subnet {"192.0.0.0", 24}, // protocol assignments
    Subnet {"192.0.2.0", 24}, // documentation
    Subnet {"192.168.0.0", 16}, // private
    Subnet {"198.18.0.0", 15}, // benchmarking
    Subnet {"198.51.100.0", 24}, // documentation
    Subnet {"203.0.113.0", 24}, // documentation
    Subnet {"224.0.0.0", 3}, // multicast, reserved, broadcast
};

constexpr std::array kNotPublicV6 = {
    Subnet {"::", 128}, // unspecified
    Subnet {"::1", 128}, // loopback
    Subnet {"100::", 64}, // discard
    Subnet {"2001:db8::", 32}, // documentation
    Subnet {"fc00::", 7}, // unique local (private)
    Subnet {"fe80::", 10}, // link-local
    Subnet {"fec0::", 10}, // site-local (deprecated)
    Subnet {"ff00::", 8}, // multicast
};

bool inAny(const QHostAddress &address, const auto &subnets)
{
    for (const auto &[network, length] : subnets)
        if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), length))
            return true;
    return false;
}

// The IPv4 address an IPv6 one stands for, if it is one of the forms that carry one.
std::optional<QHostAddress> embeddedV4(const QHostAddress &address)
{
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const auto v4 = [&bytes](int at) {
        return QHostAddress((quint32(bytes[at]) << 24) | (quint32(bytes[at + 1]) << 16)
            | (quint32(bytes[at + 2]) << 8) | quint32(bytes[at + 3]));
    };
    if (address.isInSubnet(QHostAddress(QStringLiteral("::ffff:0:0")), 96) // mapped
        || address.isInSubnet(QHostAddress(QStringLiteral("64:ff9b::")), 96) // NAT64
        || address.isInSubnet(QHostAddress(QStringLiteral("::")), 96)) // compatible (obsolete)
        return v4(12);
    if (address.isInSubnet(QHostAddress(QStringLiteral("2002::")), 16)) // 6to4
        return v4(2);
    return std::nullopt;
}

} // namespace

bool isPublic(const QHostAddress &address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        return !inAny(address, kNotPublicV4);
    case QAbstractSocket::IPv6Protocol: {
        if (inAny(address, kNotPublicV6))
            return false;
        if (const std::optional<QHostAddress> v4 = embeddedV4(address))
            return isPublic(*v4);
        return true;
    }
    default:
        return false;
    }
}

bool isLoopbackHttp(const QUrl &url)
{
    return url.scheme() == QLatin1StringView("http")
        && (url.host() == QLatin1StringView("localhost") || QHostAddress(url.host()).isLoopback());
}

} // namespace PublicAddress
