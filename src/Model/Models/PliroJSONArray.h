/*
 * Gives a light view of one array node: a document pointer and a node index, with no elements
 * copied. Iteration makes a PliroJSONValue for each element on the fly, moving from node to node
 * in the document.
 */
#pragma once

// An array of a PliroJSONDocument, walked in order. The document must outlive it.

#include "PliroJSONValue.h"

#include <cstdint>
#include <iterator>

class PliroJSONArray {
public:
    PliroJSONArray() = default; // empty
    // The index must be that of an array node; it is not checked here.
    PliroJSONArray(const PliroJSONDocument *document, uint32_t index) : document_(document), index_(index) {}

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The first element, or Undefined.
    PliroJSONValue first() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PliroJSONValue;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = PliroJSONValue;
        const_iterator(const PliroJSONDocument *document, uint32_t index)
            : document_(document), index_(index) {}
        PliroJSONValue operator*() const { return PliroJSONValue(document_, index_); }
        const_iterator &operator++();
        // Compares positions only, so both iterators must come from the same array.
        bool operator==(const const_iterator &other) const { return index_ == other.index_; }

    private:
        const PliroJSONDocument *document_;
        uint32_t index_;
    };
    const_iterator begin() const;
    const_iterator end() const;

private:
    // Null for the default array, which then has size 0 and equal begin and end.
    const PliroJSONDocument *document_ = nullptr;
    uint32_t index_ = 0;
};
