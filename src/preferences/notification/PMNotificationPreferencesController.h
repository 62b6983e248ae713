#pragma once

// The Notification pane (what each account announces where); its controls come later.

#include "PMBlankPreferencePane.h"

class PMNotificationPreferencesController : public PMBlankPreferencePane {
public:
    PMNotificationPreferencesController();
};
