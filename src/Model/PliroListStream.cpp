/*
 * Defines the destructor, the one member the class leaves out of line.
 */
#include "PliroListStream.h"

#include "PliroList.h"

PliroListStream::~PliroListStream() = default;
