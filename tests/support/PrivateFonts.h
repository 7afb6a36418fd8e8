#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

namespace zp::test {

// The fonts a test chooses, as fontconfig shows them to a process: a configuration in a folder
// of the test's own with the machine's rules (aliases such as Arial to Liberation Sans) over
// only the given font folders, read where they are, and its cache in that folder too. A process
// started with environment() sees those fonts alone; a test sets configFile() as FONTCONFIG_FILE
// before its application starts to see them itself.
class PrivateFonts final {
public:
    // A family put first, ahead of the machine's rules, wherever a process asks for one of the
    // asked families: {"DejaVu Sans", {"Arial"}}, or a desktop's default font (DefaultSans).
    struct Preference {
        QString family;
        QStringList asked;
    };
    // The names Qt and fontconfig ask for the default sans font under.
    static const QStringList DefaultSans;

    PrivateFonts(const QString& folder, const QStringList& fontDirs, const Preference& preferred = {});
    // Over only the given font files (paths under /usr/share/fonts, found as find() finds them),
    // linked into a folder of folder's own: a few faces of a package that installs hundreds.
    // missing() names those not found; the others are still there.
    static PrivateFonts ofFiles(const QString& folder, const QStringList& underFonts,
                                const Preference& preferred = {});

    bool isValid() const { return !config_.isEmpty(); }
    QString configFile() const { return config_; }
    QProcessEnvironment environment() const;
    const QStringList& missing() const { return missing_; }

    // A font file of a Debian package by its path under /usr/share/fonts ("truetype/noto/X.ttf"):
    // there, or under one of the folders ZP_TEST_FONT_ROOTS lists (colon-separated; a package
    // unpacked with dpkg -x, on a machine where it is not installed). Empty when absent.
    static QString find(const QString& underFonts);
    // A copy of a TrueType font cut short half-way through its outlines, the rest of it whole (its
    // glyf table put last first): what a download that stopped early leaves. Empty on failure.
    static QString truncatedCopy(const QString& font, const QString& folder);

private:
    QString config_;
    QStringList missing_;
};

} // namespace zp::test

// Skips the test when a font file it needs is not installed, naming the files (a QStringList),
// or fails it under CI (the CI variable set), where scripts/packages-test.txt installs them.
#define ZP_FONT_FILES_OR_SKIP(absent)                                                                        \
    if (!(absent).isEmpty()) {                                                                               \
        const QString zpAbsent_ = (absent).join(QLatin1String(", "));                                        \
        if (qEnvironmentVariableIsSet("CI"))                                                                 \
            QFAIL(qPrintable(zpAbsent_ +                                                                     \
                             QLatin1String(" not installed (scripts/packages-test.txt names them)")));       \
        QSKIP(qPrintable(zpAbsent_ + QLatin1String(" not installed")));                                      \
    }

// The path of a font file of a Debian package (PrivateFonts::find), into a new const QString; the
// test is skipped without it as ZP_FONT_FILES_OR_SKIP tells.
#define ZP_FONT_FILE_OR_SKIP(path, underFonts)                                                               \
    const QString path = zp::test::PrivateFonts::find(underFonts);                                           \
    ZP_FONT_FILES_OR_SKIP(path.isEmpty() ? QStringList{underFonts} : QStringList())
