#pragma once

// A document edited in windows: owns its window controllers, knows whether it has
// unsaved edits and may ask before it closes. Documents here are never written to
// disk. The shared DocumentController holds every open document. Main thread only.

#include "Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace toolkit {

class WindowController;

class Document : public foundation::Object {
public:
    Document() = default;
    ~Document() override;

    const std::vector<std::shared_ptr<WindowController>> &windowControllers() const { return controllers_; }
    // Adds the controller (once) and hands it this document.
    void addWindowController(const std::shared_ptr<WindowController> &controller);
    void removeWindowController(const std::shared_ptr<WindowController> &controller);
    // Subclasses make their window controllers here.
    virtual void makeWindowControllers() {}
    void showWindows();

    virtual bool isDocumentEdited() const { return false; }
    // Asks whether the document may close; `done` hears the answer once, at once
    // or later (after a sheet).
    virtual void canClose(std::function<void(bool shouldClose)> done);
    // Closes every window and leaves the shared controller. The document stays
    // alive until a later turn of the main queue, so a handler that closes it
    // never runs inside a destroyed object.
    virtual void close();
    bool isClosed() const { return closed_; }

private:
    std::vector<std::shared_ptr<WindowController>> controllers_;
    bool closed_ = false;
};

} // namespace toolkit
