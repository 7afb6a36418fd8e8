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
    PrivateFonts(const QString& folder, const QStringList& fontDirs);

    bool isValid() const { return !config_.isEmpty(); }
    QString configFile() const { return config_; }
    QProcessEnvironment environment() const;

    // A font file of a Debian package by its path under /usr/share/fonts ("truetype/noto/X.ttf"):
    // there, or under one of the folders ZP_TEST_FONT_ROOTS lists (colon-separated; a package
    // unpacked with dpkg -x, on a machine where it is not installed). Empty when absent.
    static QString find(const QString& underFonts);
    // A copy of a TrueType font cut short half-way through its outlines, the rest of it whole (its
    // glyf table put last first): what a download that stopped early leaves. Empty on failure.
    static QString truncatedCopy(const QString& font, const QString& folder);

private:
    QString config_;
};

} // namespace zp::test

// The path of a font file of a Debian package (PrivateFonts::find), into a new const QString; the
// test is skipped without it, or fails under CI (the CI variable set), where scripts/packages-test.txt
// installs it.
#define ZP_FONT_FILE_OR_SKIP(path, underFonts)                                                          \
    const QString path = zp::test::PrivateFonts::find(underFonts);                                     \
    if (path.isEmpty()) {                                                                              \
        if (qEnvironmentVariableIsSet("CI"))                                                           \
            QFAIL(qPrintable((underFonts) + QLatin1String(" is not installed (scripts/packages-test.txt names it)"))); \
        QSKIP(qPrintable((underFonts) + QLatin1String(" is not installed")));                         \
    }
