/*
 * Finds a stable machine identity by reading small system files below a root folder, then hashes
 * it. Each source reports "nothing usable" as a null string, which sends the search on to the next
 * one. The functions without a root argument read the real system once and keep the result for the
 * life of the process, while the ForRoot ones read again on each call.
 */
#include "PMHardwarePlatform.h"

#include "Crypto.h"
#include "ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The first line of a small system file, trimmed; null when unreadable or blank.
QString readValue(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QString value = QString::fromUtf8(file.read(4096)).section(u'\n', 0, 0).trimmed();
    // A blank line becomes null because the callers test isNull(): an empty but non-null string
    // would end the search with no identity.
    return value.isEmpty() ? QString() : value;
}

QString formatAddress(const QString &raw) {
    // Allocated and never deleted, so no destructor runs for it at exit.
    static const QRegularExpression &pattern =
        *new QRegularExpression(QStringLiteral("^([0-9A-Fa-f]{2})(:[0-9A-Fa-f]{2}){5}$"));
    if (!pattern.match(raw).hasMatch()) return QString();
    QStringList bytes = raw.split(u':');
    bool allZero = true;
    for (QString &b : bytes) {
        b = b.toUpper();
        if (b != QLatin1String("00")) allZero = false;
    }
    // "0a:1b:2c:3d:4e:5f" comes out as "0A:1B:2C:3D:4E:5F"; "00:00:00:00:00:00" identifies nothing
    // and gives null.
    return allZero ? QString() : bytes.join(u':');
}

} // namespace

QString PMHardwarePlatform::UUIDForRoot(const QString &root) {
    return readValue(root + "/etc/machine-id");
}

QString PMHardwarePlatform::SNForRoot(const QString &root) {
    return readValue(root + "/sys/class/dmi/id/product_serial");
}

QString PMHardwarePlatform::MACForRoot(const QString &root) {
    const QDir net(root + "/sys/class/net");
    // Sorting by name fixes which interface wins when several qualify; the order of a raw
    // directory listing could differ between runs.
    const QStringList names = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString folder = net.filePath(name);
        if (!QFileInfo::exists(folder + "/device")) continue;
        const QString address = formatAddress(readValue(folder + "/address"));
        if (!address.isNull()) return address;
    }
    return QString();
}

QString PMHardwarePlatform::uniqueIdentifierForRoot(const QString &root) {
    const auto settings = foundation::ServiceSettings::current();
    // The order is part of the identity: on a machine with several sources, swapping two of them
    // would give another hash.
    QString identity = UUIDForRoot(root);
    if (identity.isNull()) identity = SNForRoot(root);
    if (identity.isNull()) identity = MACForRoot(root);
    if (identity.isNull()) identity = settings->fallbackIdentity();
    return foundation::crypto::hmacSha256Hex(settings->defaultSalt().toUtf8(), identity.toUtf8());
}

QString PMHardwarePlatform::uniqueIdentifier() {
    static const QString &value = *new QString(uniqueIdentifierForRoot(QString()));
    return value;
}

QString PMHardwarePlatform::UUID() {
    static const QString &value = *new QString(UUIDForRoot(QString()));
    return value;
}

QString PMHardwarePlatform::SN() {
    static const QString &value = *new QString(SNForRoot(QString()));
    return value;
}

QString PMHardwarePlatform::MAC() {
    static const QString &value = *new QString(MACForRoot(QString()));
    return value;
}
