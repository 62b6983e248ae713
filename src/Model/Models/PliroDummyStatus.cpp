/*
 * Holds just the model-class macro; the placeholder's behaviour sits in its header.
 */
#include "PliroDummyStatus.h"

#include "ClassRegistry.h"

PLIRO_MODEL_CLASS_IMPL(PliroDummyStatus);
