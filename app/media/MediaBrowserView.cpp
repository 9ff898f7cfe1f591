/*
 * Builds the media browser page around a model it owns: a header bar of actions above a scrolling
 * column with status lines, an optional banner, a matrix card and, last, the library of the
 * selected language or a placeholder. Control runs in a circle: a click calls the model or starts
 * a run, the signals of the model come back to the update methods, and these read the current
 * state afresh instead of taking it from the signal. Transfers report through messages shared
 * across projects, so texts are filtered by project id. Questions and sheets open without
 * blocking, and their answers arrive through callbacks.
 */
#include "app/media/MediaBrowserView.h"

#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/kit/Colors.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/PlaceholderPane.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/SurfaceWidget.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/marketing/MarketingRunModel.h"
#include "app/media/CompletenessMatrixCard.h"
#include "app/media/LibraryOverview.h"
#include "app/media/ScreenshotPreviewSheet.h"
#include "app/media/ScreenshotTransferRuns.h"
#include "app/media/StagingPreviewSheet.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/UploadMenuButton.h"
#include "app/model/AppModel.h"
#include "app/runs/LaneRunModel.h"
#include "app/runs/RunCenter.h"
#include "app/platform/Desktop.h"
#include "core/LocaleDisplayName.h"
#include "core/UserDefaults.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/runs/ActivitySpinner.h"

