#pragma once

// Owns one window and links it to its document (held weakly: the document owns
// its controllers). Closing the last window of a document closes the document.
// Main thread only.

#include "Object.h"

#include <memory>

namespace toolkit {

class Document;
class Window;

class WindowController : public foundation::Object {
public:
    explicit WindowController(std::shared_ptr<Window> window = nullptr);
    ~WindowController() override;

    std::shared_ptr<Window> window() const { return window_; }
    void setWindow(const std::shared_ptr<Window> &window) { window_ = window; }
    std::shared_ptr<Document> document() const { return document_.lock(); }
    // Called by Document::addWindowController (null when removed).
    virtual void setDocument(const std::shared_ptr<Document> &document);

    // Brings the window to the front and makes it key.
    virtual void showWindow();
    // Closes the window; with the document's last window, the document too.
    virtual void close();
    // Closes the window only (the document is closing).
    void closeWindow();

private:
    std::shared_ptr<Window> window_;
    std::weak_ptr<Document> document_;
};

} // namespace toolkit
