#pragma once
#include <QString>

// Where users write and where updates are offered: settings of the build
// (PD4SB_CONTACT_EMAIL, PD4SB_UPDATES_SITE), empty unless a packager gives them.
namespace about {
QString ContactEmail();
QString UpdatesSite();

// The About box's lines, joined by a carriage return: the program's name,
// then only the addresses there are.
QString Text(const QString &email, const QString &site);
QString Text();
} // namespace about
