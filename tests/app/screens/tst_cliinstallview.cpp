// The command-line tool card over a home folder of the test's own and a bundled copy of
// the tool given to its installer: every state with and without ~/.local/bin on PATH,
// installing through the button, re-checking when shown, the copied line, and pictures
// of the states in the gallery.
#include "app/kit/Colors.h"
#include "app/kit/SymbolView.h"
#include "app/runs/PlainSymbolButton.h"
#include "app/screens/CLIInstallView.h"
#include "core/support/Files.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace tsn;
using namespace tsn::test;
using namespace Qt::StringLiterals;

using Kind = CLIInstaller::State::Kind;

namespace {

// Checks CLIInstallView and the installer it holds against real files and environment variables.
// Before each test and each data row, init creates a fresh home folder with the bundled copy in it
// and points HOME, SHELL and PATH at known values; cleanup puts the earlier values back. A test
// then arranges target() and PATH, gets a card from shownCard, which returns once the first check
// is over, and compares the installer's state with the icon, texts and buttons. The order matters:
// a card looks at the disk and PATH when it is shown, so later changes need a hide and a show.
const QByteArray tool = "#!/bin/sh\necho tessarin 2\n";

// Reads a rich text label as the user sees it: parsing the HTML drops the tags and turns entities
// back into characters, so a path with "&" and "<" can be compared unescaped.
QString plainText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// A prominent button is filled with the accent; a bordered one keeps the palette's.
bool isProminent(const QPushButton *button)
{
    const QPalette palette = button->palette();
    // Both colours are taken from the Active group, so the answer does not depend on whether the
    // window has the focus.
    return palette.color(QPalette::Active, QPalette::Button) == palette.color(QPalette::Active, QPalette::Highlight);
}

} // namespace

class CLIInstallViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void states_data();
    void states();
    void installFollowsTheButton();
    void failedInstallOffersARetry();
    void checksAgainEachTimeItIsShown();
    void twoCardsKeepTheirOwnInstallers();
    void copiesTheFixedLine();
    void textsSetTheirWordsAsCode();
    void hintNamesTheLoginShellsFile_data();
    void hintNamesTheLoginShellsFile();

private:
    // Derived from m_home on each call, so it is valid only after init has made the folder.
    QString binFolder() const { return m_home->path() + u"/.local/bin"_s; }
    QString target() const { return binFolder() + u"/tessarin"_s; }
    void setPathHasBinFolder(bool onPath);
    // A shown card over the bundled copy (or a missing one), once it has checked.
    std::unique_ptr<CLIInstallView> shownCard(bool bundled = true);

    // Replaced by init for each test, which deletes the previous folder together with whatever was
    // installed in it.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_bundleCopy;
    // The three environment values from before init. They belong to the whole process, so cleanup
    // has to write them back or they would reach the code that runs next.
    QByteArray m_oldHome;
    QByteArray m_oldPath;
    QByteArray m_oldShell;
};

void CLIInstallViewTest::init()
{
    // "&" and "<" in the home folder's name must reach the hint as they are.
    m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/tsn-home-&<b>-XXXXXX"_s);
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    m_oldPath = qgetenv("PATH");
    m_oldShell = qgetenv("SHELL");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // A fixed shell keeps the hint's text independent of the machine: tests that do not set SHELL
    // themselves expect ~/.zshrc.
    qputenv("SHELL", "/bin/zsh");
    // The bundled copy lies inside the temporary home too, but outside .local/bin, so it goes away
    // with the folder and never counts as an installation.
    m_bundleCopy = m_home->path() + u"/app/libexec/tessarin"_s;
    QVERIFY(QDir().mkpath(QFileInfo(m_bundleCopy).path()));
    QVERIFY(writeFileAtomically(m_bundleCopy, tool));
    // Tests start with the folder off PATH, which means the hint is showing unless they change
    // that.
    setPathHasBinFolder(false);
}

void CLIInstallViewTest::cleanup()
{
    qputenv("HOME", m_oldHome);
    qputenv("PATH", m_oldPath);
    qputenv("SHELL", m_oldShell);
}

