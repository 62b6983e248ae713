#pragma once

// The Advanced pane (the remaining switches); its controls come later.

#include "PMBlankPreferencePane.h"

class PMAdvancedPreferencesController : public PMBlankPreferencePane {
public:
    PMAdvancedPreferencesController();
};
