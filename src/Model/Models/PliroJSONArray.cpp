/*
 * Walks an array's elements straight over the document's flat node list, where a container's node
 * is followed by its contents.
 */
#include "PliroJSONArray.h"

#include "PliroJSONDocument.h"

qsizetype PliroJSONArray::size() const {
    return document_ ? qsizetype(document_->node(index_).span.length) : 0;
}

PliroJSONValue PliroJSONArray::first() const {
    if (isEmpty()) return PliroJSONValue();
    return PliroJSONValue(document_, index_ + 1);
}

PliroJSONArray::const_iterator &PliroJSONArray::const_iterator::operator++() {
    // Skips the whole element, nested contents included. The end iterator must not be advanced.
    index_ = document_->next(index_);
    return *this;
}

PliroJSONArray::const_iterator PliroJSONArray::begin() const {
    return document_ ? const_iterator(document_, index_ + 1) : const_iterator(nullptr, 0);
}

PliroJSONArray::const_iterator PliroJSONArray::end() const {
    // An array node's offset is the index just past its last descendant.
    return document_ ? const_iterator(document_, document_->node(index_).offset) : const_iterator(nullptr, 0);
}
