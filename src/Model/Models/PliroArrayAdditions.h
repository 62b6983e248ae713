#pragma once

// Small additions to arrays of objects.

#include "Object.h"

#include <functional>
#include <vector>

class PliroArrayAdditions {
public:
    using Comparator =
        std::function<int(const foundation::ObjectRef &object, const foundation::ObjectRef &element)>;

    // The first element, null for an empty array.
    static foundation::ObjectRef firstObject(const std::vector<foundation::ObjectRef> &array);
    // Over a sorted array: the index of an element comparing 0, else the bitwise
    // complement of the insertion index. An empty array, a null object or a null
    // comparator gives -1.
    static long long binarySearch(const std::vector<foundation::ObjectRef> &array,
                                  const foundation::ObjectRef &object, const Comparator &comparator);
};
