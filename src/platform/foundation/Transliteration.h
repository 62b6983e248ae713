#pragma once

// Text transforms by ICU transform id, e.g. "Any-Latin; Latin-ASCII".

#include <QString>

#include <optional>

namespace foundation {

// Nothing when the id does not name a transform. Safe from any thread; each id
// is compiled once and kept.
std::optional<QString> transliterate(const QString &text, const QString &transformId);

} // namespace foundation
