/*
 * Supplies PliroExpandedURL's out-of-line model code through the shared macro.
 */
#include "PliroExpandedURL.h"

#include "ClassRegistry.h"

PLIRO_MODEL_CLASS_IMPL(PliroExpandedURL);