void CLIInstallViewTest::setPathHasBinFolder(bool onPath)
{
    // The entry is written with a tilde while HOME holds the full path, so the rows with the
    // folder on PATH pass only if "~/.local/bin" is recognised as the same folder as binFolder().
    qputenv("PATH", onPath ? "/usr/bin:~/.local/bin:/bin" : "/usr/bin:/bin");
}

// Without a bundled copy the card gets a path that init never creates. The caller owns the card
// and has to set PATH, SHELL and the files beforehand, since the check has already run when this
// returns.
std::unique_ptr<CLIInstallView> CLIInstallViewTest::shownCard(bool bundled)
{
    auto card = std::make_unique<CLIInstallView>(bundled ? m_bundleCopy : m_home->path() + u"/app/missing"_s);
    card->resize(560, 200);
    card->show();
    // QTRY_VERIFY leaves the enclosing function with a plain return, which does not fit a function
    // that returns a pointer. The lambda takes that return; after a timeout the test is marked as
    // failed, but the card still comes back.
    [&] { QTRY_VERIFY(card->installer().state().kind != Kind::Checking); }();
    return card;
}

void CLIInstallViewTest::states_data()
{
    // Four situations, each with and without the folder on PATH, give eight rows. The hint is
    // expected exactly when the folder is off PATH, except in the rows without a bundled copy,
    // where it stays hidden.
    QTest::addColumn<QString>("installed"); // "", "same", "different", "missing bundle"
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QColor>("colour"); // invalid: the secondary label colour
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("prominent");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hint");
    for (const bool onPath : {false, true}) {
        const QByteArray path = onPath ? "on PATH" : "not on PATH";
        QTest::addRow("missing, %s", path.constData())
            << QString() << onPath << u"terminal"_s << QColor() << u"Noch nicht installiert."_s << u"Installieren"_s
            << true << true << !onPath;
        QTest::addRow("same, %s", path.constData())
            << u"same"_s << onPath << u"checkmark.circle.fill"_s << Colors::green() << u"Installiert in ~/.local/bin."_s
            << u"Neu installieren"_s << false << true << !onPath;
        QTest::addRow("different, %s", path.constData())
            << u"different"_s << onPath << u"arrow.up.circle.fill"_s << Colors::orange()
            << u"Installiert, aber veraltet."_s << u"Aktualisieren"_s << true << true << !onPath;
        // Without a copy to install, no hint, whatever PATH holds.
        QTest::addRow("not bundled, %s", path.constData())
            << u"missing bundle"_s << onPath << u"exclamationmark.triangle.fill"_s << Colors::orange()
            << u"CLI nicht im App-Bundle (Dev-Build ohne Bundle-Phase)."_s << u"Installieren"_s << true << false
            << false;
    }
}

