#pragma once

// A flat store of user preferences in one JSON file,
// <config folder>/<bundle identifier>/defaults.json, mode 0600. Loaded once on
// first use; saved atomically on synchronize() and shortly after each change.
// Keys are free text (slashes, user text) and are stored as they are. Safe to
// use from any thread.
//
// File format: one JSON object from key to value. Texts, booleans and numbers
// that a double holds exactly are plain JSON; every other value is an object
// with one tag member:
//   {"$data": "<base64>"}       bytes
//   {"$archive": "<base64>"}    an object, as a keyed archive
//   {"$int64": "<decimal>"}     an integer beyond 2^53
//   {"$double": "nan"|"inf"|"-inf"}
//   {"$dict": {key: value...}}  a dictionary (values encoded the same way)
// Arrays are JSON arrays of encoded values.

#include "Object.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <mutex>

namespace foundation {

class UserDefaults {
  public:
    static UserDefaults &standard();
    // Tests: standard() reads and writes in this folder from now on (an empty
    // text restores the config folder). Pending changes are saved first.
    static void setFolderOverrideForTests(const QString &folder);
    // How long after a change the file is written; changes in between share one write.
    static constexpr double kSaveDelay = 1.0;

    // A store of its own in the given file.
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults(); // writes pending changes
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // Missing keys and values of another kind give null, 0 or false.
    ObjectRef objectForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    int64_t integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    bool contains(const QString &key) const;

    // A null object, data or string removes the key.
    void setObject(const ObjectRef &object, const QString &key);
    void setData(const QByteArray &value, const QString &key);
    void setString(const QString &value, const QString &key);
    void setInteger(int64_t value, const QString &key);
    void setDouble(double value, const QString &key);
    void setBool(bool value, const QString &key);
    void setDictionary(const QVariantMap &value, const QString &key);
    void setArray(const QVariantList &value, const QString &key);
    void removeObject(const QString &key);

    // Writes pending changes now; false when the file could not be written.
    bool synchronize();
    QString filePath() const;

    struct State;

  private:
    UserDefaults();
    std::shared_ptr<State> state() const;
    mutable std::mutex stateMutex_;
    mutable std::shared_ptr<State> state_;
};

} // namespace foundation
