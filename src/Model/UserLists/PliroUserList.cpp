/*
 * Supplies the empty defaults of a user list: no users, nothing archived, and a restore that
 * returns the object unchanged.
 */
#include "PliroUserList.h"

#include "ClassRegistry.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroUserList> kRegistrationPliroUserList("PliroUserList");

PliroUserList::~PliroUserList() = default;

const PliroUserList::Users &PliroUserList::users() const {
    // Shared by all base lists and never deleted, so the returned reference stays valid even
    // during program exit.
    static const Users &none = *new Users;
    return none;
}

void PliroUserList::encodeWithCoder(foundation::KeyedArchiver &) const {}

foundation::ObjectRef PliroUserList::initWithCoder(foundation::KeyedUnarchiver &,
                                                   foundation::ObjectRef self) {
    return self;
}