namespace tsn {

namespace {

// The header bar, the status strip and the banner share this left and right margin, so their
// contents line up.
constexpr int sidePadding = 16;

using Field = StoreMessages::Field;

// One notice of the status strip: a symbol and a text in one colour, wrapping and growing.
QWidget *statusLine(const QString &name, Symbol symbol, const QColor &colour, const QString &text)
{
    auto *line = new SymbolLabel(symbol, Labels::boundedMessage(text));
    line->setObjectName(name);
    line->setTextFont(Fonts::style(TextStyle::Caption));
    line->setColour(colour);
    line->textLabel()->setWordWrap(true);
    // Selectable by mouse, so the user can copy an error text out of the strip.
    line->textLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

// The thin vertical rule between groups of the header bar.
class HeaderSeparator : public QWidget {
public:
    using QWidget::QWidget;
    // A plain QWidget without a layout has no valid size hint. This one gives the layout a width
    // of 1 and a height of 22 to work with.
    QSize sizeHint() const override { return QSize(1, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = Colors::secondaryLabel(this);
        // This replaces whatever alpha the colour came with; it does not multiply it. The colour
        // is fetched at each paint and not stored.
        colour.setAlphaF(0.22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The radius is half of the width of 1, so the ends of the rule come out round.
        painter.drawRoundedRect(QRectF(rect()), 0.5, 0.5);
    }
};

} // namespace

// The order inside matters. The widgets are built first, then the signals are connected, and the
// update methods run last, because those use the widgets and the button table without checking
// them. The model has this view as its Qt parent and is deleted with it. Both runs and desktop may
// be null: the methods that need them test for that.
MediaBrowserView::MediaBrowserView(AppModel &model, RunCenter *runs, Desktop *desktop, XcodeProject project,
                                   std::optional<AppPlatform> platform, QWidget *scrollAwayHeader,
                                   QWidget *stickyTabBar, QWidget *parent)
    : QWidget(parent), m_model(model), m_runs(runs), m_desktop(desktop),
      m_browser(new MediaBrowserModel(model.marketingRun(), model.notifications(), model.settings().defaults(),
                                      std::move(project), platform, this))
{
    // Sheets are made through this stored function, which updateComposer calls and which may
    // return null. The inner parent is the one handed over with the call, not the constructor
    // argument of the same name.
    m_composerFactory = [this](const ComposerSheetRequest &request, QWidget *parent) {
        return marketingComposerSheet(m_model, request, parent);
    };
    // One cache serves the library grid, the preview sheet and the staging sheet, so an image
    // decoded for one can be reused by the others.
    m_thumbnails = new ThumbnailCache(ThumbnailCache::defaultBudget, this);
    QWidget *sticky = ProjectScroll::stickyBars(stickyTabBar, buildHeaderBar());

    auto *content = new QWidget;
    // The order of this column is relied on later. After the constructor's first steps it holds
    // the status strip at 0, the matrix at 1 and the stretch at 2. With banner and library added
    // it reads status 0, banner 1, matrix 2, library 3, stretch 4. A new permanent widget must
    // keep the status strip first and the stretch last.
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);

    m_status = new QWidget;
    auto *statusRows = new QVBoxLayout(m_status);
    statusRows->setContentsMargins(sidePadding, 10, sidePadding, 10);
    statusRows->setSpacing(10);
    m_content->addWidget(m_status);
    m_matrix = new CompletenessMatrixCard(*m_browser);
    m_content->addWidget(m_matrix);
    // Takes up the spare height under a short page. updateLibrary inserts just before the last
    // item, so nothing may be appended after this stretch.
    m_content->addStretch(1);

    m_scroll = new ProjectScroll(scrollAwayHeader, sticky, content, this);
    // Thumbnails scrolled out of view no longer wait for their images.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The cast gives null while a placeholder is on show, and scrolling then has nothing to
        // do.
        if (auto *library = qobject_cast<LibraryOverview *>(m_library))
            library->refreshWanted();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_reloadNotice = new ReloadNoticeOverlay(this, m_scroll->header());

    MediaBrowserModel *b = m_browser;
    // Each of these can change the list of languages, the chosen one or its number of images. The
    // picker, the buttons and the choice between library and placeholder all depend on that.
    for (auto signal : {&MediaBrowserModel::countsChanged, &MediaBrowserModel::metadataLocaleListChanged,
                        &MediaBrowserModel::selectedLocaleChanged}) {
        connect(b, signal, this, &MediaBrowserView::updatePicker);
        connect(b, signal, this, &MediaBrowserView::updateHeader);
        connect(b, signal, this, &MediaBrowserView::updateLibrary);
    }
    // libraryChanged is connected here, in the next loop and again for the open preview.
    // Connections run in the order they were made, so one emission refreshes the library first,
    // then the buttons, then the preview sheet.
    for (auto signal : {&MediaBrowserModel::libraryChanged, &MediaBrowserModel::panoramasChanged})
        connect(b, signal, this, &MediaBrowserView::updateLibrary);
    for (auto signal : {&MediaBrowserModel::libraryChanged, &MediaBrowserModel::stagingCountChanged,
                        &MediaBrowserModel::selectionModeChanged, &MediaBrowserModel::showOriginalsChanged})
        connect(b, signal, this, &MediaBrowserView::updateHeader);
    connect(b, &MediaBrowserModel::busyChanged, this, &MediaBrowserView::updateBusy);
    connect(b, &MediaBrowserModel::scanProgressChanged, this, &MediaBrowserView::updateBusy);
    connect(b, &MediaBrowserModel::statusMessageChanged, this, &MediaBrowserView::updateStatus);
    connect(b, &MediaBrowserModel::transferErrorChanged, this, &MediaBrowserView::updateStatus);
    connect(b, &MediaBrowserModel::importNoticeChanged, this, &MediaBrowserView::updateStatus);
    connect(b, &MediaBrowserModel::markedForDeleteChanged, this, &MediaBrowserView::updateHeader);
    // The model only records which image is to be deleted. The view asks the question and calls
    // back with the answer.
    connect(b, &MediaBrowserModel::pendingDeleteChanged, this, &MediaBrowserView::confirmPendingDelete);
    // The open sheet follows a new capture and every reload, never its own painting.
    connect(b, &MediaBrowserModel::stagingRefreshRequested, this, [this] {
        // The sheet deletes itself on closing and nothing here resets the member by hand, so the
        // member must be a pointer that turns null with its object.
        if (m_stagingSheet)
            m_stagingSheet->refresh();
    });
    connect(b, &MediaBrowserModel::capHintChanged, this, &MediaBrowserView::updateStatus);
    connect(b, &MediaBrowserModel::outsideNoticeChanged, this,
            [this] { m_reloadNotice->setText(m_browser->outsideNotice()); });
    connect(b, &MediaBrowserModel::selectionConflict, this, &MediaBrowserView::askAboutConflict);
    // Four parts read isFolderGone: the picker is disabled, the buttons are disabled except the
    // reload, the strip may gain a line, and the library may give way to a placeholder.
    connect(b, &MediaBrowserModel::folderGoneChanged, this, [this] {
        updatePicker();
        updateHeader();
        updateStatus();
        updateLibrary();
    });
    // The open preview follows what the library reading found: rewritten or deleted files.
    for (auto signal : {&MediaBrowserModel::libraryChanged, &MediaBrowserModel::folderGoneChanged}) {
        connect(b, signal, this, [this] {
            if (m_previewSheet)
                m_previewSheet->followDisk();
        });
    }
    // The messages belong to the whole application, so this also fires for transfers of other
    // projects. The strip filters those out, while the buttons need them, since a transfer
    // elsewhere disables the ones here.
    connect(&model.messages(), &StoreMessages::changed, this, [this](Field field) {
        if (field == Field::ScreenshotDownload || field == Field::ScreenshotDownloadError
            || field == Field::ScreenshotUpload || field == Field::ScreenshotUploadError
            || field == Field::ScreenshotUploadSuccess) {
            updateStatus();
            updateHeader();
        }
        // A download writes this library: the browser follows it once it has ended.
        if (field == Field::ScreenshotDownload)
            followDownload();
    });
    // The upload button is enabled only with a selection that is not empty, so the header follows
    // each change of it.
    connect(b, &MediaBrowserModel::selectionChanged, this, &MediaBrowserView::updateHeader);
    connect(b, &MediaBrowserModel::matrixChanged, this, &MediaBrowserView::updateMatrix);
    connect(b, &MediaBrowserModel::marketingHintChanged, this, &MediaBrowserView::updateBanner);
    connect(b, &MediaBrowserModel::showComposerChanged, this, &MediaBrowserView::updateComposer);
    connect(b, &MediaBrowserModel::previewChanged, this, &MediaBrowserView::updatePreview);
    // These decide whether the credentials count as configured, and with that whether the download
    // and upload buttons are visible at all.
    for (auto signal : {&ASCCredentialsStore::keyIDChanged, &ASCCredentialsStore::issuerIDChanged,
                        &ASCCredentialsStore::p8PathChanged, &ASCCredentialsStore::loaded})
        connect(&model.asc(), signal, this, &MediaBrowserView::updateHeader);

    // Nothing that happened before the connections above was heard, so each part is brought up to
    // date once by hand. followDownload comes first so that the model knows about a download
    // already running when the view is created. Composer, preview and delete question are left
    // out: they open on their signals alone.
    followDownload();
    updatePicker();
    updateHeader();
    updateBusy();
    updateStatus();
    updateBanner();
    updateMatrix();
    updateLibrary();
}

MediaBrowserView::~MediaBrowserView()
{
    if (m_composer)
        m_composer->disconnect(this);
    if (m_previewSheet)
        m_previewSheet->disconnect(this);
}

void MediaBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Only a show caused by the program, such as a change of tab, counts as coming into
    // view.
    if (event->spontaneous())
        return;
    // The first look reads the library; a view shown again (another tab was in front)
    // takes up what changed while it was out of sight.
    if (std::exchange(m_firstShow, false))
        m_browser->reload();
    // Called on the first show as well, after the reload, and matched by the call with false in
    // hideEvent.
    m_browser->setShown(true);
}

void MediaBrowserView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The same filter as in showEvent: minimising the window leaves the model marked as shown.
    if (!event->spontaneous())
        m_browser->setShown(false);
}

QAbstractButton *MediaBrowserView::button(const QString &name) const
{
    // Gives null for an unknown name and adds nothing to the table. updateHeader uses the index
    // operator instead, which would insert a null entry, so it relies on buildHeaderBar having
    // registered each name it asks for.
    return m_buttons.value(name);
}

// Creates a button, appends it to the bar and files it under its name. The order of the calls is
// therefore the order on screen, and the name is the key by which updateHeader finds the button
// again. Visibility and enabled state are not set here.
QAbstractButton *MediaBrowserView::addButton(const QString &name, const QString &text, Symbol symbol,
                                             const QString &help, bool iconOnly)
{
    auto *button = new QToolButton(m_headerBar);
    button->setText(text);
    button->setIcon(Symbols::icon(symbol, Colors::label(this), 16));
    button->setToolButtonStyle(iconOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // Without a help text the tooltip repeats the label. For an icon-only button that is the only
    // place where the label can be read.
    button->setToolTip(help.isEmpty() ? text : help);
    button->setAccessibleName(text);
    button->setMinimumHeight(26);
    m_headerBar->layout()->addWidget(button);
    m_buttons.insert(name, button);
    return button;
}

QWidget *MediaBrowserView::addSeparator()
{
    auto *separator = new HeaderSeparator(m_headerBar);
    // The cast holds because buildHeaderBar installs a FlowLayout before the first call. The rule
    // goes in through the layout's own method for separators and not as an ordinary widget.
    static_cast<FlowLayout *>(m_headerBar->layout())->addSeparator(separator);
    return separator;
}

// Fills the bar from left to right and wires each control. The state of the controls is left to
// updateHeader, so what is set here is just the starting point. The finished bar has no parent
// yet; the constructor hands it on to the scroll area.
QWidget *MediaBrowserView::buildHeaderBar()
{
    m_headerBar = new QWidget;
    auto *flow = new FlowLayout(8, 8, m_headerBar);
    flow->setContentsMargins(sidePadding, 10, sidePadding, 10);

    m_picker = new QComboBox(m_headerBar);
    m_picker->setAccessibleName(QStringLiteral("Sprache"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    flow->addWidget(m_picker);
    // activated fires when the user chooses an entry, not when updatePicker sets the index, so a
    // change made by the program does not run back into the model. The item data holds the
    // language code, the item text its display name.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_browser->setPickerLocale(m_picker->itemData(index).toString());
    });
    // Kept in a member because it is hidden together with the picker. The upload rule further down
    // is kept for the same reason, while the one after the upload button stays visible.
    m_pickerSeparator = addSeparator();

    connect(addButton(QStringLiteral("download"), QStringLiteral("Aus ASC"), "icloud.and.arrow.down",
                      QStringLiteral("Lädt die Screenshots aus App Store Connect in die Library und nummeriert sie in "
                                     "Store-Reihenfolge vor.")),
            &QAbstractButton::clicked, this, &MediaBrowserView::beginScreenshotDownload);
    connect(addButton(QStringLiteral("import"), QStringLiteral("Aus Ordner"), "square.and.arrow.down",
                      QStringLiteral("Kopiert Screenshots aus einem Ordner von der Platte in die Library. "
                                     "Sprach-Unterordner (ASC-Codes) werden je Sprache übernommen, lose Bilder "
                                     "landen in der gewählten Sprache.")),
            &QAbstractButton::clicked, this, &MediaBrowserView::chooseImportFolder);
    // Starts without a label: updateHeader writes the text with the current count, and shows the
    // button only when that count is at least 1.
    connect(addButton(QStringLiteral("staging"), QString(), "tray.and.arrow.down",
                      QStringLiteral("Zeigt die Screenshots des letzten Aufnahme-Laufs und übernimmt sie auf "
                                     "Wunsch in die Library.")),
            &QAbstractButton::clicked, this, &MediaBrowserView::openStagingSheet);
    m_uploadSeparator = addSeparator();
    // This button is of its own type and does not come from addButton, so it has to be added to
    // the layout and to the table by hand. Without the entry, updateHeader could not reach it by
    // name.
    m_upload = new UploadMenuButton(m_headerBar);
    m_headerBar->layout()->addWidget(m_upload);
    m_buttons.insert(QStringLiteral("upload"), m_upload);
    connect(m_upload, &UploadMenuButton::uploadRequested, this, &MediaBrowserView::requestScreenshotUpload);
    addSeparator();
    connect(addButton(QStringLiteral("marketing"), QStringLiteral("Marketing"), "wand.and.stars",
                      QStringLiteral("Erzeugt aus echten Screenshots gerahmte App-Store-Bilder mit Verlauf und "
                                     "Headline, in exakter Slot-Größe.")),
            &QAbstractButton::clicked, this, [this] { m_browser->openComposer(); });
    connect(addButton(QStringLiteral("panorama"), QStringLiteral("Panorama"), "rectangle.split.3x1",
                      QStringLiteral("Ein fertiges breites Panorama-Bild von der Platte wählen. Es wird passend "
                                     "zur Geräteklasse in aufeinanderfolgende Slot-Streifen zerteilt und als ein "
                                     "Element abgelegt.")),
            &QAbstractButton::clicked, this, &MediaBrowserView::choosePanoramaImage);
    connect(addButton(QStringLiteral("reload"), QStringLiteral("Neu laden"), "arrow.clockwise",
                      QStringLiteral("Neu von der Platte einlesen"), true),
            &QAbstractButton::clicked, m_browser, &MediaBrowserModel::reload);
    connect(addButton(QStringLiteral("finder"), QStringLiteral("Im Finder"), "folder", QString()),
            &QAbstractButton::clicked, this, &MediaBrowserView::revealLanguageFolder);
    // Label, icon and tooltip depend on whether originals are being shown, so updateHeader sets
    // all three. The click just flips the flag in the model.
    connect(addButton(QStringLiteral("originals"), QString(), "eye.slash", QString(), true), &QAbstractButton::clicked,
            this, [this] { m_browser->setShowOriginals(!m_browser->showOriginals()); });
    connect(addButton(QStringLiteral("selection"), QStringLiteral("Auswählen"), "checkmark.circle",
                      QStringLiteral("Mehrere Bilder antippen und zusammen löschen.")),
            &QAbstractButton::clicked, this, [this] { m_browser->setSelectionMode(!m_browser->selectionMode()); });
    // Made by hand because it is a push button with its own colours. The zero is replaced by the
    // number of marked images in updateHeader, which also hides the button outside selection mode.
    auto *bulkDelete = new QPushButton(QStringLiteral("Löschen (0)"), m_headerBar);
    ButtonColours::destructive(bulkDelete);
    bulkDelete->setMinimumHeight(26);
    m_headerBar->layout()->addWidget(bulkDelete);
    m_buttons.insert(QStringLiteral("bulkDelete"), bulkDelete);
    connect(bulkDelete, &QAbstractButton::clicked, this, &MediaBrowserView::confirmBulkDelete);

    // Spinner and text sit in one wrapper, so updateBusy can show or hide both by way of the
    // spinner's parent. Giving the spinner another parent would break that.
    auto *busy = new QWidget(m_headerBar);
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(4, 0, 0, 0);
    busyRow->setSpacing(6);
    m_spinner = new ActivitySpinner(16, busy);
    m_progress = new QLabel(busy);
    m_progress->setFont(Fonts::style(TextStyle::Caption));
    m_progress->setForegroundRole(QPalette::PlaceholderText);
    busyRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    busyRow->addWidget(m_progress, 0, Qt::AlignVCenter);
    // The buttons have the same minimum height, so the row does not change height when the wrapper
    // appears.
    busy->setMinimumHeight(26);
    flow->addWidget(busy);
    return m_headerBar;
}

void MediaBrowserView::updatePicker()
{
    const QStringList locales = m_browser->allLocales();
    QStringList shown;
    for (int i = 0; i < m_picker->count(); ++i)
        shown.append(m_picker->itemData(i).toString());
    // The codes are compared, including their order, and the list is rebuilt only when they
    // differ. An open picker is not emptied by a signal that merely changed a count.
    if (shown != locales) {
        // Clearing and filling move the current index several times. The blocker keeps those steps
        // silent until the right entry is set below.
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        for (const QString &code : locales)
            m_picker->addItem(localeDisplayName(code), code);
    }
    const QSignalBlocker block(m_picker);
    // A language that is not in the list gives -1, and the picker then shows no entry as chosen.
    m_picker->setCurrentIndex(int(locales.indexOf(m_browser->pickerLocale())));
    // Another language cannot be listed while the folder is gone.
    m_picker->setEnabled(!m_browser->isFolderGone());
}

// A download message for this project means that a download is running, and its absence that it
// has ended or never began. The model is told which of the two holds. This has to be called again
// whenever the message or the project changes.
void MediaBrowserView::followDownload()
{
    m_browser->setWritingElsewhere(
        m_model.messages().valueFor(Field::ScreenshotDownload, m_browser->project().id).has_value());
}

void MediaBrowserView::askAboutConflict(const QStringList &places)
{
    if (m_conflictQuestion)
        return; // one question at a time; its answer settles the change it was about
    // The answer can arrive after the model has been deleted. The guarded pointer is null in that
    // case and the answer is dropped.
    m_conflictQuestion = OutsideChange::ask(this, places, [browser = QPointer(m_browser)](OutsideChange::Answer answer) {
        if (browser)
            browser->resolveSelectionConflict(answer);
    });
}

void MediaBrowserView::setProject(const XcodeProject &project)
{
    // Must be compared before the next line, because afterwards the model already holds the new
    // project and the ids would be equal.
    const bool other = project.id != m_browser->project().id;
    m_browser->setProject(project);
    // Messages are kept by project id, so a download that mattered for the former project may mean
    // nothing for this one, and the other way round.
    followDownload();
    // Header, strip and banner also show things tied to the project id. For the same id, the
    // signals of the model are enough.
    if (other) {
        updateHeader();
        updateStatus();
        updateBanner();
    }
}

// Works out the state of the whole bar from the model, the messages and the credentials. It keeps
// no memory of the last call, so it can be connected to many signals and may run more often than
// needed. Two rules recur: what cannot apply is hidden, what cannot be done just now is disabled.
void MediaBrowserView::updateHeader()
{
    const bool hasLocales = !m_browser->allLocales().isEmpty();
    const bool configured = transfersOffered();
    // While the project folder is gone only "Neu laden" does something: it looks again.
    const bool there = !m_browser->isFolderGone();
    const bool hasLocale = there && !m_browser->selectedLocale().isEmpty();
    // A language missing from the counts gives 0, and an empty language code is treated the same
    // way.
    const bool hasImages = there && m_browser->counts().value(m_browser->selectedLocale()) > 0;
    m_picker->setVisible(hasLocales);
    m_pickerSeparator->setVisible(hasLocales);
    const StoreMessages &messages = m_model.messages();
    QAbstractButton *download = m_buttons[QStringLiteral("download")];
    download->setVisible(configured);
    // Asked without a project id, so a download of another project disables the button too.
    download->setEnabled(there && !messages.value(Field::ScreenshotDownload));
    m_buttons[QStringLiteral("import")]->setEnabled(there);
    m_uploadSeparator->setVisible(configured);
    // Any upload blocks another (they share the messages); only this project's shows busy.
    const bool uploading = messages.value(Field::ScreenshotUpload).has_value();
    m_upload->setVisible(configured);
    m_upload->setLocale(m_browser->selectedLocale());
    m_upload->setBusy(messages.valueFor(Field::ScreenshotUpload, m_browser->project().id).has_value());
    // Three things must hold: the folder is there, no upload runs in any project, and at least one
    // image is selected. The busy display above uses the project id instead, so another project's
    // upload disables the button without making it look busy.
    m_upload->setEnabled(there && !uploading && !m_browser->currentSelection().isEmpty());
    QAbstractButton *staging = m_buttons[QStringLiteral("staging")];
    staging->setVisible(m_browser->stagingCount() >= 1);
    staging->setEnabled(there);
    staging->setText(QStringLiteral("Aufnahme übernehmen (") + QString::number(m_browser->stagingCount())
                     + QLatin1Char(')'));
    // Framed images are made from images already in the library, so a language without any has
    // nothing to offer here.
    m_buttons[QStringLiteral("marketing")]->setEnabled(hasImages);
    // A language is enough, even one without images, because the panorama picture comes from the
    // disk.
    m_buttons[QStringLiteral("panorama")]->setEnabled(hasLocale);
    m_buttons[QStringLiteral("finder")]->setEnabled(hasLocale && m_desktop);

    QAbstractButton *originals = m_buttons[QStringLiteral("originals")];
    originals->setVisible(m_browser->hasHideableOriginals());
    originals->setEnabled(there);
    const bool showing = m_browser->showOriginals();
    originals->setText(showing ? QStringLiteral("Originale ausblenden") : QStringLiteral("Originale anzeigen"));
    originals->setIcon(Symbols::icon(showing ? Symbol("eye") : Symbol("eye.slash"), Colors::label(this), 16));
    originals->setToolTip(showing ? QStringLiteral("Originale, aus denen Store-Bilder erzeugt wurden, wieder "
                                                   "ausblenden (Dateien bleiben)")
                                  : QStringLiteral("Originale einblenden, auch wenn es Store-Bilder dazu gibt"));

    QAbstractButton *selection = m_buttons[QStringLiteral("selection")];
    const bool marking = m_browser->selectionMode();
    selection->setEnabled(hasImages);
    selection->setText(marking ? QStringLiteral("Fertig") : QStringLiteral("Auswählen"));
    selection->setIcon(Symbols::icon(marking ? Symbol("checkmark.circle.fill") : Symbol("checkmark.circle"),
                                     Colors::label(this), 16));
    QAbstractButton *bulkDelete = m_buttons[QStringLiteral("bulkDelete")];
    bulkDelete->setVisible(marking);
    bulkDelete->setEnabled(there && !m_browser->markedForDelete().isEmpty());
    bulkDelete->setText(QStringLiteral("Löschen (") + QString::number(m_browser->markedForDelete().size())
                        + QLatin1Char(')'));
    // Hidden buttons and longer labels change how many rows the bar needs. This makes the
    // surrounding layout ask for its size again.
    m_headerBar->updateGeometry();
}

void MediaBrowserView::updateBusy()
{
    const bool busy = m_browser->isBusy();
    // The parent is the wrapper from buildHeaderBar that also holds the progress text, so both go
    // together.
    m_spinner->parentWidget()->setVisible(busy);
    // The counter shows while a scan is under way. With 3 of 12 done it reads "3 von 12"; at 12 of
    // 12, or with a total of 0, the general text takes over.
    if (m_browser->scanTotal() > 0 && m_browser->scanDone() < m_browser->scanTotal())
        m_progress->setText(QStringLiteral("Bilder werden geprüft: %1 von %2")
                                .arg(m_browser->scanDone())
                                .arg(m_browser->scanTotal()));
    else
        m_progress->setText(QStringLiteral("Library wird gelesen …"));
}

// Throws away every line and builds the strip again from the current messages. The order of the
// blocks below is the order on screen, and several lines may stand together.
void MediaBrowserView::updateStatus()
{
    auto *rows = static_cast<QVBoxLayout *>(m_status->layout());
    // takeAt only removes the entry from the layout and leaves the widget alive, so both have to
    // be deleted. The loop ends when the layout is empty and takeAt gives null. The widgets are
    // gone at once, not at the next turn of the event loop.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Only this project's transfers: another's messages stay with it.
    const StoreMessages &messages = m_model.messages();
    const QString project = m_browser->project().id;
    const auto own = [&](Field field) { return messages.valueFor(field, project); };
    const QColor secondary = Colors::secondaryLabel(this);

    // A line the user closes; `dismiss` is the browser's operation that takes it away.
    const auto addDismissible = [&](const QString &name, const QString &textName, Symbol symbol, const QColor &colour,
                                    const QString &message, void (MediaBrowserModel::*dismiss)()) {
        auto *row = new QWidget;
        row->setObjectName(name);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(statusLine(textName, symbol, colour, message), 1);
        auto *close = new QToolButton;
        close->setAutoRaise(true);
        close->setIcon(Symbols::icon("xmark.circle.fill", secondary, 14));
        close->setToolTip(QStringLiteral("Meldung ausblenden"));
        // Queued: the row goes away with the message, and the button with it.
        connect(close, &QToolButton::clicked, m_browser, dismiss, Qt::QueuedConnection);
        line->addWidget(close, 0, Qt::AlignTop);
        rows->addWidget(row);
    };
    // With nothing read yet, updateLibrary shows a placeholder that says the same, so the line is
    // left out. It appears when a library read earlier is still on show.
    if (m_browser->isFolderGone() && m_browser->hasReading())
        rows->addWidget(statusLine(QStringLiteral("folderGone"), "exclamationmark.triangle.fill", Colors::orange(),
                                   MediaBrowserModel::folderGoneNotice()));
    if (const QString &message = m_browser->statusMessage(); !message.isEmpty())
        addDismissible(QStringLiteral("statusMessage"), QStringLiteral("statusText"), "exclamationmark.triangle.fill",
                       Colors::orange(), message, &MediaBrowserModel::dismissStatusMessage);
    if (const QString &notice = m_browser->importNotice(); !notice.isEmpty())
        addDismissible(QStringLiteral("importNotice"), QStringLiteral("importNoticeText"), "tray.and.arrow.down",
                       secondary, notice, &MediaBrowserModel::dismissImportNotice);
    // Built by hand and not through statusLine, because a moving spinner takes the place of the
    // symbol.
    if (const std::optional<QString> progress = own(Field::ScreenshotDownload)) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("downloadProgress"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new ActivitySpinner(12));
        QLabel *text = Labels::plain(Labels::boundedMessage(*progress));
        text->setWordWrap(true);
        text->setFont(Fonts::style(TextStyle::Caption));
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, secondary);
        text->setPalette(palette);
        line->addWidget(text, 1);
        rows->addWidget(row);
    }
    // This error comes from the model, not from the shared messages, so it needs no filter by
    // project.
    if (const QString &error = m_browser->transferError(); !error.isEmpty())
        rows->addWidget(
            statusLine(QStringLiteral("transferError"), "exclamationmark.triangle.fill", Colors::red(), error));
    if (const std::optional<QString> &hint = m_browser->capHint())
        rows->addWidget(statusLine(QStringLiteral("capHint"), "exclamationmark.circle", Colors::orange(), *hint));
    if (const std::optional<QString> error = own(Field::ScreenshotDownloadError))
        rows->addWidget(
            statusLine(QStringLiteral("downloadError"), "exclamationmark.triangle.fill", Colors::red(), *error));
    // One line at most for uploads: an error hides the progress, and the progress hides a success.
    // The download error above is independent and may stand beside it.
    if (const std::optional<QString> error = own(Field::ScreenshotUploadError))
        rows->addWidget(
            statusLine(QStringLiteral("uploadError"), "exclamationmark.triangle.fill", Colors::red(), *error));
    else if (const std::optional<QString> progress = own(Field::ScreenshotUpload))
        rows->addWidget(statusLine(QStringLiteral("uploadProgress"), "square.and.arrow.up", secondary, *progress));
    else if (const std::optional<QString> success = own(Field::ScreenshotUploadSuccess))
        rows->addWidget(
            statusLine(QStringLiteral("uploadSuccess"), "checkmark.icloud", Colors::accent(this), *success));
    // An empty strip would still take up its margins of 10 above and below, so it is hidden.
    m_status->setVisible(rows->count() > 0);
}

