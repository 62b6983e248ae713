#include "PMFiltersPreferencesController.h"

PMFiltersPreferencesController::PMFiltersPreferencesController()
    : PMBlankPreferencePane(QStringLiteral("FiltersPreferences"), QStringLiteral("Filter"),
                            QStringLiteral("view-filter"), QStringLiteral("preference_filter")) {}
