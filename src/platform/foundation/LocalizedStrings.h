#pragma once

// User-visible texts: the English text is its own key and goes through Qt's
// translation; a few keys have their English text only in the table here.

#include <QString>

namespace foundation {

QString localized(const char *key);
QString localized(const QString &key);

} // namespace foundation
