/*
 * Hands a newly bound status's author to the base view, null without status.
 */
#include "PMStatusAvatarView.h"

#include "PliroBaseStatus.h"

void PMStatusAvatarView::setStatus(const std::shared_ptr<PliroBaseStatus> &status) {
    if (status == status_) return;
    status_ = status;
    setUser(status ? status->user() : nullptr);
}
