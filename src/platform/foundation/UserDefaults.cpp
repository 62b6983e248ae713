/*
 * Keeps preferences as a JSON object in memory and converts typed values to JSON and back. A
 * setter encodes its value and passes it to State::set(), which marks the store dirty and books
 * one delayed save; a getter takes raw JSON from State::get() and converts it on the caller's
 * thread. State loads its file on the first get or set. stateMutex_ guards which State is in use,
 * State::mutex guards its values, and saveMutex covers the write and is taken before mutex, never
 * after it.
 */
#include "UserDefaults.h"

#include "PrivateFiles.h"

#include "Dispatch.h"
#include "KeyedArchiver.h"
#include "Log.h"
#include "ServiceSettings.h"
#include "TextUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace foundation {

namespace {

const QString kData = QStringLiteral("$data");
const QString kArchive = QStringLiteral("$archive");
const QString kInt64 = QStringLiteral("$int64");
const QString kDouble = QStringLiteral("$double");
const QString kDict = QStringLiteral("$dict");

// From 2^53 on, neighbouring integers share a double: 9007199254740993 would come back as
// 9007199254740992. Encoding and decoding both compare strictly, so 2^53 itself already counts as
// inexact.
constexpr int64_t kExactInDouble = int64_t(1) << 53;

QJsonValue tagged(const QString &tag, const QJsonValue &value) {
    return QJsonObject{{tag, value}};
}

QJsonValue encodeInteger(int64_t v) {
    if (v > -kExactInDouble && v < kExactInDouble) return QJsonValue(double(v));
    return tagged(kInt64, QString::number(v));
}

// JSON has no form for NaN or the infinities, so they travel as tagged text. A finite double stays
// plain, and a whole one such as 3.0 is read back by decodeValue() as the integer 3.
QJsonValue encodeDouble(double v) {
    if (std::isnan(v)) return tagged(kDouble, QStringLiteral("nan"));
    if (std::isinf(v)) return tagged(kDouble, v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    return QJsonValue(v);
}

QJsonValue encodeBytes(const QString &tag, const QByteArray &bytes) {
    return tagged(tag, QString::fromLatin1(bytes.toBase64()));
}

QJsonValue encodeVariant(const QVariant &v);

QJsonValue encodeMap(const QVariantMap &map) {
    QJsonObject out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), encodeVariant(it.value()));
    // The wrapper sets a user's dictionary apart from a tag object. A map {"$data": "x"} is stored
    // as {"$dict": {"$data": "x"}}, so decodeValue() reads "$data" there as an ordinary key.
    return tagged(kDict, out);
}

QJsonValue encodeList(const QVariantList &list) {
    QJsonArray out;
    for (const QVariant &v : list)
        out.append(encodeVariant(v));
    return out;
}

