#pragma once

// The pictures of the preferences window's toolbar, one for each pane, drawn
// here as the side bar draws its row icons: a shape filled with the rows'
// slate gradient and etched by a light line along its upper inner edges.

#include <QIcon>
#include <QImage>

class PMPreferencePaneIcons {
public:
    enum class Picture {
        General,       // a gear
        Accounts,      // two people
        Filters,       // a funnel
        Notifications, // a bell
        Advanced,      // three sliders
    };

    // 32 × 32 points, at 1x and 2x.
    static QIcon icon(Picture picture);
    // One drawing, `pixels` wide and high, transparent around the shape.
    static QImage image(Picture picture, int pixels);
};
