/*
 * Helpers for vectors of object references; the search packs a hit or an insertion place into one
 * signed number.
 */
#include "PliroArrayAdditions.h"

foundation::ObjectRef PliroArrayAdditions::firstObject(const std::vector<foundation::ObjectRef> &array) {
    return array.empty() ? nullptr : array.front();
}

long long PliroArrayAdditions::binarySearch(const std::vector<foundation::ObjectRef> &array,
                                            const foundation::ObjectRef &object,
                                            const Comparator &comparator) {
    if (array.empty() || !object || !comparator) return -1;
    long long low = 0, high = static_cast<long long>(array.size()) - 1;
    while (low <= high) {
        const long long mid = low + (high - low) / 2;
        const int order = comparator(object, array[size_t(mid)]);
        if (order == 0) return mid;
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // Here low is the insertion index: with elements 10, 20, 30 and object 25 it ends at 2, giving
    // -3.
    return ~low;
}
