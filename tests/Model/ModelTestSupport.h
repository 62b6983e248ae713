/*
 * Turns JSON literals into Qt values for tests to feed in, and reads a CBOR archive back as a set
 * of key names that can be compared regardless of order.
 */
#pragma once

// Small helpers shared by the model tests.

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace modeltest {

inline QJsonValue json(const char *text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    // A malformed literal aborts the whole test run here, so callers never receive a half-parsed
    // value.
    if (error.error != QJsonParseError::NoError) qFatal("bad test JSON: %s", text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

inline QJsonObject object(const char *text) {
    // An array literal gives an empty object, not a failure.
    return json(text).toObject();
}

// The keys the archive's root object was written with.
inline QSet<QString> rootArchiveKeys(const QByteArray &archive) {
    const QCborMap top = QCborValue::fromCbor(archive).toMap();
    const QCborValue root = top.value(QStringLiteral("root"));
    // The root is a tagged index into "objects"; without one, -1 is out of range, so the lookups
    // below yield an empty set.
    const qint64 index = root.taggedValue().toInteger(-1);
    const QCborMap entry = top.value(QStringLiteral("objects")).toArray().at(index).toMap();
    const QCborMap values = entry.value(QStringLiteral("values")).toMap();
    QSet<QString> keys;
    for (auto it = values.begin(); it != values.end(); ++it)
        keys.insert(it.key().toString());
    return keys;
}

inline QSet<QString> keySet(const QStringList &names) {
    return QSet<QString>(names.begin(), names.end());
}

} // namespace modeltest
