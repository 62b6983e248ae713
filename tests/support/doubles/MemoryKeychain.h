#pragma once

// A keychain held in memory, for tests of the older token place.

#include "Keychain.h"

#include <QHash>
#include <QPair>

#include <mutex>

namespace desktop {

class MemoryKeychain : public Keychain {
public:
    std::optional<QString> findGenericPassword(const QString &service, const QString &account) const override;
    bool deleteGenericPassword(const QString &service, const QString &account) override;
    void setPassword(const QString &service, const QString &account, const QString &password);

private:
    mutable std::mutex mutex_;
    QHash<QPair<QString, QString>, QString> entries_;
};

} // namespace desktop