QJsonValue encodeVariant(const QVariant &v) {
    // Tested before the switch because this type id is settled at run time and cannot be a case
    // label. A null reference becomes JSON null.
    if (v.canConvert<ObjectRef>() && v.typeId() == QMetaType::fromType<ObjectRef>().id()) {
        const ObjectRef o = v.value<ObjectRef>();
        return o ? encodeBytes(kArchive, KeyedArchiver::archivedData(o)) : QJsonValue();
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return encodeInteger(v.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Values above the signed maximum do not fit int64_t, so their decimal text is tagged
        // here: 9223372036854775808 goes this way, while 5 goes through encodeInteger() and stays
        // plain.
        return u > qulonglong(std::numeric_limits<int64_t>::max()) ? tagged(kInt64, QString::number(u))
                                                                   : encodeInteger(int64_t(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return encodeDouble(v.toDouble());
    case QMetaType::QByteArray:
        return encodeBytes(kData, v.toByteArray());
    case QMetaType::QVariantMap:
        return encodeMap(v.toMap());
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return encodeList(v.toList());
    default:
        return QJsonValue(); // values without a form here are stored as null
    }
}

// Gives nothing unless the value is an object with this tag as its single member and holds valid
// base64. Empty text is valid and gives empty bytes, not a failure.
std::optional<QByteArray> taggedBytes(const QJsonValue &value, const QString &tag) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    if (o.size() != 1 || !o.value(tag).isString()) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(o.value(tag).toString().toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return *result;
}

// Inverse of encodeVariant(), recursing through arrays and dictionaries. An object without exactly
// one member, or with an unknown tag, gives an invalid QVariant in its own place and leaves its
// neighbours intact.
QVariant decodeValue(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON does not tell 3 from 3.0, so whole numbers below 2^53 in size come back as
        // qlonglong. 2.5 stays a double, and so does 1e300, which the cast could not hold.
        if (std::trunc(d) == d && std::fabs(d) < double(kExactInDouble))
            return QVariant::fromValue<qlonglong>(qlonglong(d));
        return d;
    }
    case QJsonValue::Array: {
        QVariantList out;
        for (const QJsonValue &v : value.toArray())
            out.append(decodeValue(v));
        return out;
    }
    case QJsonValue::Object: {
        const QJsonObject o = value.toObject();
        if (o.size() != 1) return QVariant();
        const QString tag = o.begin().key();
        const QJsonValue inner = o.begin().value();
        if (tag == kDict && inner.isObject()) {
            QVariantMap out;
            const QJsonObject dict = inner.toObject();
            for (auto it = dict.begin(); it != dict.end(); ++it)
                out.insert(it.key(), decodeValue(it.value()));
            return out;
        }
        if (tag == kData) {
            if (auto bytes = taggedBytes(value, kData)) return *bytes;
            return QVariant();
        }
        if (tag == kArchive) {
            if (auto bytes = taggedBytes(value, kArchive))
                return toVariant(KeyedUnarchiver::unarchiveObject(*bytes));
            return QVariant();
        }
        if (tag == kInt64 && inner.isString()) {
            const QString text = inner.toString();
            bool ok = false;
            if (const qlonglong v = text.toLongLong(&ok); ok) return QVariant::fromValue(v);
            if (const qulonglong u = text.toULongLong(&ok); ok) return QVariant::fromValue(u);
            return QVariant();
        }
        if (tag == kDouble && inner.isString()) {
            const QString text = inner.toString();
            if (text == QLatin1String("nan")) return std::numeric_limits<double>::quiet_NaN();
            if (text == QLatin1String("inf")) return std::numeric_limits<double>::infinity();
            if (text == QLatin1String("-inf")) return -std::numeric_limits<double>::infinity();
        }
        return QVariant();
    }
    default:
        return QVariant();
    }
}

QString defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           ServiceSettings::current()->bundleIdentifier();
}

std::mutex gOverrideMutex;
QString &folderOverride() {
    static QString &folder = *new QString;
    return folder;
}

} // namespace

struct UserDefaults::State : std::enable_shared_from_this<State> {
    explicit State(QString p) : path(std::move(p)) {}
    // Covers changes whose delayed save has not run when the last owner lets go. A clean State
    // writes nothing.
    ~State() { save(); }

    const QString path;
    std::mutex mutex; // guards everything below
    bool loaded = false;
    bool dirty = false;
    bool saveScheduled = false;
    QJsonObject values;
    std::mutex saveMutex; // one write at a time, in the order of their snapshots

    void loadLocked() {
        if (loaded) return;
        // Set before the attempt, so a file that cannot be opened is tried and logged once, not on
        // each access.
        loaded = true;
        QFile file(path);
        if (!file.exists()) return;
        if (!file.open(QIODevice::ReadOnly)) {
            log(QStringLiteral("user defaults at %1 cannot be read").arg(path));
            return;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            values = doc.object();
            return;
        }
        // Keep the damaged file for inspection and start empty.
        const QString aside = PrivateFiles::setAside(path, true);
        const bool moved = !aside.isEmpty();
        log(moved
                ? QStringLiteral("user defaults at %1 are damaged; set aside as %2, starting empty")
                      .arg(path, aside)
                : QStringLiteral("user defaults at %1 are damaged and could not be set aside; starting empty")
                      .arg(path));
    }

