/*
 * Leads the user through the first setup as a row of pages in one scroll area, with a step
 * indicator above and the back and next buttons below. All pages are built at once; move() changes
 * m_step and showStep() shows the page that belongs to it. The fields are bound to the settings
 * and credentials stores, so the pages hold no values of their own and the stores' signals bring
 * buttons, messages and summary up to date. Builders leave accent and secondary colours to
 * applyColours(), which therefore runs after the last of them. Skipping and finishing end in the
 * same completeOnboarding().
 */
#include "app/screens/OnboardingView.h"

#include "app/appstoreconnect/ASCCredentials.h"
#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/appstoreconnect/AppStoreConnectWebsite.h"
#include "app/appstoreconnect/KeyFileChooser.h"
#include "app/kit/Binding.h"
#include "app/kit/BoundLineEdit.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/GlassCard.h"
#include "app/kit/Labels.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/model/AppModel.h"
#include "app/model/SettingsStore.h"
#include "app/platform/Desktop.h"
#include "app/screens/CLIInstallView.h"
#include "app/screens/StepIndicator.h"
#include "app/screens/SummaryRow.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tsn {

namespace {

// The platform's standard padding around a bar.
constexpr int barPadding = 16;
constexpr int onboardingHeaderSpacing = 10;
constexpr int minimumHeaderGap = 16;
constexpr int pageMargin = 28;
constexpr int heroSymbolSize = 56;
constexpr int centredSpacing = 16;
constexpr int projectsSpacing = 14;
constexpr int connectionSpacing = 16;
constexpr int cliSpacing = 16;
constexpr int fieldRowSpacing = 10;
constexpr int switchLabelSpacing = 2;
constexpr int summarySpacing = 8;
constexpr int summaryPadding = 16;
constexpr qreal summaryRadius = 16;

// Sets no colour: a label that should look secondary has to be added to m_secondaryTexts by the
// caller, which applyColours() goes through.
QLabel *wrapped(const QString &text, const QFont &font, Qt::Alignment alignment, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

// A page: a column of the given spacing, filled by the caller.
QWidget *pageColumn(QVBoxLayout *&layout, int spacing)
{
    // Has no parent yet; the constructor puts the finished page into the column. The layout goes
    // back through the reference so that the caller can add its rows.
    auto *page = new QWidget;
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return page;
}

// The title of a page: its symbol and text in bold title-2 size.
SymbolLabel *heading(Symbol symbol, const QString &text, QWidget *page)
{
    auto *label = new SymbolLabel(symbol, text, page);
    label->setTextFont(Fonts::style(TextStyle::Title2, QFont::Bold));
    return label;
}

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(text), parent);
    // Return belongs to "Weiter" / "Fertig", also while this button has the focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Turns a number into a step, or into nothing outside 0 to steps.size() - 1, which is how move()
// notices both ends of the wizard. The number serves as an index, so steps has to list its values
// in the order of their raw values.
std::optional<OnboardingView::Step> OnboardingView::stepFromRawValue(int rawValue)
{
    // Tested as a signed number before the cast below, where -1 would become a huge index.
    if (rawValue < 0 || rawValue >= int(steps.size()))
        return std::nullopt;
    return steps[size_t(rawValue)];
}

// The order matters: the builders create the widgets and fill the colour lists, then the stores
// are connected, and the four calls at the end fill in what the builders left open. Moving one of
// those calls above the builders would make it use widgets that don't exist yet.
OnboardingView::OnboardingView(AppModel &model, Desktop &desktop, QString cliBundleCopy, QWidget *parent)
    : QWidget(parent), m_model(model), m_desktop(desktop), m_cliBundleCopy(std::move(cliBundleCopy))
{
    resize(sheetSize);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(makeHeader());
    frame->addWidget(new Divider(Qt::Horizontal, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so texts wrap to it; this goes with the
    // horizontal scroll bar being off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *area = new QWidget;
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    areaLayout->setSpacing(0);
    auto *column = new QWidget(area);
    column->setMaximumWidth(maximumPageWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    // Centred: the column takes the width up to its maximum, the sides share the rest.
    auto *centred = new QHBoxLayout;
    centred->setSpacing(0);
    centred->addStretch(0);
    centred->addWidget(column, 1);
    centred->addStretch(0);
    areaLayout->addLayout(centred);
    areaLayout->addStretch(1);
    // The order has to match the raw values of Step, because showStep() uses the step as an index
    // into this list. A new step needs an entry in steps and a page at the same place here.
    m_pages = {makeWelcomePage(), makeProjectsPage(), makeConnectionPage(), makeCliPage(), makeDonePage()};
    for (QWidget *page : m_pages) {
        // All pages share one column. A hidden widget takes no room in a box layout, so the page
        // on show starts at the top whichever step it belongs to.
        page->setParent(column);
        columnLayout->addWidget(page);
    }
    // Comes after the area has its layout: QScrollArea doesn't show a widget whose layout is added
    // after this call.
    m_scroll->setWidget(area);
    frame->addWidget(m_scroll, 1);

    frame->addWidget(new Divider(Qt::Horizontal, this));
    frame->addWidget(makeBottomBar());

    SettingsStore &settings = m_model.settings();
    ASCCredentialsStore &asc = m_model.asc();
    connect(&settings, &SettingsStore::projectsRootChanged, this, &OnboardingView::updateSummary);
    // Carries a change of the setting to the switch; the way back, from a click to the setting, is
    // connected in makeConnectionPage().
    connect(&settings, &SettingsStore::preloadStatusOnLaunchChanged, this,
            [this] { m_preload->setChecked(m_model.settings().preloadStatusOnLaunch()); });
    // The loop works because the six signals share one type. Both slots compute their result from
    // the whole store, so it doesn't matter which signal comes first or that one action may bring
    // several.
    for (const auto changed : {&ASCCredentialsStore::keyIDChanged, &ASCCredentialsStore::issuerIDChanged,
                               &ASCCredentialsStore::p8PathChanged, &ASCCredentialsStore::saveErrorChanged,
                               &ASCCredentialsStore::storedChanged, &ASCCredentialsStore::loaded}) {
        connect(&asc, changed, this, &OnboardingView::updateCredentialActions);
        connect(&asc, changed, this, &OnboardingView::updateSummary);
    }
    // The signals tell of later changes, so the present values are shown once by hand.
    updateCredentialActions();
    updateSummary();
    applyColours();
    showStep();
}

QWidget *OnboardingView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    row->setSpacing(onboardingHeaderSpacing);
    // Gets its number of steps from the same list that bounds move(), and its position from
    // showStep().
    m_indicator = new StepIndicator(int(steps.size()), header);
    m_skip = plainButton(QStringLiteral("Überspringen"), header);
    // A link-like button: text only, in the accent.
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    connect(m_skip, &QPushButton::clicked, this, [this] { m_model.completeOnboarding(); });
    row->addWidget(m_indicator, 1, Qt::AlignVCenter);
    row->addSpacing(minimumHeaderGap);
    row->addStretch(1);
    row->addWidget(m_skip, 0, Qt::AlignVCenter);
    return header;
}

QWidget *OnboardingView::makeBottomBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    m_back = plainButton(QStringLiteral("Zurück"), bar);
    // This is the class's own move(int), which hides QWidget::move(); it changes the page, not the
    // window's position.
    connect(m_back, &QPushButton::clicked, this, [this] { move(-1); });
    m_next = new QPushButton(QStringLiteral("Weiter"), bar);
    m_next->setAutoDefault(true);
    m_next->setDefault(true);
    connect(m_next, &QPushButton::clicked, this, [this] {
        // Looks at the step at the time of the click, so one button both leads on and finishes. On
        // the last page move(+1) would do nothing, as there is no step after it.
        if (m_step == Step::Done)
            m_model.completeOnboarding();
        else
            move(+1);
    });
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_next);
    return bar;
}

// Starts a centred page with a large symbol over its title. The symbol gets no colour here but is
// noted in m_accentSymbols, and the caller adds the rest through `layout`.
QWidget *OnboardingView::heroPage(Symbol symbol, const QString &title, QVBoxLayout *&layout)
{
    QWidget *page = pageColumn(layout, centredSpacing);
    auto *icon = new SymbolView(symbol, QColor(), Symbols::sizeFor(Fonts::system(heroSymbolSize)), page);
    m_accentSymbols << icon;
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(
        wrapped(title, Fonts::style(TextStyle::LargeTitle, QFont::Bold), Qt::AlignHCenter, page));
    return page;
}

// Starts a page with a heading and an explaining text below it. The text is noted in
// m_secondaryTexts for its colour; `spacing` also holds between the rows the caller adds later.
QWidget *OnboardingView::headedPage(Symbol symbol, const QString &title, const QString &text, int spacing,
                                    QVBoxLayout *&layout)
{
    QWidget *page = pageColumn(layout, spacing);
    layout->addWidget(heading(symbol, title, page));
    QLabel *label = wrapped(text, Fonts::style(TextStyle::Body), Qt::AlignLeft, page);
    m_secondaryTexts << label;
    layout->addWidget(label);
    return page;
}

QWidget *OnboardingView::makeWelcomePage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = heroPage("camera.aperture", QStringLiteral("Willkommen bei Tessarin Studio"), layout);
    QLabel *lead = wrapped(QStringLiteral("Verwalte Medien und App-Store-Metadaten für alle deine Xcode-Projekte an "
                                          "einem Ort, mit fastlane und der App-Store-Connect-API darunter."),
                           Fonts::style(TextStyle::Body), Qt::AlignHCenter, page);
    QLabel *note = wrapped(QStringLiteral("Projekt-Setups sind unterschiedlich, das ist okay: fastlane, Varianten und "
                                          "Sprachen erkennt die App je Projekt automatisch."),
                           Fonts::style(TextStyle::Callout), Qt::AlignHCenter, page);
    m_secondaryTexts << lead << note;
    layout->addWidget(lead);
    layout->addWidget(note);