void MediaBrowserView::updateBanner()
{
    delete m_banner;
    // Needed because of the early return below: a pointer left behind would be deleted a second
    // time at the next call.
    m_banner = nullptr;
    if (!m_browser->isMarketingHintShown())
        return;
    // Errors and notes of the run stand under a neutral heading of their own; the
    // long-headline heading is over long headlines only.
    const QStringList others = m_browser->marketingOtherWarnings();
    const QStringList longLines = m_browser->marketingLongHeadlines();
    // Decides the look of the banner: orange for warnings of either kind, grey when it only tells
    // that translations were inserted.
    const bool hasWarnings = !others.isEmpty() || !longLines.isEmpty();

    auto *outer = new QWidget;
    auto *outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(sidePadding, 10, sidePadding, 0);
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("marketingHints"));
    QColor fill = hasWarnings ? Colors::orange() : Colors::quaternaryLabel(this);
    // Warnings get a fixed alpha of 0.10. The grey one gets half of the alpha it already has, so a
    // colour with 0.2 ends at 0.1.
    fill.setAlphaF(hasWarnings ? 0.10 : 0.5 * fill.alphaF());
    // The selector names this frame alone, so the labels and the button inside do not inherit the
    // background. HexArgb keeps the alpha in the colour text, which the default format would drop.
    banner->setStyleSheet(QStringLiteral("#marketingHints { background: %1; border-radius: 8px; }")
                              .arg(fill.name(QColor::HexArgb)));
    outerLayout->addWidget(banner);
    auto *column = new QVBoxLayout(banner);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *titleRow = new QHBoxLayout;
    const auto heading = [this](const QString &text, bool warning) {
        auto *label = warning ? new SymbolLabel("exclamationmark.triangle.fill", text)
                              : new SymbolLabel("character.bubble", text);
        label->setTextFont(Fonts::style(TextStyle::Caption, QFont::DemiBold));
        label->setColour(warning ? Colors::orange() : Colors::secondaryLabel(this));
        return label;
    };
    const QString longHeading =
        QStringLiteral("Diese Headlines sind lang (Schrift wird spürbar klein skaliert), evtl. kürzen:");
    // The first kind that has entries gives the title: other warnings win over long headlines, and
    // the translation title is left for the case without either.
    SymbolLabel *title = !others.isEmpty()      ? heading(QStringLiteral("Hinweise zum letzten Lauf:"), true)
                         : !longLines.isEmpty() ? heading(longHeading, true)
                                                : heading(QStringLiteral("Übersetzungen eingefügt"), false);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("dismissHints"));
    close->setAutoRaise(true);
    close->setIcon(Symbols::icon("xmark.circle.fill", Colors::secondaryLabel(this), 14));
    close->setToolTip(QStringLiteral("Hinweise ausblenden"));
    connect(close, &QToolButton::clicked, m_browser, &MediaBrowserModel::dismissMarketingHints);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    // Headlines come from the project's marketing files: plain text.
    const auto caption = [this](const QString &text) {
        // The label is plain, so markup in a headline is shown as text and not interpreted.
        QLabel *label = Labels::plain(Labels::boundedMessage(text));
        label->setFont(Fonts::style(TextStyle::Caption));
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Colors::secondaryLabel(this));
        label->setPalette(palette);
        return label;
    };
    // A notice wraps and the banner grows with it: the page scrolls, the banner never does,
    // and no line runs out of it.
    const auto addLines = [&](const QStringList &warnings) {
        for (const QString &warning : warnings)
            column->addWidget(caption(QStringLiteral("• ") + warning));
    };
    addLines(others);
    // With both kinds present the title already stands over the other warnings, so the long
    // headlines get their own heading in between. If they are alone, the title is that heading and
    // a second one would repeat it.
    if (!others.isEmpty() && !longLines.isEmpty())
        column->addWidget(heading(longHeading, true));
    addLines(longLines);
    if (m_browser->translationReminder()) {
        // Named after the engine that translated: on Linux that is never the device.
        QStringList engines = m_browser->translationEngines();
        // Without a recorded engine the sentence would carry empty brackets, so a general name is
        // put in. Several names are joined with commas.
        if (engines.isEmpty())
            engines.append(QStringLiteral("on-device"));
        column->addWidget(caption(QStringLiteral("Übersetzungen sind maschinell (%1), bitte gegenlesen. Zum "
                                                 "Korrigieren die jeweilige Sprache im Komposer öffnen, Headline "
                                                 "anpassen und neu erzeugen.")
                                      .arg(engines.join(QStringLiteral(", ")))));
    }
    // Index 1 is the place right below the status strip. That strip keeps index 0 even while it is
    // hidden.
    m_banner = outer;
    m_content->insertWidget(1, outer);
}

