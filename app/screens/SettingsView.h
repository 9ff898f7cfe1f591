#pragma once
#include "app/model/AppContext.h"
#include "app/kit/Symbol.h"
#include "app/model/CLIInstaller.h"
#include "app/screens/TranslationSettingsView.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tsn {
class CLIInstallView;
class SettingsGridLayout;
class SettingsSectionCard;
class SettingsStepper;
class SettingsToggleRow;
class SettingsValueRow;

// The settings page: a vertically scrolling grid of seven cards in one or two columns
// ("Allgemein", "App Store Connect", "tessarin CLI", "Screenshots", "Marketing-Bilder",
// "Datenschutz", "Info"). Every control writes its setting into the model's settings at
// once; showing the page writes nothing and sends no usage event. The page keeps no
// copies of settings; its own state (the translation check) starts afresh with every
// page, which is why the root view builds a new one each time the section is shown.
// The context's model and telemetry must outlive the page. GUI thread only.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // What the "Info" card shows of the running program.
    struct ProgramInfo {
        QString name;
        QString version;
        QString build;
        QString bundleIdentifier; // empty when the program has none
        QString copyright;
    };

    struct Options {
        ProgramInfo info;
        QString cliBundleCopy = CLIInstaller::defaultBundleCopy();
        TranslationProbes probes;
    };

    static constexpr int minimumWorkers = 1;
    static constexpr int maximumWorkers = 6;

    SettingsView(const AppContext &context, Options options, QWidget *parent = nullptr);

    // The columns the grid shows now.
    int columnCount() const;

    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *grid() const { return m_grid; }
    // The cards in their order.
    const QList<SettingsSectionCard *> &cards() const { return m_cards; }

    SettingsValueRow *projectsRootRow() const { return m_projectsRoot; }
    QPushButton *onboardingButton() const { return m_onboarding; }
    QComboBox *versionPicker() const { return m_versionPicker; }
    SettingsToggleRow *confirmUploadRow() const { return m_confirmUpload; }
    SettingsToggleRow *preloadRow() const { return m_preload; }
    CLIInstallView *cliCard() const { return m_cli; }
    SettingsStepper *workersStepper() const { return m_workers; }
    TranslationSettingsView *translation() const { return m_translation; }
    SettingsToggleRow *telemetryRow() const { return m_telemetry; }
    SettingsValueRow *programRow() const { return m_program; }
    SettingsValueRow *versionRow() const { return m_version; }
    SettingsValueRow *bundleIDRow() const { return m_bundleID; }
    QPushButton *aboutButton() const { return m_about; }
    QLabel *copyrightLabel() const { return m_copyright; }

protected:
    void changeEvent(QEvent *event) override;

private:
    SettingsSectionCard *addCard(const QString &title, Symbol icon);
    void buildGeneral();
    void buildAppStoreConnect();
    void buildScreenshots();
    void buildPrivacy();
    void buildInfo();
    void applyTheme();

    AppContext m_context;
    Options m_options;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    SettingsGridLayout *m_layout = nullptr;
    QList<SettingsSectionCard *> m_cards;

    SettingsValueRow *m_projectsRoot = nullptr;
    QPushButton *m_onboarding = nullptr;
    QComboBox *m_versionPicker = nullptr;
    SettingsToggleRow *m_confirmUpload = nullptr;
    SettingsToggleRow *m_preload = nullptr;
    CLIInstallView *m_cli = nullptr;
    SettingsStepper *m_workers = nullptr;
    TranslationSettingsView *m_translation = nullptr;
    SettingsToggleRow *m_telemetry = nullptr;
    SettingsValueRow *m_program = nullptr;
    SettingsValueRow *m_version = nullptr;
    SettingsValueRow *m_bundleID = nullptr;
    QPushButton *m_about = nullptr;
    QLabel *m_copyright = nullptr;
};

} // namespace tsn