    // Why the wizard is back: the settings file could not be read.
    m_setAsideNote = new SurfaceWidget(SurfaceStyle::inlineFill(10, false), page);
    auto *row = new QHBoxLayout(m_setAsideNote);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new SymbolView("exclamationmark.triangle.fill", Colors::orange(), 14, m_setAsideNote), 0,
                   Qt::AlignTop);
    m_setAside = wrapped(QString(), Fonts::style(TextStyle::Callout), Qt::AlignLeft, m_setAsideNote);
    row->addWidget(m_setAside, 1);
    layout->addWidget(m_setAsideNote);
    // Runs once below and again at each change, since notices may be there before the wizard is
    // built. Several notices are joined one to a line; with none the whole box is hidden, not just
    // its text.
    const auto showNotices = [this] {
        const QStringList &notices = m_model.setAsideNotices();
        m_setAside->setText(Labels::boundedMessage(notices.join(u'\n')));
        m_setAsideNote->setVisible(!notices.isEmpty());
    };
    connect(&m_model, &AppModel::setAsideNoticesChanged, this, showNotices);
    showNotices();
    return page;
}

QWidget *OnboardingView::makeProjectsPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = headedPage("camera.metering.matrix", QStringLiteral("Wo liegen deine Projekte?"),
                               QStringLiteral("Dieser Ordner wird nach Xcode-Projekten durchsucht."), projectsSpacing,
                               layout);
    SettingsStore &settings = m_model.settings();
    // The binding names getter, setter and change signal of the setting. A folder picked in
    // chooseProjectsFolder() is therefore written to the setting alone and reaches this field from
    // there.
    m_projectsRoot = boundLineEdit(Binding<QString>::of(&settings, &SettingsStore::projectsRoot,
                                                        &SettingsStore::setProjectsRoot,
                                                        &SettingsStore::projectsRootChanged),
                                   QStringLiteral("~/workspace"), page);
    m_chooseFolder = plainButton(QStringLiteral("Ordner wählen…"), page);
    connect(m_chooseFolder, &QPushButton::clicked, this, &OnboardingView::chooseProjectsFolder);
    auto *row = new QHBoxLayout;
    row->setSpacing(fieldRowSpacing);
    row->addWidget(m_projectsRoot, 1);
    row->addWidget(m_chooseFolder);
    layout->addLayout(row);
    return page;
}

