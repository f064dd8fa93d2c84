/*
 * Either variable, X11's or Wayland's, is enough; one set but empty counts as absent.
 */
#include "core/session.h"

#include <QtGlobal>

bool WindowSystemNamed()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
