#pragma once

// The program's own cursors, each made once from a named picture (the arrow
// when the picture is missing). Hot spots are points from the top left.
// Main thread only.

#include <QCursor>

class PMCursors {
public:
    static const QCursor &zoomCursor();         // "cursor_zoom", hot spot (9, 9)
    static const QCursor &nextItemCursor();     // "picture_next", hot spot (20, 20)
    static const QCursor &previousItemCursor(); // "picture_previous", hot spot (20, 20)
};