// Builds the key card and the preload switch. What can be saved, whether the key counts as stored
// and which error is shown is left to updateCredentialActions(), which the constructor calls once
// the page is there.
QWidget *OnboardingView::makeConnectionPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = headedPage(
        "person.badge.key.fill", QStringLiteral("App Store Connect einrichten"),
        QStringLiteral("Für Status, Download und Upload. Du kannst das auch später in den Einstellungen machen."),
        connectionSpacing, layout);

    ASCCredentialsStore &asc = m_model.asc();
    m_keyCard = new GlassCard(QStringLiteral("API-Key (.p8) hinterlegen"), "key.fill", nullptr, page);
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(fieldRowSpacing);
    fields->setVerticalSpacing(fieldRowSpacing);
    // The three fields work on the store itself, which is why saveCredentials() passes no values
    // along.
    m_p8Path = boundLineEdit(Binding<QString>::of(&asc, &ASCCredentialsStore::p8Path, &ASCCredentialsStore::setP8Path,
                                                  &ASCCredentialsStore::p8PathChanged),
                             QStringLiteral("AuthKey_XXXX.p8"), m_keyCard);
    m_chooseKey = plainButton(QStringLiteral("Wählen…"), m_keyCard);
    connect(m_chooseKey, &QPushButton::clicked, this, &OnboardingView::chooseKeyFile);
    m_keyID = boundLineEdit(Binding<QString>::of(&asc, &ASCCredentialsStore::keyID, &ASCCredentialsStore::setKeyID,
                                                 &ASCCredentialsStore::keyIDChanged),
                            QStringLiteral("z. B. ABCDE12345"), m_keyCard);
    m_issuerID = boundLineEdit(Binding<QString>::of(&asc, &ASCCredentialsStore::issuerID,
                                                    &ASCCredentialsStore::setIssuerID,
                                                    &ASCCredentialsStore::issuerIDChanged),
                               QStringLiteral("xxxxxxxx-xxxx-…"), m_keyCard);
    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(fieldRowSpacing);
    pathRow->addWidget(m_p8Path, 1);
    pathRow->addWidget(m_chooseKey);
    fields->addWidget(Labels::plain(QStringLiteral("p8-Datei"), m_keyCard), 0, 0);
    fields->addLayout(pathRow, 0, 1);
    fields->addWidget(Labels::plain(QStringLiteral("Key-ID"), m_keyCard), 1, 0);
    fields->addWidget(m_keyID, 1, 1);
    fields->addWidget(Labels::plain(QStringLiteral("Issuer-ID"), m_keyCard), 2, 0);
    fields->addWidget(m_issuerID, 2, 1);
    fields->setColumnStretch(1, 1);
    m_keyCard->contentLayout()->addLayout(fields);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(fieldRowSpacing);
    m_save = plainButton(QStringLiteral("In Keychain speichern"), m_keyCard);
    connect(m_save, &QPushButton::clicked, this, &OnboardingView::saveCredentials);
    m_configured = new SymbolLabel("checkmark.circle.fill", QStringLiteral("hinterlegt"), m_keyCard);
    // A failed save is told beside the button; the values stay in memory as typed.
    m_saveError = wrapped(QString(), Fonts::style(TextStyle::Caption), Qt::AlignLeft | Qt::AlignVCenter, m_keyCard);
    m_saveError->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    actions->addWidget(m_save, 0, Qt::AlignVCenter);
    actions->addWidget(m_configured, 0, Qt::AlignVCenter);
    actions->addWidget(m_saveError, 1, Qt::AlignVCenter);
    // Takes the room only while the message is hidden; a shown message has it all.
    actions->addStretch(0);
    // Without a valid address there is no link at all, and applyColours() tests the pointer before
    // it sets the text.
    if (AppStoreConnectWebsite::apiKeysPage().isValid()) {
        m_keysLink = new QLabel(m_keyCard);
        m_keysLink->setTextFormat(Qt::RichText);
        m_keysLink->setFont(Fonts::style(TextStyle::Caption));
        m_keysLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(m_keysLink, &QLabel::linkActivated, this,
                [this] {
                    // Opens the page asked for anew and not the address in the link's text. If the
                    // desktop can't open it, the message appears at the link.
                    const QUrl page = AppStoreConnectWebsite::apiKeysPage();
                    if (!m_desktop.openUrl(page))
                        ClickNotice::show(m_keysLink, Desktop::cannotOpenMessage(page));
                });
        actions->addWidget(m_keysLink, 0, Qt::AlignVCenter);
    }
    m_keyCard->contentLayout()->addLayout(actions);
    layout->addWidget(m_keyCard);

    // The preload switch, labelled by its title over a caption.
    auto *preloadRow = new QHBoxLayout;
    preloadRow->setSpacing(fieldRowSpacing);
    auto *labels = new QVBoxLayout;
    labels->setSpacing(switchLabelSpacing);
    labels->addWidget(wrapped(QStringLiteral("Beim Start alles vorab laden"), Fonts::style(TextStyle::Body),
                              Qt::AlignLeft, page));
    QLabel *caption = wrapped(QStringLiteral("Status und lokale Medien-Infos für alle Projekte. Aus bedeutet: erst beim "
                                             "Öffnen eines Projekts. Der Screenshot-Download aus ASC bleibt immer ein "
                                             "eigener Klick."),
                              Fonts::style(TextStyle::Caption), Qt::AlignLeft, page);
    m_secondaryTexts << caption;
    labels->addWidget(caption);
    m_preload = new Switch(page);
    // The start value comes from the setting. After that a click writes the setting, and the
    // setting's change signal in the constructor sets the switch.
    m_preload->setChecked(m_model.settings().preloadStatusOnLaunch());
    connect(m_preload, &Switch::clicked, this, [this](bool on) { m_model.settings().setPreloadStatusOnLaunch(on); });
    preloadRow->addLayout(labels, 1);
    preloadRow->addWidget(m_preload, 0, Qt::AlignVCenter);
    layout->addLayout(preloadRow);
    return page;
}

