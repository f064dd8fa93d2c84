#pragma once
// Which installed fonts are TrueType or OpenType, as the font configuration
// knows them.

#include <QList>
#include <QString>

#include <optional>

struct FontFace {
    QString family;
    QString foundry;
};

// Every installed TrueType or OpenType face (a family may come more than once,
// one face a style); nothing where the formats cannot be told.
std::optional<QList<FontFace>> TrueTypeFaces();
