#include "ui/fontformats.h"

#include <QFont>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QStringListModel>

#include <algorithm>

#include "render/valuefit.h"

namespace {

// Names Qt gives the font configuration's default families; no font is called so.
const QStringList GenericFontNames = {QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
                                      QStringLiteral("Monospace")};

// Cyrillic as the font database knows the family, and the glyphs the form
// needs in the face itself: a symbol font may claim writing systems it
// draws as dingbats.
bool PrintsTheForm(const QString &item)
{
    const QFont font(item);
    return QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::Cyrillic)
           && CanPrintForm(item);
}

} // namespace

// Each TrueType or OpenType family that can print the form once, by its family name. Qt's own list
// names a family once per foundry ("C059 [urw]", "C059 [UKWN]"), takes in
// Type 1 fonts and adds the generic "Sans Serif", "Serif" and "Monospace".
// Returns, for a family listed from one of several foundries, the name that
// asks Qt for that foundry's face: the family alone may get the Type 1 one.
QHash<QString, QString> ListTrueTypeFonts(QFontComboBox *box)
{
    QHash<QString, QString> faceNames;
    auto *model = qobject_cast<QStringListModel *>(box->model());
    if (!model)
        return faceNames;
    const std::optional<QList<FontFace>> faces = TrueTypeFaces();
    const auto isTrueType = [&](const QString &family, const QString &foundry) {
        if (!faces) // no way to tell formats: keep what names a real family
            return !GenericFontNames.contains(family);
        return std::any_of(faces->begin(), faces->end(), [&](const FontFace &f) {
            return f.family == family && (foundry.isEmpty() || f.foundry == foundry);
        });
    };
    static const QRegularExpression qualified(QStringLiteral("^(.*) \\[(.*)\\]$"));
    QStringList names;
    for (const QString &item : model->stringList()) {
        QString family = item;
        QString foundry;
        if (const QRegularExpressionMatch m = qualified.match(item); m.hasMatch()) {
            family = m.captured(1);
            foundry = m.captured(2);
        }
        if (names.contains(family) || !isTrueType(family, foundry) || !PrintsTheForm(item))
            continue;
        names << family;
        if (!foundry.isEmpty())
            faceNames.insert(family, item);
    }
    // Where "Arial", "Times New Roman" or "Courier New" are only names that the
    // font configuration maps to a metric twin, list them too, so the box can
    // start at "Arial" and the form's usual fonts are found under their names.
    for (const QString &alias :
         {QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")}) {
        const QString resolved = QFontInfo(QFont(alias)).family();
        if (!names.contains(alias) && resolved != alias && names.contains(resolved))
            names << alias;
    }
    names.sort(Qt::CaseInsensitive);
    model->setStringList(names);
    return faceNames;
}