// The card is hidden until its step is reached, and it checks the installed tool in its
// showEvent(). So the check starts when the user gets to this page, and again on each return to
// it. The card also sets its own colours and needs no entry in the lists of applyColours().
QWidget *OnboardingView::makeCliPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = pageColumn(layout, cliSpacing);
    layout->addWidget(heading("terminal.fill", QStringLiteral("tessarin CLI installieren"), page));
    m_cliCard = new CLIInstallView(m_cliBundleCopy, page);
    layout->addWidget(m_cliCard);
    return page;
}

QWidget *OnboardingView::makeDonePage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = heroPage("checkmark.seal.fill", QStringLiteral("Alles bereit"), layout);
    auto *summary = new SurfaceWidget(SurfaceStyle::glass(summaryRadius), page);
    auto *rows = new QVBoxLayout(summary);
    rows->setContentsMargins(summaryPadding, summaryPadding, summaryPadding, summaryPadding);
    rows->setSpacing(summarySpacing);
    // Both rows begin with a title alone; updateSummary() gives them their values.
    m_projectsSummary = new SummaryRow(QStringLiteral("Projekte-Ordner"), summary);
    m_connectionSummary = new SummaryRow(QStringLiteral("App Store Connect"), summary);
    rows->addWidget(m_projectsSummary);
    rows->addWidget(m_connectionSummary);
    layout->addWidget(summary);
    QLabel *note = wrapped(QStringLiteral("Mit Fertig werden deine Projekte gescannt."), Fonts::style(TextStyle::Callout),
                           Qt::AlignHCenter, page);
    m_secondaryTexts << note;
    layout->addWidget(note);
    return page;
}

