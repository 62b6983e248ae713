/*
 * Registers PliroGeotag under its class name during static initialisation.
 */
#include "PliroGeotag.h"

#include "ClassRegistry.h"

static const foundation::ClassRegistration<PliroGeotag> kRegistration("PliroGeotag");
