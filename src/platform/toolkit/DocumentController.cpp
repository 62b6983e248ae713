/*
 * Holds the open documents, creates untitled ones through the registered factory and runs the
 * review of unsaved edits. The review is a chain: reviewNext asks one document, and that
 * document's answer closes it and calls reviewNext with the remaining ones, or ends the chain.
 */
#include "DocumentController.h"

#include "Document.h"

#include <algorithm>

namespace toolkit {

DocumentController &DocumentController::sharedDocumentController() {
    static DocumentController &shared = *new DocumentController();
    return shared;
}

void DocumentController::addDocument(const std::shared_ptr<Document> &document) {
    if (!document || std::find(documents_.begin(), documents_.end(), document) != documents_.end()) return;
    documents_.push_back(document);
}

void DocumentController::removeDocument(const std::shared_ptr<Document> &document) {
    auto it = std::find(documents_.begin(), documents_.end(), document);
    if (it == documents_.end()) return;
    auto kept = *it; // released by the caller, not inside the erase
    documents_.erase(it);
}

std::shared_ptr<Document> DocumentController::openUntitledDocumentAndDisplay(bool display) {
    if (!factory_) return nullptr;
    auto document = factory_();
    if (!document) return nullptr;
    // Listed before its window controllers are made, so code run from there already finds it among
    // the documents.
    addDocument(document);
    document->makeWindowControllers();
    if (display) document->showWindows();
    return document;
}

bool DocumentController::hasEditedDocuments() const {
    return std::any_of(documents_.begin(), documents_.end(),
                       [](const auto &d) { return d->isDocumentEdited(); });
}

void DocumentController::reviewUnsavedDocuments(std::function<void(bool)> done) {
    // Weak references let a document that goes away during the review be skipped. The list is
    // fixed here, so one edited later is not asked.
    std::vector<std::weak_ptr<Document>> pending;
    for (const auto &d : documents_)
        if (d->isDocumentEdited()) pending.push_back(d);
    reviewNext(std::move(pending), std::move(done));
}

void DocumentController::reviewNext(std::vector<std::weak_ptr<Document>> pending,
                                    std::function<void(bool)> done) {
    while (!pending.empty()) {
        auto doc = pending.front().lock();
        pending.erase(pending.begin());
        if (!doc || doc->isClosed()) continue;
        // The callback holds its own copy of the remaining list. With A, B and C pending, A agrees
        // and closes, then B refuses: done(false) runs, C is never asked and A stays closed.
        doc->canClose([this, doc, pending, done](bool shouldClose) {
            if (!shouldClose) {
                if (done) done(false);
                return;
            }
            doc->close();
            reviewNext(pending, done);
        });
        return;
    }
    if (done) done(true);
}

} // namespace toolkit