// Goes `distance` steps forward or back and ignores a move past either end. stepChanged comes
// last, so a listener already finds the new page, buttons and indicator in place.
void OnboardingView::move(int distance)
{
    const std::optional<Step> target = stepFromRawValue(int(m_step) + distance);
    if (!target)
        return;
    // No field goes on editing on a page that is no longer shown.
    if (QWidget *focused = window()->focusWidget())
        focused->clearFocus();
    m_step = *target;
    showStep();
    Q_EMIT stepChanged(m_step);
}

QFileDialog *OnboardingView::chooseProjectsFolder()
{
    // A stored "~/workspace" has to be expanded first, as Qt's file classes don't know the tilde.
    // If the result is no existing folder, the dialog starts in the home folder.
    const QString folder = expandTilde(m_model.settings().projectsRoot());
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
    auto *dialog = new QFileDialog(this, QStringLiteral("Projekte-Ordner wählen"), start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        // Cancelling emits no fileSelected, so the setting stays as it was. cleanPath() drops a
        // trailing slash and doubled ones: "/work//dev/" is stored as "/work/dev". The field and
        // the summary follow through projectsRootChanged.
        if (!path.isEmpty())
            m_model.settings().setProjectsRoot(QDir::cleanPath(path));
    });
    // Returns at once; the choice arrives later through the connection above. The dialog deletes
    // itself on closing, so the returned pointer must not be used after that.
    dialog->open();
    return dialog;
}

