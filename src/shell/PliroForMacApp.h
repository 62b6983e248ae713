#pragma once

// The application object beside the one QApplication: it owns the application
// delegate, ends the program (terminate) and starts a fresh instance of it
// (relaunchAfterDelay). Main thread only.

#include "Object.h"

#include <QString>

#include <memory>

class PliroForMacAppDelegate;
class PliroInstanceChannel;

class PliroForMacApp : public foundation::Object {
public:
    // The argument a relaunched instance gets: it waits for the lock instead of handing over.
    static const QString kRelaunchedArgument; // "--relaunched"

    // Makes and installs the delegate (a subclass's when given).
    explicit PliroForMacApp(std::shared_ptr<PliroForMacAppDelegate> delegate = nullptr);
    ~PliroForMacApp() override;

    QString className() const override { return QStringLiteral("PliroForMacApp"); }

    // The application object of this process (null before start).
    static PliroForMacApp *current();
    static void setCurrent(PliroForMacApp *app);

    PliroForMacAppDelegate &delegate() const { return *delegate_; }
    // The instance channel, closed when relaunching.
    void setInstanceChannel(PliroInstanceChannel *channel) { channel_ = channel; }

    // Ends every sheet, closes the instance channel, remembers to start a new
    // instance once the old one has shut down, then terminates. Once per run;
    // the delay is not used.
    virtual void relaunchAfterDelay(double delay);
    // Quits the event loop; the delegate's termination runs from aboutToQuit. Once per run.
    virtual void terminate();
    bool isTerminating() const { return terminating_; }
    bool relaunchRequested() const { return relaunch_; }

    // After the event loop ended: starts this program anew (detached, with
    // --relaunched) when a relaunch was asked for. Answers the new process's id (0: none).
    qint64 launchNewInstanceIfRequested();
    // Tests: the program a relaunch starts (this executable by default).
    void setRelaunchProgram(const QString &program) { relaunchProgram_ = program; }

private:
    std::shared_ptr<PliroForMacAppDelegate> delegate_;
    PliroInstanceChannel *channel_ = nullptr; // not owned
    bool terminating_ = false;
    bool relaunch_ = false;
    bool relaunched_ = false;
    QString relaunchProgram_;
};
