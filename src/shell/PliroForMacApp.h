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

    // Ends every sheet, closes the instance channel, starts the new instance
    // (it waits for this one to let go) and ends without asking. Once per run;
    // the delay is not used.
    virtual void relaunchAfterDelay(double delay);
    // Quit as a person asks for it: edited compositions are reviewed first; a
    // Cancel keeps the program running and a later Quit asks again.
    virtual void terminate();
    // Ends without asking anybody (a signal, the session's end, the relaunch):
    // the instance channel closes and the event loop is left whatever windows
    // are open; the delegate saves the state from aboutToQuit. Once per run.
    virtual void terminateImmediately();
    bool isTerminating() const { return terminating_; }
    bool isReviewingForQuit() const { return reviewing_; }
    bool relaunchRequested() const { return relaunch_; }

    // Starts this program anew (detached, with --relaunched) when a relaunch was
    // asked for and none was started yet. Answers the new process's id (0: none).
    qint64 launchNewInstanceIfRequested();
    // The id of the instance the relaunch started (0: none).
    qint64 relaunchedProcessId() const { return relaunchedPid_; }
    // Tests: the program a relaunch starts (this executable by default).
    void setRelaunchProgram(const QString &program) { relaunchProgram_ = program; }

private:
    std::shared_ptr<PliroForMacAppDelegate> delegate_;
    PliroInstanceChannel *channel_ = nullptr; // not owned
    bool terminating_ = false;
    bool reviewing_ = false;
    bool relaunch_ = false;
    bool relaunched_ = false;
    qint64 relaunchedPid_ = 0;
    QString relaunchProgram_;
};