void MediaBrowserView::updateLibrary()
{
    // Which placeholder the page shows, or empty for the language's library.
    const QString locale = m_browser->selectedLocale();
    // The checks run from the broadest case to the narrowest: folder gone with nothing read, no
    // language at all, chosen language without images. If none applies, the kind stays empty and
    // the library is shown. A missing folder with an earlier reading falls through to the later
    // checks, so what was read can stay on show.
    QString kind;
    if (m_browser->isFolderGone() && !m_browser->hasReading())
        kind = QStringLiteral("gone");
    else if (m_browser->allLocales().isEmpty())
        kind = QStringLiteral("empty");
    else if (m_browser->counts().value(locale) <= 0)
        kind = QStringLiteral("locale:") + locale;
    // What is on show is updated where it stands: the page keeps its place and the grids
    // what they have decoded, whoever changed the disk.
    if (auto *overview = qobject_cast<LibraryOverview *>(m_library); overview && kind.isEmpty()) {
        // A switch between two languages that both have images also ends here, so refresh has to
        // take up the language as well as the files.
        overview->refresh();
        return;
    }
    // The kind holds the language code, so going from "locale:de-DE" to "locale:fr-FR" builds a
    // new pane with the other name, while a repeated signal for the same language leaves the pane
    // alone.
    if (m_library && !kind.isEmpty() && kind == m_libraryKind)
        return;
    // Deleting the widget also takes it out of the column. The member is set to null right after,
    // so that it does not point at a dead widget while the new one is being built.
    delete m_library;
    m_library = nullptr;
    QWidget *library = nullptr;
    if (kind == QLatin1String("gone")) {
        library = new PlaceholderPane("folder", QStringLiteral("Projektordner nicht mehr da"),
                                      {QStringLiteral("Umbenannt, gelöscht oder nicht eingehängt"),
                                       QStringLiteral("Sobald er zurück ist, erscheint die Library hier von selbst")});
        library->setObjectName(QStringLiteral("folderGonePlaceholder"));
    } else if (kind == QLatin1String("empty")) {
        library = new PlaceholderPane(
            "photo.on.rectangle.angled", QStringLiteral("Media-Library"),
            {QStringLiteral("Noch keine Screenshots"),
             QStringLiteral("\"Aus ASC\" holt den Store-Stand herein, \"Aus Ordner\" bringt externe Bilder rein")});
    } else if (kind.isEmpty()) {
        library = new LibraryOverview(*m_browser, *m_thumbnails);
    } else {
        library = new PlaceholderPane("globe", QStringLiteral("Keine Bilder für ") + localeDisplayName(locale),
                                      {QStringLiteral("Diese Sprache hat noch keine Screenshots in der Library"),
                                       QStringLiteral("\"Aus ASC\" oder \"Aus Ordner\" oben füllen sie")});
    }
    m_library = library;
    // Stored for the comparison in the next call. It has to change together with the widget, or a
    // placeholder for the wrong case could stay.
    m_libraryKind = kind;
    // After the status strip and the banner, before the closing stretch.
    m_content->insertWidget(m_content->count() - 1, library);
}

