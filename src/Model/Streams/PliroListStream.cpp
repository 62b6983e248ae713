/*
 * Loads the statuses of one list by status ID instead of page number: newer loads start from the
 * newest ID held, older ones from olderMaxID(). Without a list or a request object, both answer
 * false and send nothing.
 */
#include "PliroListStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroList.h"

static const foundation::ClassRegistration<PliroListStream> kRegistration("PliroListStream");

PliroListStream::~PliroListStream() = default;

QString PliroListStream::autosaveName() const {
    auto l = list();
    // A missing list gives an empty name part, so the path still forms.
    return PliroAccountStream::autosaveName() + QStringLiteral("list/") + (l ? l->name() : QString()) +
           QStringLiteral(".scrollPosition");
}

bool PliroListStream::_loadNewer() {
    auto l = list();
    if (!l) return false;
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->listStatuses(l->listID(), newestStatusID(), 0, newerCount(), 1);
    return true;
}

bool PliroListStream::_loadOlder() {
    auto l = list();
    if (!l) return false;
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    api->listStatuses(l->listID(), 0, olderMaxID(), 100, 1);
    return true;
}
