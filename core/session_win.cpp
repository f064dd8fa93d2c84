/*
 * A constant answer, so callers need no system check of their own.
 */
#include "core/session.h"

bool WindowSystemNamed() { return true; }