QFileDialog *OnboardingView::chooseKeyFile() { return openKeyFileChooser(m_model.asc(), this); }

// Puts everything that depends on m_step in line with it: the one visible page, the indicator and
// the two buttons. It changes no state, so the constructor can call it for the first page and
// move() for later ones.
void OnboardingView::showStep()
{
    for (const Step step : steps)
        m_pages[size_t(step)]->setVisible(step == m_step);
    m_indicator->setCurrent(int(m_step));
    m_back->setVisible(m_step != Step::Welcome);
    m_next->setText(m_step == Step::Done ? QStringLiteral("Fertig") : QStringLiteral("Weiter"));
    // The pages share one scroll area, so without this a page would open at the position the last
    // one was scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
}

void OnboardingView::saveCredentials()
{
    // A failure comes back as the store's saveError(), shown beside the button.
    m_model.asc().save();
}

// Brings the save button, the "hinterlegt" mark and the error line in step with the store. Since
// this runs at each change of a field, the button comes on as soon as both IDs hold text and goes
// off when one is emptied.
void OnboardingView::updateCredentialActions()
{
    const ASCCredentialsStore &asc = m_model.asc();
    m_save->setEnabled(!asc.keyID().isEmpty() && !asc.issuerID().isEmpty());
    // "hinterlegt" promises that the next start finds the key: only what the Keychain
    // holds, not values typed and not saved, nor those a failed save left in memory.
    m_configured->setVisible(asc.isStored());
    m_saveError->setText(Labels::boundedMessage(asc.saveError()));
    // Hidden without an error, so that the stretch in the row can take its place.
    m_saveError->setVisible(!asc.saveError().isEmpty());
}

void OnboardingView::updateSummary()
{
    const SettingsStore &settings = m_model.settings();
    const ASCCredentialsStore &asc = m_model.asc();
    // The first argument tells whether the row counts as done, the second is the text beside it:
    // an empty folder setting leaves the row open.
    m_projectsSummary->setEntry(!settings.projectsRoot().isEmpty(), settings.projectsRoot());
    // The same rule as "hinterlegt" on the key page.
    const QString value = asc.isStored()       ? QStringLiteral("API-Key hinterlegt")
                          : asc.isConfigured() ? QStringLiteral("nicht in der Keychain gespeichert")
                                               : QStringLiteral("noch nicht eingerichtet");
    // Values that are typed but not yet saved give "nicht in der Keychain gespeichert", and the
    // row stays open until the store reports them as stored.
    m_connectionSummary->setEntry(asc.isStored(), value);
}

void OnboardingView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// Sets the colours that the widgets keep as fixed values, so it has to run again after a palette
// change. It reaches widgets from the header, the pages and the bottom bar, all of which must
// exist by then.
void OnboardingView::applyColours()
{
    const QColor accent = Colors::accent(this);
    // as_const keeps the loop from detaching the list, which a range-for over a non-const Qt
    // container can do.
    for (QLabel *text : std::as_const(m_secondaryTexts))
        Labels::setColour(text, Colors::secondaryLabel(this));
    for (SymbolView *symbol : std::as_const(m_accentSymbols))
        symbol->setColour(accent);
    m_configured->setColour(accent);
    Labels::setColour(m_saveError, Colors::red());
    // Rich text takes its link colour when the text is set.
    if (m_keysLink)
        m_keysLink->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2\">Wo finde ich das?</a>")
                                .arg(AppStoreConnectWebsite::apiKeysPage().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                     accent.name()));
    m_preload->setTint(accent);
    ButtonColours::set(m_skip, QColor(), accent);
    ButtonColours::prominent(m_next);
}

} // namespace tsn
