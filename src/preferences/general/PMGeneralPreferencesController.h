#pragma once

// The General pane (hot keys, the tray icon's behaviour); its controls come later.

#include "PMBlankPreferencePane.h"

class PMGeneralPreferencesController : public PMBlankPreferencePane {
public:
    PMGeneralPreferencesController();
};
