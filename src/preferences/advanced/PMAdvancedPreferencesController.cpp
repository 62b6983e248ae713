#include "PMAdvancedPreferencesController.h"

PMAdvancedPreferencesController::PMAdvancedPreferencesController()
    : PMBlankPreferencePane(QStringLiteral("AdvancedPreferences"), QStringLiteral("Advanced"),
                            QStringLiteral("preferences-other"), QStringLiteral("Advanced")) {}
