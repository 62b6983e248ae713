#pragma once

// The launch order of the program for account tests: the keychain service name,
// then the token cipher's key generation, then the root object. A fresh root
// object per test, empty account places, a memory keychain and a virtual clock.

#include "Clock.h"
#include "Dispatch.h"
#include "LocalAutocompleteDB.h"
#include "MemoryKeychain.h"
#include "NotificationCenter.h"
#include "PMGenerateTokenCipherKey.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroCryptographer.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "ServiceTestSupport.h"
#include "UserDefaults.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace accounttest {

using servicetest::q;

inline const QString kKeychainService = QStringLiteral("org.example.pliro-tests");

// Names (and objects) of the notifications posted while it lives, in order.
struct Recorder {
    explicit Recorder(QStringList names) : watched(std::move(names)) {
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            QString(), nullptr, [this](const foundation::Notification &n) {
                if (watched.contains(n.name)) posted.push_back(n);
            });
    }
    QStringList names() const {
        QStringList out;
        for (const auto &n : posted)
            out << n.name;
        return out;
    }
    int count(const QString &name) const { return int(names().count(name)); }
    QStringList watched;
    std::vector<foundation::Notification> posted;
    foundation::ObserverToken token;
};

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Edits the values of the first archived object of class `className`.
inline QByteArray editArchivedValues(const QByteArray &archive, const QString &className,
                                     const std::function<void(QCborMap &)> &edit) {
    QCborMap top = QCborValue::fromCbor(archive).toMap();
    QCborArray objects = top.value(QStringLiteral("objects")).toArray();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        QCborMap entry = objects.at(i).toMap();
        if (entry.value(QStringLiteral("class")).toString() != className) continue;
        QCborMap values = entry.value(QStringLiteral("values")).toMap();
        edit(values);
        entry.insert(QStringLiteral("values"), values);
        objects[i] = entry;
        break;
    }
    top.insert(QStringLiteral("objects"), objects);
    return QCborValue(top).toCbor();
}

// Counts the HTTP requests running; finish() lets them (polls, verifications,
// the autocomplete seeding) end, and the database's work with them.
struct CallsInFlight {
    CallsInFlight() {
        auto &center = foundation::NotificationCenter::defaultCenter();
        sent = center.addObserver(PliroHTTPRequestDidSendNotification, nullptr,
                                  [this](const foundation::Notification &) { ++running; });
        completed = center.addObserver(PliroHTTPRequestDidCompleteNotification, nullptr,
                                       [this](const foundation::Notification &) { --running; });
    }
    void finish() {
        servicetest::waitFor([this] { return running <= 0; });
        foundation::dispatch::drainForTests();
        LocalAutocompleteDB::resetDatabase(); // closed here, not at exit
    }
    int running = 0;
    foundation::ObserverToken sent, completed;
};

class AccountsLive : public servicetest::LiveService {
protected:
    void SetUp() override {
        LiveService::SetUp();
        calls = std::make_unique<CallsInFlight>();
        clock = foundation::VirtualClock::installNew();
        keychain = std::make_shared<desktop::MemoryKeychain>();
        desktop::Keychain::setShared(keychain);
        Pliro::resetSharedForTests();
        clearPlaces();
        Pliro::setGlobalKeychainService(kKeychainService);
        PliroCryptographer::sharedCryptographer().setKeyGeneration(PMGenerateTokenCipherKey);
        uid = server.demoUserId();
    }
    void TearDown() override {
        Pliro::resetSharedForTests();
        calls->finish();
        calls.reset();
        clearPlaces();
        desktop::Keychain::setShared(nullptr);
        PliroCryptographer::sharedCryptographer().setKeyGeneration(nullptr);
        Pliro::setGlobalKeychainService(QString());
        foundation::Clock::install(nullptr);
        LiveService::TearDown();
    }
    // The three places, and what a restore set aside beside the two files.
    static void clearPlaces() {
        for (const QString &path :
             {Pliro::applicationSupportAccountDataPath(), Pliro::cachesAccountDataPath()}) {
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
            for (const QFileInfo &aside : keptAside(path)) {
                if (aside.isDir())
                    QDir(aside.filePath()).removeRecursively();
                else
                    QFile::remove(aside.filePath());
            }
        }
        foundation::UserDefaults::standard().removeObject(Pliro::kAccountsDefaultsKey);
        foundation::UserDefaults::standard().synchronize();
    }
    // What was set aside in the folder of `path`: "<name>.corrupt-*", and the
    // user-defaults copy's "accounts-from-defaults.dat.corrupt-*".
    static QFileInfoList keptAside(const QString &path) {
        const QFileInfo place(path);
        return QDir(place.absolutePath())
            .entryInfoList({place.fileName() + QStringLiteral(".corrupt-*"),
                            QStringLiteral("accounts-from-defaults.dat.corrupt-*")},
                           QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static QList<QByteArray> keptAsideBytes() {
        QList<QByteArray> all;
        for (const QString &path :
             {Pliro::applicationSupportAccountDataPath(), Pliro::cachesAccountDataPath()})
            for (const QFileInfo &aside : keptAside(path))
                all << readFile(aside.filePath());
        return all;
    }
    // An account as a browser sign-in makes it, with a live token of the user.
    std::shared_ptr<PliroAccount> accountFor(uint64_t userID) {
        return std::make_shared<PliroAccount>()->initWithUserID(userID, q(server.issueToken(userID)));
    }
    static QByteArray archiveOf(const std::vector<std::shared_ptr<PliroAccount>> &accounts) {
        return foundation::KeyedArchiver::archivedDataWithArray(
            std::vector<foundation::ObjectRef>(accounts.begin(), accounts.end()));
    }
    // Signs in through the root object and answers what the callback received.
    foundation::ObjectRef signIn(const QString &token, uint64_t userID) {
        auto delivery = std::make_shared<servicetest::Delivery>();
        Pliro::sharedPliro()->signInWithAccessToken(token, 7200, userID,
                                                    servicetest::recordingCallback(delivery));
        EXPECT_TRUE(servicetest::waitFor([&] { return delivery->count() > 0; }));
        servicetest::spin();
        EXPECT_EQ(delivery->count(), 1u);
        return delivery->last();
    }
    static std::vector<uint64_t> userIDs() {
        std::vector<uint64_t> ids;
        for (const auto &a : Pliro::sharedPliro()->accounts())
            ids.push_back(a->user() ? a->user()->userID() : 0);
        return ids;
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<desktop::MemoryKeychain> keychain;
    uint64_t uid = 0;
    std::unique_ptr<CallsInFlight> calls;
};

} // namespace accounttest
