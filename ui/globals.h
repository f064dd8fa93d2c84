#pragma once
// Process-wide state shared by the windows, the grid and the journal.

#include <QString>
#include <QStringList>

// Caption of every plain message box and the program's name in the task bar.
inline const QString ApplicationTitle = QStringLiteral("ПД-4сб (налог)");

// The 18 labels in row order; built once at start-up.
extern QStringList FieldLabels;
// The form's values differ from those last saved or taken from the journal,
// however they were changed; kept while the journal view is shown.
extern bool Modified;
// "add" for the entry view, "journal" for the journal view.
extern QString ViewMode;

inline const QString ViewAdd = QStringLiteral("add");
inline const QString ViewJournal = QStringLiteral("journal");
