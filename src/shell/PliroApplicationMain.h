#pragma once

// The program's start and end around the event loop, shared by the entry point
// and the end-to-end tests:
//
//     if (auto code = pliroStart(app, app.arguments())) return *code;
//     const int code = app.exec();
//     return pliroFinish(code);

#include <QStringList>

#include <functional>
#include <optional>

class QApplication;

// Takes the instance (or hands the "pliromac:" arguments, or "activate", to the
// running one and answers its exit code), makes the application object and its
// delegate, keeps the argument URLs and schedules the rest of the launch on the
// first turn of the event loop. Nothing (no value) means: run the event loop.
// `atStart` runs once this process holds the instance, before the application
// object and its timers are made (a program built around this one may put its
// own clock or channels in place there).
std::optional<int> pliroStart(QApplication &app, const QStringList &arguments,
                              const std::function<void()> &atStart = {});

// After the event loop: starts a fresh instance when a relaunch was asked for,
// then gives up the instance. Answers the exit code.
int pliroFinish(int exitCode);
