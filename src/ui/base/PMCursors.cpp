#include "PMCursors.h"

#include "Cursor.h"

// Kept for the life of the process: a cursor's pixmap must not outlive the application object.
#define PM_CURSOR(name, picture, x, y)                                                                       \
    const QCursor &PMCursors::name() {                                                                       \
        static const QCursor *cursor =                                                                       \
            new QCursor(toolkit::Cursor::named(QStringLiteral(picture), foundation::Point(x, y)));           \
        return *cursor;                                                                                      \
    }

PM_CURSOR(zoomCursor, "cursor_zoom", 9, 9)
PM_CURSOR(nextItemCursor, "picture_next", 20, 20)
PM_CURSOR(previousItemCursor, "picture_previous", 20, 20)
#undef PM_CURSOR
