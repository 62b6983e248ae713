#pragma once

#include <QString>

namespace testsupport {

// The private folder this test process runs in; XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_DATA_HOME and HOME all point below it.
QString sandboxRoot();

} // namespace testsupport
