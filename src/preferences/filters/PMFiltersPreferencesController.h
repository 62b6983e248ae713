#pragma once

// The Filters pane (keyword, user, highlight and client filters); its controls come later.

#include "PMBlankPreferencePane.h"

class PMFiltersPreferencesController : public PMBlankPreferencePane {
public:
    PMFiltersPreferencesController();
};
