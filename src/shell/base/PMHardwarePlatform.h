#pragma once

// The machine identity from which the token cipher's key is made. It must be
// the same on every launch of the same machine: a change makes every stored
// token undecipherable. Never logged.

#include <QString>

class PMHardwarePlatform {
public:
    // 64 lower-case hexadecimal digits: HMAC-SHA256 under the default salt of the
    // first identifier present (UUID, SN, MAC), else of the fallback identity.
    // Computed once per process.
    static QString uniqueIdentifier();
    // The platform UUID: /etc/machine-id. Null when unreadable or empty.
    static QString UUID();
    // The DMI product serial, when readable (root only on most systems).
    static QString SN();
    // The hardware address of the first physical interface (one with a device
    // entry) in name order, as "%02X:%02X:%02X:%02X:%02X:%02X". Bridges and
    // virtual interfaces come and go, so they never count.
    static QString MAC();

    // The same computations over another file-system root (tests use a folder
    // laid out like / with etc/machine-id, sys/class/...).
    static QString uniqueIdentifierForRoot(const QString &root);
    static QString UUIDForRoot(const QString &root);
    static QString SNForRoot(const QString &root);
    static QString MACForRoot(const QString &root);
};
