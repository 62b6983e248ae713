#pragma once

// One-time migration steps, each run when a build newer than its number starts
// for the first time. "configured-build" in the user defaults holds the last
// build that ran configure().

#include "Object.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class PMAppVersionManager : public foundation::Object {
public:
    struct Step {
        int64_t build = 0;
        std::function<void(PMAppVersionManager &)> run;
    };

    static const QString kConfiguredBuildKey; // "configured-build"

    // The one manager, made on first use.
    static PMAppVersionManager &defaultManager();

    QString className() const override { return QStringLiteral("PMAppVersionManager"); }

    // This program's build number.
    static int64_t currentBuild();
    // The build stored under "configured-build" (0 when missing or unreadable).
    int64_t configuredBuild() const;
    // Runs, in ascending order, every step whose build is above the configured
    // build, then stores the current build.
    void configure();
    // The steps, ascending by build.
    static const std::vector<Step> &steps();

    // Closes and deletes the local mention database; it is made again on next use.
    void configureBuild3730();

private:
    PMAppVersionManager() = default;
};
