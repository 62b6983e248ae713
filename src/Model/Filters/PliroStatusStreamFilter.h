#pragma once

// The filter of a list screen's find bar: which rows stay visible. The base
// keeps every row. Used on the main thread only.

#include "Object.h"

#include <memory>

class PliroBaseStatus;

class PliroStatusStreamFilter : public foundation::Object {
public:
    PliroStatusStreamFilter() = default;
    ~PliroStatusStreamFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusStreamFilter"); }

    // True: keep the row.
    virtual bool validStatus(const std::shared_ptr<PliroBaseStatus> &status) const;

    // The shared instance of the receiving class, made on first use and kept for
    // the life of the program. Each class has its own, so asking the base first
    // never hands a plain filter to a screen that wants a search filter.
    template <class T = PliroStatusStreamFilter> static std::shared_ptr<T> defaultStatusStreamFilter() {
        static const auto &instance = *new std::shared_ptr<T>(std::make_shared<T>());
        return instance;
    }
};
