#pragma once

// Where the program's drags are run. By default QDrag::exec; a test may put a
// runner of its own in its place to see what a drag was given (the offscreen
// platform ends a real drag at once, having carried nothing).

#include <QDrag>

#include <functional>

namespace toolkit {

class DragRunner {
public:
    using Runner = std::function<Qt::DropAction(QDrag &drag, Qt::DropActions supported)>;

    // Runs the drag (Qt deletes it afterwards, as QDrag::exec does); answers the drop's action.
    static Qt::DropAction run(QDrag *drag, Qt::DropActions supported,
                              Qt::DropAction defaultAction = Qt::IgnoreAction);
    // Main thread; an empty runner puts QDrag::exec back.
    static void setRunnerForTests(Runner runner);
};

} // namespace toolkit
