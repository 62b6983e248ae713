#pragma once

// The program's one list of open documents: adds and removes them, makes
// untitled documents of the default class (registered by whoever owns that
// class), and reviews edited documents before the program quits. Main thread only.

#include "Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace toolkit {

class Document;

class DocumentController : public foundation::Object {
public:
    using Factory = std::function<std::shared_ptr<Document>()>;

    // Made on first use (the launch makes it first) and never released.
    static DocumentController &sharedDocumentController();

    const std::vector<std::shared_ptr<Document>> &documents() const { return documents_; }
    void addDocument(const std::shared_ptr<Document> &document);
    void removeDocument(const std::shared_ptr<Document> &document);

    // The class of untitled documents.
    void setDefaultDocumentFactory(Factory factory) { factory_ = std::move(factory); }
    bool hasDefaultDocumentFactory() const { return bool(factory_); }
    // A new untitled document, added, with its window controllers made and, when
    // asked, shown. Null without a default class.
    std::shared_ptr<Document> openUntitledDocumentAndDisplay(bool display);

    bool hasEditedDocuments() const;
    // Asks every edited document in turn whether it may close; `done(true)` once
    // all agreed (they are closed), `done(false)` at the first refusal (the rest
    // stay open and unasked).
    void reviewUnsavedDocuments(std::function<void(bool mayQuit)> done);

private:
    void reviewNext(std::vector<std::weak_ptr<Document>> pending, std::function<void(bool)> done);

    std::vector<std::shared_ptr<Document>> documents_;
    Factory factory_;
};

} // namespace toolkit
