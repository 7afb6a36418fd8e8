#include "platform/text/FontCoverage.h"

#include <QChar>
#include <QStringList>
#include <algorithm>

namespace zp {

namespace {
constexpr qsizetype ShownCharacters = 12; // a sample says enough; the rest are "..."
}

QString FontCoverage::debianPackageFor(char32_t c) {
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QString::fromLatin1(CjkPackage);
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
        return {};
    case QChar::Symbol_Other:
        return QStringLiteral("fonts-symbola");
    default:
        // Noto's core set covers the living scripts beyond Latin, Greek and Cyrillic.
        return QStringLiteral("fonts-noto-core");
    }
}

QString FontCoverage::warning(const QString& uncovered, const QString& firstControl) {
    QList<uint> characters;
    QStringList controls;
    for (const uint c : uncovered.toUcs4()) {
        if (QChar::category(char32_t(c)) == QChar::Other_Control)
            controls.push_back(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper());
        else
            characters.push_back(c);
    }
    QString said;
    if (!controls.isEmpty()) {
        if (controls.size() > ShownCharacters) {
            controls.resize(ShownCharacters);
            controls.push_back(QStringLiteral("..."));
        }
        said = QStringLiteral("The control characters %1 are left out of the printed text")
                   .arg(controls.join(QStringLiteral(", ")));
        if (!firstControl.isEmpty())
            said += QStringLiteral(" (first %1)").arg(firstControl);
        said += QLatin1Char('.');
    }
    if (characters.isEmpty())
        return said;
    if (!said.isEmpty())
        said += QLatin1Char(' ');
    QStringList packages;
    for (const uint c : characters)
        if (const QString package = debianPackageFor(char32_t(c));
            !package.isEmpty() && !packages.contains(package))
            packages.push_back(package);
    QString sample;
    for (qsizetype i = 0; i < std::min(characters.size(), ShownCharacters); ++i)
        sample += QString::fromUcs4(reinterpret_cast<const char32_t*>(&characters[i]), 1);
    if (characters.size() > ShownCharacters)
        sample += QStringLiteral("...");
    QString text =
        QStringLiteral("No installed font has the characters \"%1\", which print as empty boxes").arg(sample);
    if (packages.size() == 1)
        text += QStringLiteral("; the Debian package %1 has them").arg(packages.front());
    else if (!packages.isEmpty())
        text += QStringLiteral("; the Debian packages %1 have them").arg(packages.join(QStringLiteral(", ")));
    return said + text + QLatin1Char('.');
}

} // namespace zp
