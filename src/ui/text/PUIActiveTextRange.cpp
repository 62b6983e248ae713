#include "PUIActiveTextRange.h"
