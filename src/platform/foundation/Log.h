#pragma once

// Logging: a free-form system log and a standard-error line writer.
//
// Rule: tokens, passwords, salts, key texts and machine identifiers are never
// passed to these functions, not even in part or hashed. Log what happened
// ("sign-in refused, status 401"), never the secret it happened with. Layers
// that handle such values test the rule through LogCapture.

#include <QString>
#include <QStringList>

#include <vector>

namespace foundation {

enum class LogChannel { System, StandardError };

// The system log: one line on standard error with the "pliro: " prefix. Standard
// error is what the desktop session's journal records for a program it starts,
// so it reaches the journal without the program linking to it.
void log(const QString &message);
// One line on standard error, as it stands.
void logLine(const QString &line);

// Tests: while a capture exists, lines from both functions (any thread) go to it
// instead of standard error. Captures nest; the innermost one receives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    struct Line {
        LogChannel channel;
        QString text; // without the prefix
    };
    std::vector<Line> lines() const;
    // Every captured text in one string, for "contains" checks.
    QString joined() const;
    void clear();

  private:
    friend void deliver(LogChannel, const QString &);
    LogCapture *outer_ = nullptr;
    std::vector<Line> lines_;
};

} // namespace foundation
