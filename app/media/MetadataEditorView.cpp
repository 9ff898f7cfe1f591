/*
 * Shows the store texts of one project and platform for editing: a pinned toolbar with the
 * language picker and the actions, above a scrolling page with one row per field. The texts live
 * in a MetadataEditorModel; the rows pass edits to it, and its signals call the update functions,
 * which draw the widgets from the model again. Leaving a language, project or platform, or closing
 * the window, with unsaved edits goes through confirmDiscard(), and saving goes through
 * saveThen(), which asks about removed folders before it asks about single fields. The questions
 * do not block, so what follows an answer is passed along as a callback, and m_alert holds the box
 * that is open. An upload sends files, so saveAndUpload() first makes them match what is shown,
 * and stops when texts came in from outside.
 */
#include "app/media/MetadataEditorView.h"

#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Confirmation.h"
#include "app/kit/ControlRowLayout.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/ProjectScroll.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/media/MetadataFieldRow.h"
#include "app/media/MetadataFolderLine.h"
#include "app/media/UploadMenuButton.h"
#include "app/model/AppModel.h"
#include "app/runs/ActivitySpinner.h"
#include "core/LocaleDisplayName.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVariantAnimation>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace tsn {

namespace {

using Field = StoreMessages::Field;
using Table = MetadataEditorModel::Table;

// How long the "Gespeichert" label takes to fade in or out in updateSaved().
constexpr int fadeMilliseconds = 200;

QLabel *sectionHeading(const QString &text)
{
    QLabel *label = Labels::plain(text);
    label->setFont(Fonts::style(TextStyle::Headline));
    return label;
}

// Wrapping and selection by mouse let a long error be read whole and copied. Only the text given
// here is bounded: a later setText() on the line is not, which is why updateTransfers() bounds its
// messages itself. The font is a starting value that some callers replace.
SymbolLabel *captionLine(Symbol symbol, const QColor &colour, const QString &text)
{
    auto *line = new SymbolLabel(symbol, Labels::boundedMessage(text));
    line->setTextFont(Fonts::style(TextStyle::Caption));
    line->setColour(colour);
    line->textLabel()->setWordWrap(true);
    line->textLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

} // namespace

// The model is made in the initialiser list because the build functions already connect buttons
// and rows to it. The view is its QObject parent, so it goes with the view.
MetadataEditorView::MetadataEditorView(AppModel &model, XcodeProject project, std::optional<AppPlatform> platform,
                                       QWidget *scrollAwayHeader, QWidget *stickyTabBar, QWidget *parent)
    : QWidget(parent), m_model(model), m_editor(new MetadataEditorModel(std::move(project), platform, this))
{
    // C++ leaves open whether buildSticky() or buildContent() runs first here, so neither may use
    // a widget that the other one makes. What needs both parts belongs below, after the scroll
    // exists.
    m_scroll = new ProjectScroll(scrollAwayHeader, ProjectScroll::stickyBars(stickyTabBar, buildSticky()),
                                 buildContent(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_reloadNotice = new ReloadNoticeOverlay(this, m_scroll->header());
    connect(&m_reloaded, &ReloadNotice::changed, this,
            [this] { m_reloadNotice->setText(m_reloaded.text().value_or(QString())); });

    MetadataEditorModel *editor = m_editor;
    // The add menu offers the languages not yet listed, so it changes together with the picker.
    connect(editor, &MetadataEditorModel::localesChanged, this, [this] {
        updatePicker();
        updateAddMenu();
    });
    connect(editor, &MetadataEditorModel::selectedLocaleChanged, this, [this] {
        updatePicker();
        updateHeading();
        updateFolderLine();
    });
    connect(editor, &MetadataEditorModel::textsReloaded, this, &MetadataEditorView::updateTexts);
    connect(editor, &MetadataEditorModel::stateChanged, this, &MetadataEditorView::updateState);
    connect(editor, &MetadataEditorModel::stateChanged, this, &MetadataEditorView::updateFolderLine);
    // The folder going or coming back turns the writing actions off or on.
    connect(editor, &MetadataEditorModel::stateChanged, this, &MetadataEditorView::updateTransfers);
    // The counter is what saveThen() compares to learn whether unseen texts came in while a
    // question was open; the notice tells the user the same. Both must follow this signal, or an
    // upload could send texts nobody has looked at here.
    connect(editor, &MetadataEditorModel::followedOutsideChange, this, [this] {
        ++m_outsideChanges;
        m_reloaded.show();
    });
    connect(editor, &MetadataEditorModel::findingsChanged, this, &MetadataEditorView::updateFindings);
    // A text crossing its limit changes the summary without changing a finding.
    connect(editor, &MetadataEditorModel::valueChanged, this, &MetadataEditorView::updateFindings);
    connect(editor, &MetadataEditorModel::textsReloaded, this, &MetadataEditorView::updateFindings);
    // StoreMessages reports other fields through the same signal, so it is filtered to the five
    // that updateTransfers() reads. A further field used there has to be added here too, or the
    // line would go stale.
    connect(&model.messages(), &StoreMessages::changed, this, [this](Field field) {
        if (field == Field::MetadataDownload || field == Field::MetadataDownloadError || field == Field::MetadataUpload
            || field == Field::MetadataUploadError || field == Field::MetadataUploadSuccess)
            updateTransfers();
    });
    // Each of these can change what isConfigured() answers, and with it whether the transfer
    // buttons are enabled. The list compiles only while the signals share one signature, since an
    // initialiser list needs a single element type.
    for (auto signal : {&ASCCredentialsStore::keyIDChanged, &ASCCredentialsStore::issuerIDChanged,
                        &ASCCredentialsStore::p8PathChanged, &ASCCredentialsStore::loaded})
        connect(&model.asc(), signal, this, &MetadataEditorView::updateTransfers);
    // One connection to the application serves all rows: focusMoved() finds out from the focused
    // widget which field it belongs to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });

    // The view calls load() only when it is first shown, so these calls give every widget a state
    // that fits the model until then. They also hide the summary and the transfer line while there
    // is nothing to say.
    updatePicker();
    updateAddMenu();
    updateHeading();
    updateFolderLine();
    updateTexts();
    updateState();
    updateFindings();
    updateTransfers();
}

MetadataEditorView::~MetadataEditorView()
{
    // The focus leaves the inputs while they go; nothing is checked any more.
    disconnect(qApp, nullptr, this, nullptr);
    // An open question is cut off from the view, so that its closing cannot run a callback on a
    // view whose members are already going.
    if (m_alert)
        m_alert->disconnect(this);
}

// Spontaneous show events come from the window system, for instance when a minimised window
// returns. They end after the window check, because hideEvent() does not stop the following for
// their counterpart either.
void MetadataEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Closing the window would take unsaved edits with it: it asks first.
    if (window() != m_window) {
        // The view may have moved into another window since it was last shown. The filter moves
        // along, so that the window asking before it closes is the one that holds the edits.
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    // Read once when the tab comes into view; showing it again keeps what is being edited
    // and takes up what others changed meanwhile.
    if (event->spontaneous())
        return;
    if (!m_loaded) {
        m_loaded = true;
        m_editor->load();
    }
    m_editor->setFollowing(true);
}

// Only the watching stops. The model keeps its texts and unsaved edits, and showEvent() catches up
// with the disk when it starts following again.
void MetadataEditorView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_editor->setFollowing(false);
}

// ---- Building ----

QWidget *MetadataEditorView::buildSticky()
{
    // What a save says goes right under the button the user pressed, pinned with it: not at
    // the end of a long page, out of view.
    auto *sticky = new QWidget;
    auto *column = new QVBoxLayout(sticky);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());

    auto *lines = new QWidget(sticky);
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(16, 0, 16, 0);
    linesColumn->setSpacing(4);
    // updateState() fills this container and shows it when there are lines. It starts hidden, so
    // that its bottom margin of 8 leaves no gap under the toolbar.
    m_saveMessages = new QWidget(lines);
    m_saveMessages->setObjectName(QStringLiteral("saveMessages"));
    auto *messages = new QVBoxLayout(m_saveMessages);
    messages->setContentsMargins(0, 0, 0, 8);
    messages->setSpacing(4);
    m_saveMessages->hide();
    linesColumn->addWidget(m_saveMessages);
    // Made empty and hidden: holdUpload() sets its text and shows it, and the next saveThen()
    // hides it again.
    m_notice = captionLine("arrow.clockwise", Colors::secondaryLabel(this), QString());
    m_notice->setTextFont(Fonts::style(TextStyle::Footnote));
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setContentsMargins(0, 0, 0, 8);
    m_notice->hide();
    linesColumn->addWidget(m_notice);
    column->addWidget(lines);
    return sticky;
}

QWidget *MetadataEditorView::buildToolbar()
{
    // The language on the left, the actions on the right; in a narrow window the actions
    // move under the language rather than squeezing its picker.
    auto *bar = new QWidget;
    auto *language = new QWidget(bar);
    auto *row = new QHBoxLayout(language);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto *pickerLabel = new QLabel(QStringLiteral("Sprache"));
    row->addWidget(pickerLabel, 0, Qt::AlignVCenter);
    m_picker = new QComboBox;
    m_picker->setAccessibleName(QStringLiteral("Sprache"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_picker->setMaximumWidth(320);
    pickerLabel->setBuddy(m_picker);
    // activated comes only from a choice by the user, not from setCurrentIndex(), so
    // updatePicker() can move the picker back without asking for a change of language.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { requestLocale(m_picker->itemData(index).toString()); });
    row->addWidget(m_picker, 0, Qt::AlignVCenter);

    m_addButton = new QToolButton;
    m_addButton->setAutoRaise(true);
    m_addButton->setIcon(Symbols::icon("plus", Colors::label(this), 16));
    m_addButton->setToolTip(QStringLiteral("Sprache hinzufügen"));
    m_addButton->setAccessibleName(QStringLiteral("Sprache hinzufügen"));
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    // Takes away the small menu arrow, so that the button shows its plus sign alone.
    m_addButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_addMenu = new QMenu(m_addButton);
    m_addButton->setMenu(m_addMenu);
    row->addWidget(m_addButton, 0, Qt::AlignVCenter);

    // The three labels share one container because updateFindings() hides it as a whole when there
    // is nothing to report; its margin then goes as well.
    m_summary = new QWidget;
    auto *summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(4, 0, 0, 0);
    summary->setSpacing(10);
    const QFont summaryFont = Fonts::style(TextStyle::Caption, QFont::Medium);
    m_errorCount = new SymbolLabel("xmark.octagon.fill", QString());
    m_errorCount->setColour(Colors::red());
    m_warningCount = new SymbolLabel("exclamationmark.triangle.fill", QString());
    m_warningCount->setColour(Colors::orange());
    m_summaryOk = new SymbolLabel("checkmark.seal.fill", QStringLiteral("precheck ok"));
    m_summaryOk->setColour(Colors::accent(this));
    for (SymbolLabel *label : {m_errorCount, m_warningCount, m_summaryOk}) {
        label->setTextFont(summaryFont);
        summary->addWidget(label);
    }
    row->addWidget(m_summary, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *actions = new QWidget(bar);
    // From here on the same variable means the right-hand group; what is added below no longer
    // lands beside the picker.
    row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto *check = new QPushButton(Symbols::icon("checkmark.shield", Colors::label(this), 16), QStringLiteral("Prüfen"));
    connect(check, &QPushButton::clicked, m_editor, &MetadataEditorModel::precheckAll);
    m_checkButton = check;
    row->addWidget(check, 0, Qt::AlignVCenter);

    // It fades through the alpha of its colour: an opacity effect stops drawing for good
    // once the toolbar is held pinned over the scrolling page.
    auto *saved = new SymbolLabel("checkmark.circle.fill", QStringLiteral("Gespeichert"));
    // Starts with alpha 0, which updateSaved() reads as the beginning of the first fade. A visible
    // colour here would make the label jump in at full strength.
    saved->setColour(Qt::transparent);
    saved->hide();
    m_saved = saved;
    row->addWidget(saved, 0, Qt::AlignVCenter);

    m_saveButton = new QPushButton(QStringLiteral("Speichern"));
    m_saveButton->setDefault(false);
    ButtonColours::prominent(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, &MetadataEditorView::requestSave);
    row->addWidget(m_saveButton, 0, Qt::AlignVCenter);

    m_downloadButton = new QToolButton;
    m_downloadButton->setText(QStringLiteral("Aus ASC"));
    m_downloadButton->setAccessibleName(QStringLiteral("Aus ASC"));
    m_downloadButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_downloadButton->setIcon(Symbols::icon("icloud.and.arrow.down", Colors::label(this), 16));
    m_downloadButton->setToolTip(QStringLiteral("Die aktuellen Store-Texte aus App Store Connect laden"));
    m_downloadButton->setMinimumHeight(26);
    // Measured while text and icon are both set. updateTransfers() removes both during a download,
    // and without this minimum the button would shrink around the spinner and shift its
    // neighbours.
    m_downloadButton->setMinimumWidth(m_downloadButton->sizeHint().width());
    // A child of the button and in no layout, so it lies on top of the button; updateTransfers()
    // places it by hand.
    m_downloadSpinner = new ActivitySpinner(14, m_downloadButton);
    m_downloadSpinner->hide();
    connect(m_downloadButton, &QToolButton::clicked, this, &MetadataEditorView::requestMetadataDownload);
    row->addWidget(m_downloadButton, 0, Qt::AlignVCenter);

    // The request carries a language when a single one is to go up, and nothing when all of them
    // are.
    m_upload = new UploadMenuButton;
    m_upload->setToolTip(QStringLiteral("Die Store-Texte dieser App direkt über die API nach App Store Connect "
                                        "hochladen (ohne fastlane). Über das Menü nur die aktuelle Sprache."));
    connect(m_upload, &UploadMenuButton::uploadRequested, this, &MetadataEditorView::requestMetadataUpload);
    row->addWidget(m_upload, 0, Qt::AlignVCenter);

    auto *layout = new ControlRowLayout(language, actions, bar);
    layout->setContentsMargins(16, 10, 16, 10);
    return bar;
}

// The rows of all three tables are built once, here. Another language, project or platform puts
// other texts into the same rows (updateTexts()), so the widgets and their connections stay for
// the life of the view.
QWidget *MetadataEditorView::buildContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(16);

    m_transferStatus = captionLine("icloud", Colors::secondaryLabel(this), QString());
    m_transferStatus->setObjectName(QStringLiteral("transferStatus"));
    column->addWidget(m_transferStatus);

    m_heading = sectionHeading(QString());
    addHeading(column, m_heading);
    // Where the texts live, and plainly when they are not there; one line, so that it
    // moves nothing below when that changes.
    m_folderLine = new MetadataFolderLine;
    // Takes back 10 of the column's 16 pixels of spacing, so that the folder line sits close under
    // the heading it belongs to.
    column->addSpacing(-10);
    column->addWidget(m_folderLine);
    addRows(column, Table::Localized);
    addHeading(column, sectionHeading(QStringLiteral("App-weit")));
    addRows(column, Table::App);
    addHeading(column, sectionHeading(QStringLiteral("Review-Infos")));
    auto *caption = new QLabel(QStringLiteral("Gehen an App Store Connect für die Prüfung, nicht in den Store. "
                                              "Demo-Account nur, wenn die App einen Login braucht."));
    caption->setFont(Fonts::style(TextStyle::Caption));
    caption->setWordWrap(true);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Colors::secondaryLabel(this));
    caption->setPalette(palette);
    column->addWidget(caption);
    addRows(column, Table::Review);
    column->addStretch(1);
    return content;
}

// The 8 pixels come on top of the column's own spacing of 16, which sets a new section further
// apart than two rows of the same one.
void MetadataEditorView::addHeading(QVBoxLayout *column, QLabel *label)
{
    column->addSpacing(8);
    column->addWidget(label);
}

// The row map is keyed by the field key alone, without the table. Keys therefore have to be unique
// across the three tables: a second field with the same key would replace the first row in the
// map, and that row would get no more texts, marks or findings.
void MetadataEditorView::addRows(QVBoxLayout *column, Table table)
{
    for (const MetadataField &field : MetadataEditorModel::fields(table)) {
        auto *row = new MetadataFieldRow(field);
        // The table and key are copied into the connection, so an edit reaches the right value map
        // without a lookup. The model is the context object, which ends the connection when it
        // goes.
        connect(row, &MetadataFieldRow::edited, m_editor,
                [editor = m_editor, table, key = field.key](const QString &text) { editor->setValue(table, key, text); });
        m_rows.insert(field.key, row);
        // Lets focusMoved() get from a widget to its field key.
        m_inputKeys.insert(row->input(), field.key);
        column->addWidget(row);
    }
}

// ---- Saving ----

void MetadataEditorView::requestSave()
{
    // Nothing follows this save. Its outcome shows through the model's stateChanged, which
    // updateState() turns into the messages under the button.
    saveThen({});
}

void MetadataEditorView::refresh()
{
    // Before the first show nothing has been read that could be out of date; showEvent() does that
    // first read.
    if (m_loaded)
        m_editor->followDisk();
}

// Saves, asking first where needed, then calls `done` with whether the save succeeded and whether
// texts the user has not seen came in meanwhile. Without a question `done` runs before this
// returns, otherwise after the answer, so callers must put everything that depends on the result
// into it.
void MetadataEditorView::saveThen(std::function<void(bool saved, bool outside)> done)
{
    m_notice->hide();
    // The counter only goes up, so comparing it at the end is enough. If it stands at 2 here and
    // the user then drops edits for the outside version, it is past 2 in `finish` and `outside` is
    // true.
    const int outsideBefore = m_outsideChanges;
    std::function<void(bool)> finish = [this, outsideBefore, done](bool saved) {
        if (done)
            done(saved, m_outsideChanges != outsideBefore);
    };
    // What was removed outside under the user's edits comes first, as a whole: written
    // again field by field it would come back as a language of one file.
    const QStringList removed = m_editor->removedPlaces();
    // Nothing removed: the move is fine because `finish` is not used again on this path.
    if (removed.isEmpty()) {
        saveAskingWhereEditsMeet(std::move(finish));
        return;
    }
    if (m_alert) {
        m_alert->disconnect(this);
        m_alert->close();
    }
    // `finish` is copied into the callback, since this function has returned by the time the
    // answer comes.
    m_alert = OutsideChange::askRemoved(this, removed, [this, finish](OutsideChange::RemovedAnswer answer) {
        m_alert.clear(); // answered: the question that may follow is another box
        switch (answer) {
        case OutsideChange::RemovedAnswer::Cancel:
            // Nothing has been written or given up at this point; the edits stay as they were.
            finish(false);
            return;
        case OutsideChange::RemovedAnswer::CreateAgain:
            // Writes nothing yet: it makes the save() further on write every field of what was
            // removed instead of only the edited ones.
            m_editor->recreateRemoved();
            break;
        case OutsideChange::RemovedAnswer::Drop:
            // What the disk holds now shows in place of the edits: not seen before.
            m_editor->dropRemoved();
            ++m_outsideChanges;
            break;
        }
        // Runs after either answer, because fields elsewhere may still meet outside changes. The
        // conflicts are looked up only now, when the removed places are settled.
        saveAskingWhereEditsMeet(finish);
    });
}

// The second step of a save, run once nothing removed is left open. conflicts() reads the disk, so
// the question names the state of the files at this moment rather than at the last read.
void MetadataEditorView::saveAskingWhereEditsMeet(std::function<void(bool saved)> finish)
{
    const QStringList conflicts = m_editor->conflicts();
    if (conflicts.isEmpty()) {
        finish(m_editor->save());
        return;
    }
    QStringList places;
    for (const QString &key : conflicts)
        places.append(m_editor->placeName(key));
    if (m_alert) {
        m_alert->disconnect(this);
        m_alert->close();
    }
    // The list of conflicts is kept as it was when the question opened, so that the answer applies
    // to exactly the fields the user was shown.
    m_alert = OutsideChange::ask(this, places, [this, conflicts, finish](OutsideChange::Answer answer) {
        switch (answer) {
        case OutsideChange::Answer::Cancel:
            finish(false);
            return;
        case OutsideChange::Answer::KeepMine:
            // Only the fields asked about may be overwritten. One that changed outside while the
            // box was open is not in the set, so save() leaves that edit unsaved and marked.
            finish(m_editor->save(QSet<QString>(conflicts.cbegin(), conflicts.cend())));
            return;
        case OutsideChange::Answer::KeepOutside:
            // The outside version now shows where the user had edits: not seen before.
            m_editor->takeOutside(conflicts);
            ++m_outsideChanges;
            // Edits in fields without a conflict are still waiting; taking the outside version of
            // some fields does not give up the rest.
            finish(m_editor->save());
            return;
        }
    });
}

// Explains why nothing was uploaded. The line stays until the next save starts, so the user can
// look through the texts and choose the upload again.
void MetadataEditorView::holdUpload()
{
    // It says the texts were reloaded itself, and stays: the floating notice would repeat it.
    m_reloadNotice->setText(QString());
    m_notice->setText(OutsideChange::reloadedNotice()
                      + QStringLiteral(" Nichts hochgeladen: bitte die Texte prüfen und noch einmal "
                                       "„Nach ASC“ wählen."));
    m_notice->show();
}

// ---- Languages ----

void MetadataEditorView::requestLocale(const QString &code)
{
    // With no code or the language already selected there is nothing to change; the picker is only
    // set back in line with the model.
    if (code.isEmpty() || code == m_editor->selectedLocale()) {
        updatePicker();
        return;
    }
    leaveLocale([this, code] { m_editor->setSelectedLocale(code); });
}

void MetadataEditorView::requestAddLocale(const QString &code)
{
    // Adding a language also selects it, so it leaves the current one and needs the same question
    // as a choice in the picker.
    leaveLocale([this, code] { m_editor->addLocale(code); });
}

void MetadataEditorView::leaveLocale(std::function<void()> change)
{
    // Only edits of the language itself count. Those of the app-wide and review texts outlive a
    // change of language, so they are no reason to ask.
    if (!m_editor->hasLocaleEdits()) {
        change();
        return;
    }
    // The picker already shows the language the user chose. When they stay, updatePicker() returns
    // it to the one still being edited.
    confirmDiscard(QStringLiteral("Die ungesicherten Änderungen für ") + localeDisplayName(m_editor->selectedLocale())
                       + QStringLiteral(" gehen verloren."),
                   std::move(change), [this] { updatePicker(); });
}

void MetadataEditorView::setProject(const XcodeProject &project)
{
    // The same id means the project was only scanned again, and the model keeps its texts then.
    // Without edits there is nothing to lose, so neither case needs a question.
    if (project.id == m_editor->project().id || !m_editor->isDirty()) {
        switchProject(project);
        return;
    }
    // The sidebar has already moved on; keeping the edits moves it back to their project.
    m_switchAsked = true;
    confirmDiscard(
        QStringLiteral("Die ungesicherten Änderungen an den Store-Texten von ") + m_editor->project().name
            + QStringLiteral(" gehen verloren."),
        [this, project] {
            // A platform that arrived during the question was put aside by setPlatform(). It is
            // set before the project, so that the new project's texts are read for the right
            // platform.
            m_switchAsked = false;
            if (const auto platform = std::exchange(m_platformAfterSwitch, std::nullopt))
                m_editor->setPlatform(*platform);
            switchProject(project);
        },
        [this] {
            // The platform put aside belonged to the project the user did not go to, so it is
            // dropped. The flag goes down before the sidebar moves back, so that a setPlatform()
            // resulting from that move is not put aside as well.
            m_switchAsked = false;
            m_platformAfterSwitch.reset();
            m_model.setSidebarSelection(SidebarItem::project(m_editor->project().id));
        });
}

void MetadataEditorView::setPlatform(std::optional<AppPlatform> platform)
{
    // While the project question is open, a new platform belongs to the project that may come.
    // Setting it now would take the edits away that the question is about.
    if (m_switchAsked) {
        m_platformAfterSwitch = platform;
        return;
    }
    m_wantedPlatform = platform;
    // With a question open only m_wantedPlatform changes. If the user picks a second platform
    // before answering, no second box appears, and discarding leads straight to the one picked
    // last.
    if (m_platformAsked)
        return; // the open question decides, for the platform last asked for
    const std::optional<AppPlatform> shown = m_editor->platform();
    if (platform == shown || !m_editor->isDirty()) {
        m_editor->setPlatform(platform);
        return;
    }
    m_platformAsked = true;
    confirmDiscard(
        QStringLiteral("Die ungesicherten Änderungen an den Store-Texten für ")
            + (shown ? rawValue(*shown) : QStringLiteral("diese Plattform")) + QStringLiteral(" gehen verloren."),
        [this] {
            m_platformAsked = false;
            m_editor->setPlatform(m_wantedPlatform);
        },
        [this, shown] {
            // Lowered before the picker is moved. When that leads back here with the platform
            // already shown, it passes the comparison above and asks nothing.
            m_platformAsked = false;
            // The picker above has moved on: it goes back to the platform of the edits.
            if (shown && m_choosePlatform)
                m_choosePlatform(*shown);
        });
}

void MetadataEditorView::switchProject(const XcodeProject &project)
{
    m_editor->setProject(project);
    updateTransfers(); // the messages shown are those of the project
}

// Offers to save, discard or cancel, and calls `leave` after a discard or a successful save,
// `stay` otherwise. `leave` is what really gives the edits up, so it must do the change itself.
// `stay` undoes whatever has already moved on in the surroundings, and may be empty when nothing
// has.
void MetadataEditorView::confirmDiscard(const QString &message, std::function<void()> leave,
                                        std::function<void()> stay)
{
    // ask() answers with the position of the button, so this order must match the list below:
    // "Speichern" is 0 and "Verwerfen" is 1. "Abbrechen" gives 2 and falls through to `stay`.
    enum Answer { Save, Discard };
    ask(QStringLiteral("Änderungen verwerfen?"), message,
        {{QStringLiteral("Speichern"), QMessageBox::AcceptRole},
         {QStringLiteral("Verwerfen"), QMessageBox::DestructiveRole},
         {QStringLiteral("Abbrechen"), QMessageBox::RejectRole}},
        [this, leave = std::move(leave), stay = std::move(stay)](int answer) {
            if (answer == Discard) {
                leave();
            } else if (answer == Save) {
                // A save that failed or was cancelled keeps the edits where they are.
                saveThen([leave, stay](bool saved, bool) {
                    if (saved)
                        leave();
                    else if (stay)
                        stay();
                });
            } else if (stay) {
                stay();
            }
        });
}

bool MetadataEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // m_closing marks the close() that the callback below sends itself; without it, that close
    // could be stopped by the same question.
    if (event->type() == QEvent::Close && watched == m_window && m_editor->isDirty() && !m_closing) {
        // The question is answered long after this event is over, so the close is refused now and
        // sent again from the callback. Returning true keeps the event from reaching the window.
        event->ignore();
        confirmDiscard(QStringLiteral("Die ungesicherten Änderungen an den Store-Texten gehen verloren."), [this] {
            m_editor->load(); // gone, even if the window only hides
            // close() delivers its event before it returns, so the flag has to be up for just this
            // call.
            m_closing = true;
            if (m_window)
                m_window->close();
            m_closing = false;
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Transfers ----

void MetadataEditorView::requestMetadataDownload()
{
    ask(QStringLiteral("Metadaten aus App Store Connect laden?"),
        QStringLiteral("Überschreibt die lokalen Store-Texte mit den aktuellen aus App Store Connect."),
        {{QStringLiteral("Laden"), QMessageBox::AcceptRole}, {QStringLiteral("Abbrechen"), QMessageBox::RejectRole}},
        [this](int answer) {
            // 0 is the position of "Laden" in the list above. Every other outcome, a box closed
            // without a button included, leaves the texts alone.
            if (answer == 0)
                startMetadataDownload();
        });
}

void MetadataEditorView::startMetadataDownload()
{
    // The tab may be gone when the download ends; then nothing is read again. The texts
    // that came are taken up like any other writer's: an edit the user has not saved stays,
    // marked where the download changed its field.
    m_model.downloadMetadata(m_editor->project(), m_editor->platform())
        .then(&m_model, [editor = QPointer<MetadataEditorView>(this)] {
            if (editor)
                editor->m_editor->followDisk();
        });
}

void MetadataEditorView::requestMetadataUpload(const std::optional<QString> &locale)
{
    // Stored before anything is asked, because the title and message of the question are worded
    // from it and confirmMetadataUpload() takes the language from it.
    m_pendingUploadLocale = locale;
    if (!m_model.settings().confirmBeforeUpload()) {
        saveAndUpload(locale);
        return;
    }
    ask(metadataUploadTitle(), metadataUploadMessage(),
        {{QStringLiteral("Hochladen"), QMessageBox::AcceptRole},
         {QStringLiteral("Abbrechen"), QMessageBox::RejectRole}},
        [this](int answer) {
            if (answer == 0)
                confirmMetadataUpload();
        });
}

void MetadataEditorView::confirmMetadataUpload()
{
    saveAndUpload(m_pendingUploadLocale);
}

void MetadataEditorView::saveAndUpload(const std::optional<QString> &locale)
{
    // The upload sends the files: first they are brought level with what the view shows.
    // Texts that changed outside since the view last read them were never seen here, and a
    // failed or cancelled save would leave the files behind the view: neither goes up.
    const auto hold = [this] { holdUpload(); };
    // Returns true when a shown text or language changed, which ends this attempt. Choosing the
    // upload again finds the files as already read and goes on. An outside change beneath an edit
    // does not change what is shown, so it passes here and is asked about in saveThen().
    if (m_editor->followDisk()) {
        hold();
        return;
    }
    saveThen([this, locale, hold](bool saved, bool outside) {
        // Both checks are needed: save() reports failure only when a write failed, and still
        // succeeds when an edit was left unsaved because its file had changed. The files would
        // then lack something the view shows.
        if (!saved || m_editor->isDirty())
            return; // the save error, or the edits not written (marked), stay shown
        // The user chose the outside version in one of the questions. Those texts have only just
        // appeared in the rows, so they are to be read before they go up.
        if (outside) {
            hold();
            return;
        }
        m_model.uploadMetadata(m_editor->project(), m_editor->platform(), locale);
    });
}

QString MetadataEditorView::metadataUploadTitle() const
{
    if (!m_pendingUploadLocale)
        return QStringLiteral("Metadaten nach App Store Connect hochladen?");
    return QStringLiteral("Nur ") + localeDisplayName(*m_pendingUploadLocale)
        + QStringLiteral(" nach App Store Connect hochladen?");
}

QString MetadataEditorView::metadataUploadMessage() const
{
    if (!m_pendingUploadLocale)
        return QStringLiteral("Überschreibt die Store-Texte der bearbeitbaren Version in App Store Connect mit den "
                              "lokalen Metadaten dieser App.");
    return QStringLiteral("Überschreibt die Store-Texte für ") + localeDisplayName(*m_pendingUploadLocale)
        + QStringLiteral(" in der bearbeitbaren Version mit den lokalen Metadaten.");
}

// Shows a question and passes the position of the pressed button in `buttons` to `answered`. With
// "Laden" and "Abbrechen" these are 0 and 1. A box that ends without a pressed button gives -1, so
// callers should treat every number they do not know as a cancel.
void MetadataEditorView::ask(const QString &title, const QString &message,
                             const QList<std::pair<QString, QMessageBox::ButtonRole>> &buttons,
                             std::function<void(int)> answered)
{
    // One question at a time: an older box is closed, and disconnected first, so that closing it
    // does not run its callback as though the user had answered.
    if (m_alert) {
        m_alert->disconnect(this);
        m_alert->close();
    }
    QMessageBox *box = Confirmation::make(QMessageBox::Question, title, message, this);
    // Takes exactly one entry per element of `buttons`, in the same order; the position found
    // below depends on that.
    QList<QAbstractButton *> pressed;
    for (const auto &[text, role] : buttons) {
        // Every question here offers "Abbrechen" last; the box has its own.
        pressed.append(role == QMessageBox::RejectRole ? Confirmation::cancelButton(box)
                                                       : Confirmation::addChoice(box, text, role));
    }
    connect(box, &QMessageBox::finished, this, [box, pressed, answered = std::move(answered)] {
        answered(int(pressed.indexOf(box->clickedButton())));
    });
    m_alert = box;
    // Returns at once and leaves the event loop running. Code after a call of ask() therefore runs
    // before the user has answered.
    box->open();
}

// ---- Focus ----

void MetadataEditorView::focusMoved(QWidget *now)
{
    std::optional<QString> key;
    // The focus may sit on a widget inside the input, so the search goes up through the parents
    // until it meets a known input or runs out.
    for (const QWidget *widget = now; widget; widget = widget->parentWidget()) {
        if (const auto it = m_inputKeys.constFind(widget); it != m_inputKeys.cend()) {
            key = *it;
            break;
        }
    }
    // Moving within one input, or between two widgets outside all inputs, leaves no field.
    if (key == m_focusedKey)
        return;
    // The new key is stored before the old field is checked, so the state is already right when
    // the check sends its signals. Going from one field to a second checks the first; going on to
    // a button makes the key empty and checks the second.
    const std::optional<QString> left = std::exchange(m_focusedKey, key);
    if (left)
        m_editor->checkLeftField(*left);
}

// ---- Updates ----

void MetadataEditorView::updatePicker()
{
    const QStringList &locales = m_editor->locales();
    QStringList shown;
    for (int i = 0; i < m_picker->count(); ++i)
        shown.append(m_picker->itemData(i).toString());
    // Keeps clear() and addItem() from announcing index changes that nobody chose.
    const QSignalBlocker block(m_picker);
    // The items are rebuilt only when the codes differ. A mere change of selection, the common
    // case, leaves the list and its width alone.
    if (shown != locales) {
        m_picker->clear();
        for (const QString &code : locales)
            m_picker->addItem(localeDisplayName(code), code);
    }
    // Uses pickerLocale(), since the selected language may be missing from the list. With an empty
    // list the index is -1, which shows no item.
    m_picker->setCurrentIndex(int(locales.indexOf(m_editor->pickerLocale())));
}

void MetadataEditorView::updateAddMenu()
{
    // The menu owns its actions, so clearing it deletes the old ones together with their
    // connections.
    m_addMenu->clear();
    for (const QString &code : m_editor->addableLocales()) {
        QAction *action = m_addMenu->addAction(Labels::plainActionText(localeDisplayName(code)));
        action->setData(code);
        connect(action, &QAction::triggered, this, [this, code] { requestAddLocale(code); });
    }
}

void MetadataEditorView::updateHeading()
{
    m_heading->setText(QStringLiteral("Store-Texte · ") + localeDisplayName(m_editor->selectedLocale()));
    m_upload->setLocale(m_editor->selectedLocale());
}

void MetadataEditorView::updateTexts()
{
    // Runs when the model has read texts from disk, not for a single edit: the row being typed in
    // already holds its text. All rows are set, since any of the texts may differ after a read.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (const std::optional<Table> table = MetadataEditorModel::tableOf(it.key()))
            (*it)->setText(m_editor->value(*table, it.key()));
    }
    updateUnreadable();
}

void MetadataEditorView::updateMarks()
{
    using Mark = MetadataFieldRow::OutsideMark;
    const QSet<QString> &marked = m_editor->changedOutside();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const std::optional<Table> table = MetadataEditorModel::tableOf(it.key());
        // Removal is checked first, because it concerns the whole folder. Only fields with edits
        // get that mark; the others in the same table show whether their own file changed.
        if (table && m_editor->isRemoved(*table) && m_editor->isEdited(*table, it.key()))
            (*it)->setOutsideMark(Mark::Removed);
        else
            (*it)->setOutsideMark(marked.contains(it.key()) ? Mark::Changed : Mark::None);
    }
}

void MetadataEditorView::updateFolderLine()
{
    using State = MetadataFolderLine::State;
    const MetadataEditorModel &editor = *m_editor;
    const QString project = editor.project().url;
    // Inside the project, the path from its folder is what the user knows it by.
    const auto shown = [&project](const QString &path) {
        // A path outside the project begins with ".." when made relative, and is shown in full
        // instead. For a project in /p/App, the folder /p/App/fastlane/metadata becomes
        // fastlane/metadata, while /p/Other stays as it is.
        const QString relative = QDir(project).relativeFilePath(path);
        return QDir::toNativeSeparators(relative.startsWith(QLatin1String("..")) ? path : relative);
    };
    // Comes before the other states: while the anchor is gone, what the model knows about the
    // language's folder dates from the last read.
    if (editor.isAnchorGone()) {
        const QString &gone = editor.goneFolder();
        m_folderLine->setState(gone == project ? State::ProjectGone : State::FastlaneGone,
                               QDir::toNativeSeparators(gone));
        return;
    }
    const QString folder = editor.folderOf(Table::Localized);
    // A removed folder is also not on disk, so this has to be asked first; otherwise the line
    // would not say that edits are at stake.
    if (editor.isRemoved(Table::Localized))
        m_folderLine->setState(State::RemovedOutside, shown(folder));
    else
        m_folderLine->setState(editor.isOnDisk(Table::Localized) ? State::OnDisk : State::NotOnDisk, shown(folder));
}

void MetadataEditorView::updateUnreadable()
{
    // Rows whose file could be read are given nothing, which clears a reason left from an earlier
    // read.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (const std::optional<Table> table = MetadataEditorModel::tableOf(it.key()))
            (*it)->setUnreadable(m_editor->unreadableReason(*table, it.key()));
    }
}

// Runs on every stateChanged, which can come with each edit, so the parts below do their costly
// work only when something differs.
void MetadataEditorView::updateState()
{
    m_saveButton->setEnabled(m_editor->isDirty());
    updateSaved();
    updateUnreadable(); // a save puts new files in place of those set aside
    updateMarks();

    QList<std::pair<bool, QString>> lines;
    if (const std::optional<QString> &error = m_editor->saveError())
        lines.append({true, *error});
    for (const QString &note : m_editor->saveNotes())
        lines.append({false, note});
    QStringList texts;
    for (const auto &[isError, text] : lines)
        texts.append(text);
    // The property holds the lines shown last. Leaving early keeps the labels, and with them any
    // text the user has selected. At first the property is unset and reads as an empty list, so
    // nothing happens until there is a message.
    if (m_saveMessages->property("texts").toStringList() == texts)
        return; // an edit changes nothing here
    m_saveMessages->setProperty("texts", texts);
    QLayout *messages = m_saveMessages->layout();
    // takeAt() only takes the item out of the layout. The label and the layout item are separate
    // objects, and both have to be deleted.
    while (QLayoutItem *item = messages->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[isError, text] : lines) {
        SymbolLabel *line = isError ? captionLine("exclamationmark.triangle.fill", Colors::red(), text)
                                    : captionLine("exclamationmark.circle", Colors::orange(), text);
        line->setTextFont(Fonts::style(TextStyle::Callout));
        messages->addWidget(line);
    }
    m_saveMessages->setVisible(!lines.isEmpty());
}

void MetadataEditorView::updateSaved()
{
    const bool wanted = m_editor->justSaved();
    // The property holds the state last asked for, not whether the label is visible, so a repeated
    // signal does not start the fade again.
    if (m_saved->property("shown").toBool() == wanted)
        return;
    m_saved->setProperty("shown", wanted);
    auto *saved = static_cast<SymbolLabel *>(m_saved);
    const QColor accent = Colors::accent(this);
    auto *fade = new QVariantAnimation(m_saved);
    fade->setDuration(fadeMilliseconds);
    // Starts from the alpha the label has now. After building that is 0, so the first save fades
    // from 0 to 1 and the next edit back to 0.
    fade->setStartValue(saved->colour().isValid() ? saved->colour().alphaF() : 0.0);
    fade->setEndValue(wanted ? 1.0 : 0.0);
    connect(fade, &QVariantAnimation::valueChanged, saved, [saved, accent](const QVariant &alpha) {
        QColor colour = accent;
        colour.setAlphaF(alpha.toFloat());
        saved->setColour(colour);
    });
    if (wanted) {
        // Shown before the fade starts, since a hidden label would draw none of it.
        m_saved->show();
    } else {
        connect(fade, &QVariantAnimation::finished, m_saved, [saved = m_saved] {
            // Asked again when the fade ends: another save within the 200 milliseconds sets the
            // property back to true, and the label must then stay.
            if (!saved->property("shown").toBool())
                saved->hide();
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void MetadataEditorView::updateFindings()
{
    const QMap<QString, QList<PrecheckFinding>> &findings = m_editor->findings();
    // Rows without findings get an empty list, which removes findings that no longer hold.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        (*it)->setFindings(findings.value(it.key()));

    // A field over its limit is an error the store would refuse, finding or not.
    const int errors = m_editor->errorCount() + m_editor->overLimitCount();
    const int warnings = m_editor->warningCount();
    m_errorCount->setText(QString::number(errors));
    m_errorCount->setVisible(errors >= 1);
    m_warningCount->setText(QString::number(warnings));
    m_warningCount->setVisible(warnings >= 1);
    const bool ok = m_editor->isPrecheckOk();
    m_summaryOk->setVisible(ok);
    m_summary->setToolTip(errors + warnings > 0 ? QStringLiteral("precheck-Befunde: %1 Fehler, %2 Warnungen")
                                                      .arg(errors)
                                                      .arg(warnings)
                                                : QString());
    // Hidden entirely while nothing was checked and no field is too long. With 0 errors and 2
    // warnings, only the orange count shows, and the tooltip names both numbers.
    m_summary->setVisible(errors + warnings > 0 || ok);
}

void MetadataEditorView::updateTransfers()
{
    const StoreMessages &messages = m_model.messages();
    const bool configured = m_model.asc().isConfigured();
    // A transfer of another project still blocks this one's (they share the messages),
    // but its texts and its activity show only with its own project.
    const QString project = m_editor->project().id;
    const auto own = [&](Field field) { return messages.valueFor(field, project); };
    const std::optional<QString> downloading = own(Field::MetadataDownload);
    const std::optional<QString> uploading = own(Field::MetadataUpload);

    // A download writes into the folder and an upload sends what it holds: neither while
    // it is gone.
    const bool folderThere = !m_editor->isAnchorGone();
    // Uses the message of any project, not only this one, so a download started elsewhere keeps
    // the button disabled here. The spinner and the text below follow `downloading`, which belongs
    // to this project alone.
    m_downloadButton->setEnabled(configured && folderThere && !messages.value(Field::MetadataDownload));
    m_downloadButton->setText(downloading ? QString() : QStringLiteral("Aus ASC"));
    m_downloadButton->setIcon(downloading ? QIcon()
                                          : Symbols::icon("icloud.and.arrow.down", Colors::label(this), 16));
    // Centres the spinner from the button's present size, as no layout does it: a button 90 wide
    // and a spinner 14 wide give an x of 38.
    const QSize spinner = m_downloadSpinner->sizeHint();
    m_downloadSpinner->move((m_downloadButton->width() - spinner.width()) / 2,
                            (m_downloadButton->height() - spinner.height()) / 2);
    m_downloadSpinner->setVisible(downloading.has_value());
    m_upload->setEnabled(configured && folderThere && !messages.value(Field::MetadataUpload));
    m_upload->setBusy(uploading.has_value());

    // One line: an error first, then a transfer under way, then the upload's success.
    std::optional<QString> error = own(Field::MetadataUploadError);
    // With both errors present the one of the upload is shown. Progress below follows the same
    // preference.
    if (!error)
        error = own(Field::MetadataDownloadError);
    std::optional<QString> progress = uploading ? uploading : downloading;
    if (error) {
        m_transferStatus->setSymbol("exclamationmark.triangle.fill");
        m_transferStatus->setColour(Colors::red());
        m_transferStatus->setText(Labels::boundedMessage(*error));
    } else if (progress) {
        m_transferStatus->setSymbol("icloud");
        m_transferStatus->setColour(Colors::secondaryLabel(this));
        m_transferStatus->setText(Labels::boundedMessage(*progress));
    } else if (const std::optional<QString> success = own(Field::MetadataUploadSuccess)) {
        m_transferStatus->setSymbol("checkmark.icloud");
        m_transferStatus->setColour(Colors::accent(this));
        m_transferStatus->setText(Labels::boundedMessage(*success));
    }
    // With no message the line is only hidden and keeps its old text, so every branch above sets
    // symbol, colour and text together before it shows again.
    m_transferStatus->setVisible(error || progress || own(Field::MetadataUploadSuccess));
}

} // namespace tsn