    QJsonValue get(const QString &key) {
        std::lock_guard lock(mutex);
        loadLocked();
        // A missing key gives an undefined value, distinct from a stored null; contains() depends
        // on the difference.
        return values.value(key);
    }

    void set(const QString &key, const QJsonValue &value, bool remove) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            loadLocked();
            if (remove)
                values.remove(key);
            else
                values.insert(key, value);
            dirty = true;
            // Only a change that finds no save booked books one. Three changes within the delay
            // lead to one write, timed from the first.
            schedule = !saveScheduled;
            saveScheduled = true;
        }
        if (schedule) scheduleSave();
    }

    void scheduleSave() {
        // A booked save does not keep the State alive. If it is gone when the delay ends, its
        // destructor has already called save().
        std::weak_ptr<State> weak = weak_from_this();
        auto later = [weak] {
            dispatch::after(kSaveDelay, [weak] {
                if (auto self = weak.lock()) self->save();
            });
        };
        if (dispatch::isMainThread())
            later();
        else
            dispatch::mainAsync(later);
    }

    bool save() {
        // Held through the whole write, so a second caller takes its snapshot only after the first
        // write is over and an older snapshot cannot land on a newer one.
        std::lock_guard saveLock(saveMutex);
        QJsonObject snapshot;
        {
            std::lock_guard lock(mutex);
            // Cleared even when nothing is dirty, so the next set() books a save again. After an
            // early synchronize() the booked save still runs and usually finds nothing to do.
            saveScheduled = false;
            if (!dirty) return true;
            snapshot = values;
            // Reset before the write, not after it: a set() that arrives during the write marks
            // the store dirty again and is not lost. The write itself runs without mutex, so
            // readers do not wait for the disk.
            dirty = false;
        }
        PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
        QString error;
        const bool ok = PrivateFiles::writeAtomically(
            path, QJsonDocument(snapshot).toJson(QJsonDocument::Indented), &error);
        if (!ok) {
            log(QStringLiteral("user defaults could not be written to %1: %2").arg(path, error));
            std::lock_guard lock(mutex);
            // The snapshot did not reach the disk, so the store counts as changed again. No retry
            // is booked here; the next set(), synchronize() or destruction leads to one.
            dirty = true;
        }
        return ok;
    }
};

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(const QString &filePath) : state_(std::make_shared<State>(filePath)) {}

UserDefaults::~UserDefaults() {
    // If no State exists yet, state() creates a clean one and nothing is written.
    if (auto st = state()) st->save();
}

UserDefaults &UserDefaults::standard() {
    static UserDefaults *instance = new UserDefaults(); // lives as long as the program
    return *instance;
}

// The new folder is in place before the old State is dropped; in the other order, a call in
// between could build a State on the old folder and keep it. The old State still writes to its own
// path, which is const.
void UserDefaults::setFolderOverrideForTests(const QString &folder) {
    {
        std::lock_guard lock(gOverrideMutex);
        folderOverride() = folder;
    }
    UserDefaults &s = standard();
    std::shared_ptr<State> old;
    {
        std::lock_guard lock(s.stateMutex_);
        old = std::move(s.state_);
    }
    if (old) old->save();
}

// Takes gOverrideMutex while holding stateMutex_. setFolderOverrideForTests() takes the two one
// after the other, never nested, so they cannot deadlock. Returning a shared_ptr keeps the State
// alive for the caller even if it is swapped out meanwhile.
std::shared_ptr<UserDefaults::State> UserDefaults::state() const {
    std::lock_guard lock(stateMutex_);
    if (!state_) {
        QString folder;
        {
            std::lock_guard overrideLock(gOverrideMutex);
            folder = folderOverride();
        }
        if (folder.isEmpty()) folder = defaultFolder();
        state_ = std::make_shared<State>(folder + QStringLiteral("/defaults.json"));
    }
    return state_;
}