void MediaBrowserView::updateComposer()
{
    // The signal comes when the composer is wanted and again when it has been closed. Only the
    // first case opens a sheet, and a sheet already open is not replaced.
    if (!m_browser->showComposer() || m_composer)
        return;
    // The request is filled once, when the sheet opens. Language, folder and image list in it do
    // not follow later changes of the model.
    ComposerSheetRequest request;
    request.fastlaneDirectory = m_browser->fastlaneFolder();
    request.locale = m_browser->selectedLocale();
    request.subfolder = m_browser->screenshotsSubfolder();
    // Files whose names end in "-store.png" are left out: home.png is offered, home-store.png is
    // not. The comparison is case-sensitive.
    for (const QString &url : m_browser->currentImageURLs()) {
        if (!url.endsWith(QLatin1String("-store.png")))
            request.images.append(url);
    }
    request.editPanorama = m_browser->panoramaToEdit();
    m_composer = m_composerFactory(request, this);
    // Without a sheet there will be no finished signal, so the model is told here. Otherwise it
    // would go on believing that the composer is open.
    if (!m_composer) {
        m_browser->composerClosed();
        return;
    }
    m_composer->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_composer, &QDialog::finished, m_browser, &MediaBrowserModel::composerClosed);
    // Returns at once. The end of the sheet is reported through the finished signal connected
    // above.
    m_composer->open();
}

