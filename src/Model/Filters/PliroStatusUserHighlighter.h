#pragma once

// Marks the statuses of one author as special; never hides anything.

#include "PliroStatusUserFilter.h"

class PliroStatusUserHighlighter : public PliroStatusUserFilter {
public:
    PliroStatusUserHighlighter() = default;
    ~PliroStatusUserHighlighter() override;

    QString className() const override { return QStringLiteral("PliroStatusUserHighlighter"); }
    bool validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const override;

    bool highlightPosts() const { return highlightPosts_; }
    void setHighlightPosts(bool v) { highlightPosts_ = v; }
    bool highlightMentions() const { return highlightMentions_; }
    void setHighlightMentions(bool v) { highlightMentions_ = v; }

    // Neither flag is archived: a restored highlighter marks posts, not mentions.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    bool highlightPosts_ = true;
    bool highlightMentions_ = false;
};