QString UserDefaults::filePath() const {
    return state()->path;
}

bool UserDefaults::contains(const QString &key) const {
    return !state()->get(key).isUndefined();
}

ObjectRef UserDefaults::objectForKey(const QString &key) const {
    const auto bytes = taggedBytes(state()->get(key), kArchive);
    return bytes ? KeyedUnarchiver::unarchiveObject(*bytes) : nullptr;
}

QByteArray UserDefaults::dataForKey(const QString &key) const {
    return taggedBytes(state()->get(key), kData).value_or(QByteArray());
}

QString UserDefaults::stringForKey(const QString &key) const {
    const QJsonValue v = state()->get(key);
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const QVariant number = decodeValue(v);
        return number.toString();
    }
    return QString();
}

int64_t UserDefaults::integerForKey(const QString &key) const {
    const QJsonValue raw = state()->get(key);
    if (raw.isString()) return leadingInt64(raw.toString());
    const QVariant v = decodeValue(raw);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::ULongLong:
        // decodeValue() tries the signed type first and yields this one only above the signed
        // maximum, so the answer is clamped.
        return std::numeric_limits<int64_t>::max();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d)) return 0;
        // The literal is 2^63 as a double. Casting a double outside the int64_t range is
        // undefined, so both ends are clamped first, infinities included. Within range the cast
        // drops the fraction: 3.9 gives 3 and -3.9 gives -3.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
        return int64_t(d);
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleForKey(const QString &key) const {
    const QJsonValue raw = state()->get(key);
    if (raw.isString()) {
        bool ok = false;
        // The whole text must be a number once outer spaces are gone: " 2.5 " gives 2.5, "2.5 kg"
        // gives 0.
        const double d = raw.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    const QVariant v = decodeValue(raw);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return 0.0;
    }
}

bool UserDefaults::boolForKey(const QString &key) const {
    const QJsonValue raw = state()->get(key);
    if (raw.isBool()) return raw.toBool();
    if (raw.isString()) {
        const QString s = raw.toString().trimmed();
        if (s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return leadingInt64(s) != 0;
    }
    return integerForKey(key) != 0;
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const {
    // The decoded type decides, because bytes, archives and dictionaries are all JSON objects in
    // the file.
    const QVariant v = decodeValue(state()->get(key));
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const {
    const QJsonValue raw = state()->get(key);
    return raw.isArray() ? decodeValue(raw).toList() : QVariantList();
}

void UserDefaults::setObject(const ObjectRef &object, const QString &key) {
    if (!object) return removeObject(key);
    state()->set(key, encodeBytes(kArchive, KeyedArchiver::archivedData(object)), false);
}

void UserDefaults::setData(const QByteArray &value, const QString &key) {
    // Tests isNull(), not isEmpty(): empty but non-null bytes are stored, and contains() then
    // finds the key. setString() draws the same line.
    if (value.isNull()) return removeObject(key);
    state()->set(key, encodeBytes(kData, value), false);
}

void UserDefaults::setString(const QString &value, const QString &key) {
    if (value.isNull()) return removeObject(key);
    state()->set(key, value, false);
}

void UserDefaults::setInteger(int64_t value, const QString &key) {
    state()->set(key, encodeInteger(value), false);
}
void UserDefaults::setDouble(double value, const QString &key) {
    state()->set(key, encodeDouble(value), false);
}
void UserDefaults::setBool(bool value, const QString &key) {
    state()->set(key, value, false);
}
void UserDefaults::setDictionary(const QVariantMap &value, const QString &key) {
    state()->set(key, encodeMap(value), false);
}
void UserDefaults::setArray(const QVariantList &value, const QString &key) {
    state()->set(key, encodeList(value), false);
}
void UserDefaults::removeObject(const QString &key) {
    state()->set(key, QJsonValue(), true);
}

// Also true when there was nothing to write. Blocks while another save is running.
bool UserDefaults::synchronize() {
    return state()->save();
}

} // namespace foundation
