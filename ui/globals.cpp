/*
 * Holds the single definitions of the variables globals.h declares extern.
 */
#include "ui/globals.h"

QStringList FieldLabels;
bool Modified = false;
QString ViewMode;