void MediaBrowserView::choosePanoramaImage()
{
    // Created on the heap and opened without waiting, so it outlives this method and deletes
    // itself on closing. The chosen file goes to the marketing run, not to the browser model.
    auto *dialog = new QFileDialog(this, QStringLiteral("Breites Panorama-Bild wählen (wird in Streifen zerteilt)"),
                                   QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("Bilder (*.png *.jpg *.jpeg *.tif *.tiff *.heic)"));
    dialog->setWindowModality(Qt::WindowModal);
    // The language and folder shown when the image was asked for, even if the view moves on.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, fastlane = m_browser->fastlaneFolder(), locale = m_browser->selectedLocale(),
             subfolder = m_browser->screenshotsSubfolder()](const QString &path) {
                if (!path.isEmpty())
                    m_model.marketingRun().importPanorama(path, fastlane, locale, subfolder);
            });
    m_panoramaChooser = dialog;
    dialog->open();
}

void MediaBrowserView::updatePreview()
{
    // The signal comes for a new request and for its end. With no request or an empty list of
    // images there is nothing to open.
    const std::optional<ImagePreview> preview = m_browser->preview();
    if (!preview || preview->urls.isEmpty())
        return;
    // Every request opens a sheet of its own.
    if (m_previewSheet && m_previewSheet->property("previewID").toUuid() == preview->id)
        return;
    if (m_previewSheet) {
        m_previewSheet->disconnect(this);
        m_previewSheet->close();
    }
    auto *sheet = new ScreenshotPreviewSheet(preview->urls, preview->start, *m_thumbnails, m_desktop, this);
    // The id of the request travels with the sheet, and the check above reads it back. A repeated
    // signal for the same request thus keeps the open sheet, while a new id brings a new one.
    sheet->setProperty("previewID", preview->id);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // However the sheet is closed, the request in the model ends with it.
    connect(sheet, &QDialog::finished, m_browser, [browser = m_browser] { browser->setPreview(std::nullopt); });
    m_previewSheet = sheet;
    sheet->open();
}