void CLIInstallViewTest::states()
{
    QFETCH(QString, installed);
    QFETCH(bool, onPath);
    QFETCH(QString, symbol);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(bool, prominent);
    QFETCH(bool, enabled);
    QFETCH(bool, hint);
    setPathHasBinFolder(onPath);
    // The other two values, the empty one and "missing bundle", leave target() absent.
    if (installed == u"same"_s || installed == u"different"_s) {
        QVERIFY(QDir().mkpath(binFolder()));
        // "same" writes the bytes of the bundled copy and "different" a script that prints 1
        // instead of 2. That single character is enough for the card to call the installation
        // outdated, so the contents decide and not the mere presence of a file.
        QVERIFY(writeFileAtomically(target(), installed == u"same"_s ? tool : "#!/bin/sh\necho tessarin 1\n"));
    }
    const std::unique_ptr<CLIInstallView> card = shownCard(installed != u"missing bundle"_s);

    QCOMPARE(card->stateIcon()->symbol().name(), symbol);
    // The secondary label colour is looked up from a widget, which the data function does not
    // have; the table therefore leaves the colour invalid and it is filled in here from the card.
    QCOMPARE(card->stateIcon()->colour(), colour.isValid() ? colour : Colors::secondaryLabel(card.get()));
    QCOMPARE(card->stateLabel()->text(), text);
    QCOMPARE(card->stateLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(card->actionButton()->text(), button);
    QCOMPARE(isProminent(card->actionButton()), prominent);
    QCOMPARE(card->actionButton()->isEnabled(), enabled);
    QCOMPARE(card->hint()->isVisibleTo(card.get()), hint);
    QTest::qWait(250); // the row's fade
    // The row name becomes the picture's name: "same, not on PATH" gives
    // "cli-card-same-not-on-PATH". The comma and its space go first, otherwise the comma would
    // stay in the name.
    shoot(card.get(), u"cli-card-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u", "_s, u"-"_s).replace(u' ', u'-'));
    TSN_VERIFY_LAYOUT(card.get());
}

void CLIInstallViewTest::installFollowsTheButton()
{
    QVERIFY(QDir().mkpath(binFolder()));
    // An outdated copy is in place first, so the click has something to change in the file, the
    // text and the button.
    QVERIFY(writeFileAtomically(target(), "#!/bin/sh\necho tessarin 1\n"));
    const std::unique_ptr<CLIInstallView> card = shownCard();
    QCOMPARE(card->actionButton()->text(), u"Aktualisieren"_s);

    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(card->installer().state(), CLIInstaller::State::installed(true));
    // The bytes on disk are compared as well, so a state that only claims success is not enough.
    QCOMPARE(readFile(target()), std::optional(tool));
    QCOMPARE(card->stateLabel()->text(), u"Installiert in ~/.local/bin."_s);
    QCOMPARE(card->actionButton()->text(), u"Neu installieren"_s);
    QVERIFY(!isProminent(card->actionButton()));
    // The hint stays until PATH changes and the card checks again.
    QVERIFY(card->hint()->isVisibleTo(card.get()));

    // Installing the same copy again leaves the card as it was.
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(card->installer().state(), CLIInstaller::State::installed(true));
    QCOMPARE(card->actionButton()->text(), u"Neu installieren"_s);

    setPathHasBinFolder(true);
    card->hide();
    card->show();
    QTRY_VERIFY(!card->hint()->isVisibleTo(card.get()));
}

void CLIInstallViewTest::failedInstallOffersARetry()
{
    // A file where the folder ".local" should be: the folder cannot be made.
    QVERIFY(writeFileAtomically(m_home->path() + u"/.local"_s, "not a folder"));
    // The blocking file does not show up in the check: there is no tool at target(), so the card
    // reports it as not installed, and the failure comes only with the click.
    const std::unique_ptr<CLIInstallView> card = shownCard();
    QCOMPARE(card->stateLabel()->text(), u"Noch nicht installiert."_s);

    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(card->installer().state().kind, Kind::Failed);
    const QString message = card->installer().state().message;
    // The message has to name the folder that could not be used, with the special characters of
    // the home folder intact.
    QVERIFY2(message.contains(binFolder()), qPrintable(message));
    QCOMPARE(card->stateLabel()->text(), message); // exactly as the installer carries it
    QCOMPARE(card->stateIcon()->symbol(), Symbol("xmark.octagon.fill"));
    QCOMPARE(card->stateIcon()->colour(), Colors::red());
    QCOMPARE(card->actionButton()->text(), u"Erneut versuchen"_s);
    QVERIFY(isProminent(card->actionButton()));
    QVERIFY(card->actionButton()->isEnabled());
    QTest::qWait(250);
    shoot(card.get(), u"cli-card-failed"_s);
    TSN_VERIFY_LAYOUT(card.get());

    // "Erneut versuchen" runs the whole installation again.
    QVERIFY(QFile::remove(m_home->path() + u"/.local"_s));
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(card->installer().state(), CLIInstaller::State::installed(true));
}

void CLIInstallViewTest::checksAgainEachTimeItIsShown()
{
    // Built directly because shownCard would already have shown the card and waited until the
    // checking state was over.
    CLIInstallView card(m_bundleCopy);
    // A new card checks nothing before it is shown.
    QCOMPARE(card.installer().state(), CLIInstaller::State::checking());
    QCOMPARE(card.stateLabel()->text(), u"Prüfe…"_s);
    QCOMPARE(card.stateIcon()->symbol(), Symbol("hourglass"));
    QCOMPARE(card.actionButton()->text(), u"Installieren"_s);
    QVERIFY(!card.actionButton()->isEnabled());
    QVERIFY(isProminent(card.actionButton()));

    card.show();
    QTRY_COMPARE(card.installer().state(), CLIInstaller::State::notInstalled());
    card.hide();
    QVERIFY(QDir().mkpath(binFolder()));
    QVERIFY(writeFileAtomically(target(), tool));
    // The tool is on disk by now, but the hidden card keeps its last result until it is shown
    // again.
    QCOMPARE(card.installer().state(), CLIInstaller::State::notInstalled());
    card.show();
    QTRY_COMPARE(card.installer().state(), CLIInstaller::State::installed(true));
}

void CLIInstallViewTest::twoCardsKeepTheirOwnInstallers()
{
    const std::unique_ptr<CLIInstallView> onboarding = shownCard();
    const std::unique_ptr<CLIInstallView> settings = shownCard();
    QVERIFY(&onboarding->installer() != &settings->installer());
    QCOMPARE(settings->installer().state(), CLIInstaller::State::notInstalled());

    QTest::mouseClick(onboarding->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(onboarding->installer().state(), CLIInstaller::State::installed(true));
    // Gives the event loop 50 ms to deliver a change to the second card, if there were one, before
    // the checks that it stayed as it was.
    QTest::qWait(50);
    QCOMPARE(settings->installer().state(), CLIInstaller::State::notInstalled());
    QCOMPARE(settings->stateLabel()->text(), u"Noch nicht installiert."_s);

    // It sees the installation once it comes into view again.
    settings->hide();
    settings->show();
    QTRY_COMPARE(settings->installer().state(), CLIInstaller::State::installed(true));
}

void CLIInstallViewTest::copiesTheFixedLine()
{
    const std::unique_ptr<CLIInstallView> card = shownCard();
    QVERIFY(card->hint()->isVisibleTo(card.get()));
    QCOMPARE(card->pathLineLabel()->text(), u"export PATH=\"$HOME/.local/bin:$PATH\""_s);
    QCOMPARE(card->pathLineLabel()->textFormat(), Qt::PlainText);
    QVERIFY(card->pathLineLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(card->copyButton()->toolTip(), u"Zeile kopieren"_s);
    QCOMPARE(card->copyButton()->symbol(), Symbol("doc.on.doc"));

    // Fills the clipboard with another text, so that a line left there earlier cannot make the
    // check pass.
    QGuiApplication::clipboard()->setText(u"vorher"_s);
    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    // The length is counted by hand: 13 characters up to and including the first quote, 22 for the
    // two variables, the folder and the colon, and 1 for the closing quote. It rules out a
    // trailing newline, which a terminal would take as Enter.
    QCOMPARE(copied.size(), 36);
    QCOMPARE(copied, CLIInstallView::pathLine);
    QCOMPARE(copied, u"export PATH=\"$HOME/.local/bin:$PATH\""_s);
    // The line never takes the hint's path (a home folder with other characters here).
    QVERIFY(!card->installer().pathHint()->startsWith(u"$HOME"_s));
}

void CLIInstallViewTest::textsSetTheirWordsAsCode()
{
    const std::unique_ptr<CLIInstallView> card = shownCard();
    QCOMPARE(card->descriptionLabel()->textFormat(), Qt::RichText);
    QCOMPARE(plainText(card->descriptionLabel()),
             u"Das Kommandozeilen-Tool tessarin steuert Screenshots und Metadaten headless — Agents und Terminal rufen es "
             "direkt auf. Es wird nach ~/.local/bin kopiert."_s);
    QVERIFY(card->descriptionLabel()->text().contains(u"<code>tessarin</code>"_s));
    QVERIFY(card->descriptionLabel()->text().contains(u"<code>~/.local/bin</code>"_s));

    // The first check covers what is read, with the home folder's name unescaped; the two after it
    // cover the markup behind it.
    QCOMPARE(plainText(card->hintLabel()),
             binFolder() + u" ist nicht im PATH. Füge diese Zeile in deine Shell-Config (~/.zshrc):"_s);
    // In the markup the name has to be escaped: "&<b>" appears as "&amp;&lt;b&gt;" between the
    // code tags. Left as it is, the "<b>" would be taken for a tag and vanish from the path.
    QVERIFY(card->hintLabel()->text().contains(u"<code>"_s + binFolder().toHtmlEscaped() + u"</code>"_s));
    QVERIFY(card->hintLabel()->text().contains(u"<code>~/.zshrc</code>"_s));
}

void CLIInstallViewTest::hintNamesTheLoginShellsFile_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QStringList>("homeFiles");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    const QString posix = CLIInstallView::pathLine;
    QTest::newRow("zsh") << u"/bin/zsh"_s << QStringList() << u"~/.zshrc"_s << posix;
    // Same result as /bin/zsh: the shell is told by its file name, not by the folder it lies in.
    QTest::newRow("zsh from Homebrew") << u"/opt/homebrew/bin/zsh"_s << QStringList() << u"~/.zshrc"_s << posix;
    // For bash the files in the home folder count. ~/.bashrc is named when neither file exists and
    // when both do; ~/.bash_profile is named only when it is there alone.
    QTest::newRow("bash, no files yet") << u"/bin/bash"_s << QStringList() << u"~/.bashrc"_s << posix;
    QTest::newRow("bash with both files") << u"/usr/bin/bash"_s << QStringList{u".bashrc"_s, u".bash_profile"_s}
                                          << u"~/.bashrc"_s << posix;
    QTest::newRow("bash with a login profile only") << u"/bin/bash"_s << QStringList{u".bash_profile"_s}
                                                    << u"~/.bash_profile"_s << posix;
    // Fish gets a line in its own syntax, so the card cannot show the same text for every shell.
    QTest::newRow("fish") << u"/usr/bin/fish"_s << QStringList() << u"~/.config/fish/config.fish"_s
                          << u"set -gx PATH $HOME/.local/bin $PATH"_s;
    // A shell without a rule of its own falls back to ~/.profile and the POSIX line, and so does a
    // missing SHELL.
    QTest::newRow("dash") << u"/bin/dash"_s << QStringList() << u"~/.profile"_s << posix;
    QTest::newRow("no SHELL") << QString() << QStringList() << u"~/.profile"_s << posix;
}

void CLIInstallViewTest::hintNamesTheLoginShellsFile()
{
    QFETCH(QString, shell);
    QFETCH(QStringList, homeFiles);
    QFETCH(QString, file);
    QFETCH(QString, line);
    // The start files must exist before the card is built, as the choice for bash depends on them.
    for (const QString &name : homeFiles)
        QVERIFY(writeFileAtomically(m_home->path() + u'/' + name, "# start file\n"));
    // The null string of the "no SHELL" row stands for an unset variable, which is not the same as
    // one set to an empty value.
    if (shell.isNull())
        qunsetenv("SHELL");
    else
        qputenv("SHELL", QFile::encodeName(shell));
    // The choice is checked twice: here with the shell and home folder passed in, and below
    // through a card that has to find them in the environment.
    QCOMPARE(CLIInstallView::shellStartFile(shell, m_home->path()), (CLIInstallView::ShellStartFile{file, line}));

    const std::unique_ptr<CLIInstallView> card = shownCard();
    QCOMPARE(plainText(card->hintLabel()),
             binFolder() + u" ist nicht im PATH. Füge diese Zeile in deine Shell-Config ("_s + file + u"):"_s);
    QCOMPARE(card->pathLineLabel()->text(), line);
    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    // The button copies the line on display, so with fish the clipboard holds the "set -gx" line
    // and not pathLine.
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
}

QTEST_MAIN(CLIInstallViewTest)
#include "tst_cliinstallview.moc"
