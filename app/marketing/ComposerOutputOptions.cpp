/*
 * Builds a column of check boxes and notes for a run's extra output and keeps it in step with the
 * composer model. A click goes straight to a setter of the model; the model's change signals all
 * lead to follow(), which reads the whole state again and sets texts, check marks and visibility
 * together. Which rows appear depends on panorama mode, on whether size pairs and other languages
 * exist, and on whether the current language is the master. The static functions build the longer
 * German texts from their arguments alone, without a widget.
 */
#include "app/marketing/ComposerOutputOptions.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/SymbolLabel.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {

// Makes an empty, wrapping caption with a symbol; follow() fills in the text. The colour is taken
// from the parent once, at creation.
SymbolLabel *note(Symbol symbol, QWidget *parent)
{
    auto *label = new SymbolLabel(symbol, QString(), parent);
    label->setTextFont(Fonts::style(TextStyle::Caption));
    label->setColour(Colors::secondaryLabel(parent));
    label->textLabel()->setWordWrap(true);
    return label;
}

} // namespace

// Only a count of 1 takes the singular: 1 gives "1 andere Sprache", 2 gives "2 andere Sprachen". A
// count of 0 also yields a plural, but follow() hides the switch then.
QString ComposerOutputOptions::otherLanguagesLabel(qsizetype count)
{
    return QStringLiteral("Auch für %1 andere Sprache%2 anlegen (übersetzt)")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("n"));
}

// Chooses among three texts, and the order of the tests matters: on-device availability is asked
// first, and the engine is looked up only without it. The closing sentences in `rest` are added in
// all three cases.
QString ComposerOutputOptions::otherLanguagesHelp(const MarketingTranslationSettings &settings)
{
    const QString rest = QStringLiteral(" Was du dort schon getextet hast, bleibt. Der Lauf läuft im Hauptfenster "
                                        "weiter, auch wenn du hier schließt.");
    if (settings.onDeviceAvailable)
        return QStringLiteral("Füllt fehlende Headlines der anderen Projekt-Sprachen on-device mit der Übersetzung aus "
                              "der Mastersprache und erzeugt dort dieselben Bilder.")
            + rest;
    const MarketingTranslationEngine engine = translationEngine(settings);
    // Reached only when on-device translation is not available, so this engine cannot fill
    // anything here and the text says that missing headlines stay empty.
    if (engine.kind == MarketingTranslationEngine::Kind::Apple)
        return QStringLiteral("Erzeugt dieselben Bilder in den anderen Projekt-Sprachen. Eine Übersetzung auf dem "
                              "Gerät gibt es auf diesem System nicht: fehlende Headlines bleiben leer, solange in den "
                              "Einstellungen kein anderes Übersetzungsmodell gewählt ist.")
            + rest;
    return QStringLiteral("Füllt fehlende Headlines der anderen Projekt-Sprachen mit der Übersetzung aus der "
                          "Mastersprache (%1) und erzeugt dort dieselben Bilder.")
               .arg(engine.label())
        + rest;
}

// Qt sends the ToolTip event just before it shows the help. The text is refreshed first and the
// event is then passed on, so the check box shows the new text itself. Swallowing the event here
// would suppress the help.
bool ComposerOutputOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_otherLanguages && event->type() == QEvent::ToolTip)
        m_otherLanguages->setToolTip(otherLanguagesHelp(m_model.translationSettings()));
    return QWidget::eventFilter(watched, event);
}

// Names the old language four times, as it is both the former source and now a target. With before
// "de" and now "en" it begins "Die Mastersprache aus den Einstellungen ist jetzt en statt de".
QString ComposerOutputOptions::masterChangeNote(const QString &before, const QString &now)
{
    return QStringLiteral("Die Mastersprache aus den Einstellungen ist jetzt ") + now + QStringLiteral(" statt ")
        + before + QStringLiteral(": die Headlines in ") + before
        + QStringLiteral(" sind damit Übersetzungsziel und werden beim Übersetzen gefüllt, mit „Vorhandene "
                         "Headlines dabei überschreiben“ auch ersetzt. Soll ")
        + before + QStringLiteral(" die Quelle bleiben, oben als Mastersprache wählen.");
}

