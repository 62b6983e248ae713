#pragma once

// A responder that answers named menu commands. A command is the object name of
// its QAction ("compose", "openInNewColumn" …); menus send it along the chain of
// PUIActionDispatcher, and the first object that responds performs it and
// decides whether its item is enabled.

#include <QString>

class QAction;

class PUIActionResponder {
public:
    virtual ~PUIActionResponder() = default;
    virtual bool respondsToAction(const QString &action) const = 0;
    // `sender` is the chosen item, or null when the command comes from elsewhere.
    virtual void performAction(const QString &action, QAction *sender) = 0;
    virtual bool validateMenuItem(QAction &item) const { return true; }
};
