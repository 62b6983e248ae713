#pragma once

// One pane of the preferences window: its identifier, toolbar picture and
// label, and its view (owned by the pane; the window only shows it).

#include <QIcon>
#include <QString>

class QWidget;

class PMPreferencePane {
public:
    virtual ~PMPreferencePane() = default;
    virtual QString identifier() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;
    virtual QWidget *view() = 0;
    // Just before the pane's view shows.
    virtual void viewWillAppear() {}
};
