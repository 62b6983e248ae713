#include "PMGeneralPreferencesController.h"

PMGeneralPreferencesController::PMGeneralPreferencesController()
    : PMBlankPreferencePane(QStringLiteral("GeneralPreferences"), QStringLiteral("General"),
                            QStringLiteral("preferences-system"), QStringLiteral("PreferencesGeneral")) {}
