#pragma once
#include "app/model/CLIInstaller.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace tsn {
class PlainSymbolButton;
class SymbolView;

// The card of the command-line tool: whether `tessarin` is installed in ~/.local/bin and
// current, one button that installs, updates or installs it again, and, while that
// folder is not on the search path, the line that puts it there, in the start file of
// the user's own login shell, with a copy button. Each card owns its installer (made over `bundleCopy`, the tool the
// application carries) and checks again every time it comes into view; it takes nothing
// from its host and writes no settings. GUI thread only.
class CLIInstallView : public QWidget {
    Q_OBJECT
public:
    // The line that puts ~/.local/bin on the search path, whatever the hint's path: for
    // the shells that read sh's syntax, and for fish.
    static inline const QString pathLine = QStringLiteral("export PATH=\"$HOME/.local/bin:$PATH\"");
    static inline const QString fishPathLine = QStringLiteral("set -gx PATH $HOME/.local/bin $PATH");

    // The start file of a login shell, as the hint names it, and the line for it.
    struct ShellStartFile {
        QString file; // "~/.zshrc"
        QString line;
        bool operator==(const ShellStartFile &) const = default;
    };
    // For the login shell `shell` (the path in $SHELL, judged by its name) and the home
    // folder `home`: zsh reads ~/.zshrc; bash ~/.bashrc, or ~/.bash_profile where only
    // that one is there (a login shell's, as terminals on macOS start); fish its
    // ~/.config/fish/config.fish with a line of its own syntax; any other shell, or none,
    // ~/.profile. The shell the agents start through (LoginShell) reads the file named
    // for zsh, bash and sh as the user's terminal does.
    static ShellStartFile shellStartFile(const QString &shell, const QString &home);

    explicit CLIInstallView(QString bundleCopy = CLIInstaller::defaultBundleCopy(), QWidget *parent = nullptr);

    CLIInstaller &installer() { return m_installer; }

    // The start file and line of the user's login shell ($SHELL).
    ShellStartFile userShellStartFile() const;
    // Clears the clipboard, then puts the line of the user's shell on it as plain text.
    void copyPathLine();

    QLabel *descriptionLabel() const { return m_description; }
    SymbolView *stateIcon() const { return m_stateIcon; }
    QLabel *stateLabel() const { return m_stateText; }
    QPushButton *actionButton() const { return m_action; }
    // The hint below the status row (the warning and the shell line), shown while the
    // tool can be installed and ~/.local/bin is not on the search path.
    QWidget *hint() const { return m_hint; }
    QLabel *hintLabel() const { return m_hintText; }
    QLabel *pathLineLabel() const { return m_pathLine; }
    PlainSymbolButton *copyButton() const { return m_copy; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showState();
    void showPathHint();
    void applyColours();

    CLIInstaller m_installer;
    QLabel *m_description = nullptr;
    QWidget *m_statusRow = nullptr;
    SymbolView *m_stateIcon = nullptr;
    QLabel *m_stateText = nullptr;
    QPushButton *m_action = nullptr;
    QWidget *m_hint = nullptr;
    SymbolView *m_hintIcon = nullptr;
    QLabel *m_hintText = nullptr;
    QWidget *m_lineBox = nullptr;
    QLabel *m_pathLine = nullptr;
    PlainSymbolButton *m_copy = nullptr;
    QVariantAnimation *m_fade = nullptr;
};

} // namespace tsn
