/*
 * Runs the upgrade steps newer than the build number stored in the user defaults, then stores the
 * running build so that they are not repeated.
 */
#include "PMAppVersionManager.h"

#include "LocalAutocompleteDB.h"
#include "TextUtils.h"
#include "UserDefaults.h"

#ifndef PLIRO_BUILD
#error "PLIRO_BUILD must be defined by the build"
#endif

const QString PMAppVersionManager::kConfiguredBuildKey = QStringLiteral("configured-build");

PMAppVersionManager &PMAppVersionManager::defaultManager() {
    // A function-local static is made once, under the compiler's own lock.
    static PMAppVersionManager *manager = new PMAppVersionManager(); // never destroyed
    return *manager;
}

int64_t PMAppVersionManager::currentBuild() {
    return PLIRO_BUILD;
}

int64_t PMAppVersionManager::configuredBuild() const {
    return foundation::leadingInt64(foundation::UserDefaults::standard().stringForKey(kConfiguredBuildKey));
}

const std::vector<PMAppVersionManager::Step> &PMAppVersionManager::steps() {
    static const std::vector<Step> table{
        {3730, [](PMAppVersionManager &m) { m.configureBuild3730(); }},
    };
    return table;
}

void PMAppVersionManager::configure() {
    const int64_t configured = configuredBuild();
    // A stored 3729 runs the 3730 step and a stored 3730 skips it. Steps run in table order, so a
    // step that relies on another must stand after it.
    for (const Step &step : steps())
        if (configured < step.build) step.run(*this);
    // The number is stored after the steps, so a run that is cut short repeats them at the next
    // call.
    foundation::UserDefaults::standard().setString(QString::number(currentBuild()), kConfiguredBuildKey);
}

void PMAppVersionManager::configureBuild3730() {
    LocalAutocompleteDB::resetDatabase();
}
