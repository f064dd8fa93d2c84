#pragma once
#include <QString>

// Where users write and where updates are offered; shown in the About box.
namespace about {
inline const QString ContactEmail = QStringLiteral("forms@quillo.example.org");
inline const QString UpdatesSite = QStringLiteral("https://quillo.example.org/");

// The About box's five lines, joined by a carriage return.
QString Text();
} // namespace about