ComposerOutputOptions::ComposerOutputOptions(MarketingComposerModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_panorama = note("rectangle.split.3x1", this);
    column->addWidget(m_panorama);

    m_smallerIPhones = new QCheckBox(QStringLiteral("Auch für kleinere iPhone-Größen anlegen"), this);
    column->addWidget(m_smallerIPhones);
    m_smallerIPhonesNote = ComposerControls::label(
        QStringLiteral("Nur die großen Motive gestalten. Passende kleinere Größen werden ausgeblendet und mit denselben "
                       "Texten und Styles erzeugt; vorhandene Gestaltung wird dabei ersetzt."),
        TextStyle::Caption, Colors::secondaryLabel(this), this);
    m_smallerIPhonesNote->setWordWrap(true);
    column->addWidget(m_smallerIPhonesNote);

    m_otherLanguages = new QCheckBox(this);
    // The settings may change while the sheet is open: the help is written as it shows.
    m_otherLanguages->setToolTip(otherLanguagesHelp(m_model.translationSettings()));
    m_otherLanguages->installEventFilter(this);
    column->addWidget(m_otherLanguages);
    // The check box sits in a row widget of its own, which gives it the indent under the switch it
    // belongs to and lets follow() hide both together.
    m_overwriteRow = new QWidget(this);
    auto *overwriteLayout = new QHBoxLayout(m_overwriteRow);
    overwriteLayout->setContentsMargins(18, 0, 0, 0);
    m_overwrite = new QCheckBox(QStringLiteral("Vorhandene Headlines dabei überschreiben"), m_overwriteRow);
    m_overwrite->setFont(ComposerControls::smallControlFont());
    // Styles differ in the palette role they use for a check box's text, so both roles get the
    // secondary colour.
    QPalette secondary = m_overwrite->palette();
    secondary.setColor(QPalette::WindowText, Colors::secondaryLabel(this));
    secondary.setColor(QPalette::ButtonText, Colors::secondaryLabel(this));
    m_overwrite->setPalette(secondary);
    m_overwrite->setToolTip(QStringLiteral("Aus: nur leere Ziel-Headlines werden gefüllt. An: die Übersetzung ersetzt "
                                           "auch Headlines, die in den anderen Sprachen schon stehen."));
    overwriteLayout->addWidget(m_overwrite);
    column->addWidget(m_overwriteRow);
    m_targetNote = note("character.bubble", this);
    column->addWidget(m_targetNote);
    m_masterNote = note("character.bubble", this);
    m_masterNote->setObjectName(QStringLiteral("masterChangeNote"));
    column->addWidget(m_masterNote);

    m_replaceSelection = new QCheckBox(QStringLiteral("Neue Bilder auswählen und bisherige Reihenfolge ersetzen"), this);
    m_replaceSelection->setToolTip(
        QStringLiteral("Aus: Die bestehende Upload-Auswahl und ihre Reihenfolge bleiben unverändert. An: Nur die neu "
                       "erzeugten Bilder werden ausgewählt und natürlich nach Dateiname sortiert."));
    column->addWidget(m_replaceSelection);

    // The model keeps the per-project switches whenever they change.
    using M = MarketingComposerModel;
    // clicked is emitted for the user's action but not by setChecked(), so follow() can set the
    // check marks without writing back to the model. With toggled, each update from the model
    // would call the setter again.
    connect(m_smallerIPhones, &QCheckBox::clicked, &m_model, &M::setAlsoSmallerIPhones);
    connect(m_otherLanguages, &QCheckBox::clicked, &m_model, &M::setAlsoOtherLanguages);
    connect(m_overwrite, &QCheckBox::clicked, &m_model, &M::setOverwriteTranslations);
    connect(m_replaceSelection, &QCheckBox::clicked, &m_model, &M::setReplaceUploadSelection);
    // Several rows depend on more than one of these values, so every signal leads to the same full
    // update instead of a slot for each row.
    for (const auto changed : {&M::panoramaModeChanged, &M::frameOnChanged, &M::sizeTransferImagesChanged,
                               &M::alsoSmallerIPhonesChanged, &M::alsoOtherLanguagesChanged,
                               &M::overwriteTranslationsChanged, &M::replaceUploadSelectionChanged,
                               &M::otherLocalesChanged, &M::masterOverrideChanged, &M::translatedFromChanged})
        connect(&m_model, changed, this, &ComposerOutputOptions::follow);
    follow();
}

// Texts and check marks are set even for rows that end up hidden, so a row is already right when
// it appears. Hiding a switch does not change its value in the model.
void ComposerOutputOptions::follow()
{
    const bool panorama = m_model.panoramaMode();
    const std::optional<ComposerPanoramaCandidates> candidates = panorama ? m_model.panoramaCandidates() : std::nullopt;
    // Without candidates the count is 0. The single arg() below fills both places marked %1, so 3
    // strips appear as 3 in both halves of the sentence.
    const qsizetype strips = candidates ? candidates->images.size() : 0;
    m_panorama->setText(QStringLiteral("Ein breites Panorama aus %1 Screenshots, wird in %1 aufeinanderfolgende "
                                       "Streifen geschnitten.")
                            .arg(strips));
    m_panorama->setVisible(panorama);

    // The size switch and its explanation need at least one pair and are left out in panorama
    // mode, whatever the stored setting is.
    const bool pairs = !panorama && !m_model.allSizeTransferPairs().isEmpty();
    m_smallerIPhones->setVisible(pairs);
    m_smallerIPhonesNote->setVisible(pairs);
    m_smallerIPhones->setChecked(m_model.alsoSmallerIPhones());

    const QStringList &others = m_model.otherLocales();
    const bool languages = !panorama && !others.isEmpty();
    const QString master = m_model.masterLanguage();
    // Decides between the switch and the note. With master "de", a composer on "de" offers the
    // other languages, while one on "en" shows that its text is translated from "de"; the two
    // never appear together.
    const bool isMaster = m_model.locale() == master;
    m_otherLanguages->setText(otherLanguagesLabel(others.size()));
    m_otherLanguages->setChecked(m_model.alsoOtherLanguages());
    m_otherLanguages->setVisible(languages && isMaster);
    m_overwrite->setChecked(m_model.overwriteTranslations());
    // Overwriting has a meaning only when other languages are made, so this row also needs that
    // switch to be on.
    m_overwriteRow->setVisible(languages && isMaster && m_model.alsoOtherLanguages());
    m_targetNote->setText(QStringLiteral("Zielsprache, Text wird aus ") + master
                          + QStringLiteral(" übersetzt. Zum Übersetzen in die Mastersprache wechseln."));
    m_targetNote->setVisible(languages && !isMaster);
    const std::optional<QString> before = m_model.masterChangedFrom();
    // Without an earlier master the note is built with an empty name, which is not seen because
    // the next line hides it. This note does not depend on isMaster, so it can stand beside either
    // the switch or the target note.
    m_masterNote->setText(masterChangeNote(before.value_or(QString()), master));
    m_masterNote->setVisible(languages && before.has_value());

    // Has no visibility rule, as the upload selection applies in both modes.
    m_replaceSelection->setChecked(m_model.replaceUploadSelection());
}

} // namespace tsn
