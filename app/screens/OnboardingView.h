#pragma once
#include "app/kit/Symbol.h"
#include "app/model/CLIInstaller.h"

#include <QSize>
#include <QWidget>
#include <array>
#include <optional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tsn {
class AppModel;
class CLIInstallView;
class Desktop;
class GlassCard;
class StepIndicator;
class SummaryRow;
class Switch;
class SymbolView;
class SymbolLabel;

// The first-run wizard, shown in a sheet of sheetSize: welcome, projects folder, App
// Store Connect key with the preload switch, the command-line tool, and a summary. Every
// value is written the moment it is edited: the projects folder and the preload switch
// into the settings, the key fields into the credentials in memory (the Keychain only
// on "In Keychain speichern"). "Überspringen" on every step and "Fertig" on the last
// complete the onboarding through the model, which closes the sheet and starts the
// first scan. Moving between steps validates and saves nothing. "Weiter" or "Fertig" is
// the default button of the sheet, so Return triggers it on every page. The welcome page
// tells why the wizard is back when the settings could not be read (the model's notices
// of files set aside). `model` and `desktop` must outlive the view. GUI thread only.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    enum class Step { Welcome = 0, Projects = 1, AppStoreConnect = 2, Cli = 3, Done = 4 };
    Q_ENUM(Step)
    // The steps in their order: the indicator and the navigation follow it.
    static constexpr std::array<Step, 5> steps{Step::Welcome, Step::Projects, Step::AppStoreConnect, Step::Cli,
                                               Step::Done};
    // The step of a raw value; nothing outside 0 to 4.
    static std::optional<Step> stepFromRawValue(int rawValue);

    static constexpr QSize sheetSize{760, 600};
    static constexpr int maximumPageWidth = 620;

    // `cliBundleCopy` is the tool the command-line page offers to install.
    OnboardingView(AppModel &model, Desktop &desktop, QString cliBundleCopy = CLIInstaller::defaultBundleCopy(),
                   QWidget *parent = nullptr);

    Step step() const { return m_step; }
    // Moves `distance` steps (+1 or −1) through the list; nothing beyond its ends. The
    // focused field gives up the focus first, so that no field goes on editing.
    void move(int distance);
    // The chooser of the projects folder (folders only), window-modal; a chosen folder
    // becomes the projects folder at once. It starts in the projects folder ("~"
    // expanded), or in the home folder when that folder is missing.
    QFileDialog *chooseProjectsFolder();
    // The key-file chooser of the key page; a chosen file fills the key path (and an
    // empty key ID) in memory.
    QFileDialog *chooseKeyFile();

    StepIndicator *stepIndicator() const { return m_indicator; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *backButton() const { return m_back; }
    // "Weiter", or "Fertig" on the last step.
    QPushButton *nextButton() const { return m_next; }
    QScrollArea *pageArea() const { return m_scroll; }
    QWidget *page(Step step) const { return m_pages[size_t(step)]; }
    // The files set aside, on the welcome page; hidden while there is none.
    QLabel *setAsideLabel() const { return m_setAside; }

    QLineEdit *projectsRootField() const { return m_projectsRoot; }
    QPushButton *chooseFolderButton() const { return m_chooseFolder; }
    GlassCard *keyCard() const { return m_keyCard; }
    QLineEdit *p8PathField() const { return m_p8Path; }
    QPushButton *chooseKeyButton() const { return m_chooseKey; }
    QLineEdit *keyIDField() const { return m_keyID; }
    QLineEdit *issuerIDField() const { return m_issuerID; }
    QPushButton *saveButton() const { return m_save; }
    SymbolLabel *configuredMark() const { return m_configured; }
    QLabel *saveErrorLabel() const { return m_saveError; }
    // "Wo finde ich das?"; null when the address cannot be formed.
    QLabel *keysLink() const { return m_keysLink; }
    Switch *preloadSwitch() const { return m_preload; }
    CLIInstallView *cliCard() const { return m_cliCard; }
    SummaryRow *projectsSummary() const { return m_projectsSummary; }
    SummaryRow *connectionSummary() const { return m_connectionSummary; }

Q_SIGNALS:
    void stepChanged(tsn::OnboardingView::Step step);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeBottomBar();
    // A centred page that opens with a large symbol in the accent over a large title.
    QWidget *heroPage(Symbol symbol, const QString &title, QVBoxLayout *&layout);
    // A page of `spacing` that opens with a heading over a secondary text.
    QWidget *headedPage(Symbol symbol, const QString &title, const QString &text, int spacing, QVBoxLayout *&layout);
    QWidget *makeWelcomePage();
    QWidget *makeProjectsPage();
    QWidget *makeConnectionPage();
    QWidget *makeCliPage();
    QWidget *makeDonePage();

    void showStep();
    void saveCredentials();
    void updateCredentialActions();
    void updateSummary();
    void applyColours();

    AppModel &m_model;
    Desktop &m_desktop;
    QString m_cliBundleCopy;
    Step m_step = Step::Welcome;

    StepIndicator *m_indicator = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QScrollArea *m_scroll = nullptr;
    std::array<QWidget *, steps.size()> m_pages{};
    QList<QLabel *> m_secondaryTexts;
    QWidget *m_setAsideNote = nullptr;
    QLabel *m_setAside = nullptr;
    QList<SymbolView *> m_accentSymbols;

    QLineEdit *m_projectsRoot = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    GlassCard *m_keyCard = nullptr;
    QLineEdit *m_p8Path = nullptr;
    QPushButton *m_chooseKey = nullptr;
    QLineEdit *m_keyID = nullptr;
    QLineEdit *m_issuerID = nullptr;
    QPushButton *m_save = nullptr;
    SymbolLabel *m_configured = nullptr;
    QLabel *m_saveError = nullptr;
    QLabel *m_keysLink = nullptr;
    Switch *m_preload = nullptr;
    CLIInstallView *m_cliCard = nullptr;
    SummaryRow *m_projectsSummary = nullptr;
    SummaryRow *m_connectionSummary = nullptr;
};

} // namespace tsn
