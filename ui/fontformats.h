#pragma once
// Which installed fonts are TrueType or OpenType, as the font configuration
// knows them.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QFontComboBox;

struct FontFace {
    QString family;
    QString foundry;
};

// Every installed TrueType or OpenType face (a family may come more than once,
// one face a style); nothing where the formats cannot be told.
std::optional<QList<FontFace>> TrueTypeFaces();

// Leaves in the box each TrueType or OpenType family that has Cyrillic and
// the digits once, by its family name, sorted. Returns, for a family listed from one of several foundries,
// the name that asks Qt for that foundry's face.
QHash<QString, QString> ListTrueTypeFonts(QFontComboBox *box);