void MediaBrowserView::updateMatrix()
{
    // Only the visibility is decided here: without any device the card takes no space on the page.
    m_matrix->setVisible(!m_browser->matrixDevices().isEmpty());
}

bool MediaBrowserView::transfersOffered() const
{
    // Transfers need both a run centre to carry them and complete credentials. updateHeader hides
    // the download and upload buttons if either is missing.
    return m_runs && m_model.asc().isConfigured();
}

// The shared way to ask before something is deleted, replaced or uploaded. It returns before the
// user has answered, so the work belongs in the callback and not after the call. With acceptable
// set to false the box becomes a notice: the confirming button is visible but disabled, and the
// callback cannot run.
void MediaBrowserView::confirm(const QString &title, const QString &message, const QString &confirmText,
                               bool destructive, std::function<void()> confirmed, bool acceptable)
{
    // One question at a time. Closing the earlier box is not a click on its confirming button, so
    // its action does not run.
    if (m_confirmation)
        m_confirmation->close();
    QMessageBox *box =
        Confirmation::make(acceptable ? QMessageBox::Question : QMessageBox::Warning, title, message, this);
    QPushButton *accept = Confirmation::addChoice(box, confirmText,
                                                  destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    accept->setEnabled(acceptable);
    // The clicked button is compared, because the result code of a message box has no fixed
    // meaning for buttons added by hand. Escape or closing the window therefore counts as a no.
    connect(box, &QMessageBox::finished, this, [box, accept, confirmed = std::move(confirmed)] {
        if (box->clickedButton() == accept)
            confirmed();
    });
    // Stored before the box opens. confirmPendingDelete uses the member right after the call to
    // attach a second handler to the same box.
    m_confirmation = box;
    box->open();
}

void MediaBrowserView::beginScreenshotDownload()
{
    // With no images counted for any language there is nothing to overwrite, so the question is
    // skipped.
    if (m_browser->counts().isEmpty()) {
        startScreenshotDownloadRun();
        return;
    }
    confirm(QStringLiteral("Library mit App Store Connect überschreiben?"),
            QStringLiteral("Lädt die Screenshots aus App Store Connect. Vorhandene Bilder der geladenen Sprachen "
                           "werden ersetzt und in Store-Reihenfolge nummeriert."),
            QStringLiteral("Laden und ersetzen"), true, [this] { startScreenshotDownloadRun(); });
}

void MediaBrowserView::startScreenshotDownloadRun()
{
    // The view may have been built without a run centre. The buttons are hidden then, and a call
    // by another way ends here.
    if (!m_runs)
        return;
    m_runs->start(ScreenshotTransferRuns::download(m_model, m_browser, m_browser->project(), m_browser->platform()));
}

void MediaBrowserView::requestScreenshotUpload(const std::optional<QString> &locale)
{
    // Remembered because the title and the later answer both need it. No value means all
    // languages, a value means that one alone.
    m_pendingUploadLocale = locale;
    // A list the store would refuse is said before anything starts, whatever the setting.
    const QStringList overfull = m_browser->overfullSelection(locale);
    // The question is left out only if no set is too full and the user has switched the
    // confirmation off. An overfull set always brings up the box.
    if (overfull.isEmpty() && !m_model.settings().confirmBeforeUpload()) {
        startScreenshotUploadRun(locale);
        return;
    }
    QString message = QStringLiteral("Ersetzt die Screenshots der passenden Geräte in der bearbeitbaren Version mit "
                                     "der nummerierten Auswahl.");
    // Each overfull entry gets a bullet of its own. The call to arg belongs to the last text
    // alone, so a percent sign inside an entry is not taken for a placeholder.
    if (!overfull.isEmpty())
        message += QStringLiteral("\n\nSo nimmt App Store Connect die Auswahl nicht an:\n• ")
            + overfull.join(QStringLiteral("\n• ")) + QStringLiteral("\n\nHochladen geht, sobald in der Library "
                                                                     "höchstens %1 Bilder je Set ausgewählt sind.")
                                                          .arg(ScreenshotSets::maxPerSet);
    // The last argument turns the box into a notice when something is overfull: the upload button
    // is then disabled and the user can only leave.
    confirm(uploadConfirmationTitle(), message, QStringLiteral("Hochladen"), false,
            [this] { startScreenshotUploadRun(m_pendingUploadLocale); }, overfull.isEmpty());
}

void MediaBrowserView::startScreenshotUploadRun(const std::optional<QString> &locale)
{
    if (!m_runs)
        return;
    m_runs->start(ScreenshotTransferRuns::upload(m_model, m_browser->project(), m_browser->platform(), locale));
}

QString MediaBrowserView::uploadConfirmationTitle() const
{
    // Reads the language stored by requestScreenshotUpload, so that has to be set before the title
    // is built.
    if (!m_pendingUploadLocale)
        return QStringLiteral("Auswahl nach App Store Connect hochladen?");
    return QStringLiteral("Nur ") + localeDisplayName(*m_pendingUploadLocale)
        + QStringLiteral(" nach App Store Connect hochladen?");
}

void MediaBrowserView::revealLanguageFolder()
{
    if (!m_desktop || m_browser->selectedLocale().isEmpty())
        return;
    // fromLocalFile turns the path into a proper URL, so spaces and special characters in folder
    // names survive.
    const QUrl folder =
        QUrl::fromLocalFile(m_browser->screenshotsFolder() + QLatin1Char('/') + m_browser->selectedLocale());
    // Opening can fail, for instance when the language has no folder yet. The message is shown at
    // the button that was clicked.
    if (!m_desktop->openUrl(folder))
        ClickNotice::show(m_buttons.value(QStringLiteral("finder")), Desktop::cannotOpenMessage(folder));
}

void MediaBrowserView::chooseImportFolder()
{
    auto *dialog = new QFileDialog(this,
                                   QStringLiteral("Ordner mit Screenshots wählen. Sprach-Unterordner (ASC-Codes) werden "
                                                  "je Sprache übernommen, lose Bilder landen in der gewählten Sprache."),
                                   QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    // Files are not listed, since a whole folder is taken. The path goes to the model, which does
    // the copying and sorting by language.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Importieren"));
    dialog->setWindowModality(Qt::WindowModal);
    // The model is the context of the connection, so the handler is dropped if the model goes away
    // before a folder is chosen.
    connect(dialog, &QFileDialog::fileSelected, m_browser, [browser = m_browser](const QString &path) {
        if (!path.isEmpty())
            browser->importScreenshotFolder(path);
    });
    m_importChooser = dialog;
    dialog->open();
}

void MediaBrowserView::confirmPendingDelete()
{
    // The signal also comes when the pending delete is cleared, and then there is nothing to ask.
    const std::optional<QString> pending = m_browser->pendingDelete();
    if (!pending)
        return;
    // The path is copied into the callback, so the image that is deleted is the one named in the
    // question, even if the pending value changes in between.
    confirm(QStringLiteral("Screenshot löschen?"),
            QFileInfo(*pending).fileName()
                + QStringLiteral(" wird aus der Library entfernt. In App Store Connect ändert sich nichts."),
            QStringLiteral("Löschen"), true, [browser = m_browser, url = *pending] { browser->deleteLibraryImage(url); });
    // Any way of closing the question ends the pending delete, after the deletion itself.
    connect(m_confirmation, &QMessageBox::finished, m_browser,
            [browser = m_browser] { browser->setPendingDelete(std::nullopt); });
}

QString MediaBrowserView::bulkDeleteTitle() const
{
    // One image gives "1 Bild löschen?", three give "3 Bilder löschen?".
    const qsizetype count = m_browser->markedForDelete().size();
    return QString::number(count) + QStringLiteral(" Bild") + (count == 1 ? QString() : QStringLiteral("er"))
        + QStringLiteral(" löschen?");
}

void MediaBrowserView::confirmBulkDelete()
{
    // The button is disabled without marks, but the check also keeps a question about 0 images
    // from appearing if the method is called another way.
    if (m_browser->markedForDelete().isEmpty())
        return;
    confirm(bulkDeleteTitle(),
            QStringLiteral("Die ausgewählten Bilder werden aus der Library entfernt. In App Store Connect ändert sich "
                           "nichts."),
            QStringLiteral("Löschen"), true, [browser = m_browser] { browser->deleteMarkedImages(); });
}

void MediaBrowserView::openStagingSheet()
{
    // A second click while the sheet is open does nothing. The open sheet is kept current by the
    // refresh connected in the constructor.
    if (m_stagingSheet)
        return;
    MediaBrowserModel *browser = m_browser;
    // Adopting and discarding are handed over as functions, so the sheet itself does not deal with
    // the model. It is given the staging folder's parent path and the shared image cache.
    auto *sheet = new StagingPreviewSheet(
        browser->fastlaneFolder(), [browser] { browser->adoptStaging(); }, [browser] { browser->discardStaging(); },
        *m_thumbnails, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_stagingSheet = sheet;
    sheet->open();
}

} // namespace tsn
